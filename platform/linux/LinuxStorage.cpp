#include "platform/linux/LinuxStorage.h"

#include "platform/DriveString.h"
#include "platform/EjectCommand.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/SgIo.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>

namespace Platform {

namespace {

// Mount points of a drive in mount order; none when the table cannot be read.
std::vector<std::string> MountPointsOfDrive(const LinuxSystemCalls& calls, const std::string& mountInfo,
                                            const SysfsDrive& drive)
{
    const auto text = calls.readFile(mountInfo);
    if (!text)
        return {};
    return MountPointsOf(ParseMountInfo(*text), drive.deviceId, drive.devicePath);
}

class LinuxDeviceHandle final : public DeviceHandle {
public:
    LinuxDeviceHandle(std::shared_ptr<const LinuxSystemCalls> calls, std::string mountInfoPath,
                      LinuxStorage::Drive drive, int fd, int accessFlags)
        : calls_(std::move(calls)), mountInfoPath_(std::move(mountInfoPath)), drive_(std::move(drive)), fd_(fd),
          accessFlags_(accessFlags)
    {
    }

    ~LinuxDeviceHandle() override
    {
        if (fd_ >= 0)
            calls_->close(fd_);
    }

    PassThroughResult Execute(const PassThroughRequest& request) override
    {
        sg_io_hdr_t header;
        unsigned char sense[kSenseBytes];
        if (!BuildSgIoHeader(request, header, sense))
            return Fail<PassThroughResult>(EINVAL, {});
        if (calls_->ioctl(fd_, SG_IO, &header) < 0)
            return Fail<PassThroughResult>(errno, {});
        lastError_ = 0;
        return ResultOfSgIo(header, sense);
    }

    std::optional<ScsiAddress> GetScsiAddress() override
    {
        if (!drive_.sysfs.scsiAddress)
            return Fail<std::optional<ScsiAddress>>(ENODEV, std::nullopt);
        return Succeed(drive_.sysfs.scsiAddress);
    }

    std::optional<int32_t> GetDeviceNumber() override { return Succeed(std::optional(drive_.sysfs.number)); }

    std::optional<AdapterProperty> QueryAdapterProperty() override
    {
        // The kernel drives ATAPI through DMA-capable libata ports only.
        return Succeed(std::optional(AdapterProperty{drive_.sysfs.busType, false}));
    }

    bool LockExclusive(std::string_view) override
    {
        if (!exclusive_ && !volumeLocked_ && !Reopen(true)) {
            // A mounted file system holds the drive's claim. What it shows is
            // about to change, so it comes off first; still refused while in use.
            if (lastError_ != EBUSY || MountPoints().empty() || !UnmountAll(false) || !Reopen(true))
                return false;
        }
        exclusive_ = true;
        return Succeed(true);
    }

    bool UnlockExclusive() override
    {
        if (!exclusive_)
            return Succeed(true);
        exclusive_ = false;
        if (volumeLocked_)
            return Succeed(true);
        return Reopen(false);
    }

    // The kernel reports media changes by itself; nothing to switch.
    bool SetMediaChangeNotification(bool) override { return Succeed(true); }

    bool LockVolume() override
    {
        if (volumeLocked_ || exclusive_) {
            volumeLocked_ = true;
            return Succeed(true);
        }
        // A mounted file system still in use refuses the lock.
        if (!UnmountAll(false) || !Reopen(true))
            return false;
        volumeLocked_ = true;
        return Succeed(true);
    }

    // A busy file system is detached like a forced dismount; open files keep their view.
    bool DismountVolume() override { return UnmountAll(true) && Succeed(true); }

    bool EjectMedia() override
    {
        if (calls_->ioctl(fd_, CDROMEJECT, nullptr) == 0)
            return Succeed(true);
        const int error = errno;
        // The ioctl refuses while other handles are open; the drive itself does not.
        if (CommandSucceeded(SendEjectCommand(*this)))
            return Succeed(true);
        return Fail(error, false);
    }

    int LastSystemError() const override { return lastError_; }

private:
    template <typename T>
    T Succeed(T value)
    {
        lastError_ = 0;
        return value;
    }

    template <typename T>
    T Fail(int error, T value)
    {
        lastError_ = error;
        return value;
    }

    std::vector<std::string> MountPoints() const
    {
        auto points = MountPointsOfDrive(*calls_, mountInfoPath_, drive_.sysfs);
        std::reverse(points.begin(), points.end());   // stacked mounts come off top first
        return points;
    }

