#include "engine/drive/device/DriveShellService.h"

#include <atomic>

namespace DrvLib {

namespace {

// No desktop shell to tell until the platform layer installs one.
class SilentShell : public IDriveShellService {
public:
    void NotifyMediumRemoved(const KString&) override {}
    void DismountVolume(const KString&) override {}
};

SilentShell g_silent;
std::atomic<IDriveShellService*> g_service{&g_silent};

} // namespace

IDriveShellService& DriveShellService::Current()
{
    return *g_service.load();
}

IDriveShellService* DriveShellService::Install(IDriveShellService* service)
{
    return g_service.exchange(service ? service : &g_silent);
}

} // namespace DrvLib
