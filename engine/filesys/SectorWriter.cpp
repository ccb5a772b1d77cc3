/*
 * Gathers records in one sector buffer and hands the buffers to the image at rising addresses.
 * Append writes a sector out only when the next record does not fit, so an exactly full one waits.
 * The last sector therefore reaches the image only through Flush.
 */
#include "engine/filesys/SectorWriter.h"

#include <cstring>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys {

SectorWriter::SectorWriter(IImage& target, std::uint32_t firstLBA, bool keepWhole)
    : m_target(target), m_nextLBA(firstLBA), m_keepWhole(keepWhole), m_current(NewSector())
{
}

void SectorWriter::WriteCurrent()
{
    // The move leaves m_current null, which is why Append and Flush check for it first.
    m_target.Write(m_nextLBA, std::move(m_current), false);
    ++m_nextLBA;
    m_fill = 0;
}

std::size_t SectorWriter::Append(const void* bytes, std::size_t n)
{
    if (n > kImageSectorSize)
        throw KException(ErrGeneral, KString("SectorWriter::Append : record longer than a sector"));
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    if (!m_current)
        m_current = NewSector();
    if (m_fill + n > kImageSectorSize) {
        // At fill 2000, a 100-byte record puts 48 bytes here and 52 in the next sector, and
        // returns 2000.
        if (!m_keepWhole) {
            const std::size_t head = kImageSectorSize - m_fill;
            std::memcpy(m_current.get() + m_fill, source, head);
            const std::size_t offset = m_fill;
            WriteCurrent();
            m_current = NewSector();
            std::memcpy(m_current.get(), source + head, n - head);
            m_fill = n - head;
            return offset;
        }
        // With the same numbers the last 48 bytes stay zero and the record starts at offset 0.
        WriteCurrent();
        m_current = NewSector();
    }
    const std::size_t offset = m_fill;
    std::memcpy(m_current.get() + m_fill, source, n);
    m_fill += n;
    return offset;
}

// An empty buffer is written too, so each call uses up one address.
void SectorWriter::Flush(bool startNewSector)
{
    if (!m_current)
        m_current = NewSector();
    WriteCurrent();
    if (startNewSector)
        m_current = NewSector();
}

} // namespace FileSys
