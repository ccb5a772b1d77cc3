#pragma once

// Base of the engine object: the first instance in the process attaches
// the threads library, the destruction of the last detaches it. POSIX
// threads need no attaching, so only the process-wide count is kept.
class KThreadLibInitializer {
public:
    KThreadLibInitializer();
    ~KThreadLibInitializer();
    KThreadLibInitializer(const KThreadLibInitializer&) = delete;
    KThreadLibInitializer& operator=(const KThreadLibInitializer&) = delete;

    // Instances alive in the process.
    static int Count();
};
