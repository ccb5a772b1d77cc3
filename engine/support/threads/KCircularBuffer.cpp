/*
 * Passes a byte stream from a writer to a reader through a ring, either by copying (Write, Read)
 * or in place (Reserve then Commit, Peek then Release). Positions change under the lock, while
 * four events for abort, space, data and end let a blocked side wait. The space and data events
 * are only hints: a woken call computes the real amount under the lock, and resets the event and
 * waits again when there is too little. After an Abort, Restart clears the abort event for the
 * next stream.
 */
#include "engine/support/threads/KCircularBuffer.h"

#include "engine/support/threads/KWaitForAnyEvent.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// The kernel copies into and out of a buffer several times faster when it
// starts on a 32-byte boundary than 16 bytes off one; a page suits every
// transfer alignment a drive might ask for.
constexpr std::size_t kStorageAlignment = 4096;
} // namespace

void KCircularBuffer::FreeStorage::operator()(std::uint8_t* storage) const
{
    // Storage comes from aligned_alloc, so it must go back through free and not delete[].
    std::free(storage);
}

KCircularBuffer::KCircularBuffer()
    : m_condition(KCriticalSection::Recursive, false), m_abort(false, true), m_space(true, true), m_data(false, true),
      m_end(false, true)
{
    m_abort.AddWaiter(&m_condition);
    m_space.AddWaiter(&m_condition);
    m_data.AddWaiter(&m_condition);
    m_end.AddWaiter(&m_condition);
}

KCircularBuffer::~KCircularBuffer() = default;

void KCircularBuffer::Allocate(std::uint32_t size)
{
    // The size is rounded up to whole pages for aligned_alloc, so 5000 allocates 8192 bytes, and a
    // size of 0 still gets one page. The ring itself keeps wrapping at the requested size.
    const std::size_t rounded = (std::size_t(size) + kStorageAlignment - 1) / kStorageAlignment * kStorageAlignment;
    std::unique_ptr<std::uint8_t[], FreeStorage> storage(
        static_cast<std::uint8_t*>(std::aligned_alloc(kStorageAlignment, std::max(rounded, kStorageAlignment))));
    if (!storage)
        throw std::bad_alloc();
    Lock();
    // Frees the old storage, so pointers from an earlier Reserve or Peek must no longer be in use.
    // A failed allocation throws before this point and leaves the old ring as it was.
    m_storage = std::move(storage);
    m_capacity = size;
    EmptyLocked();
    Unlock();
}

void KCircularBuffer::Restart()
{
    Lock();
    m_abort.Reset();
    EmptyLocked();
    Unlock();
}

// The caller holds the lock. A capacity of 0 or 1 has no free byte even when empty, so the space
// event is then reset.
void KCircularBuffer::EmptyLocked()
{
    m_read = 0;
    m_write = 0;
    m_end.Reset();
    m_data.Reset();
    if (Free() != 0)
        m_space.Set();
    else
        m_space.Reset();
}

std::uint32_t KCircularBuffer::Used() const
{
    // With capacity 10, read position 8 and write position 3, 3 + 10 - 8 = 5 bytes are used and 4
    // are free.
    return m_write >= m_read ? m_write - m_read : m_write + m_capacity - m_read;
}

std::uint32_t KCircularBuffer::Free() const
{
    // One byte always stays free so that equal positions mean empty.
    return m_capacity == 0 ? 0 : m_capacity - Used() - 1;
}

bool KCircularBuffer::Write(const void* source, std::uint32_t n)
{
    if (n == 0)
        return true;
    Lock();
    const bool usable = m_capacity >= 2;
    Unlock();
    // A ring without room for a single byte would block forever.
    if (!usable)
        return false;
    const auto* from = static_cast<const std::uint8_t*>(source);
    KEvent* const events[] = {&m_abort, &m_space, &m_end};
    while (n != 0) {
        const int which = KWaitForAnyEvent(events, m_condition);
        // When the end is set, the bytes not yet stored are dropped and the call still returns
        // true; an abort returns false.
        if (which == 2)
            return true;
        if (which != 1)
            return false;
        Lock();
        const std::uint32_t k = std::min(Free(), n);
        if (k == 0) {
            // Readers set this event under the same lock, so the reset cannot wipe out a signal
            // for bytes freed after the check.
            m_space.Reset();
            Unlock();
            continue;
        }
        // The copy splits at the storage's end: capacity 10, write position 8 and k = 5 put 2
        // bytes at the end and 3 at the start, and the position becomes 3.
        const std::uint32_t first = std::min(k, m_capacity - m_write);
        std::memcpy(m_storage.get() + m_write, from, first);
        std::memcpy(m_storage.get(), from + first, k - first);
        m_write = (m_write + k) % m_capacity;
        if (Free() == 0)
            m_space.Reset();
        m_data.Set();
        Unlock();
        from += k;
        n -= k;
    }
    return true;
}

