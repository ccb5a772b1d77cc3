/*
 * Checks that an intrusive reference count follows copies, moves and plain pointers, and that the
 * object is deleted once when threads race to release it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/support/base/KRefPtr.h"

namespace {

struct Counted : KRefCounted {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    // Virtual because a KRefPtr<Counted> deletes a Derived through its base.
    virtual ~Counted() { ++*destroyed; }
    int* destroyed;
};

struct Derived : Counted {
    using Counted::Counted;
};

TEST(KRefPtr, TheLastHolderDeletesOnceWhateverTheThreads)
{
    int destroyed = 0;
    KRefPtr<Counted> first = KMakeRef<Derived>(&destroyed);
    EXPECT_EQ(first->UseCount(), 1);
    {
        KRefPtr<Counted> copy = first;
        // The count lives in the object, so a plain pointer joins the existing holders instead of
        // starting a second count.
        KRefPtr<Counted> again(first.get()); // from a lent plain pointer
        EXPECT_EQ(first->UseCount(), 3);
        KRefPtr<Counted> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(first->UseCount(), 3);
    }
    EXPECT_EQ(first->UseCount(), 1);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([held = first] {
            for (int i = 0; i < 10000; ++i)
                KRefPtr<Counted> copy = held;
        });
    // From here the threads' own references keep the object alive; whichever holder lets go last
    // deletes it, and the joins make the plain int readable.
    first.reset();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
