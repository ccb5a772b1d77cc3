/*
 * Feeds a RAW project's sectors to the writer in layers. A RAWItem wraps a source item and puts a
 * ConvertReader over each reader that source creates; for host data the source is a CallbackItem,
 * whose CallbackReader asks the host. A read passes down from the converter in whole sectors of
 * the supplied size and comes back in sectors of the output size. Failures come up as negative
 * results or as a KException.
 */
#include "engine/projects/raw/RAWItems.h"

#include <algorithm>
#include <cstring>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"

namespace Projects {

namespace {

constexpr std::uint32_t kConvertBufferBytes = 65536;

} // namespace

CallbackReader::CallbackReader(CallBacks& callbacks, std::int32_t position, std::uint32_t sectors,
                               std::uint32_t sectorSize)
    : m_callbacks(callbacks), m_position(position), m_left(sectors), m_sectorSize(sectorSize)
{
}

std::int32_t CallbackReader::Read(void* buffer, std::uint32_t length)
{
    // Rounding down to whole sectors keeps the request within the caller's buffer; a length below
    // one sector gives 0, just as the end of the data does.
    const std::uint32_t sectors = std::min(m_left, length / m_sectorSize);
    if (sectors == 0)
        return 0;
    const std::uint32_t bytes = sectors * m_sectorSize;
    std::int32_t delivered = 0;
    const std::int32_t code = m_callbacks.ReadRawData(m_position, buffer, static_cast<std::int32_t>(bytes), delivered);
    if (code != 0)
        throw KException(code);
    // A host that claims more than the buffer held delivered the buffer.
    const std::uint32_t taken = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(0, delivered)), bytes);
    // With 2048-byte sectors, 5000 delivered bytes give 2 whole sectors: 4096 is returned, the
    // position moves on by 2, and the other 904 bytes are asked for again.
    const std::uint32_t whole = taken / m_sectorSize;
    if (whole == 0)
        return -1;
    m_left -= whole;
    m_position += static_cast<std::int32_t>(whole);
    return static_cast<std::int32_t>(whole * m_sectorSize);
}

CallbackItem::CallbackItem(CallBacks* callbacks, std::uint32_t sectors, std::uint32_t sectorSize)
    : m_callbacks(callbacks), m_sectors(sectors), m_sectorSize(sectorSize)
{
}

std::unique_ptr<IReader> CallbackItem::CreateReader(std::int32_t startSector)
{
    // Checked for each reader, not in the constructor, so an item can be built before the callback
    // is set and still fail once it is gone.
    if (!m_callbacks || !m_callbacks->HasRawDataSource())
        throw KException(ErrNotAllowed, KString(u"No RAW-data callback is set"));
    return std::make_unique<CallbackReader>(*m_callbacks, startSector, m_sectors, m_sectorSize);
}

std::unique_ptr<IBurnItem> CallbackItem::Clone() const
{
    return std::make_unique<CallbackItem>(m_callbacks, m_sectors, m_sectorSize);
}

ConvertReader::ConvertReader(std::unique_ptr<IReader> source, const RAWTrack& track, std::uint32_t outputMask)
    : m_source(std::move(source)), m_layout(track.Format, outputMask),
      m_inputMask(static_cast<std::uint32_t>(track.DataTypeMask)),
      m_ignoreMask(static_cast<std::uint32_t>(track.IgnoreDataMask)),
      m_inputSize(DrvLib::SectorLayout::GetSize(track.Format, m_inputMask)),
      m_outputSize(DrvLib::SectorLayout::GetSize(track.Format, outputMask))
{
    // Read divides by both sizes, so neither may be 0.
    if (m_inputSize == 0 || m_outputSize == 0)
        throw KException(ErrBadParameter, KString(u"A RAW track has no sector parts"));
    // The buffer holds at least one input sector, so Read asks for one or more in each round and
    // cannot stall.
    m_buffer.resize(std::max(kConvertBufferBytes, m_inputSize));
}

std::int32_t ConvertReader::Read(void* buffer, std::uint32_t length)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t wanted = length / m_outputSize;
    const std::uint32_t perRead = static_cast<std::uint32_t>(m_buffer.size()) / m_inputSize;
    std::uint32_t done = 0;
    while (done < wanted) {
        // For 2352-byte input sectors one round takes at most 65536 / 2352 = 27 of them.
        const std::uint32_t ask = std::min(perRead, wanted - done);
        const std::int32_t got = m_source->Read(m_buffer.data(), ask * m_inputSize);
        // A failed source read fails the whole call, even when earlier rounds have already filled
        // part of the buffer.
        if (got < 0)
            return got;
        const std::uint32_t sectors = static_cast<std::uint32_t>(got) / m_inputSize;
        if (sectors == 0)
            break;
        for (std::uint32_t i = 0; i < sectors; ++i)
            m_layout.Convert(m_inputMask, m_ignoreMask, m_buffer.data() + std::size_t(i) * m_inputSize,
                             out + std::size_t(done + i) * m_outputSize);
        done += sectors;
    }
    return static_cast<std::int32_t>(done * m_outputSize);
}

RAWItem::RAWItem(std::unique_ptr<IBurnItem> source, const RAWTrack& track, std::uint32_t outputMask)
    : m_source(std::move(source)), m_track(track), m_outputMask(outputMask)
{
}

std::unique_ptr<IReader> RAWItem::CreateReader(std::int32_t startSector)
{
    std::unique_ptr<IReader> source = m_source->CreateReader(startSector);
    if (!source)
        return nullptr;
    return std::make_unique<ConvertReader>(std::move(source), m_track, m_outputMask);
}

} // namespace Projects
