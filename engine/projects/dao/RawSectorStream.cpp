/*
 * Produces the finished 2448-byte sectors of a disc in order, from cue-sheet sessions and the
 * host's data. PrepareSessions must run first, then SetLeadInStart and SetLeadIn supply the start
 * address and the lead-in Q data, and Rewind sets the position. Fill then walks the items, taking
 * host sectors where an item needs them and generating the rest, up to the last lead-out, which
 * FillLeadOut builds. Each sector goes through BuildSector and then Advance, which share the
 * current session, item, absolute time and relative time.
 */
#include "engine/projects/dao/RawSectorStream.h"

#include <algorithm>
#include <cstring>

#include "discformat/CdSectorCoder.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/SectorLayout.h"
#include "engine/support/coding/Crc16.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

using DiscAddress::ToBcd;
using DrvLib::CueSheetEntry;
using DrvLib::CueSheetItem;

// One above the lead-out's AAh. Its address is where the lead-out ends, so the lead-out has a next
// item to measure against.
constexpr std::uint8_t kEndMarkerTrack = 0xAB;

// Catalogue and ISRC entries keep their characters from byte `first` on;
// a zero byte ends the text early.
KString EntryText(const CueSheetEntry& entry, int first)
{
    KString text;
    for (int i = first; i < 8 && entry.bytes[i]; ++i)
        text += char16_t(entry.bytes[i]);
    return text;
}

void PutBcd(std::uint8_t* out, const MSF& address)
{
    out[0] = ToBcd(address.minute);
    out[1] = ToBcd(address.second);
    out[2] = ToBcd(address.frame);
}

// Track numbers of 100 and more (the lead-out's AAh) stay as they are.
std::uint8_t TrackByte(std::uint8_t track)
{
    return track >= 100 ? track : ToBcd(track);
}

std::uint8_t IsrcCode(char16_t c)
{
    // '0' gives 0, 'A' gives 17 and 'Z' gives 42, so the codes fit six bits. Other characters,
    // lower case included, give 0.
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
        return static_cast<std::uint8_t>(c - 0x30);
    return 0;
}

MSF AddFrames(const MSF& address, std::int32_t frames)
{
    return MSF::FromLba(address.ToLba() + frames);
}

} // namespace

// Q is bit 6 of a sub-channel byte, and one Q byte spreads over eight of them, high bit first:
// 0x41 sets 0x40 in the second and the eighth. `keep` picks the old bits that stay and must leave
// bit 6 out, or old Q bits would show through.
void InterleaveQ(const std::uint8_t* q12, std::uint8_t* subchannel96, std::uint8_t keep)
{
    for (int i = 0; i < 12; ++i) {
        const std::uint8_t b = q12[i];
        std::uint8_t* out = subchannel96 + 8 * i;
        for (int k = 0; k < 8; ++k)
            out[k] = static_cast<std::uint8_t>((out[k] & keep) | (((b >> (7 - k)) & 1) << 6));
    }
}

CueSheetItem ItemFromCueEntry(const CueSheetEntry& entry)
{
    CueSheetItem item = CueSheetItem::FromEntry(entry);
    if (!entry.IsPositionEntry())
        return item;
    struct Masks {
        std::int32_t data, ignore;
    };
    // The first mask lists the parts present in the host's sector, the second those to be built
    // anew all the same: form 0x11 delivers 0x0D, ignores 0x09 and so uses only 0x04.
    Masks m{0, 0};
    switch (entry.MainDataForm()) {
    case 0x00:
    case 0x10:
    case 0x30: m = {0x04, 0}; break;
    case 0x11: m = {0x0D, 0x09}; break;
    case 0x12:
    case 0x32: m = {0x04, 0x04}; break;
    case 0x13: m = {0x0D, 0x0D}; break;
    case 0x20: m = {0x0E, 0x08}; break;
    case 0x21: m = {0x0F, 0x09}; break;
    case 0x22: m = {0x0E, 0x0C}; break;
    case 0x23: m = {0x0F, 0x0D}; break;
    case 0x31: m = {0x05, 0x01}; break;
    case 0x33: m = {0x05, 0x05}; break;
    default: break;
    }
    if (entry.SubchannelDataForm() != 0)
        m.data |= 0x40;
    item.dataMask = m.data;
    item.ignoreMask = m.ignore;
    item.noScramble = false;
    return item;
}

