#include "platform/emulated/EmulatedStorage.h"

#include "platform/DriveString.h"
#include "platform/EjectCommand.h"
#include "platform/recorder/SoftwareRecorder.h"

#include <cerrno>

namespace Platform {

namespace {

class EmulatedDeviceHandle final : public DeviceHandle {
public:
    explicit EmulatedDeviceHandle(std::shared_ptr<EmulatedStorage::Drive> drive) : drive_(std::move(drive)) {}

    ~EmulatedDeviceHandle() override
    {
        std::lock_guard lock(drive_->mutex);
        if (drive_->exclusiveOwner == this)
            drive_->exclusiveOwner = nullptr;
        if (drive_->volumeOwner == this)
            drive_->volumeOwner = nullptr;
    }

    PassThroughResult Execute(const PassThroughRequest& request) override
    {
        if (!IsWellFormed(request)) {
            lastError_ = EINVAL;
            return {};
        }
        lastError_ = 0;
        return drive_->recorder->Execute(request);
    }

    std::optional<ScsiAddress> GetScsiAddress() override
    {
        lastError_ = drive_->spec.address ? 0 : ENODEV;
        return drive_->spec.address;
    }

    std::optional<int32_t> GetDeviceNumber() override
    {
        lastError_ = 0;
        return drive_->number;
    }

    std::optional<AdapterProperty> QueryAdapterProperty() override
    {
        lastError_ = 0;
        return AdapterProperty{drive_->spec.bus, drive_->spec.usesPio};
    }

    bool LockExclusive(std::string_view) override
    {
        std::lock_guard lock(drive_->mutex);
        if (HeldByOther(drive_->exclusiveOwner) || HeldByOther(drive_->volumeOwner))
            return Refuse();
        drive_->exclusiveOwner = this;
        return Accept();
    }

    bool UnlockExclusive() override
    {
        std::lock_guard lock(drive_->mutex);
        if (drive_->exclusiveOwner == this)
            drive_->exclusiveOwner = nullptr;
        return Accept();
    }

    bool SetMediaChangeNotification(bool) override { return Accept(); }

    bool LockVolume() override
    {
        std::lock_guard lock(drive_->mutex);
        if (HeldByOther(drive_->exclusiveOwner) || HeldByOther(drive_->volumeOwner))
            return Refuse();
        drive_->volumeOwner = this;
        return Accept();
    }

    // No host file system is ever mounted on an emulated disc.
    bool DismountVolume() override { return Accept(); }

    // Through the recorder, so that it sees the tray open like any eject.
    bool EjectMedia() override
    {
        if (CommandSucceeded(SendEjectCommand(*drive_->recorder)))
            return Accept();
        lastError_ = EIO;
        return false;
    }

    int LastSystemError() const override { return lastError_; }

private:
    bool HeldByOther(const void* owner) const { return owner && owner != this; }

    bool Accept()
    {
        lastError_ = 0;
        return true;
    }

    bool Refuse()
    {
        lastError_ = EBUSY;
        return false;
    }

    std::shared_ptr<EmulatedStorage::Drive> drive_;
    int lastError_ = 0;
};

} // namespace

EmulatedStorage::RecorderFactory EmulatedStorage::DefaultFactory()
{
    return [](const RecorderConfig& config, std::string& error) -> std::shared_ptr<IScsiTarget> {
        return SoftwareRecorder::Create(config, error);
    };
}

EmulatedStorage::EmulatedStorage(DriveSet set, RecorderFactory factory) : problems_(std::move(set.problems))
{
    for (EmulatedDriveSpec& spec : set.drives) {
        std::string error;
        auto recorder = factory(spec.recorder, error);
        if (!recorder) {
            problems_.push_back("drive " + DriveStringOf(spec.letter) + " left out: " + error);
            continue;
        }
        auto drive = std::make_shared<Drive>();
        drive->spec = std::move(spec);
        drive->number = static_cast<int32_t>(drives_.size());
        drive->recorder = std::move(recorder);
        drives_.push_back(std::move(drive));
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
    for (const auto& drive : drives_)
        if (drive->spec.letter == letter)
            return drive.get();
    return nullptr;
}

std::vector<DriveInfo> EmulatedStorage::ListDrives()
{
    std::vector<DriveInfo> list;
    for (const auto& drive : drives_) {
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
    for (const auto& drive : drives_)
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
    return DriveLetterEntry{DriveStringOf(*letter), InterfacePathOf(*letter), {}};
}

std::shared_ptr<IScsiTarget> EmulatedStorage::Recorder(std::string_view drive) const
{
    const auto letter = LetterOfDriveRoot(drive);
    for (const auto& d : drives_)
        if (letter && d->spec.letter == *letter)
            return d->recorder;
    return nullptr;
}

} // namespace Platform
