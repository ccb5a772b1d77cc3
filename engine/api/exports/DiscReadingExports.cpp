// Reading what a disc holds: recorded sessions (or the current project's
// tree) behind handles, their folders, files and volume data, and raw
// sectors.
#include "engine/api/SectorReads.h"
#include "engine/api/exports/DeviceTarget.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/api/records/VolumeInformationRecords.h"
#include "engine/filesys/read/DirectoryHandleTable.h"
#include "engine/support/text/KPath.h"
#include "engine/support/public/kestrom.h"

#include <climits>

using namespace RavIZA;
using FileSys::DirectoryHandleTable;
using FileSys::SessionFileSystemKind;
using FileSys::TreeHandle;

namespace {

// The file-system bits of OpenDiskSession, in the order they are tested.
SessionFileSystemKind KindFromFlags(int32_t flags)
{
    // Only one kind is returned, so with several bits set the first test that matches wins: 6
    // gives UDF, 19 gives RockRidge. Zero, or only bits not tested here, gives Automatic.
    if (flags & 4)
        return SessionFileSystemKind::UDF;
    if (flags & 16)
        return SessionFileSystemKind::RockRidge;
    if (flags & 2)
        return SessionFileSystemKind::Joliet;
    if (flags & 1)
        return SessionFileSystemKind::ISO9660;
    if (flags & 8)
        return SessionFileSystemKind::Boot;
    return SessionFileSystemKind::Automatic;
}

// Turns the host's signed number back into the table's handle type. It checks nothing; whether the
// handle is open is for the table to decide.
TreeHandle Handle(int32_t value)
{
    return static_cast<TreeHandle>(value);
}

// A session opens refused while a job runs (the job owns the drive): the
// caller's handle stays as it was.
int32_t OpenSession(const DeviceTarget& target, int32_t session, int32_t* handle, int32_t flags)
{
    // The condition is worked out before the body runs, so the body may write through handle
    // freely. A by-name call needs a name even for session 0, where no drive is used.
    return ExportChecked(!handle || target.Missing(), [&](Orbisk& engine) {
        // Session 0 selects the tree of the current project. The target and the file-system flags
        // play no part, and no drive is opened.
        if (session == 0) {
            return engine.WithProject([&](Projects::IProject& project) {
                TreeHandle opened = FileSys::kNoHandle;
                // opened starts as kNoHandle and is copied out whatever the result, so a failure
                // that does not set it overwrites the caller's handle with kNoHandle.
                const int result = engine.Sessions().OpenProjectTree(&project, opened);
                *handle = static_cast<int32_t>(opened);
                return result;
            });
        }
        return engine.CallWhenIdle([&] {
            // Already inside CallWhenIdle, so the drive is opened directly and not through Use,
            // which brings a call frame of its own. As a result a bad index is not told apart from
            // a drive that fails to open: both end in ErrNotAllowed.
            std::unique_ptr<DrvLib::MMDevice> device = target.OpenUnframed(engine);
            if (!device)
                return static_cast<int>(ErrNotAllowed);
            TreeHandle opened = FileSys::kNoHandle;
            // The device is only lent to the call. The unique_ptr keeps ownership and gives the
            // drive up when this lambda returns.
            const int result = engine.Sessions().OpenSession(device.get(), session, KindFromFlags(flags), opened);
            *handle = static_cast<int32_t>(opened);
            return result;
        });
    });
}

int32_t ReadContents(const DeviceTarget& target, int32_t session, const char16_t* path, uint32_t offsetLow,
                     uint32_t offsetHigh, void* buffer, uint32_t length, int32_t* bytesRead)
{
    // Here session is an open handle, not a session number, so 0 is refused instead of meaning the
    // project. A length of 0 is refused too, while bytesRead may be null.
    return ExportChecked(target.Missing() || session == 0 || !path || !buffer || length == 0, [&](Orbisk& engine) {
        return engine.CallWhenIdle([&] {
            std::unique_ptr<DrvLib::MMDevice> device = target.OpenUnframed(engine);
            if (!device)
                return static_cast<int>(ErrNotAllowed);
            // The high half is widened before the shift, since shifting a 32-bit value by 32 is
            // undefined. High 1 and low 2048 give offset 4294969344.
            const std::uint64_t offset = std::uint64_t(offsetHigh) << 32 | offsetLow;
            // The count goes back as a signed 32-bit value.
            const std::uint32_t wanted = std::min<std::uint32_t>(length, INT32_MAX);
            std::uint32_t read = 0;
            // At most wanted bytes are asked for, so a length of 3000000000 is cut to 2147483647
            // and the host has to read the rest with a further call at a higher offset.
            const int result = engine.Sessions().ReadFileContents(device.get(), Handle(session), KPath(Wide(path)),
                                                                  offset, buffer, wanted, read);
            // Reported on failure as well; read starts at 0, so the host never sees an unset
            // count.
            if (bytesRead)
                *bytesRead = static_cast<int32_t>(read);
            return result;
        });
    });
}

// Only the target is checked here. The sector range, mode, buffer and its size go to
// ReadSectorsInto as the host gave them.
int32_t ReadSectorsOn(const DeviceTarget& target, int32_t lba, int32_t count, int32_t mode, void* buffer,
                      int32_t bufferSize)
{
    return ExportChecked(target.Missing(), [&](Orbisk& engine) {
        return engine.CallWhenIdle([&] {
            std::unique_ptr<DrvLib::MMDevice> device = target.OpenUnframed(engine);
            if (!device)
                return static_cast<int>(ErrNotAllowed);
            // Waits up to kReadyTimeoutMs for the medium. Unlike WaitForMedium it does not record
            // the drive as the error device.
            if (!device->TestUnitReady(Orbisk::kReadyTimeoutMs))
                return static_cast<int>(ErrNoMedium);
            return ReadSectorsInto(*device, lba, count, mode, buffer, bufferSize);
        });
    });
}

// The operations on an open handle that a running job refuses.
template <class Body>
int32_t OnIdleTable(bool argumentMissing, Body&& body)
{
    // The caller works out argumentMissing before the call, so the body may dereference its
    // pointers without testing them again.
    return ExportChecked(argumentMissing,
                         [&](Orbisk& engine) { return engine.CallWhenIdle([&] { return body(engine.Sessions()); }); });
}

} // namespace

