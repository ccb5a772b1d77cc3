/*
 * Presents the kernel's optical drives under drive letters and opens handles that send commands to
 * them. Each query scans afresh, assigns letters to the devices found and picks the matching
 * drive; an opened handle then keeps its own copy of that drive and a descriptor. Locking rests on
 * O_EXCL: the handle swaps its descriptor for an exclusive one, unmounting file systems that stand
 * in the way. Volume and exclusive locks share that single claim and are told apart by two flags.
 */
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

// Owns the descriptor; closing it on destruction also gives up an exclusive claim. The call table
// is shared, so a handle may outlive the storage object that opened it.
class LinuxDeviceHandle final : public DeviceHandle {
public:
    LinuxDeviceHandle(std::shared_ptr<const LinuxSystemCalls> calls, std::string mountInfoPath,
                      LinuxStorage::Drive drive, int fd, int accessFlags)
        : m_calls(std::move(calls)), m_mountInfoPath(std::move(mountInfoPath)), m_drive(std::move(drive)), m_fd(fd),
          m_accessFlags(accessFlags)
    {
    }

    ~LinuxDeviceHandle() override
    {
        if (m_fd >= 0)
            m_calls->close(m_fd);
    }

    PassThroughResult Execute(const PassThroughRequest& request) override
    {
        sg_io_hdr_t header;
        unsigned char sense[kSenseBytes];
        // EINVAL here means the request was never sent. A negative ioctl is a failure to run it at
        // all, while a command the drive itself rejects still returns from the ioctl normally. The
        // last error is then 0, and the failure shows only in the result built from the header and
        // sense bytes.
        if (!BuildSgIoHeader(request, header, sense))
            return Fail<PassThroughResult>(EINVAL, {});
        if (m_calls->ioctl(m_fd, SG_IO, &header) < 0)
            return Fail<PassThroughResult>(errno, {});
        m_lastError = 0;
        return ResultOfSgIo(header, sense);
    }

    std::optional<ScsiAddress> GetScsiAddress() override
    {
        if (!m_drive.sysfs.scsiAddress)
            return Fail<std::optional<ScsiAddress>>(ENODEV, std::nullopt);
        return Succeed(m_drive.sysfs.scsiAddress);
    }

    std::optional<int32_t> GetDeviceNumber() override { return Succeed(std::optional(m_drive.sysfs.number)); }

    std::optional<AdapterProperty> QueryAdapterProperty() override
    {
        // The kernel drives ATAPI through DMA-capable libata ports only.
        return Succeed(std::optional(AdapterProperty{m_drive.sysfs.busType, false}));
    }

    bool LockExclusive(std::string_view) override
    {
        // With either flag set the descriptor already carries the claim, and a second O_EXCL open
        // would be refused by the handle's own first one. For a mounted but idle disc the path is:
        // open fails with EBUSY, mount points are found, a plain unmount succeeds, the second open
        // gets the claim. With no mount points, EBUSY comes from some other holder and is returned
        // as it is.
        if (!m_exclusive && !m_volumeLocked && !Reopen(true)) {
            // A mounted file system holds the drive's claim. What it shows is
            // about to change, so it comes off first; still refused while in use.
            if (m_lastError != EBUSY || MountPoints().empty() || !UnmountAll(false) || !Reopen(true))
                return false;
        }
        m_exclusive = true;
        return Succeed(true);
    }

    bool UnlockExclusive() override
    {
        if (!m_exclusive)
            return Succeed(true);
        m_exclusive = false;
        // The volume lock relies on the same O_EXCL descriptor, so the claim is given up only when
        // no volume lock remains.
        if (m_volumeLocked)
            return Succeed(true);
        return Reopen(false);
    }

    // The kernel reports media changes by itself; nothing to switch.
    bool SetMediaChangeNotification(bool) override { return Succeed(true); }

    bool LockVolume() override
    {
        // The claim is already held, so only the flag is added; it keeps the claim alive when the
        // exclusive lock is released later. The flag is not cleared again and lasts as long as the
        // handle.
        if (m_volumeLocked || m_exclusive) {
            m_volumeLocked = true;
            return Succeed(true);
        }
        // A mounted file system still in use refuses the lock.
        if (!UnmountAll(false) || !Reopen(true))
            return false;
        m_volumeLocked = true;
        return Succeed(true);
    }

    // A busy file system is detached like a forced dismount; open files keep their view.
    bool DismountVolume() override { return UnmountAll(true) && Succeed(true); }

    bool EjectMedia() override
    {
        if (m_calls->ioctl(m_fd, CDROMEJECT, nullptr) == 0)
            return Succeed(true);
        // Saved before the fallback, whose own calls can overwrite errno. If both ways fail, the
        // caller sees the error of the ioctl.
        const int error = errno;
        // The ioctl refuses while other handles are open; the drive itself does not.
        if (CommandSucceeded(SendEjectCommand(*this)))
            return Succeed(true);
        return Fail(error, false);
    }

