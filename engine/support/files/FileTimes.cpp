/*
 * Sets a path's access and modification times through utimensat, in whole seconds.
 */
#include "engine/support/files/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

bool SetFileTimesOnDisk(const KString& path, std::int64_t /*created*/, std::int64_t modified, std::int64_t accessed)
{
    const char* narrow = path.AnsiStr();
    if (*narrow == 0)
        return false;
    // utimensat expects access time first, then modification; nanoseconds stay zero.
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(accessed);
    times[1].tv_sec = static_cast<time_t>(modified);
    return ::utimensat(AT_FDCWD, narrow, times, 0) == 0;
}