RawSectorStream::RawSectorStream(std::vector<CueSession> sessions) : m_sessions(std::move(sessions))
{
    m_codes.resize(m_sessions.size());
    m_leadInQ.resize(m_sessions.size());
    m_mcnFrames.resize(m_sessions.size());
}

KString& RawSectorStream::GetISRCSlot(std::size_t session, std::uint8_t track)
{
    auto& list = m_codes[session].isrc;
    // Slots are indexed by track number, so track 5 needs six of them. Growing can move the list,
    // so do not keep the reference across another call.
    if (list.size() <= track)
        list.resize(std::size_t(track) + 1);
    return list[track];
}

void RawSectorStream::PrepareSessions()
{
    for (std::size_t k = 0; k < m_sessions.size(); ++k) {
        const CueSession& source = m_sessions[k];
        CueSession kept;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const CueSheetEntry& e = source[i].entry;
            if (e.IsPositionEntry()) {
                CueSheetItem item = source[i];
                // Session k-1 is finished, so its last item is the end marker, and this lead-in
                // starts where that lead-out stops. A first lead-out at 10:00:00 gives 11:30:00.
                if (k != 0 && e.Track() == 0)
                    item.entry.SetMSF(m_sessions[k - 1].back().entry.GetMSF());
                kept.push_back(item);
            } else if (i + 1 < source.size() && e.AdrValue() == CueSheetEntry::AdrCatalog) {
                // The 13 digits are split over two entries, seven from byte 1 on and then six, and
                // the index steps over the second entry.
                m_codes[k].mcn = EntryText(e, 1) + EntryText(source[i + 1].entry, 1);
                ++i;
            } else if (i + 1 < source.size() && e.IsISRCEntry()) {
                GetISRCSlot(k, e.Track()) = EntryText(e, 2) + EntryText(source[i + 1].entry, 2);
                ++i;
            }
        }
        if (kept.size() < 2 || kept.front().entry.Track() != 0 ||
            kept.back().entry.Track() != DiscAddress::kLeadOutTrack)
            throw KException(ErrGeneral, KString("A session needs a lead-in, a track and a lead-out"));
        // Session 0's lead-out lasts 01:30:00, every later one 00:30:00.
        CueSheetItem end(0, kEndMarkerTrack, 1, 0x01, 0, 0, 0);
        end.entry.SetMSF(AddFrames(kept.back().entry.GetMSF(), k == 0 ? 6750 : 2250));
        kept.push_back(end);
        m_sessions[k] = std::move(kept);
    }
}

// Needs PrepareSessions before it, as only then is the first item sure to be the lead-in.
void RawSectorStream::SetLeadInStart(const MSF& address)
{
    m_sessions.front().front().entry.SetMSF(address);
}

void RawSectorStream::SetLeadIn(std::size_t session, std::vector<std::uint8_t> q, const QFrame& mcnFrame)
{
    m_leadInQ[session] = std::move(q);
    m_mcnFrames[session] = mcnFrame;
}

void RawSectorStream::Rewind()
{
    m_session = 0;
    EnterItem(0);
    m_absolute = Current().entry.GetMSF();
    m_absoluteLba = m_absolute.ToLba();
    m_relative = 0;
}

void RawSectorStream::EnterItem(std::size_t index)
{
    m_item = index;
    const CueSession& session = m_sessions[m_session];
    // The last item has no successor, and INT32_MAX keeps Advance from looking for one.
    m_nextItemLba = index + 1 < session.size() ? session[index + 1].entry.GetMSF().ToLba() : INT32_MAX;
    UpdateISRC();
    const CueSheetEntry& e = Current().entry;
    // Relative time counts down through a pregap and up from index 1. A pregap of 150 frames
    // starts at 150, shows 1 in its last sector and gives way to 0 at index 1. Higher indexes let
    // the count run on.
    if (e.Index() == 0 && e.Track() != 0)
        m_relative = m_nextItemLba - e.GetMSF().ToLba();
    else if (e.Index() == 1)
        m_relative = 0;
}

