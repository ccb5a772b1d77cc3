// Exported functions that take a record by value whose layout comes with
// its operation. Not implemented yet: they look at no argument, so they
// are defined without parameters here (this file must not include the
// public header, which declares them with their records).
#include "engine/api/exports/PendingExport.h"

using namespace RavIZA;

#define KESTROM_PENDING(name) \
    extern "C" __attribute__((visibility("default"))) std::int32_t name(...) \
    { \
        return Pending(); \
    }

KESTROM_PENDING(AddFile)
KESTROM_PENDING(AddFileEx)
KESTROM_PENDING(AddDir)
KESTROM_PENDING(CreateDir)
KESTROM_PENDING(RemoveFile)
KESTROM_PENDING(RemoveDir)
KESTROM_PENDING(RenameFile)
KESTROM_PENDING(RenameDir)
KESTROM_PENDING(SetFileTimeEx)
KESTROM_PENDING(SetOptions)
KESTROM_PENDING(SetISOInfoEx)
KESTROM_PENDING(SetBootInfoEx)
KESTROM_PENDING(SetCompressEncrypt)
KESTROM_PENDING(SetDVDVideoOptions)
KESTROM_PENDING(SetUDFOptions)
KESTROM_PENDING(BurnISO)
KESTROM_PENDING(DABurnISOImage)
KESTROM_PENDING(SetAudioFileProperty)
