/*
 * Passes bytes from a writer to a reader through a fixed ring, with events telling each side when
 * it may go on. Write waits for space and sets the data event, Read waits for data and sets the
 * space event, and either one clears the event it waited for when a look under the lock finds
 * nothing to do. The abort and end events stand in both wait lists, so they can finish a blocked
 * side. Allocate has to come before the first Write, which refuses a ring of fewer than two bytes.
 */
#include "engine/support/KCircularBuffer.h"

#include "engine/support/KWaitForAnyEvent.h"

#include <algorithm>
#include <climits>
#include <cstring>

KCircularBuffer::KCircularBuffer()
    : condition_(KCriticalSection::Recursive, false),
      abort_(false, true),
      space_(true, true),
      data_(false, true),
      end_(false, true)
{
    // All four events notify the same condition, which lets one blocked thread wait for several of
    // them at once.
    abort_.AddWaiter(&condition_);
    space_.AddWaiter(&condition_);
    data_.AddWaiter(&condition_);
    end_.AddWaiter(&condition_);
}

KCircularBuffer::~KCircularBuffer() = default;

void KCircularBuffer::Allocate(std::uint32_t size)
{
    // Allocated before the lock is taken, so a failed allocation throws with the old ring intact
    // and the lock free.
    auto storage = std::make_unique<std::uint8_t[]>(size);
    Lock();
    storage_ = std::move(storage);
    capacity_ = size;
    read_ = 0;
    write_ = 0;
    end_.Reset();
    data_.Reset();
    if (Free() != 0)
        space_.Set();
    else
        space_.Reset();
    Unlock();
}

std::uint32_t KCircularBuffer::Used() const
{
    // With capacity 8, read_ 6 and write_ 2 the data wraps: 2 + 8 - 6 = 4 bytes used, which leaves
    // 3 free.
    return write_ >= read_ ? write_ - read_ : write_ + capacity_ - read_;
}

std::uint32_t KCircularBuffer::Free() const
{
    // One byte always stays free so that equal positions mean empty.
    return capacity_ == 0 ? 0 : capacity_ - Used() - 1;
}

bool KCircularBuffer::Write(const void* source, std::uint32_t n)
{
    if (n == 0)
        return true;
    Lock();
    const bool usable = capacity_ >= 2;
    Unlock();
    // A ring without room for a single byte would block forever.
    if (!usable)
        return false;
    const auto* from = static_cast<const std::uint8_t*>(source);
    KEvent* const events[] = {&abort_, &space_, &end_};
    while (n != 0) {
        const int which = KWaitForAnyEvent(events, condition_);
        // An end set during the write reports success, although the bytes still left in n are not
        // stored.
        if (which == 2)
            return true;
        if (which != 1)
            return false;
        Lock();
        // The event is only a hint, as another writer may have filled the ring before this lock;
        // the amount is worked out again here.
        const std::uint32_t k = std::min(Free(), n);
        if (k == 0) {
            space_.Reset();
            Unlock();
            continue;
        }
        // The copy is split where the storage ends. With capacity 8, write_ 6 and k 4, two bytes
        // go to 6 and 7, two go to 0 and 1, and write_ becomes 2.
        const std::uint32_t first = std::min(k, capacity_ - write_);
        std::memcpy(storage_.get() + write_, from, first);
        std::memcpy(storage_.get(), from + first, k - first);
        write_ = (write_ + k) % capacity_;
        if (Free() == 0)
            space_.Reset();
        data_.Set();
        Unlock();
        from += k;
        n -= k;
    }
    return true;
}

int KCircularBuffer::Read(void* destination, std::uint32_t n, bool waitForAll)
{
    if (n == 0)
        return 0;
    // The count is returned as an int, so a larger request is cut to what that can hold.
    n = std::min<std::uint32_t>(n, INT_MAX);
    auto* to = static_cast<std::uint8_t*>(destination);
    KEvent* const events[] = {&abort_, &data_, &end_};
    std::uint32_t copied = 0;
    while (copied < n) {
        const int which = KWaitForAnyEvent(events, condition_);
        if (which == 2)
            // The end with bytes of this call already copied: they are the
            // stream's last bytes and go to the caller.
            return copied != 0 ? static_cast<int>(copied) : -1;
        if (which != 1)
            return -1;
        Lock();
        const std::uint32_t k = std::min(Used(), n - copied);
        if (k == 0) {
            data_.Reset();
            Unlock();
            continue;
        }
        const std::uint32_t first = std::min(k, capacity_ - read_);
        std::memcpy(to + copied, storage_.get() + read_, first);
        std::memcpy(to + copied + first, storage_.get(), k - first);
        read_ = (read_ + k) % capacity_;
        // Cleared under the same lock in which Write sets it, so a concurrent write cannot have
        // its signal wiped out.
        if (Used() == 0)
            data_.Reset();
        space_.Set();
        Unlock();
        copied += k;
        // Without waitForAll the first non-empty piece ends the call, so the caller may get fewer
        // than n bytes.
        if (!waitForAll)
            break;
    }
    return static_cast<int>(copied);
}

void KCircularBuffer::SetEnd()
{
    end_.Set();
}

bool KCircularBuffer::IsEnd()
{
    return end_.TryWait();
}

void KCircularBuffer::Abort()
{
    abort_.Set();
    Lock();
    read_ = 0;
    write_ = 0;
    end_.Reset();
    space_.Set();
    data_.Reset();
    Unlock();
}

std::uint32_t KCircularBuffer::FreeSpace()
{
    Lock();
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
