/*
 * Serves the storage interface from software recorders. Construction turns each declared drive
 * into a shared record holding its recorder, and listing, letter lookup and opening all read that
 * list. A handle keeps its own reference to the record, so commands from several handles reach the
 * same recorder, while two owner pointers in the record settle locks between them. Handles leave
 * the outcome of a call in their last error; a failed open has no handle to ask and reports
 * through errno.
 */
#include "platform/emulated/EmulatedStorage.h"

#include "platform/DriveString.h"
#include "platform/EjectCommand.h"
#include "platform/recorder/SoftwareRecorder.h"

#include <cerrno>

namespace Platform {

namespace {

// Holds a shared reference, so the drive and its recorder stay alive even if the storage object
// goes first. The handle's address is its identity as lock owner.
class EmulatedDeviceHandle final : public DeviceHandle {
public:
    explicit EmulatedDeviceHandle(std::shared_ptr<EmulatedStorage::Drive> drive) : m_drive(std::move(drive)) {}

    ~EmulatedDeviceHandle() override
    {
        // Locks end with the handle; a leftover pointer would refuse every later handle. Comparing
        // with this keeps a closing handle from releasing a lock that another one holds.
        std::lock_guard lock(m_drive->mutex);
        if (m_drive->exclusiveOwner == this)
            m_drive->exclusiveOwner = nullptr;
        if (m_drive->volumeOwner == this)
            m_drive->volumeOwner = nullptr;
    }

    PassThroughResult Execute(const PassThroughRequest& request) override
    {
        // A malformed request never reaches the recorder. Past this check the last error is 0
        // whatever the recorder answers, so callers must look at the result as well.
        if (!IsWellFormed(request)) {
            m_lastError = EINVAL;
            return {};
        }
        m_lastError = 0;
        return m_drive->recorder->Execute(request);
    }

    std::optional<ScsiAddress> GetScsiAddress() override
    {
        m_lastError = m_drive->spec.address ? 0 : ENODEV;
        return m_drive->spec.address;
    }

    std::optional<int32_t> GetDeviceNumber() override
    {
        m_lastError = 0;
        return m_drive->number;
    }

    std::optional<AdapterProperty> QueryAdapterProperty() override
    {
        m_lastError = 0;
        return AdapterProperty{m_drive->spec.bus, m_drive->spec.usesPio};
    }

    bool LockExclusive(std::string_view) override
    {
        std::lock_guard lock(m_drive->mutex);
        // Either lock held by another handle refuses this one, but one handle may hold both. If A
        // owns the volume, B gets EBUSY here while A succeeds.
        if (HeldByOther(m_drive->exclusiveOwner) || HeldByOther(m_drive->volumeOwner))
            return Refuse();
        m_drive->exclusiveOwner = this;
        return Accept();
    }

    bool UnlockExclusive() override
    {
        std::lock_guard lock(m_drive->mutex);
        // Unlocking without owning the lock succeeds and changes nothing. A volume lock is not
        // touched here; it lasts until its handle is destroyed.
        if (m_drive->exclusiveOwner == this)
            m_drive->exclusiveOwner = nullptr;
        return Accept();
    }

    bool SetMediaChangeNotification(bool) override { return Accept(); }

    bool LockVolume() override
    {
        std::lock_guard lock(m_drive->mutex);
        if (HeldByOther(m_drive->exclusiveOwner) || HeldByOther(m_drive->volumeOwner))
            return Refuse();
        m_drive->volumeOwner = this;
        return Accept();
    }

    // No host file system is ever mounted on an emulated disc.
    bool DismountVolume() override { return Accept(); }

    // Through the recorder, so that it sees the tray open like any eject.
    bool EjectMedia() override
    {
        if (CommandSucceeded(SendEjectCommand(*m_drive->recorder)))
            return Accept();
        m_lastError = EIO;
        return false;
    }

    int LastSystemError() const override { return m_lastError; }

private:
    bool HeldByOther(const void* owner) const { return owner && owner != this; }

    bool Accept()
    {
        m_lastError = 0;
        return true;
    }

