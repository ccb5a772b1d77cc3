/*
 * Converts compression and encryption settings between the hosts' record and the project's struct,
 * one function per direction. A round trip is lossy: a password read in is not written back.
 */
#include "engine/api/records/CompressEncryptRecord.h"

#include <cstring>

#include "engine/api/records/RecordFields.h"

namespace RavIZA {

Projects::CompressEncryptInfo CompressEncryptFromRecord(const ::CompressEncryptInfo& record)
{
    Projects::CompressEncryptInfo info;
    info.Compression = FlagFromRecord(record.Compression);
    info.CompressionLevel = record.CompressionLevel;
    info.Encryption = FlagFromRecord(record.Encryption);
    // A null pointer becomes an empty text, so a null and an empty password cannot be told apart
    // afterwards.
    const char* password = record.Password;
    info.Password = KString(password ? password : "");
    return info;
}

::CompressEncryptInfo RecordFromCompressEncrypt(const Projects::CompressEncryptInfo& info)
{
    ::CompressEncryptInfo record;
    std::memset(&record, 0, sizeof(record));
    record.Compression = FlagToRecord(info.Compression);
    record.CompressionLevel = info.CompressionLevel;
    record.Encryption = FlagToRecord(info.Encryption);
    record.Password = nullptr;
    return record;
}

} // namespace RavIZA
