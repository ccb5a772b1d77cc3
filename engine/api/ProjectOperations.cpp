// The current project: creating and replacing it, continuing a recorded
// disc, and laying it out for a device.
#include "engine/api/Orbisk.h"

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/filesys/read/DirectoryHandleTable.h"
#include "engine/filesys/read/SessionDetection.h"
#include "engine/projects/options/CompressEncryptInfo.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/projects/ISupportMultisession.h"
#include "engine/projects/ISupportUDFOptions.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/logging/KLogger.h"

namespace RavIZA {

namespace {

constexpr std::int32_t kVirtualPartition = 1;

// The cast gives null for a project type without multisession support, so callers test the result.
// PrepareProject may skip that test because ContinuesDisc has already proved the interface is
// there.
Projects::ISupportMultisession* Multisession(Projects::IProject& project)
{
    return dynamic_cast<Projects::ISupportMultisession*>(&project);
}

// False both for a project that cannot continue a disc and for one that could but was started as
// new.
bool ContinuesDisc(Projects::IProject& project)
{
    Projects::ISupportMultisession* multisession = Multisession(project);
    return multisession && multisession->IsContinuingDisc();
}

// The file-system projects, which can continue a disc.
bool ImportsSessions(int type)
{
    // CreateProject skips ImportSession for the other types, whatever session number the host
    // passed; CheckMultisession still runs for them.
    return type == Projects::kProjectISO || type == Projects::kProjectUDF || type == Projects::kProjectISOUDF ||
           type == Projects::kProjectBluray;
}

FileSys::ProjectFileSystemDescription DescribeProject(Projects::IProject& project)
{
    Projects::CompressEncryptInfo info;
    // A project without packing support leaves info at its initial values, and those are then what
    // the description is built from.
    if (auto* packing = dynamic_cast<Projects::ISupportCompressEncrypt*>(&project))
        packing->GetCompressEncrypt(info);
    return FileSys::DescribeProjectFileSystem(project.GetProjectType(), Projects::IsOn(info.Compression),
                                              Projects::IsOn(info.Encryption));
}

// A session's flag may differ from the project's only when a compressed
// session is continued by a project that reads it (encrypted alike).
int PackingConflict(bool onDisc, bool inProject, bool mayDecode, int conflict)
{
    // A compressed session (true) continued by a plain project (false) passes when mayDecode is
    // true. The reverse, a plain session with a compressing project, is a conflict whatever
    // mayDecode says.
    if (onDisc == inProject || (onDisc && mayDecode))
        return ErrNone;
    return conflict;
}

} // namespace

// The new project is built, checked and filled in a local pointer, so each early return destroys
// the half-made one and leaves m_project untouched. The swap comes last, when nothing can be
// refused any more.
int Orbisk::CreateProject(int type, int session)
{
    return CallWhenIdle([&] {
        int error = ErrNone;
        std::unique_ptr<Projects::IProject> project = Projects::CreateProjectByType(type, &m_events, &error);
        if (!project)
            return error != ErrNone ? error : static_cast<int>(ErrBadParameter);
        // Caught here rather than in the call frame, so that an exception from the checks or the
        // import is coded with ErrInternal1 as its fallback. The factory call above stays outside
        // and is handled by the frame.
        try {
            // The temporary burn device lives until the check has returned and is closed before
            // ImportSession opens its own. With no device the check receives null and passes.
            if (const int conflict = CheckMultisession(*project, m_devices.OpenBurnDevice().get(), session, false))
                return conflict;
            // Defaults come before the import, because ImportSession switches AutoErase off and
            // defaults applied afterwards could turn it on again.
            if (const int defaults = project->SetDefaultOptions())
                return defaults;
            if (ImportsSessions(type)) {
                if (const int imported = ImportSession(*project, session))
                    return imported;
            }
        } catch (...) {
            return CodeOfCaughtException("creating a project", ErrInternal1);
        }
        // The session table is told while the old project still exists, and m_laidOutProject is a
        // bare pointer to it. Both must be dealt with before the move below destroys that project,
        // or the pointer would dangle.
        m_sessions.ForgetProject(m_project.get());
        m_laidOutProject = nullptr;
        m_project = std::move(project);
        return static_cast<int>(ErrNone);
    });
}

int Orbisk::DeleteProject()
{
    return CallWhenIdle([&] {
        // Same order as in CreateProject: first drop what refers to the project, then destroy it.
        // Without a current project this passes null on and still gives 0.
        m_sessions.ForgetProject(m_project.get());
        m_laidOutProject = nullptr;
        m_project.reset();
        return static_cast<int>(ErrNone);
    });
}

int Orbisk::GetProjectType()
{
    // Takes just the mutex, without the idle check, so the type can be asked for while a job runs.
    KLockGuard guard(m_lock);
    return m_project ? m_project->GetProjectType() : Projects::kProjectNoType;
}

int Orbisk::ClearAll()
{
    return WithProject([](Projects::IProject& project) {
        // The stored disc ID is what PrepareProject compares with the inserted disc, so it is
        // dropped together with the contents that came from that disc.
        if (Projects::ISupportMultisession* multisession = Multisession(project))
            multisession->DropDiscID();
        return project.Clear();
    });
}

int Orbisk::Prepare()
{
    // The temporary owner keeps the device open until PrepareProject returns. No burn device means
    // null, which counts as success here, unlike in PrepareOn.
    return WithProject(
        [&](Projects::IProject& project) { return PrepareProject(project, m_devices.OpenBurnDevice().get()); });
}

int Orbisk::PrepareOn(const KString& name)
{
    return WithProject([&](Projects::IProject& project) {
        std::unique_ptr<DrvLib::MMDevice> device = OpenNamedDevice(name);
        // A name that matches no drive prepares nothing: say so.
        if (!device)
            return static_cast<int>(ErrNotAllowed);
        return PrepareProject(project, device.get());
    });
}

int Orbisk::GetImageSize(double& bytes)
{
    return WithProject([&](Projects::IProject& project) {
        std::unique_ptr<DrvLib::MMDevice> image = m_devices.OpenDeviceByIndex(DeviceManager::kImageDevice);
        if (image) {
            // Calls LayOut directly: the ready, writable and medium checks of PrepareProject are
            // for real drives. The layout is now recorded for the image device, so a burn on
            // another device has to lay the project out again.
            if (const int prepared = LayOut(project, *image))
                return prepared;
        }
        bytes = static_cast<double>(project.GetImageSize());
        return static_cast<int>(ErrNone);
    });
}

std::unique_ptr<DrvLib::MMDevice> Orbisk::OpenNamedDevice(const KString& name)
{
    const int number = m_devices.FindDeviceIndex(name);
    return number < 0 ? nullptr : m_devices.OpenDeviceByIndex(number);
}

// Passing the code through lets a caller record the device and leave in one return statement. The
// name stays until TakeErrorDeviceName clears it or a later failure replaces it.
int Orbisk::FailOn(DrvLib::MMDevice& device, int code)
{
    KString name;
    m_errorDeviceName = device.GetName(name);
    return code;
}

int Orbisk::LayOut(Projects::IProject& project, DrvLib::MMDevice& device)
{
    // Cleared before Prepare, so a failure or an exception leaves no layout on record and an
    // outdated one cannot be taken for current.
    m_laidOutProject = nullptr;
    const int result = project.Prepare(&device);
    if (result == ErrNone) {
        m_laidOutProject = &project;
        device.GetName(m_laidOutFor);
    }
    return result;
}

// The checks run from cheap to costly and LayOut comes last, so a refused disc leaves the earlier
// layout record as it was.
int Orbisk::PrepareProject(Projects::IProject& project, DrvLib::MMDevice* device)
{
    if (!device)
        return ErrNone;
    if (!device->TestUnitReady(kReadyTimeoutMs))
        return FailOn(*device, ErrNoMedium);
    const DrvLib::MediumType medium = device->GetMediumType();
    // No medium type could be determined, so the drive's own sense data supplies the reason.
    if (medium.value == 0)
        return DrvLib::ErrorCodeFromDeviceSense(*device);
    Projects::ProjectOptions options;
    project.GetOptions(options);
    const bool writable = device->IsWritable();
    // A disc that is not writable gets past this point only if it is rewritable and AutoErase is
    // 1. The same disc with AutoErase 0 gives ErrDiscNotWritable.
    if (!writable && !(medium.IsRewritable() && options.AutoErase == 1))
        return FailOn(*device, ErrDiscNotWritable);
    if (ContinuesDisc(project)) {
        std::unique_ptr<DrvLib::IDiscID> inserted(device->GetDiscID());
        // A disc without an ID counts as a different disc: the project refers to data on the disc
        // it was imported from and cannot be written to another.
        if (!inserted || !inserted->IsSameDisc(Multisession(project)->GetDiscID()))
            return ErrNotAllowed;
        // The AutoErase exception above does not hold here, since erasing would destroy the very
        // session being continued.
        if (!writable)
            return FailOn(*device, ErrDiscNotWritable);
    }
    if (!project.IsMediumSupported(medium))
        return ErrWrongMedium;
    return LayOut(project, *device);
}

// Gives 0 as soon as there is nothing to clash with: no device, no planned file system, no session
// on the disc, a new disc asked for (-1), or an empty session. Otherwise the file system kind must
// match before the compression and encryption flags are compared.
int Orbisk::CheckMultisession(Projects::IProject& project, DrvLib::MMDevice* device, int session, bool skipSessionCheck)
{
    if (!device)
        return ErrNone;
    // A virtual (VAT) partition cannot continue on a rewritable DVD or BD.
    // The engine's current project decides, as it always has: during
    // CreateProject that is still the old one.
    if (auto* udf = m_project ? dynamic_cast<Projects::ISupportUDFOptions*>(m_project.get()) : nullptr) {
        Projects::UDFSettings options;
        udf->GetUDFOptions(options);
        const DrvLib::MediumType medium = device->GetMediumType();
        if (options.PartitionType == kVirtualPartition && (medium.IsDVD() || medium.IsBD()) && medium.IsRewritable())
            return ErrImportProjectType;
    }
    const FileSys::ProjectFileSystemDescription planned = DescribeProject(project);
    if (planned.kind == FileSys::DetectedFileSystems::None)
        return ErrNone;
    const int sessions = DrvLib::GetSessionCount(*device);
    // On a disc with three sessions 0 becomes 3. On a blank disc it stays 0 and the next test ends
    // the check.
    if (session == 0)
        session = sessions;
    if (sessions == 0 || session == -1)
        return ErrNone;
    DrvLib::SessionInformation info;
    if (const int failed = DrvLib::QuerySessionInformation(*device, static_cast<std::uint16_t>(session), info))
        return failed;
    FileSys::DetectedFileSystems found;
    if (const int failed = FileSys::DetectSessionFileSystem(device, static_cast<int>(info.firstTrack), found))
        return failed;
    // None means the session holds something unrecognised and is refused, while Empty further down
    // means there is nothing to conflict with and passes.
    if (found.kind == FileSys::DetectedFileSystems::None) {
        m_events.GetLogger()->LogLine(u"Unknown file system encountered.");
        return ErrImportProjectType;
    }
    if (found.kind == FileSys::DetectedFileSystems::Empty)
        return ErrNone;
    if (!project.IsMediumSupported(device->GetMediumType()))
        return ErrWrongMedium;
    if (found.kind != planned.kind)
        return ErrImportProjectType;
    // False makes both flags match exactly; true also accepts a packed session under an unpacked
    // project.
    const bool mayDecode = !skipSessionCheck && dynamic_cast<Projects::ISupportCompressEncrypt*>(&project);
    if (const int conflict = PackingConflict(found.compressed, planned.compressed, mayDecode, ErrCompressionConflict))
        return conflict;
    // Reached once compression agrees, so when both flags clash the host sees the compression
    // code.
    return PackingConflict(found.encrypted, planned.encrypted, mayDecode, ErrEncryptionConflict);
}

int Orbisk::ImportSession(Projects::IProject& project, int session)
{
    if (m_job)
        return ErrBusy;
    Projects::ISupportMultisession* multisession = Multisession(project);
    if (!multisession || session == -1)
        return ErrNone;
    std::unique_ptr<DrvLib::MMDevice> device = m_devices.OpenBurnDevice();
    // CheckMultisession accepts a missing device, but here a session was asked for, so creating
    // the project fails.
    if (!device)
        return ErrDeviceBusy;
    const int sessions = DrvLib::GetSessionCount(*device);
    // A blank disc has nothing to continue, and the project stays a new one.
    if (sessions == 0)
        return ErrNone;
    if (session == 0)
        session = sessions;
    if (session < 1 || session > sessions)
        return ErrGeneral;

    // A table local to this call keeps the session out of m_sessions, the one the host browses.
    FileSys::DirectoryHandleTable table;
    FileSys::TreeHandle handle = FileSys::kNoHandle;
    if (const int opened = table.OpenSession(device.get(), session, FileSys::SessionFileSystemKind::Automatic, handle))
        return opened;
    // Opening succeeded but yielded no session, so there is nothing to import.
    if (handle == FileSys::kNoHandle)
        return ErrNone;
    std::unique_ptr<DrvLib::IDiscID> disc(device->GetDiscID());
    const FileSys::Directory* root = table.SessionRoot(handle);
    const int imported = root ? multisession->ImportSession(*root) : static_cast<int>(ErrGeneral);
    // A continued disc is never erased first.
    Projects::ProjectOptions options;
    // Read, change one field and apply, so that the other options keep their values.
    project.GetOptions(options);
    options.AutoErase = 0;
    project.ApplyOptions(options);
    // From here on PrepareProject accepts just the disc with this ID. The ID was read from the
    // same open device as the session.
    multisession->SetDiscID(std::move(disc));
    table.CloseSession(handle);
    return imported;
}

} // namespace RavIZA
