// Exported functions that take a record by value whose layout comes with
// its operation. Not implemented yet: they look at no argument, so they
// are defined without parameters here (this file must not include the
// public header, which declares them with their records).
#include "engine/api/exports/PendingExport.h"

using namespace RavIZA;

#define KESTROM_PENDING(name)                                                                                          \
    extern "C" __attribute__((visibility("default"))) std::int32_t name(...)                                           \
    {                                                                                                                  \
        return Pending();                                                                                              \
    }

KESTROM_PENDING(SetAudioFileProperty)