KESTROM_API int32_t OpenDiskSession(int32_t device, int32_t session, int32_t* handle, int32_t fileSystem)
{
    return OpenSession(DeviceTarget::ByIndex(device), session, handle, fileSystem);
}

KESTROM_API int32_t DAOpenDiskSession(const char16_t* name, int32_t session, int32_t* handle, int32_t fileSystem)
{
    return OpenSession(DeviceTarget::ByName(name), session, handle, fileSystem);
}

KESTROM_API int32_t CloseDiskSession(int32_t session)
{
    // Closing uses Call, not CallWhenIdle, so a handle can be given back while a job runs.
    // CloseSession returns nothing to check, so the answer is ErrNone even for a number the table
    // does not know.
    return ExportChecked(session == 0, [&](Orbisk& engine) {
        return engine.Call([&] {
            engine.Sessions().CloseSession(Handle(session));
            return static_cast<int>(ErrNone);
        });
    });
}

KESTROM_API int32_t OpenDirectory(int32_t session, const char16_t* path, int32_t* directory)
{
    // Only the output pointer is tested here; the session handle and path are left for the table
    // to judge.
    return OnIdleTable(!directory, [&](DirectoryHandleTable& table) {
        const TreeHandle opened = table.OpenDirectory(Handle(session), KPath(Wide(path)));
        // Any failure to open, whether from the handle or the path, becomes ErrBadParameter, and
        // *directory keeps its old value.
        if (opened == FileSys::kNoHandle)
            return static_cast<int>(ErrBadParameter);
        *directory = static_cast<int32_t>(opened);
        return static_cast<int>(ErrNone);
    });
}

KESTROM_API int32_t CloseDirectory(int32_t directory)
{
    // Follows the same rules as CloseDiskSession: allowed during a job, and ErrNone once the call
    // is made.
    return ExportChecked(directory == 0, [&](Orbisk& engine) {
        return engine.Call([&] {
            engine.Sessions().CloseDirectory(Handle(directory));
            return static_cast<int>(ErrNone);
        });
    });
}

KESTROM_API int32_t GetNumberOfFiles(int32_t directory, int32_t* count)
{
    return ExportChecked(directory == 0 || !count, [&](Orbisk& engine) {
        return engine.Call([&] {
            std::uint32_t files = 0;
            const int result = engine.Sessions().GetNumberOfFiles(Handle(directory), files);
            // Written only on success. A count above INT32_MAX is capped so that it cannot turn
            // negative in the host's signed variable.
            if (result == ErrNone)
                *count = static_cast<int32_t>(std::min<std::uint32_t>(files, INT32_MAX));
            return result;
        });
    });
}

