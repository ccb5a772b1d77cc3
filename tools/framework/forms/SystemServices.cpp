/*
 * Answers the tools' questions to the operating system: folders, volumes, power, the desktop's
 * opener, drive access and free space. Volume calls go through a storage layer that is built anew
 * from the environment for each call, so no handle or drive list is kept between calls. Failures
 * come back as false, an empty string or -1, and the caller decides what to tell the user.
 */
#include "tools/framework/forms/SystemServices.h"

#include <grp.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/StorageLayer.h"
#include "tools/framework/SettingsFile.h"

extern char** environ;

namespace Quorvex {

namespace {

std::unique_ptr<Platform::StorageLayer> StorageFromEnvironment()
{
    return Platform::CreateStorageLayer(std::getenv(Platform::kDriveSetVariable),
                                        std::getenv(Platform::kDriveLetterVariable));
}

} // namespace

std::string LinuxSystem::AppDataFolder()
{
    return GetAppDataFolder();
}

std::string LinuxSystem::HomeFolder()
{
    return Quorvex::HomeFolder();
}

// For drive 'E' the volume name becomes \\.\E: once the escapes are resolved. False means that the
// volume could not be opened or that a step failed.
bool LinuxSystem::DismountVolume(char drive, bool eject)
{
    const std::string volume = std::string("\\\\.\\") + drive + ":";
    auto storage = StorageFromEnvironment();
    auto handle = storage->Open(volume);
    if (!handle)
        return false;
    // The handle's lock holds until it closes, at the end of this call.
    if (eject)
        return handle->LockVolume() && handle->DismountVolume() && handle->EjectMedia();
    return handle->DismountVolume();
}

std::string LinuxSystem::MountPoint(char drive)
{
    const auto entry = StorageFromEnvironment()->ResolveDriveLetter(std::string(1, drive) + ":");
    return entry ? entry->mountPoint : std::string();
}

bool LinuxSystem::PowerOff()
{
    // Presence alone counts: even an empty value blocks the call, and the bus is then never
    // opened.
    if (const char* guard = std::getenv(kNoShutdownVariable); guard)
        return false;
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0)
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // The boolean 0 is logind's "interactive" argument: the user is not asked to authenticate, so
    // a missing permission makes the call fail. Negative results are errors.
    const int result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                          "org.freedesktop.login1.Manager", "PowerOff", &error, nullptr, "b", 0);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result >= 0;
}

// True means only that the opener was started; whether it could show the target is not known here.
bool LinuxSystem::OpenWithDesktop(const std::string& target)
{
    // The target goes to the opener as one argument, never through a shell.
    std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The child must be waited for or it would remain as a zombie. A detached thread does that, so
    // the caller is not held up until the opener ends.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

bool LinuxSystem::HasCDROMDrive()
{
    auto storage = StorageFromEnvironment();
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (storage->GetDriveType(std::string(1, letter) + ":") == Platform::DriveType::CdRom)
            return true;
    return false;
}

bool LinuxSystem::MayUseOpticalDrives()
{
    if (geteuid() == 0)
        return true;
    const group* cdrom = getgrnam("cdrom");
    if (!cdrom)
        return false;
    // The effective group is tested on its own because getgroups need not include it.
    if (getegid() == cdrom->gr_gid)
        return true;
    // The first call only asks for the number of groups, so that the buffer fits. These are the
    // groups of the running process, which is why a newly added membership shows only after a new
    // login.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0 && getgroups(count, groups.data()) == count)
        for (gid_t id : groups)
            if (id == cdrom->gr_gid)
                return true;
    return false;
}

std::int64_t LinuxSystem::FreeBytes(const std::string& folder)
{
    // Every free block of the volume, the reserve for root included.
    struct statvfs volume {};
    if (statvfs(folder.c_str(), &volume) != 0)
        return -1;
    // Both factors are widened before multiplying: 2000000 blocks of 4096 bytes are 8192000000,
    // more than 32 bits hold.
    return static_cast<std::int64_t>(volume.f_bfree) * static_cast<std::int64_t>(volume.f_frsize);
}

} // namespace Quorvex
