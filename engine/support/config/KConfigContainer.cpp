/*
 * Holds text pairs in a sorted map and converts them to and from one contiguous binary block.
 * Writing usually takes two calls: one with size 0 to learn the bytes needed, then one with a
 * buffer of at least that size. Reading builds a separate map and moves it into place only once
 * the closing zeros are reached, which is why a failed read changes nothing.
 */
#include "engine/support/config/KConfigContainer.h"

#include <cstdint>
#include <cstring>

#include "discformat/ByteFields.h"

namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kTrailerBytes = 8;

void PutInt32(unsigned char*& p, std::int32_t value)
{
    Bytes::PutLE32(p, static_cast<std::uint32_t>(value));
    p += 4;
}

std::int32_t GetInt32(const unsigned char* p)
{
    return static_cast<std::int32_t>(Bytes::GetLE32(p));
}

void PutText(unsigned char*& p, const std::string& text)
{
    std::memcpy(p, text.data(), text.size());
    p += text.size();
    *p++ = 0;
}

// Reads a text field of `length` bytes (text and its 0) at `at`; false
// when it runs past the block or its only 0 is not the last byte (a text
// cut at an inner 0 would come back different from what was stored).
bool GetText(const unsigned char* buffer, std::size_t size, std::size_t at, std::size_t length, std::string& text)
{
    // Subtracting avoids the overflow that at + length could have. It needs at <= size, which
    // Deserialize keeps by advancing only over bytes it has checked.
    if (length > size - at)
        return false;
    const void* zero = std::memchr(buffer + at, 0, length);
    // memchr gives the first 0, which must be the last byte; a null result, meaning no terminator,
    // fails the same comparison.
    if (zero != buffer + at + length - 1)
        return false;
    text.assign(reinterpret_cast<const char*>(buffer + at), length - 1);
    return true;
}

} // namespace

KConfigContainer::KConfigContainer() = default;
KConfigContainer::~KConfigContainer() = default;

std::size_t KConfigContainer::SerializedSize() const
{
    std::size_t bytes = kHeaderBytes + kTrailerBytes;
    // The 10 covers two 4-byte lengths and two terminators: key "a" with value "bc" adds 13, so
    // that entry alone makes a block of 29 bytes.
    for (const auto& [key, value] : m_entries)
        bytes += key.size() + value.size() + 10;
    return bytes;
}

bool KConfigContainer::Serialize(unsigned char* buffer, std::size_t& size) const
{
    const std::size_t needed = SerializedSize();
    if (size == 0) {
        size = needed;
        return false;
    }
    if (size < needed || buffer == nullptr) {
        size = 0;
        return false;
    }
    unsigned char* p = buffer;
    PutInt32(p, -1);
    PutInt32(p, -1);
    for (const auto& [key, value] : m_entries) {
        PutInt32(p, static_cast<std::int32_t>(key.size() + 1));
        PutInt32(p, static_cast<std::int32_t>(value.size() + 1));
        PutText(p, key);
        PutText(p, value);
    }
    PutInt32(p, 0);
    PutInt32(p, 0);
    return true;
}

bool KConfigContainer::Deserialize(const unsigned char* buffer, std::size_t size)
{
    if (buffer == nullptr || size < kHeaderBytes || GetInt32(buffer) != -1 || GetInt32(buffer + 4) != -1)
        return false;

    std::map<std::string, std::string> entries;
    std::size_t at = kHeaderBytes;
    for (;;) {
        // Every entry and the trailer start with two lengths.
        if (size - at < 8)
            return false;
        const std::int32_t keyLength = GetInt32(buffer + at);
        const std::int32_t valueLength = GetInt32(buffer + at + 4);
        // Two zeros can only be the trailer, since a stored length counts its terminator and is at
        // least 1 even for empty text. Bytes after the trailer are ignored.
        if (keyLength == 0 && valueLength == 0)
            break;
        // A negative length must stop here, before the casts to size_t turn it into a huge count.
        if (keyLength < 1 || valueLength < 1)
            return false;
        at += 8;
        std::string key, value;
        if (!GetText(buffer, size, at, static_cast<std::size_t>(keyLength), key))
            return false;
        at += static_cast<std::size_t>(keyLength);
        if (!GetText(buffer, size, at, static_cast<std::size_t>(valueLength), value))
            return false;
        at += static_cast<std::size_t>(valueLength);
        entries.insert_or_assign(std::move(key), std::move(value));
    }
    m_entries = std::move(entries);
    return true;
}

void KConfigContainer::Clear()
{
    m_entries.clear();
}

bool KConfigContainer::GetValue(const std::string& key, std::string& value) const
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    value = it->second;
    return true;
}

bool KConfigContainer::SetValue(const std::string& key, const std::string& value)
{
    m_entries.insert_or_assign(key, value);
    return true;
}
