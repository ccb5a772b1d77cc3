// The burning components' owner on Qt: their end events are handed to the
// GUI thread's queue, so the window's done handlers run there.
#pragma once

#include <memory>

#include "tools/framework/qt/QtHandOff.h"
#include "tools/multidrive/HavlockPro.h"

namespace Zephrane {

class QtOwnerThread final : public Multidrive::IOwnerThread {
public:
    explicit QtOwnerThread(std::shared_ptr<Quorvex::QtHandOff> handOff) : m_handOff(std::move(handOff)) {}
    void Post(std::function<void()> message) override { m_handOff->Post(std::move(message)); }

private:
    std::shared_ptr<Quorvex::QtHandOff> m_handOff;
};

} // namespace Zephrane
