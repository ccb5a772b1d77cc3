#pragma once

// Marker base for objects that own a resource and must not be copied or
// moved (locks, threads, devices).
class NonCopyableMix {
protected:
    NonCopyableMix() = default;
    ~NonCopyableMix() = default;

public:
    NonCopyableMix(const NonCopyableMix&) = delete;
    NonCopyableMix& operator=(const NonCopyableMix&) = delete;
};
