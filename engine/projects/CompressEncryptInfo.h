#pragma once

#include <cstddef>
#include <cstdint>

namespace Projects {

#pragma pack(push, 1)
// Compression and encryption settings as the host exchanges them. 255 in
// a flag byte leaves that setting unchanged on set.
struct CompressEncryptInfo {
    std::uint8_t Compression;
    std::int32_t CompressionLevel; // zlib level, clamped to 0..9 when taken
    std::uint8_t Encryption;
    const char* Password; // narrow text; never handed out on get
    std::uint8_t reserved[10];
};
#pragma pack(pop)
static_assert(offsetof(CompressEncryptInfo, CompressionLevel) == 1);
static_assert(offsetof(CompressEncryptInfo, Encryption) == 5);
static_assert(offsetof(CompressEncryptInfo, Password) == 6);
static_assert(sizeof(CompressEncryptInfo) == 16 + sizeof(const char*));

// The mix-in of the projects that can compress and encrypt, reached from a
// project by a checked cast.
class ISupportCompressEncrypt {
public:
    virtual ~ISupportCompressEncrypt() = default;

    virtual int SetCompressEncrypt(const CompressEncryptInfo& info) = 0;
    // Fills the flags and the level; the password stays null.
    virtual int GetCompressEncrypt(CompressEncryptInfo& info) = 0;
};

} // namespace Projects
