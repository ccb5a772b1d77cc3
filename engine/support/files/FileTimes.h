#pragma once

#include <cstdint>

#include "engine/support/text/KString.h"

// Sets the times (seconds since 1970, UTC) of an existing file or folder.
// Only access and modification times can be set here; the creation time is
// accepted and ignored. True when setting succeeded.
bool SetFileTimesOnDisk(const KString& path, std::int64_t created, std::int64_t modified, std::int64_t accessed);
