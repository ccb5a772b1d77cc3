/*
 * Computes the Q sub-channel of one session's lead-in, twelve bytes per frame, from cue-sheet
 * items and two disc addresses. Build asks the drive for the last possible lead-out and hands over
 * to BuildWith, which filters the items into points, makes table-of-contents frames of them and
 * adds multisession pointers when another session follows. GenerateLeadIn then repeats and seals
 * these frames, so the points and the catalogue frame must be ready before it runs. The caller
 * moves the result out once per build.
 */
#include "engine/projects/dao/LeadInTOCBuilder.h"

#include <cstring>

#include "discformat/DiscAddress.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/support/coding/Crc16.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

using DiscAddress::ToBcd;

constexpr std::uint8_t kEndMarkerTrack = 0xAB;
// One minute at 75 frames per second, used for a session after the first.
constexpr std::int32_t kShortLeadIn = 4500;

bool IsUnset(const MSF& address)
{
    return address.minute == 0xFF && address.second == 0xFF && address.frame == 0xFF;
}

void PutBcd(std::uint8_t* out, const MSF& address)
{
    out[0] = ToBcd(address.minute);
    out[1] = ToBcd(address.second);
    out[2] = ToBcd(address.frame);
}

// The mask keeps the control nibble and drops ADR bits that do not belong: 0x41 becomes 0x45 with
// mask 0xF5 and ADR 5.
std::uint8_t WithAdr(std::uint8_t ctlAdr, std::uint8_t mask, std::uint8_t adr)
{
    return static_cast<std::uint8_t>((ctlAdr & mask) | adr);
}

MSF Plus(const MSF& address, std::uint8_t m, std::uint8_t s, std::uint8_t f)
{
    return MSF::FromFrames(static_cast<std::uint32_t>(MSFToFrames(address) + m * DiscAddress::kFramesPerMinute +
                                                      s * DiscAddress::kFramesPerSecond + f),
                           0);
}

} // namespace

void SealQFrame(const std::uint8_t* frame10, std::uint8_t* out12)
{
    // memmove, because BuildQSubchannel seals a frame in place and passes the same pointer twice.
    std::memmove(out12, frame10, 10);
    const std::uint16_t crc = static_cast<std::uint16_t>(~Crc16Update(0, frame10, 10));
    out12[10] = static_cast<std::uint8_t>(crc >> 8);
    out12[11] = static_cast<std::uint8_t>(crc);
}

QFrame MakeMCNFrame(const KString& mcn)
{
    QFrame frame{};
    if (mcn.IsEmpty())
        return frame;
    if (mcn.GetLength() != 13)
        throw KException(ErrGeneral, KString("Catalog number is invalid"));
    auto digit = [&](int i) { return static_cast<std::uint8_t>((mcn.GetAt(i) - u'0') & 0x0F); };
    frame[0] = 0x02;
    // Two digits go in each byte and the thirteenth in a high nibble: 1234567890123 gives 12 34 56
    // 78 90 12 30 in bytes 1 to 7.
    for (int i = 0; i < 6; ++i)
        frame[1 + i] = static_cast<std::uint8_t>(digit(2 * i) << 4 | digit(2 * i + 1));
    frame[7] = static_cast<std::uint8_t>(digit(12) << 4);
    return frame;
}

int LeadInTOCBuilder::Build(DrvLib::MMDevice& device, const MSF& leadInStart,
                            const std::vector<DrvLib::CueSheetItem>& items, const SessionCodes& codes,
                            bool moreSessions)
{
    if (IsUnset(leadInStart))
        return ErrDiscNotWritable;
    MSF lastLeadOut;
    if (!DrvLib::GetLastPossibleLeadOut(device, lastLeadOut)) {
        const int code = DrvLib::ErrorCodeFromDeviceSense(device);
        // A sense without an error code must not return 0, which would read as success.
        return code ? code : ErrGeneral;
    }
    return BuildWith(leadInStart, lastLeadOut, items, codes, moreSessions);
}

int LeadInTOCBuilder::BuildWith(const MSF& leadInStart, const MSF& lastPossibleLeadOut,
                                const std::vector<DrvLib::CueSheetItem>& items, const SessionCodes& codes,
                                bool moreSessions)
{
    m_leadInStart = leadInStart;
    m_lastPossibleLeadOut = lastPossibleLeadOut;
    if (IsUnset(leadInStart) || IsUnset(lastPossibleLeadOut))
        return ErrDiscNotWritable;
    std::vector<DrvLib::CueSheetEntry> points;
    for (const auto& item : items) {
        const auto& e = item.entry;
        // Pregaps, the lead-in and the end marker are no TOC points. Index 1 of the tracks and of
        // the lead-out remains, in sheet order.
        if (e.IsPositionEntry() && e.Index() == 1 && e.Track() != kEndMarkerTrack && e.Track() != 0)
            points.push_back(e);
    }
    // At least one track and the lead-out.
    if (points.size() < 2 || points.back().Track() != DiscAddress::kLeadOutTrack)
        throw KException(ErrGeneral, KString("Cue sheet without tracks or lead-out"));
    m_tocPoints.clear();
    m_mode5Points.clear();
    AddTOCPoints(points);
    if (moreSessions)
        AddMode5Points(points);
    m_mcnFrame = MakeMCNFrame(codes.mcn);
    GenerateLeadIn();
    return 0;
}

