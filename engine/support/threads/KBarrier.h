#pragma once

#include "engine/support/threads/KCondition.h"
#include "engine/support/base/NonCopyableMix.h"

#include <cstdint>

// Lines up a fixed number of threads: each Wait blocks until `count`
// threads have called it in the current cycle; then all return and the
// next `count` calls form a new cycle.
class KBarrier : public NonCopyableMix {
public:
    explicit KBarrier(int count);

    // 0 when the cycle completed. A cancelled KThread withdraws from the
    // cycle (the others still wait for a full count) and gets -1.
    int Wait();

private:
    int m_count;
    int m_remaining;
    std::uint64_t m_cycle = 0;
    KCondition m_condition;
};
