#pragma once

#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KEvent.h"
#include "engine/support/threads/KMutex.h"

#include <cstdint>
#include <memory>

// The byte ring between one producer thread and one consumer thread. Both
// sides block when they must; Abort stops both at once; the producer marks
// the end of the stream with SetEnd. A cancelled KThread blocked on either
// side returns as if the ring had been aborted.
class KCircularBuffer : public KMutex {
public:
    KCircularBuffer();
    ~KCircularBuffer() override;

    // New storage of `size` bytes (at most size - 1 bytes are held), both
    // positions 0, end cleared. Must not run while either side is active.
    void Allocate(std::uint32_t size);
    // Empties the ring and clears the end and the abort, keeping the
    // storage, so one ring serves stream after stream without touching new
    // memory. Must not run while either side is active.
    void Restart();

    // Blocks until all n bytes are in the ring. False on abort (or without
    // storage); true when all were written or the end was set.
    bool Write(const void* source, std::uint32_t n);
    // Writing in place: waits until n bytes in one piece of the storage are
    // free (fewer where the storage ends first), points `room` at them and
    // returns how many; 0 when the end is set, -1 on abort. Commit then
    // makes the first n of them readable.
    int Reserve(std::uint8_t*& room, std::uint32_t n);
    void Commit(std::uint32_t n);
    // waitForAll false: returns after the first chunk (1..n bytes).
    // waitForAll true: blocks until n bytes were copied and returns n; when
    // the end comes first, returns the bytes copied so far.
    // -1 on abort, or when the end is set and nothing was copied.
    int Read(void* destination, std::uint32_t n, bool waitForAll);
    // Reading in place: waits like Read(..., false), then points `data` at
    // the held bytes that lie in one piece of the storage, at most n, and
    // returns how many (-1 as Read). They stay in the ring, and the producer
    // cannot overwrite them, until Release.
    int Peek(const std::uint8_t*& data, std::uint32_t n);
    // Frees the first n bytes of those Peek gave.
    void Release(std::uint32_t n);

    void SetEnd();
    bool IsEnd();
    // Wakes both sides: empties the ring, clears the end. The abort stays
    // set, also across Allocate, until Restart.
    void Abort();

    std::uint32_t FreeSpace();
    std::uint32_t UsedSpace();

private:
    // Both positions 0, the end and the data cleared; under the lock.
    void EmptyLocked();
    std::uint32_t Used() const;
    std::uint32_t Free() const;

    struct FreeStorage {
        void operator()(std::uint8_t* storage) const;
    };
    std::unique_ptr<std::uint8_t[], FreeStorage> m_storage;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_read = 0;
    std::uint32_t m_write = 0;
    // Declared before the events so that it outlives them.
    KCondition m_condition;
    KEvent m_abort;
    KEvent m_space;
    KEvent m_data;
    KEvent m_end;
};
