#pragma once

#include <cstdint>
#include <optional>

#include "engine/support/text/KString.h"

namespace Projects {

// Compression and encryption of a project. An empty flag leaves that
// setting as it is when set.
struct CompressEncryptInfo {
    std::optional<bool> Compression;
    std::int32_t CompressionLevel = 0; // zlib level, taken with Compression
    std::optional<bool> Encryption;
    KString Password; // taken with Encryption; never handed out
};

// The mix-in of the projects that can compress and encrypt, reached from a
// project by a checked cast.
class ISupportCompressEncrypt {
public:
    virtual ~ISupportCompressEncrypt() = default;

    virtual int SetCompressEncrypt(const CompressEncryptInfo& info) = 0;
    // Both flags set and the level; no password.
    virtual int GetCompressEncrypt(CompressEncryptInfo& info) = 0;
};

} // namespace Projects