void RawSectorStream::UpdateISRC()
{
    // A zero first byte means no ISRC, so the code of the track before does not carry over.
    m_isrcFrame[0] = 0;
    const CueSheetEntry& e = Current().entry;
    if (e.Track() == 0 || e.Track() == kEndMarkerTrack || e.Track() == DiscAddress::kLeadOutTrack)
        return;
    const auto& list = m_codes[m_session].isrc;
    const KString isrc = e.Track() < list.size() ? list[e.Track()] : KString();
    if (isrc.GetLength() != 12)
        return;
    std::uint8_t c[12];
    for (int i = 0; i < 12; ++i)
        c[i] = IsrcCode(isrc.GetAt(i));
    m_isrcFrame.fill(0);
    m_isrcFrame[0] = static_cast<std::uint8_t>((e.bytes[0] & 0xF3) | 0x03);
    // Five characters of six bits and two zero bits fill four bytes, then seven digits follow in
    // BCD: AB1232500001 gives 45 20 42 0C, then 25 00 00 10.
    std::uint32_t packed = 0;
    for (int i = 0; i < 5; ++i)
        packed = packed << 6 | (c[i] & 0x3F);
    packed <<= 2;
    m_isrcFrame[1] = static_cast<std::uint8_t>(packed >> 24);
    m_isrcFrame[2] = static_cast<std::uint8_t>(packed >> 16);
    m_isrcFrame[3] = static_cast<std::uint8_t>(packed >> 8);
    m_isrcFrame[4] = static_cast<std::uint8_t>(packed);
    m_isrcFrame[5] = static_cast<std::uint8_t>(c[5] * 16 + c[6]);
    m_isrcFrame[6] = static_cast<std::uint8_t>(c[7] * 16 + c[8]);
    m_isrcFrame[7] = static_cast<std::uint8_t>(c[9] * 16 + c[10]);
    m_isrcFrame[8] = static_cast<std::uint8_t>(c[11] * 16);
}

bool RawSectorStream::AtFinalLeadOut() const
{
    const std::uint8_t track = Current().entry.Track();
    return IsLastSession() && (track == DiscAddress::kLeadOutTrack || track == kEndMarkerTrack);
}

// The pregap and the indexes of a track take host sectors, lead-outs never do, and a lead-in does
// only when its entry carries data.
bool RawSectorStream::CurrentConsumesHostData() const
{
    const CueSheetEntry& e = Current().entry;
    if (e.Track() == 0)
        return e.CarriesData();
    return e.Track() != DiscAddress::kLeadOutTrack && e.Track() != kEndMarkerTrack;
}

std::int32_t RawSectorStream::LeadOutLength() const
{
    // PrepareSessions leaves the end marker last and the lead-out just before it.
    const CueSession& last = m_sessions.back();
    return last.back().entry.GetMSF().ToLba() - last[last.size() - 2].entry.GetMSF().ToLba();
}

std::int32_t RawSectorStream::LeadOutRemaining() const
{
    return m_sessions.back().back().entry.GetMSF().ToLba() - m_absoluteLba;
}

// Addresses must rise from item to item, because the boundary is found by equality, once per
// sector.
void RawSectorStream::Advance()
{
    ++m_absolute;
    ++m_absoluteLba;
    m_relative += Current().entry.Index() != 0 ? 1 : -1;
    if (m_absoluteLba != m_nextItemLba)
        return;
    const CueSession& session = m_sessions[m_session];
    // The marker of an earlier session is not entered. The next lead-in has the same address, so
    // time runs on without a gap.
    if (session[m_item + 1].entry.Track() == kEndMarkerTrack && !IsLastSession()) {
        ++m_session;
        EnterItem(0);
        return;
    }
    EnterItem(m_item + 1);
}

