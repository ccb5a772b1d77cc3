/*
 * Walks the start codes of an MPEG video, keeps the first sequence header's values and counts
 * pictures by type. Analyze resets the state and opens the file, then Scan pulls bits from the
 * base class. Those reads make the base class walk the packs and call the hooks, so the sector map
 * and scan points fill as a side effect of the parsing. m_packs links the two: OnPack raises it
 * before the pack's packets are reported. A bare video stream calls no pack hooks, so it yields
 * neither map nor points.
 */
#include "engine/media/video/Mpeg2Analyzer.h"

#include "discformat/DiscAddress.h"
#include "engine/support/logging/KLogger.h"

namespace {

constexpr std::uint32_t kPictureStart = 0x00000100;
constexpr std::uint32_t kUserDataStart = 0x000001B2;
constexpr std::uint32_t kSequenceHeader = 0x000001B3;
constexpr std::uint32_t kExtensionStart = 0x000001B5;

// Padding packets that fill the rest of a Video CD pack give its kind by
// their length.
constexpr std::uint16_t kVideoPackPadding = 2291;
constexpr std::uint16_t kAudioPackPadding = 2271;

constexpr std::uint32_t kHalfSecondTicks = 45000;                        // at 90 kHz
constexpr std::uint32_t kPacksPerMinute = DiscAddress::kFramesPerMinute; // one pack per sector

enum PictureType : unsigned { kIPicture = 1, kPPicture = 2, kBPicture = 3 };

} // namespace

double CMPEG2Analyzer::FrameRateOf(unsigned code)
{
    static constexpr double kRates[9] = {0.0,  24000.0 / 1001, 24.0,           25.0, 30000.0 / 1001,
                                         30.0, 50.0,           60000.0 / 1001, 60.0};
    return code < 9 ? kRates[code] : 0.0;
}

void CMPEG2Analyzer::Reset()
{
    m_packs = 0;
    m_systemHeaderInPack = false;
    m_sequenceSeen = false;
    m_width = m_height = 0;
    m_aspectCode = m_frameRateCode = 0;
    m_frameRate = 0.0;
    m_bitRateValue = m_vbvValue = 0;
    m_iPictures = m_pPictures = m_bPictures = 0;
    m_bRun = m_longestBRun = 0;
    m_firstPtsSeen = false;
    m_firstPts = 0;
    m_lastPointPts = 0;
}

int CMPEG2Analyzer::Analyze(const KString& path, MPEGStreamInfo* result, const std::atomic<char>* stopFlag,
                            IAnalyzerCallback* callback, MpegScanPoints* scanPoints, MpegSectorMap* sectorMap)
{
    // Both are set before Open, which already reads a block and so reports progress.
    m_callback = callback;
    m_stopFlag = stopFlag;
    if (Stopped())
        return kStopped;
    m_scanPoints.clear();
    m_fullScan = scanPoints != nullptr;
    m_sectorMap = sectorMap;
    // Opening walks the first headers already.
    Reset();
    if (!Open(path, kBlockSize))
        return kCannotOpen;
    Scan();
    KLogF("Total packs in file: %d", static_cast<int>(m_packs));

    if (result) {
        MPEGStreamInfo info;
        // The header counts in units of 400 bits per second: 2875 gives 1150000. The largest
        // 18-bit value gives 104857200, which still fits 32 signed bits.
        info.bitRate = static_cast<std::int32_t>(m_bitRateValue * 400);
        info.frameRate = m_frameRate;
        info.width = m_width;
        info.height = m_height;
        info.aspectRatio = m_aspectCode;
        info.vbvBufferSize = static_cast<std::uint8_t>(m_vbvValue & 0xFF);
        info.iPictures = m_iPictures;
        info.bPictures = m_bPictures;
        info.pPictures = m_pPictures;
        info.longestBRun = m_longestBRun;
        const std::int64_t pictures = std::int64_t(m_iPictures) + m_bPictures + m_pPictures;
        // Whole seconds, fraction dropped; a zero frame rate must not reach the division. 93750
        // pictures at 25 make 3750 seconds, stored as 1 h, 2 min, 30 s.
        const auto seconds = m_frameRate > 0.0 ? static_cast<std::int32_t>(double(pictures) / m_frameRate) : 0;
        info.hours = seconds / 3600;
        info.minutes = seconds % 3600 / 60;
        info.seconds = seconds % 60;
        *result = info;
    }
    if (scanPoints)
        scanPoints->swap(m_scanPoints);
    Close();
    return kDone;
}

void CMPEG2Analyzer::OnProgress(std::uint64_t done, std::uint64_t total)
{
    if (m_callback)
        m_callback->OnProgress(done, total);
}

void CMPEG2Analyzer::Scan()
{
    while (GetErrorLevel() < kStopLevel && !Stopped()) {
        NextStartCode();
        if (GetErrorLevel() >= kStopLevel)
            break;
        const std::uint32_t code = GetBits32();
        switch (code) {
        case kPictureStart: ParsePicture(); break;
        case kSequenceHeader:
            // Later sequence headers are passed over, so the first one's values stand.
            if (m_sequenceSeen)
                break;
            m_sequenceSeen = true;
            ParseSequenceHeader();
            if (!m_fullScan)
                return;
            break;
        default: break;
        }
    }
}

