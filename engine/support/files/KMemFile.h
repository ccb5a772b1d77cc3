#pragma once

#include <cstdint>

// A growable file in memory. The capacity grows in whole growth steps and
// never shrinks except through Close and Detach. Bytes between the old end
// and a later write or SetSize read as zeros.
class KMemFile {
public:
    explicit KMemFile(std::uint32_t growthStep);
    virtual ~KMemFile();

    KMemFile(const KMemFile&) = delete;
    KMemFile& operator=(const KMemFile&) = delete;

    virtual std::uint32_t Tell() const;
    // origin 0 start, 1 current, 2 end (offsets of 0 or less only). 0, or
    // -1 when the target lies below 0 or beyond 32 bits, or is a positive
    // offset from the end; an unknown origin gives 0 and nothing moves.
    virtual int Seek(std::int64_t offset, int origin);
    virtual std::uint32_t GetSize() const;
    // False when the capacity cannot be grown to n (nothing changes).
    virtual bool SetSize(std::uint32_t n);
    virtual std::uint32_t Read(void* buffer, std::uint32_t n);
    // The bytes written: n, or 0 when the capacity cannot be grown (nothing
    // is written then).
    virtual std::uint32_t Write(const void* buffer, std::uint32_t n);
    virtual void Abandon();
    virtual void Flush();
    virtual void Close();

    // False when the capacity cannot be grown to n.
    bool Reserve(std::uint32_t n);
    // Hands the buffer to the caller, who frees it with std::free, and
    // leaves the file empty.
    std::uint8_t* Detach();

    const std::uint8_t* GetBuffer() const { return m_buffer; }
    std::uint32_t GetCapacity() const { return m_capacity; }

private:
    bool ReserveWide(std::uint64_t n);

    std::uint32_t m_growthStep;
    std::uint32_t m_position = 0;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_size = 0;
    std::uint8_t* m_buffer = nullptr;
};
