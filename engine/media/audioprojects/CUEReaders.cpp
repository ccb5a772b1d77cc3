/*
 * Supplies the sectors of each file in a CUE sheet by walking a plan of generated and file
 * segments. CUEFileItem picks a raw or a decoding reader, opens it at the plan's first sector and
 * returns it. The shared Read writes zeros for generated segments and asks the reader's ReadData
 * for the rest. Reading uses up the reader's own copy of the plan, so a reader runs through once
 * and a repeat needs a new one.
 */
#include "engine/media/audioprojects/CUEReaders.h"

#include <algorithm>
#include <cstring>

#include "engine/media/audio/AudioDecoder.h"
#include "engine/media/audioprojects/AudioAttribs.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"

namespace Media {

namespace {

// Decoder buffer: one read block of 27 sectors.
constexpr unsigned kDecoderUnits = 63504;

[[noreturn]] void CannotOpen(const KString& path, CallBacks* callbacks)
{
    throw KException(ErrCannotOpenFile, ReportFilledText(callbacks, ErrCannotOpenFile, {path}));
}

} // namespace

// Zero lengths must stay out of the plan: Read stops at a segment with no sectors and would end
// early. File segments of 1000 and 150 in a row become one of 1150.
void CueSegmentPlan::Add(bool generated, std::uint32_t sectors)
{
    if (sectors == 0)
        return;
    if (!segments.empty() && segments.back().generated == generated)
        segments.back().sectors += sectors;
    else
        segments.push_back({generated, sectors});
}

std::uint64_t CueSegmentPlan::TotalSectors() const
{
    std::uint64_t total = 0;
    for (const CueSegment& segment : segments)
        total += segment.sectors;
    return total;
}

CUEReaderBase::CUEReaderBase(const KString& path, std::uint32_t sectorSize, CueSegmentPlan plan)
    : m_path(path), m_sectorSize(sectorSize), m_plan(std::move(plan))
{
}

std::int32_t CUEReaderBase::Read(void* buffer, std::uint32_t length)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (m_current < m_plan.segments.size()) {
        CueSegment& segment = m_plan.segments[m_current];
        // Whole sectors only. With room for 10, a generated segment of 4 and a file segment of 20,
        // the call gives 4 of zeros and 6 from the file, leaving 14 for the next. A finished plan
        // returns 0.
        const std::uint32_t sectors = std::min(segment.sectors, (length - done) / m_sectorSize);
        if (sectors == 0)
            break;
        const std::uint32_t bytes = sectors * m_sectorSize;
        if (segment.generated)
            std::memset(out + done, 0, bytes);
        else if (!ReadData(out + done, bytes))
            return -1;
        done += bytes;
        segment.sectors -= sectors;
        if (segment.sectors == 0)
            ++m_current;
    }
    return static_cast<std::int32_t>(done);
}

void CUEBinaryReader::Open(CallBacks* callbacks)
{
    m_position = std::uint64_t(m_plan.skip) * m_sectorSize;
    if (!m_file.OpenRegularForReading(m_path) ||
        (m_position != 0 && m_file.Seek(static_cast<std::int64_t>(m_position), 0) != 0))
        CannotOpen(m_path, callbacks);
    m_fileBytes = m_file.GetSize();
}

bool CUEBinaryReader::ReadData(std::uint8_t* out, std::uint32_t bytes)
{
    // The comparison keeps the unsigned difference from wrapping once the position is past the
    // end. With 4705 bytes and 2352-byte sectors, the third sector holds 1 byte and gets 2351
    // zeros.
    const auto held = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes, m_fileBytes > m_position ? m_fileBytes - m_position : 0));
    // These bytes lie within the size seen at opening, so a short read is a failure, not the end.
    if (held != 0 && m_file.Read(out, held) != static_cast<int>(held))
        return false;
    std::memset(out + held, 0, bytes - held);
    m_position += bytes;
    return true;
}

CUEAudioReader::CUEAudioReader(const KString& path, CueSegmentPlan plan)
    : CUEReaderBase(path, kCdAudioSectorBytes, std::move(plan))
{
}

CUEAudioReader::~CUEAudioReader()
{
    // Without a call to Open there is no decoder to stop.
    if (m_decoder) {
        m_decoder->Stop();
        m_decoder->Close();
    }
}

void CUEAudioReader::Open(CallBacks* callbacks)
{
    m_callbacks = callbacks;
    m_decoder = gBassLib::CreateDecoder(callbacks);
    m_decoder->SetSource(m_path);
    if (!m_decoder->Open(kDecoderUnits) || !m_decoder->Start())
        CannotOpen(m_path, callbacks);
    // Audio before the sheet's first index is not on the disc.
    std::vector<std::uint8_t> skipped(kDecoderUnits);
    // The skipped part is decoded and thrown away, one buffer at a time, to bring the decoder to
    // the first index.
    for (std::uint64_t left = std::uint64_t(m_plan.skip) * m_sectorSize; left != 0;) {
        const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, skipped.size()));
        if (!Decode(skipped.data(), bytes))
            throw KException(ErrInvalidFileFormat, m_path + u": " + EngineText(callbacks, ErrInvalidFileFormat));
        left -= bytes;
    }
}

bool CUEAudioReader::Decode(std::uint8_t* out, std::uint32_t bytes)
{
    std::uint32_t done = 0;
    // The decoder may return less than asked for, so it is read until the request is full or it
    // stops.
    while (done < bytes) {
        int got = 0;
        if (!m_decoder->Read(out + done, bytes - done, &got))
            break;
        done += static_cast<std::uint32_t>(got);
    }
    // Tells an error from a normal end before the rest is zeroed; otherwise a broken file would
    // pass as silence.
    if (m_decoder->Failed())
        return false;
    std::memset(out + done, 0, bytes - done);
    return true;
}

bool CUEAudioReader::ReadData(std::uint8_t* out, std::uint32_t bytes)
{
    if (Decode(out, bytes))
        return true;
    // Read returns just -1, so the path and reason are reported here.
    SendInfoText(m_callbacks, m_path + u": " + EngineText(m_callbacks, ErrInvalidFileFormat), 0);
    return false;
}

CUEFileItem::CUEFileItem(const KString& path, bool decoded, std::uint32_t sectorSize, CueSegmentPlan plan,
                         CallBacks* callbacks)
    : m_path(path), m_decoded(decoded), m_sectorSize(sectorSize), m_plan(std::move(plan)), m_callbacks(callbacks)
{
}

// The start sector is not used: each reader gets a fresh copy of the plan and begins at its start.
// If Open throws, the reader is freed on the way out.
std::unique_ptr<Projects::IReader> CUEFileItem::CreateReader(std::int32_t)
{
    std::unique_ptr<CUEReaderBase> reader;
    if (m_decoded)
        reader = std::make_unique<CUEAudioReader>(m_path, m_plan);
    else
        reader = std::make_unique<CUEBinaryReader>(m_path, m_sectorSize, m_plan);
    reader->Open(m_callbacks);
    return reader;
}

} // namespace Media