    bool UnmountAll(bool detachBusy)
    {
        for (const std::string& point : MountPoints()) {
            if (calls_->umount2(point.c_str(), 0) == 0)
                continue;
            if (!detachBusy || errno != EBUSY || calls_->umount2(point.c_str(), MNT_DETACH) < 0)
                return Fail(errno, false);
        }
        return true;
    }

    // Swaps the descriptor for one opened with or without O_EXCL; a refused
    // exclusive open leaves the handle as it was.
    bool Reopen(bool exclusive)
    {
        const int fd = calls_->open(drive_.sysfs.devicePath.c_str(), accessFlags_ | (exclusive ? O_EXCL : 0));
        if (fd < 0)
            return Fail(errno, false);
        if (fd_ >= 0)
            calls_->close(fd_);
        fd_ = fd;
        return Succeed(true);
    }

    std::shared_ptr<const LinuxSystemCalls> calls_;
    std::string mountInfoPath_;
    LinuxStorage::Drive drive_;
    int fd_;
    int accessFlags_;
    bool exclusive_ = false;
    bool volumeLocked_ = false;
    int lastError_ = 0;
};

} // namespace

LinuxStorage::LinuxStorage(LinuxSystemCalls calls, LinuxPaths paths, std::string_view letterSetting)
    : calls_(std::make_shared<const LinuxSystemCalls>(std::move(calls))), paths_(std::move(paths)),
      letters_(letterSetting)
{
}

std::vector<LinuxStorage::Drive> LinuxStorage::Scan() const
{
    std::vector<SysfsDrive> found = ScanSysfsDrives(*calls_, paths_);
    std::vector<std::string> names;
    for (const SysfsDrive& drive : found)
        names.push_back(drive.name);
    std::vector<Drive> drives;
    for (const LetterAssignment& assignment : letters_.Assign(names)) {
        const auto it = std::find_if(found.begin(), found.end(),
                                     [&](const SysfsDrive& d) { return d.name == assignment.device; });
        drives.push_back({*it, assignment.letter});
    }
    return drives;
}

std::vector<DriveInfo> LinuxStorage::ListDrives()
{
    std::vector<DriveInfo> list;
    for (const Drive& drive : Scan()) {
        DriveInfo info;
        info.interfacePath = drive.sysfs.devicePath;
        info.driveString = DriveStringOf(drive.letter);
        info.deviceNumber = drive.sysfs.number;
        info.scsiAddress = drive.sysfs.scsiAddress;
        info.adapter = {drive.sysfs.busType, false};
        list.push_back(std::move(info));
    }
    return list;
}

std::unique_ptr<DeviceHandle> LinuxStorage::Open(std::string_view path)
{
    const auto letter = LetterOfVolumePath(path);
    for (Drive& drive : Scan()) {
        if (letter ? drive.letter != *letter : drive.sysfs.devicePath != path)
            continue;
        // Without O_NONBLOCK an empty drive cannot be opened at all.
        int flags = O_RDWR | O_NONBLOCK;
        int fd = calls_->open(drive.sysfs.devicePath.c_str(), flags);
        if (fd < 0) {
            flags = O_RDONLY | O_NONBLOCK;
            fd = calls_->open(drive.sysfs.devicePath.c_str(), flags);
        }
        if (fd < 0)
            return nullptr;
        return std::make_unique<LinuxDeviceHandle>(calls_, paths_.mountInfo, std::move(drive), fd, flags);
    }
    errno = ENOENT;
    return nullptr;
}

DriveType LinuxStorage::GetDriveType(std::string_view root)
{
    const auto letter = LetterOfDriveRoot(root);
    if (letter)
        for (const Drive& drive : Scan())
            if (drive.letter == *letter)
                return DriveType::CdRom;
    return DriveType::NoRootDir;
}

std::optional<DriveLetterEntry> LinuxStorage::ResolveDriveLetter(std::string_view driveString)
{
    const auto letter = LetterOfDriveRoot(driveString);
    if (!letter)
        return std::nullopt;
    for (const Drive& drive : Scan()) {
        if (drive.letter != *letter)
            continue;
        DriveLetterEntry entry{DriveStringOf(drive.letter), drive.sysfs.devicePath, {}};
        const auto points = MountPointsOfDrive(*calls_, paths_.mountInfo, drive.sysfs);
        if (!points.empty())
            entry.mountPoint = points.front();
        return entry;
    }
    return std::nullopt;
}

} // namespace Platform