// Bytes 3 to 5 stay zero here and get the running time in GenerateLeadIn. Tracks 1 to 12 give A0
// with 0x01, A1 with 0x12, A2 with the lead-out address, then twelve track points, fifteen frames
// in all.
void LeadInTOCBuilder::AddTOCPoints(const std::vector<DrvLib::CueSheetEntry>& points)
{
    const std::uint8_t control = WithAdr(points.front().bytes[0], 0xF1, 0x01);
    const DrvLib::CueSheetEntry& leadOut = points.back();
    QFrame a0{}, a1{}, a2{};
    a0[0] = a1[0] = a2[0] = control;
    a0[2] = 0xA0;
    a0[7] = ToBcd(points.front().Track());
    a1[2] = 0xA1;
    a1[7] = ToBcd(points[points.size() - 2].Track());
    a2[2] = 0xA2;
    PutBcd(&a2[7], leadOut.GetMSF());
    m_tocPoints = {a0, a1, a2};
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        QFrame track{};
        track[0] = points[i].bytes[0];
        track[2] = ToBcd(points[i].Track());
        PutBcd(&track[7], points[i].GetMSF());
        m_tocPoints.push_back(track);
    }
}

void LeadInTOCBuilder::AddMode5Points(const std::vector<DrvLib::CueSheetEntry>& points)
{
    const std::uint8_t control = WithAdr(points.front().bytes[0], 0xF5, 0x05);
    const bool firstSession = m_leadInStart.minute > 90;
    // The next session's program area: after this lead-out and the next
    // lead-in and its pregap.
    MSF next = points.back().GetMSF();
    // A lead-out at 20:00:00 puts the next program area at 22:30:00 after the first session, but
    // at 21:30:00 after a later one.
    next = firstSession ? Plus(next, 1, 30, 0) : Plus(next, 0, 30, 0);
    next = Plus(next, 1, 0, 0);
    QFrame b0{};
    b0[0] = control;
    b0[2] = 0xB0;
    PutBcd(&b0[3], next);
    // The number of mode-5 points in the cycle: B0 and C0 in the first session, B0 alone later.
    b0[6] = firstSession ? 2 : 1;
    PutBcd(&b0[7], m_lastPossibleLeadOut);
    m_mode5Points.push_back(b0);
    if (firstSession) {
        QFrame c0{};
        c0[0] = control;
        c0[2] = 0xC0;
        PutBcd(&c0[7], m_leadInStart);
        m_mode5Points.push_back(c0);
    }
}

void LeadInTOCBuilder::GenerateLeadIn()
{
    // A first-session lead-in runs up to 99:59:74, the last frame before
    // the program area's pregap.
    const std::int32_t start = m_leadInStart.ToLba();
    // A start of 97:00:00 leaves three minutes, or 13500 frames.
    const std::int32_t length = m_leadInStart.minute <= 90 ? kShortLeadIn : -DiscAddress::kLbaZeroFrames - start;
    std::vector<QFrame> frames;
    // The last cycle can overshoot by six frames, so eight spare places avoid a reallocation.
    frames.reserve(static_cast<std::size_t>(length) + 8);
    MSF running = m_leadInStart;
    std::size_t nextToc = 0, nextMode5 = 0;
    for (int cycle = 0; static_cast<std::int32_t>(frames.size()) < length; ++cycle) {
        for (int copy = 0; copy < 3; ++copy) {
            QFrame f = m_tocPoints[nextToc];
            PutBcd(&f[3], running);
            frames.push_back(f);
            ++running;
        }
        nextToc = (nextToc + 1) % m_tocPoints.size();
        if (!m_mode5Points.empty()) {
            for (int copy = 0; copy < 3; ++copy) {
                // B0 holds the next program area in bytes 3 to 5, so no running time is written
                // over it, though the frame still takes up time.
                frames.push_back(m_mode5Points[nextMode5]);
                ++running;
            }
            nextMode5 = (nextMode5 + 1) % m_mode5Points.size();
        }
        if (cycle % 2 == 0 && m_mcnFrame[0] != 0)
            frames.push_back(m_mcnFrame);
    }
    // Cuts the overshoot, since the sector stream picks a lead-in sector's Q by its distance from
    // the start.
    frames.resize(static_cast<std::size_t>(length));
    m_leadIn.resize(frames.size() * kQBytes);
    for (std::size_t i = 0; i < frames.size(); ++i)
        SealQFrame(frames[i].data(), m_leadIn.data() + i * kQBytes);
}

} // namespace Projects
