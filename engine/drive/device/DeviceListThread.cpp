#include "engine/drive/device/DeviceListThread.h"

#include "engine/drive/device/DeviceManager.h"

namespace RavIZA {

DeviceListThread::~DeviceListThread()
{
    Cancel();
    Join();
}

void DeviceListThread::Run()
{
    while (!IsCancelRequested()) {
        m_manager.PollDrives();
        // A cancel ends the pause at once.
        KThread::Sleep(DeviceManager::kPollIntervalMs);
    }
}

} // namespace RavIZA
