/*
 * Implements a file-like byte buffer on realloc, with a position, a size and a capacity. The size
 * never exceeds the capacity, but the position may lie past the size: a read there gives nothing,
 * and the next successful write zero-fills the gap. Growth goes through ReserveWide, whose 64-bit
 * arithmetic keeps sums of 32-bit values from wrapping.
 */
#include "engine/support/files/KMemFile.h"

#include <cstdlib>
#include <cstring>

KMemFile::KMemFile(std::uint32_t growthStep) : m_growthStep(growthStep) {}

KMemFile::~KMemFile()
{
    std::free(m_buffer);
}

std::uint32_t KMemFile::Tell() const
{
    return m_position;
}

int KMemFile::Seek(std::int64_t offset, int origin)
{
    std::int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(m_position) + offset; break;
    case 2:
        if (offset > 0)
            return -1;
        target = static_cast<std::int64_t>(m_size) + offset;
        break;
    default: return 0;
    }
    if (target < 0 || target > UINT32_MAX)
        return -1;
    m_position = static_cast<std::uint32_t>(target);
    // A failed reservation does not fail the seek: the size is untouched, and Write reserves again
    // for itself.
    if (m_position > m_size)
        Reserve(m_position);
    return 0;
}

std::uint32_t KMemFile::GetSize() const
{
    return m_size;
}

bool KMemFile::SetSize(std::uint32_t n)
{
    if (!Reserve(n))
        return false;
    if (n > m_size)
        std::memset(m_buffer + m_size, 0, n - m_size);
    m_size = n;
    if (m_position > n)
        m_position = n;
    return true;
}

std::uint32_t KMemFile::Read(void* buffer, std::uint32_t n)
{
    if (n == 0 || !buffer || m_position >= m_size)
        return 0;
    const std::uint32_t count = n < m_size - m_position ? n : m_size - m_position;
    std::memcpy(buffer, m_buffer + m_position, count);
    m_position += count;
    return count;
}

std::uint32_t KMemFile::Write(const void* buffer, std::uint32_t n)
{
    if (n == 0 || !buffer)
        return 0;
    const std::uint64_t end = static_cast<std::uint64_t>(m_position) + n;
    // Writing 10 bytes at position 100 needs 110, but 210 are asked for first.
    if (end > m_capacity) {
        // Room for twice the position keeps appending amortised; when that
        // much cannot be had, the bare need is enough.
        if (!ReserveWide(2 * static_cast<std::uint64_t>(m_position) + n) && !ReserveWide(end))
            return 0;
    }
    // The gap may hold bytes left from before a shrink, or fresh realloc memory, so it must be
    // cleared.
    if (m_position > m_size)
        std::memset(m_buffer + m_size, 0, m_position - m_size);
    std::memcpy(m_buffer + m_position, buffer, n);
    m_position = static_cast<std::uint32_t>(end);
    if (m_position > m_size)
        m_size = m_position;
    return n;
}

void KMemFile::Abandon()
{
    Close();
}

void KMemFile::Flush() {}

void KMemFile::Close()
{
    std::free(m_buffer);
    m_buffer = nullptr;
    m_position = m_capacity = m_size = 0;
}

bool KMemFile::Reserve(std::uint32_t n)
{
    return ReserveWide(n);
}

bool KMemFile::ReserveWide(std::uint64_t n)
{
    if (m_capacity >= n)
        return true;
    // A step of 0 means the buffer cannot grow, and must not reach the division.
    if (m_growthStep == 0)
        return false;
    // Rounds the shortfall up to whole steps: from capacity 0 with step 4096, n = 5000 gives 2
    // steps, 8192 bytes.
    const std::uint64_t steps = (n - m_capacity + m_growthStep - 1) / m_growthStep;
    const std::uint64_t capacity = m_capacity + steps * m_growthStep;
    if (capacity > UINT32_MAX)
        return false;
    void* grown = std::realloc(m_buffer, static_cast<std::size_t>(capacity));
    // A failed realloc leaves the old block valid, so m_buffer is replaced only on success.
    if (!grown)
        return false;
    m_buffer = static_cast<std::uint8_t*>(grown);
    m_capacity = static_cast<std::uint32_t>(capacity);
    return true;
}

std::uint8_t* KMemFile::Detach()
{
    std::uint8_t* buffer = m_buffer;
    // Dropping the pointer keeps the destructor from freeing what the caller now owns.
    m_buffer = nullptr;
    m_position = m_capacity = m_size = 0;
    return buffer;
}