// Returns the number of sectors built, which can exceed `consumed`, as generated ones use no host
// data. A call may cross item and session boundaries. It stops at `slots`, at the last lead-out,
// or when a host sector is needed and none is left.
std::uint32_t RawSectorStream::Fill(const std::uint8_t* source, std::uint32_t sourceSize, std::uint32_t available,
                                    std::uint32_t slots, std::uint8_t* out, std::uint32_t& consumed)
{
    consumed = 0;
    std::uint32_t built = 0;
    for (; built < slots && !AtFinalLeadOut(); ++built) {
        const bool takes = CurrentConsumesHostData();
        if (takes && consumed == available)
            break;
        BuildSector(takes ? source : nullptr, out + std::size_t(built) * kSectorBytes);
        if (takes) {
            ++consumed;
            source += sourceSize;
        }
        Advance();
    }
    return built;
}

std::uint32_t RawSectorStream::FillLeadOut(std::uint32_t slots, std::uint8_t* out)
{
    const std::uint32_t n = std::min<std::uint32_t>(slots, static_cast<std::uint32_t>(std::max(0, LeadOutRemaining())));
    for (std::uint32_t i = 0; i < n; ++i) {
        BuildSector(nullptr, out + std::size_t(i) * kSectorBytes);
        Advance();
    }
    return n;
}

bool RawSectorStream::BuildSector(const std::uint8_t* source, std::uint8_t* sector)
{
    const CueSheetItem& item = Current();
    const CueSheetEntry& e = item.entry;
    // Without host data every part is built here.
    const std::uint32_t dataMask = source ? static_cast<std::uint32_t>(item.dataMask) : 0;
    const std::uint32_t ignoreMask = static_cast<std::uint32_t>(item.ignoreMask);
    const std::uint32_t effective = dataMask & ~ignoreMask;
    const std::uint32_t parts = (dataMask & 0x70) | 0x0F;
    const bool buildHeader = !(effective & DrvLib::SectorPartSyncHeader);
    const bool buildEdc = !(effective & DrvLib::SectorPartEdcEcc);
    // Bits 4 and 5 of the form choose the sector type: 0x00 audio, 0x10 Mode 1, 0x20 Mode 2 with
    // forms, 0x30 formless. Scrambling comes last, because the header and EDC/ECC are made over
    // plain bytes; audio is not scrambled.
    switch ((e.MainDataForm() >> 4) & 3) {
    case 0: DrvLib::SectorLayout(DrvLib::SectorFormatAudio, parts).Convert(dataMask, ignoreMask, source, sector); break;
    case 1:
        DrvLib::SectorLayout(DrvLib::SectorFormatMode1, parts).Convert(dataMask, ignoreMask, source, sector);
        DiscFormat::BuildMode1Sector(sector, m_absolute, buildHeader, buildEdc);
        if (!item.noScramble)
            DiscFormat::ScrambleSector(sector);
        break;
    case 2: {
        // The sub-mode byte tells form 1 from form 2 when the host gives it.
        std::uint32_t subModeAt = 0;
        // Twelve sync and four header bytes come first, so the sub-mode, the third sub-header
        // byte, is at 18, or at 2 without them. Zero means the host gives none, and form 1 is
        // built.
        if (dataMask & DrvLib::SectorPartSyncHeader)
            subModeAt = 18;
        else if (dataMask & DrvLib::SectorPartSubHeaders)
            subModeAt = 2;
        const bool form2 = subModeAt && (source[subModeAt] & 0x20);
        const std::uint32_t mask = dataMask ? (dataMask | DrvLib::SectorPartSubHeaders) : 0;
        if (form2) {
            DrvLib::SectorLayout(DrvLib::SectorFormatMode2Form2, parts).Convert(mask, ignoreMask, source, sector);
            DiscFormat::BuildMode2Form2Sector(sector, m_absolute, buildHeader, buildEdc);
        } else {
            DrvLib::SectorLayout(DrvLib::SectorFormatMode2Form1, parts).Convert(mask, ignoreMask, source, sector);
            DiscFormat::BuildMode2Form1Sector(sector, m_absolute, buildHeader, buildEdc);
        }
        if (!item.noScramble)
            DiscFormat::ScrambleSector(sector);
        break;
    }
    default:
        DrvLib::SectorLayout(DrvLib::SectorFormatMode2Formless, parts).Convert(dataMask, ignoreMask, source, sector);
        DiscFormat::SetMode2Header(sector, m_absolute, buildHeader);
        if (!item.noScramble)
            DiscFormat::ScrambleSector(sector);
        break;
    }

    std::uint8_t* sub = sector + DiscFormat::kRawSectorSize;
    const std::uint32_t m = effective & 0x70;
    if (m == DrvLib::SectorPartSubchannelPQ) {
        // The 16 packed bytes sit where the 96 will go, so they are copied out first. Bit 7 of the
        // last one is P and is spread over all 96.
        std::uint8_t q[16];
        std::memcpy(q, sub, sizeof q);
        std::memset(sub, (q[15] & 0x80) ? 0x80 : 0x00, 96);
        InterleaveQ(q, sub, 0x80);
    } else if (m == DrvLib::SectorPartSubchannelPW) {
        // The host's raw P-W stands as given.
    } else if (e.Track() == 0) {
        // A lead-in sector finds its Q by distance from the lead-in start, twelve bytes each;
        // outside the prepared data Q is zero. The host's R-W bits survive, since the area is then
        // not cleared and 0x3F keeps them.
        const std::int32_t frame = m_absoluteLba - e.GetMSF().ToLba();
        const auto& leadIn = m_leadInQ[m_session];
        if (m != DrvLib::SectorPartSubchannelRW)
            std::memset(sub, 0, 96);
        if (frame >= 0 && std::size_t(frame + 1) * kQBytes <= leadIn.size())
            InterleaveQ(leadIn.data() + std::size_t(frame) * kQBytes, sub, 0x3F);
        else
            InterleaveQ(std::array<std::uint8_t, kQBytes>{}.data(), sub, 0x3F);
    } else {
        BuildQSubchannel(sector, e.Track() == 1 && e.Index() == 0, m != DrvLib::SectorPartSubchannelRW);
    }
    return source != nullptr;
}

