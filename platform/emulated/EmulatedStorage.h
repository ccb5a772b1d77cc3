// Storage backend over software recorders declared in a drive-set file.
// Every handle opened on one drive talks to that drive's single recorder.
#pragma once

#include "platform/StorageLayer.h"
#include "platform/emulated/DriveSetFile.h"

#include <functional>
#include <memory>
#include <mutex>

namespace Platform {

class EmulatedStorage : public StorageLayer {
public:
    // Makes the recorder of one drive; null with `error` filled when it cannot.
    using RecorderFactory =
        std::function<std::shared_ptr<IScsiTarget>(const RecorderConfig& config, std::string& error)>;

    // The software recorder itself.
    static RecorderFactory DefaultFactory();

    // Drives whose recorder cannot be made are left out and reported in Problems().
    explicit EmulatedStorage(DriveSet set, RecorderFactory factory = DefaultFactory());

    static std::unique_ptr<EmulatedStorage> FromFile(const std::string& path,
                                                     RecorderFactory factory = DefaultFactory());

    std::vector<DriveInfo> ListDrives() override;
    std::unique_ptr<DeviceHandle> Open(std::string_view path) override;
    DriveType GetDriveType(std::string_view root) override;
    std::optional<DriveLetterEntry> ResolveDriveLetter(std::string_view drive) override;

    // The recorder behind a drive letter, for callers that change its medium
    // or script its faults; null for unknown letters.
    std::shared_ptr<IScsiTarget> Recorder(std::string_view drive) const;

    // Mistakes in the drive-set file and recorders that could not be made.
    const std::vector<std::string>& Problems() const { return m_problems; }

    // Interface path of an emulated drive: "emulated:E:".
    static std::string InterfacePathOf(char letter);

    // State shared by every handle on one drive.
    struct Drive {
        EmulatedDriveSpec spec;
        int32_t number = 0;
        std::shared_ptr<IScsiTarget> recorder;
        std::mutex mutex; // guards the two owners
        const void* exclusiveOwner = nullptr;
        const void* volumeOwner = nullptr;
    };

private:
    Drive* Find(char letter) const;

    std::vector<std::shared_ptr<Drive>> m_drives;
    std::vector<std::string> m_problems;
};

} // namespace Platform