    bool Refuse()
    {
        m_lastError = EBUSY;
        return false;
    }

    std::shared_ptr<EmulatedStorage::Drive> m_drive;
    int m_lastError = 0;
};

} // namespace

EmulatedStorage::RecorderFactory EmulatedStorage::DefaultFactory()
{
    return [](const RecorderConfig& config, std::string& error) -> std::shared_ptr<IScsiTarget> {
        return SoftwareRecorder::Create(config, error);
    };
}

EmulatedStorage::EmulatedStorage(DriveSet set, RecorderFactory factory) : m_problems(std::move(set.problems))
{
    for (EmulatedDriveSpec& spec : set.drives) {
        std::string error;
        auto recorder = factory(spec.recorder, error);
        if (!recorder) {
            // The drive is skipped, not fatal; its message follows the problems already found
            // while parsing.
            m_problems.push_back("drive " + DriveStringOf(spec.letter) + " left out: " + error);
            continue;
        }
        auto drive = std::make_shared<Drive>();
        // Moved only now, because the factory and the failure message above still read it.
        drive->spec = std::move(spec);
        // Numbers count the drives created, not those declared: with E, F and G declared and F
        // failing, E gets 0 and G gets 1.
        drive->number = static_cast<int32_t>(m_drives.size());
        drive->recorder = std::move(recorder);
        m_drives.push_back(std::move(drive));
    }
}

std::unique_ptr<EmulatedStorage> EmulatedStorage::FromFile(const std::string& path, RecorderFactory factory)
{
    return std::make_unique<EmulatedStorage>(ReadDriveSetFile(path), std::move(factory));
}

std::string EmulatedStorage::InterfacePathOf(char letter)
{
    return "emulated:" + DriveStringOf(letter);
}

EmulatedStorage::Drive* EmulatedStorage::Find(char letter) const
{
    for (const auto& drive : m_drives)
        if (drive->spec.letter == letter)
            return drive.get();
    return nullptr;
}

std::vector<DriveInfo> EmulatedStorage::ListDrives()
{
    std::vector<DriveInfo> list;
    for (const auto& drive : m_drives) {
        DriveInfo info;
        info.interfacePath = InterfacePathOf(drive->spec.letter);
        info.driveString = DriveStringOf(drive->spec.letter);
        info.deviceNumber = drive->number;
        info.scsiAddress = drive->spec.address;
        info.adapter = {drive->spec.bus, drive->spec.usesPio};
        list.push_back(std::move(info));
    }
    return list;
}

std::unique_ptr<DeviceHandle> EmulatedStorage::Open(std::string_view path)
{
    const auto letter = LetterOfVolumePath(path);
    // When the path yields a drive letter, only the letter decides. Otherwise the whole text must
    // equal an interface path.
    for (const auto& drive : m_drives)
        if (letter ? drive->spec.letter == *letter : InterfacePathOf(drive->spec.letter) == path)
            return std::make_unique<EmulatedDeviceHandle>(drive);
    errno = ENOENT;
    return nullptr;
}

DriveType EmulatedStorage::GetDriveType(std::string_view root)
{
    const auto letter = LetterOfDriveRoot(root);
    return letter && Find(*letter) ? DriveType::CdRom : DriveType::NoRootDir;
}

std::optional<DriveLetterEntry> EmulatedStorage::ResolveDriveLetter(std::string_view drive)
{
    const auto letter = LetterOfDriveRoot(drive);
    if (!letter || !Find(*letter))
        return std::nullopt;
    // The last member, the mount point, stays empty because emulated discs are not mounted on the
    // host.
    return DriveLetterEntry{DriveStringOf(*letter), InterfacePathOf(*letter), {}};
}

std::shared_ptr<IScsiTarget> EmulatedStorage::Recorder(std::string_view drive) const
{
    const auto letter = LetterOfDriveRoot(drive);
    for (const auto& d : m_drives)
        if (letter && d->spec.letter == *letter)
            return d->recorder;
    return nullptr;
}

} // namespace Platform
