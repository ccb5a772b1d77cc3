#pragma once

#include <cstdint>

namespace FileSys {

// Creation, modification and last-access time of a tree object, in
// seconds since 1970-01-01 UTC.
struct FileTimes {
    FileTimes() = default;
    FileTimes(std::int64_t creation, std::int64_t modification, std::int64_t access)
        : creation(creation), modification(modification), access(access)
    {
    }

    // All three become the current time.
    void SetNow();

    std::int64_t creation = 0;
    std::int64_t modification = 0;
    std::int64_t access = 0;
};

} // namespace FileSys
