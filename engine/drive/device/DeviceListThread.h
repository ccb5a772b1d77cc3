// The device manager's background thread: one pass over all drives, then a
// pause taken outside the manager's lock, until it is asked to stop.
#pragma once

#include "engine/support/threads/KThread.h"

namespace RavIZA {

class DeviceManager;

class DeviceListThread : public KThread {
public:
    explicit DeviceListThread(DeviceManager& manager) : m_manager(manager) {}
    ~DeviceListThread() override;

    void Run() override;

private:
    DeviceManager& m_manager;
};

} // namespace RavIZA
