#pragma once

#include "engine/support/threads/KThread.h"

#include <functional>
#include <utility>

// A KThread whose body is a function; it receives the thread object so the
// body can poll IsCancelRequested. Joins (after cancelling) on destruction,
// before the function it runs is destroyed.
class LambdaThread : public KThread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : m_body(std::move(body)) {}
    ~LambdaThread() override
    {
        if (GetState() == Running)
            Cancel();
        Join();
    }

    void Run() override { m_body(*this); }

private:
    std::function<void(LambdaThread&)> m_body;
};
