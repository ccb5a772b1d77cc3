#pragma once

#include <cstddef>
#include <map>
#include <string>

// A flat map of narrow-text keys to narrow-text values, ordered by unsigned
// byte-wise key comparison. Keys and values must not hold 0 bytes. The map
// writes itself to, and rebuilds itself from, a binary block:
// -1, -1, then per entry (key length + 1, value length + 1, key, 0, value, 0),
// closed by 0, 0 (32-bit little-endian integers).
class KConfigContainer {
public:
    KConfigContainer();
    virtual ~KConfigContainer();

    // With size 0: sets size to the bytes needed and returns false. With a
    // smaller size than needed: sets size to 0 and returns false. Else
    // writes the block and returns true, size unchanged.
    virtual bool Serialize(unsigned char* buffer, std::size_t& size) const;
    // Replaces the content with the block of `size` bytes. A block that does
    // not start with -1, -1, or that is cut or malformed, gives false and
    // leaves the container unchanged. A repeated key keeps its later value.
    virtual bool Deserialize(const unsigned char* buffer, std::size_t size);
    virtual void Clear();

    // True and the value when the key is present, else false and `value`
    // unchanged.
    bool GetValue(const std::string& key, std::string& value) const;
    // Inserts or replaces; always true.
    bool SetValue(const std::string& key, const std::string& value);

private:
    std::size_t SerializedSize() const;

    std::map<std::string, std::string> m_entries;
};
