/*
 * Stamps three file dates from one clock reading, so that they match.
 */
#include "engine/filesys/FileTimes.h"

#include <ctime>

namespace FileSys {

void FileTimes::SetNow()
{
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    creation = now;
    modification = now;
    access = now;
}

} // namespace FileSys
