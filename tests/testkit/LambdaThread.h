#pragma once

#include "engine/support/KThread.h"

#include <functional>
#include <utility>

// A KThread whose body is a function; it receives the thread object so the
// body can poll IsCancelRequested. Joins (after cancelling) on destruction,
// before the function it runs is destroyed.
class LambdaThread : public KThread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
    ~LambdaThread() override
    {
        if (GetState() == Running)
            Cancel();
        Join();
    }

    void Run() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};