// Hands out a contiguous stretch to fill in place and returns its size, 0 at the end, or -1 after
// an abort or for a ring too small to use. The write position stays put until Commit, so readers
// do not see the bytes before that.
int KCircularBuffer::Reserve(std::uint8_t*& room, std::uint32_t n)
{
    room = nullptr;
    Lock();
    const bool usable = m_capacity >= 2;
    Unlock();
    if (n == 0 || !usable)
        return usable ? 0 : -1;
    n = std::min<std::uint32_t>(n, INT_MAX);
    KEvent* const events[] = {&m_abort, &m_space, &m_end};
    for (;;) {
        const int which = KWaitForAnyEvent(events, m_condition);
        if (which == 2)
            return 0;
        if (which != 1)
            return -1;
        Lock();
        // At most to the storage's end, and never the byte that stays free:
        // an empty ring always has the room asked for.
        const std::uint32_t toEnd = m_capacity - m_write;
        // The result can be smaller than n: capacity 10, write position 7 and n = 6 give 3, and
        // the rest needs another Reserve after Commit. Unlike Write, which takes whatever is free,
        // this waits until the whole stretch is free.
        const std::uint32_t wanted = std::min({n, toEnd, m_capacity - 1});
        if (std::min(Free(), toEnd) < wanted) {
            // Only a reader freeing bytes sets the event again.
            m_space.Reset();
            Unlock();
            continue;
        }
        room = m_storage.get() + m_write;
        Unlock();
        return static_cast<int>(wanted);
    }
}

void KCircularBuffer::Commit(std::uint32_t n)
{
    // After an abort the positions start again from 0: nothing to add.
    if (m_abort.TryWait())
        return;
    Lock();
    // A count larger than the free space is ignored as a whole, not cut down.
    if (n <= Free()) {
        m_write = (m_write + n) % m_capacity;
        if (Free() == 0)
            m_space.Reset();
        m_data.Set();
    }
    Unlock();
}

int KCircularBuffer::Read(void* destination, std::uint32_t n, bool waitForAll)
{
    if (n == 0)
        return 0;
    n = std::min<std::uint32_t>(n, INT_MAX);
    auto* to = static_cast<std::uint8_t*>(destination);
    KEvent* const events[] = {&m_abort, &m_data, &m_end};
    std::uint32_t copied = 0;
    while (copied < n) {
        const int which = KWaitForAnyEvent(events, m_condition);
        if (which == 2)
            // The end with bytes of this call already copied: they are the
            // stream's last bytes and go to the caller.
            return copied != 0 ? static_cast<int>(copied) : -1;
        // An abort gives -1 even if this call has already copied bytes.
        if (which != 1)
            return -1;
        Lock();
        const std::uint32_t k = std::min(Used(), n - copied);
        if (k == 0) {
            m_data.Reset();
            Unlock();
            continue;
        }
        const std::uint32_t first = std::min(k, m_capacity - m_read);
        std::memcpy(to + copied, m_storage.get() + m_read, first);
        std::memcpy(to + copied + first, m_storage.get(), k - first);
        m_read = (m_read + k) % m_capacity;
        if (Used() == 0)
            m_data.Reset();
        m_space.Set();
        Unlock();
        copied += k;
        // Without waitForAll the first chunk ends the call, even if it is shorter than n.
        if (!waitForAll)
            break;
    }
    return static_cast<int>(copied);
}

// Exposes stored bytes in place without consuming them; Release moves the read position. Both the
// end and an abort give -1.
int KCircularBuffer::Peek(const std::uint8_t*& data, std::uint32_t n)
{
    data = nullptr;
    if (n == 0)
        return 0;
    n = std::min<std::uint32_t>(n, INT_MAX);
    KEvent* const events[] = {&m_abort, &m_data, &m_end};
    for (;;) {
        const int which = KWaitForAnyEvent(events, m_condition);
        if (which != 1)
            return -1;
        Lock();
        // Stops at the storage's end: capacity 10, read position 8 and 5 bytes used give 2, and
        // the other 3 come from a Peek after Release(2).
        const std::uint32_t k = std::min({Used(), n, m_capacity - m_read});
        if (k == 0) {
            m_data.Reset();
            Unlock();
            continue;
        }
        data = m_storage.get() + m_read;
        Unlock();
        return static_cast<int>(k);
    }
}

void KCircularBuffer::Release(std::uint32_t n)
{
    // After an abort the positions start again from 0: nothing to free.
    if (m_abort.TryWait())
        return;
    Lock();
    // As in Commit, a count that is too large changes nothing.
    if (n <= Used()) {
        m_read = (m_read + n) % m_capacity;
        if (Used() == 0)
            m_data.Reset();
        m_space.Set();
    }
    Unlock();
}

void KCircularBuffer::SetEnd()
{
    // Wakes both sides, since every blocking call also waits on this event. It stays out of the
    // positions, so stored bytes are kept.
    m_end.Set();
}

bool KCircularBuffer::IsEnd()
{
    return m_end.TryWait();
}

void KCircularBuffer::Abort()
{
    // Set before the positions go back to 0, because Commit and Release test this event before
    // moving them. Storage and capacity are kept for a later Restart.
    m_abort.Set();
    Lock();
    m_read = 0;
    m_write = 0;
    m_end.Reset();
    m_space.Set();
    m_data.Reset();
    Unlock();
}

std::uint32_t KCircularBuffer::FreeSpace()
{
    Lock();
    // A snapshot that may be outdated once the lock is released. It leaves out the byte kept free,
    // so an empty ring of 10 reports 9.
    const std::uint32_t free = Free();
    Unlock();
    return free;
}

std::uint32_t KCircularBuffer::UsedSpace()
{
    Lock();
    const std::uint32_t used = Used();
    Unlock();
    return used;
}
