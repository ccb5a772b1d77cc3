#pragma once

#include "engine/support/public/kestrom.h"

namespace Projects {

// Compression and encryption settings in the hosts' layout. 255 in a flag
// byte leaves that setting unchanged on set.
using CompressEncryptInfo = ::CompressEncryptInfo;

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