KESTROM_API int32_t ReadDirectory(int32_t directory, int32_t index, FileEntryRecord* entry)
{
    return OnIdleTable(directory == 0 || !entry, [&](DirectoryHandleTable& table) {
        // The index is passed on unchecked; the table decides whether it is in range and fills the
        // host's record directly.
        return table.ReadDirectory(Handle(directory), index, *entry);
    });
}

KESTROM_API int32_t GetFileEntry(const char16_t* path, FileEntryRecord* entry)
{
    return ExportChecked(!path || !entry, [&](Orbisk& engine) {
        // Looks in the current project, not on a disc, so it needs no session or directory handle.
        return engine.WithProject(
            [&](Projects::IProject& project) { return project.GetFileEntry(Wide(path), *entry); });
    });
}

KESTROM_API int32_t DirExists(const char16_t* path)
{
    return ExportChecked(!path, [&](Orbisk& engine) {
        return engine.WithProject([&](Projects::IProject& project) {
            // Normalized before it is validated, so the check and the lookup both see the same
            // form of the path. A path that fails gets its own code and the project is not asked.
            KPath folder(Wide(path));
            folder.Normalize();
            if (!folder.IsValidProjectPath())
                return static_cast<int>(ErrInvalidDestinationPath);
            return project.DirExists(folder);
        });
    });
}

KESTROM_API int32_t ReadFileContents(int32_t session, const char16_t* path, uint32_t offsetLow, uint32_t offsetHigh,
                                     void* buffer, uint32_t length, int32_t* bytesRead)
{
    // There is no device argument, so the special index kReadDevice stands for the drive. The DA
    // form names its drive instead.
    return ReadContents(DeviceTarget::ByIndex(DeviceManager::kReadDevice), session, path, offsetLow, offsetHigh, buffer,
                        length, bytesRead);
}

KESTROM_API int32_t DAReadFileContents(const char16_t* name, int32_t session, const char16_t* path, uint32_t offsetLow,
                                       uint32_t offsetHigh, void* buffer, uint32_t length, int32_t* bytesRead)
{
    return ReadContents(DeviceTarget::ByName(name), session, path, offsetLow, offsetHigh, buffer, length, bytesRead);
}

KESTROM_API int32_t GetFileAllocationTable(int32_t session, const char16_t* path, FileExtent* extents, int32_t* count)
{
    return OnIdleTable(session == 0 || !path || !count, [&](DirectoryHandleTable& table) {
        // A negative count is taken as 0 before it becomes unsigned. extents is not part of the
        // null check above, so a null pointer reaches the table.
        std::uint32_t size = *count > 0 ? static_cast<std::uint32_t>(*count) : 0;
        const int result = table.GetFileAllocationTable(Handle(session), KPath(Wide(path)),
                                                        reinterpret_cast<std::uint8_t*>(extents), size);
        *count = static_cast<int32_t>(std::min<std::uint32_t>(size, INT32_MAX));
        return result;
    });
}

KESTROM_API int32_t GetISOVolumeInformation(int32_t session, ISOVolumeInformation* info)
{
    return OnIdleTable(session == 0 || !info, [&](DirectoryHandleTable& table) {
        const FileSys::ISOSessionInfoAttr* found = nullptr;
        // A nonzero code returns at once, so found is dereferenced only after the lookup has
        // succeeded, and *info is untouched on failure.
        if (const int code = table.FindISOSessionInfo(Handle(session), found))
            return code;
        *info = ISOVolumeInformationRecord(*found);
        return static_cast<int>(ErrNone);
    });
}

KESTROM_API int32_t GetUDFVolumeInformation(int32_t session, UDFVolumeInformation* info)
{
    return OnIdleTable(session == 0 || !info, [&](DirectoryHandleTable& table) {
        return table.GetUDFVolumeInformation(Handle(session), *info);
    });
}

KESTROM_API int32_t GetBootVolumeInformation(int32_t session, BootVolumeInformation* info)
{
    return OnIdleTable(session == 0 || !info, [&](DirectoryHandleTable& table) {
        return table.GetBootVolumeInformation(Handle(session), *info);
    });
}

KESTROM_API int32_t ReadSectors(int32_t device, int32_t lba, int32_t count, int32_t mode, void* buffer,
                                int32_t bufferSize)
{
    return ReadSectorsOn(DeviceTarget::ByIndex(device), lba, count, mode, buffer, bufferSize);
}

KESTROM_API int32_t DAReadSectors(const char16_t* name, int32_t lba, int32_t count, int32_t mode, void* buffer,
                                  int32_t bufferSize)
{
    return ReadSectorsOn(DeviceTarget::ByName(name), lba, count, mode, buffer, bufferSize);
}