    int LastSystemError() const override { return m_lastError; }

private:
    template <typename T>
    T Succeed(T value)
    {
        m_lastError = 0;
        return value;
    }

    template <typename T>
    T Fail(int error, T value)
    {
        m_lastError = error;
        return value;
    }

    std::vector<std::string> MountPoints() const
    {
        auto points = MountPointsOfDrive(*m_calls, m_mountInfoPath, m_drive.sysfs);
        std::reverse(points.begin(), points.end()); // stacked mounts come off top first
        return points;
    }

    bool UnmountAll(bool detachBusy)
    {
        // Stops at the first failure, and points removed before it stay unmounted. A drive without
        // mount points counts as success.
        for (const std::string& point : MountPoints()) {
            if (m_calls->umount2(point.c_str(), 0) == 0)
                continue;
            // Only EBUSY earns the second, detaching attempt, and only if the caller allows it;
            // another error such as EPERM fails at once. Either way errno belongs to the last
            // umount2 made.
            if (!detachBusy || errno != EBUSY || m_calls->umount2(point.c_str(), MNT_DETACH) < 0)
                return Fail(errno, false);
        }
        return true;
    }

    // Swaps the descriptor for one opened with or without O_EXCL; a refused
    // exclusive open leaves the handle as it was.
    bool Reopen(bool exclusive)
    {
        // The new descriptor is opened before the old one is closed, so a refusal loses nothing.
        // The access flags repeat the mode that worked when the handle was opened, so a drive that
        // could only be read is not asked for write access again.
        const int fd = m_calls->open(m_drive.sysfs.devicePath.c_str(), m_accessFlags | (exclusive ? O_EXCL : 0));
        if (fd < 0)
            return Fail(errno, false);
        if (m_fd >= 0)
            m_calls->close(m_fd);
        m_fd = fd;
        return Succeed(true);
    }

    std::shared_ptr<const LinuxSystemCalls> m_calls;
    std::string m_mountInfoPath;
    LinuxStorage::Drive m_drive;
    int m_fd;
    int m_accessFlags;
    bool m_exclusive = false;
    bool m_volumeLocked = false;
    int m_lastError = 0;
};

} // namespace

LinuxStorage::LinuxStorage(LinuxSystemCalls calls, LinuxPaths paths, std::string_view letterSetting)
    : m_calls(std::make_shared<const LinuxSystemCalls>(std::move(calls))), m_paths(std::move(paths)),
      m_letters(letterSetting)
{
}

std::vector<LinuxStorage::Drive> LinuxStorage::Scan() const
{
    std::vector<SysfsDrive> found = ScanSysfsDrives(*m_calls, m_paths);
    std::vector<std::string> names;
    for (const SysfsDrive& drive : found)
        names.push_back(drive.name);
    std::vector<Drive> drives;
    // Letters are assigned over all names together, and the drives come out in the order of the
    // assignments, not of the scan.
    for (const LetterAssignment& assignment : m_letters.Assign(names)) {
        // Each assignment has to name a device from the list passed in, since the iterator is used
        // without an end check.
        const auto it =
            std::find_if(found.begin(), found.end(), [&](const SysfsDrive& d) { return d.name == assignment.device; });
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
        // A letter in the path decides alone; without one, the path must equal the device path
        // exactly, as in /dev/sr0.
        if (letter ? drive.letter != *letter : drive.sysfs.devicePath != path)
            continue;
        // Without O_NONBLOCK an empty drive cannot be opened at all.
        int flags = O_RDWR | O_NONBLOCK;
        int fd = m_calls->open(drive.sysfs.devicePath.c_str(), flags);
        // Any failure to open for writing leads to a read-only attempt. The variable flags must
        // change along with it, because the handle reuses the value whenever it reopens the
        // device.
        if (fd < 0) {
            flags = O_RDONLY | O_NONBLOCK;
            fd = m_calls->open(drive.sysfs.devicePath.c_str(), flags);
        }
        if (fd < 0)
            return nullptr;
        return std::make_unique<LinuxDeviceHandle>(m_calls, m_paths.mountInfo, std::move(drive), fd, flags);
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
        const auto points = MountPointsOfDrive(*m_calls, m_paths.mountInfo, drive.sysfs);
        // Points come in mount order, so a drive mounted at /a and then at /b reports /a. Without
        // a mount the field stays empty and the entry is still returned.
        if (!points.empty())
            entry.mountPoint = points.front();
        return entry;
    }
    return std::nullopt;
}

} // namespace Platform