void CMPEG2Analyzer::ParsePicture()
{
    GetBits(10); // temporal reference
    const unsigned type = GetBits(3);
    GetBits(16); // VBV delay
    if (type == kPPicture || type == kBPicture)
        GetBits(4); // full-pel forward vector, forward f code
    if (type == kBPicture)
        GetBits(4);
    // Each 1 bit announces a further byte and a 0 bit ends the list.
    while (GetErrorLevel() < kStopLevel && GetBits(1))
        GetBits(8); // extra information
    SkipExtensions();
    switch (type) {
    case kIPicture:
        ++m_iPictures;
        m_bRun = 0;
        break;
    case kPPicture:
        ++m_pPictures;
        m_bRun = 0;
        break;
    case kBPicture:
        ++m_bPictures;
        // Counted in stream order: I P B B P B B B gives a longest run of 3.
        if (++m_bRun > m_longestBRun)
            m_longestBRun = m_bRun;
        break;
    default: break;
    }
}

void CMPEG2Analyzer::ParseSequenceHeader()
{
    m_width = static_cast<std::int32_t>(GetBits(12));
    m_height = static_cast<std::int32_t>(GetBits(12));
    m_aspectCode = static_cast<std::uint8_t>(GetBits(4));
    m_frameRateCode = static_cast<std::uint8_t>(GetBits(4));
    m_frameRate = FrameRateOf(m_frameRateCode);
    m_bitRateValue = GetBits(18);
    GetBits(1); // marker
    m_vbvValue = GetBits(10);
    GetBits(1); // constrained parameters
    // This matrix starts one bit short of a byte boundary; SkipBytes can pass it since it flushes
    // bits, not buffer bytes.
    if (GetBits(1))
        SkipBytes(64); // intra quantiser matrix
    if (GetBits(1))
        SkipBytes(64); // non-intra quantiser matrix
    SkipExtensions();
}

void CMPEG2Analyzer::SkipExtensions()
{
    while (GetErrorLevel() < kStopLevel) {
        NextStartCode();
        if (GetErrorLevel() >= kStopLevel)
            return;
        // Only looked at, not taken: a code that is neither stays in the window, where Scan's next
        // NextStartCode finds it at once.
        const std::uint32_t code = ShowBits(32);
        if (code == kUserDataStart) {
            ReloadWindow();
        } else if (code == kExtensionStart) {
            ReloadWindow();
            SkipExtension(GetBits(4));
        } else {
            return;
        }
    }
}

// Steps over the fields by id, keeping none. No single read exceeds 24 bits, since Refill promises
// only just over 24 valid ones; longer runs must stay split.
void CMPEG2Analyzer::SkipExtension(unsigned id)
{
    switch (id) {
    case 1: // sequence extension
        GetBits(8 + 1 + 2 + 2 + 2);
        GetBits(12);
        GetBits(1);
        GetBits(8 + 1 + 2 + 5);
        break;
    case 2: // sequence display extension
        GetBits(3);
        if (GetBits(1))
            GetBits(24);
        GetBits(14);
        GetBits(1);
        GetBits(14);
        break;
    case 3: // quantiser matrix extension
        for (int matrix = 0; matrix < 4; ++matrix)
            if (GetBits(1))
                SkipBytes(64);
        break;
    case 4: // copyright extension
        GetBits(1 + 8 + 1 + 7);
        GetBits(1);
        GetBits(20);
        GetBits(1);
        GetBits(22);
        GetBits(1);
        GetBits(22);
        break;
    case 8: // picture coding extension
        GetBits(16);
        GetBits(2 + 2);
        GetBits(9);
        if (GetBits(1))
            GetBits(1 + 3 + 1 + 7 + 8);
        break;
    default: break;
    }
}

void CMPEG2Analyzer::OnPack()
{
    ++m_packs;
    // The flag holds for one pack only; OnPadding must not see an earlier pack's header.
    m_systemHeaderInPack = false;
}

void CMPEG2Analyzer::OnPadding(std::uint16_t length)
{
    // Padding tells the kind only in a pack whose system header came first; elsewhere the audio
    // and video packets mark it.
    if (!m_systemHeaderInPack)
        return;
    if (length == kVideoPackPadding)
        MarkPack(true);
    else if (length == kAudioPackPadding)
        MarkPack(false);
}

void CMPEG2Analyzer::OnVideoPacket(bool hasPts, std::uint32_t pts)
{
    MarkPack(true);
    if (hasPts)
        AddScanPoint(pts);
}

void CMPEG2Analyzer::AddScanPoint(std::uint32_t pts)
{
    if (!m_firstPtsSeen) {
        m_firstPtsSeen = true;
        m_firstPts = pts;
    }
    if (!m_fullScan)
        return;
    // Points half a second apart, timed from the stream's first time stamp.
    const std::uint32_t sinceFirst = pts - m_firstPts;
    // The first stamp gives sinceFirst 0 and so no point. With a first stamp of 9000, 57000 (48000
    // on) makes a point, 99000 (90000 on, under 93000) does not. A stamp shortly before the first
    // wraps to a huge unsigned value and is dropped by the second test.
    if (sinceFirst < m_lastPointPts + kHalfSecondTicks || sinceFirst > 0x80000000u)
        return;
    m_lastPointPts = sinceFirst;
    // The pack count as disc time, 75 to the second: 4650 packs give 1 minute, 2 seconds, 0
    // frames.
    m_scanPoints.push_back(MSF(static_cast<std::uint8_t>(m_packs / kPacksPerMinute),
                               static_cast<std::uint8_t>(m_packs % kPacksPerMinute / DiscAddress::kFramesPerSecond),
                               static_cast<std::uint8_t>(m_packs % DiscAddress::kFramesPerSecond)));
}

void CMPEG2Analyzer::MarkPack(bool video)
{
    if (!m_sectorMap || m_packs == 0)
        return;
    // Packs passed without a mark become video: after pack 1, a mark for pack 4 sets 2 and 3 to
    // true. Packs after the last mark get no entry.
    if (m_sectorMap->size() < m_packs)
        m_sectorMap->resize(m_packs, true);
    (*m_sectorMap)[m_packs - 1] = video;
}
