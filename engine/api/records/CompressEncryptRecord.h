#pragma once

#include "engine/projects/options/CompressEncryptInfo.h"
#include "engine/support/public/kestrom.h"

namespace RavIZA {

// 255 in a flag byte: not set. The level and the password come along
// whatever the flags say; the project takes each with its flag.
Projects::CompressEncryptInfo CompressEncryptFromRecord(const ::CompressEncryptInfo& record);
// The password stays null: it is never handed out. Reserved bytes are 0.
::CompressEncryptInfo RecordFromCompressEncrypt(const Projects::CompressEncryptInfo& info);

} // namespace RavIZA