void RawSectorStream::BuildQSubchannel(std::uint8_t* sector, bool pBit, bool clearRW)
{
    const CueSheetEntry& e = Current().entry;
    const std::int32_t n = MSFToFrames(m_absolute);
    std::uint8_t q[kQBytes];
    const QFrame& mcn = m_mcnFrames[m_session];
    // The catalogue number takes frames 0, 50 and 100, the ISRC 25, 75 and 125, so the two never
    // meet. Both carry the absolute frame number in byte 9, where position frames have it too.
    if (mcn[0] != 0 && n % 50 == 0) {
        std::memcpy(q, mcn.data(), 10);
        // The track's control bits hold in every frame of it, this one too.
        q[0] = static_cast<std::uint8_t>((e.bytes[0] & 0xF0) | 0x02);
        q[9] = ToBcd(m_absolute.frame);
    } else if (m_isrcFrame[0] != 0 && (n + 25) % 50 == 0) {
        std::memcpy(q, m_isrcFrame.data(), 10);
        q[9] = ToBcd(m_absolute.frame);
    } else {
        q[0] = static_cast<std::uint8_t>((e.bytes[0] & 0xF1) | 0x01);
        q[1] = TrackByte(e.Track());
        q[2] = ToBcd(e.Index());
        const bool leadOut = e.Track() == DiscAddress::kLeadOutTrack;
        PutBcd(q + 3, leadOut ? m_absolute : MSF::FromFrames(static_cast<std::uint32_t>(std::max(0, m_relative)), 0));
        q[6] = 0;
        PutBcd(q + 7, m_absolute);
    }
    SealQFrame(q, q);
    std::uint8_t* sub = sector + DiscFormat::kRawSectorSize;
    if (clearRW)
        std::memset(sub, 0, 96);
    const std::uint8_t p = pBit ? 0x80 : 0x00;
    // Only P is replaced here and only Q below, so the host's R-W bits stay when clearRW is false.
    for (int i = 0; i < 96; ++i)
        sub[i] = static_cast<std::uint8_t>((sub[i] & 0x7F) | p);
    InterleaveQ(q, sub, 0xBF);
}

} // namespace Projects
