/*
 * Runs a Video CD or Super Video CD project from adding MPEG files to making the burn tasks.
 * OnAddFile starts one scan at a time on another thread, and the scanned file enters the tree
 * later through AddSequenceTrack or AddSegmentItem. Prepare has a builder lay out the tree and
 * fill m_tracks and m_discLength, which the task makers read, so it must succeed before they are
 * called. m_lock guards this state and is taken again in nested calls, so it has to be recursive.
 * It must not be held while waiting for a scan, which needs it to report back.
 */
#include "engine/media/video/VCDProject.h"

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/media/video/VCDAnalyserThread.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/media/video/VCDBuilder.h"
#include "engine/media/video/VCDDiscStructure.h"
#include "engine/media/video/VCDItems.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KFile.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/threads/KLockGuard.h"
#include "engine/support/tables/VcdNames.h"

namespace Projects {

namespace {

constexpr int kSegmentItemBase = kFirstSegmentKey;
// Key numbers of SetKeyHandler for the four named targets. They lie above the numeric keys 1 to
// 99, and 100 belongs to neither group.
constexpr int kKeyDefault = 101;
constexpr int kKeyReturn = 102;
constexpr int kKeyPrevious = 103;
constexpr int kKeyNext = 104;
constexpr int kNoTimeOut = 0xFFFF;

constexpr std::uint8_t kDataControl = 4;
constexpr std::uint8_t kLeadInOutForm = 0x34;
constexpr std::uint8_t kTrackForm = 0x21;

bool IsCDMedium(DrvLib::MediumType medium)
{
    return medium == DrvLib::MediumType::CDROM || medium == DrvLib::MediumType::CDR ||
           medium == DrvLib::MediumType::CDRW;
}

KString LabelOf(const ProjectOptions& options)
{
    return options.VolumeLabel.value_or(KString());
}

int CountFiles(FileSys::Directory* folder)
{
    int count = 0;
    if (folder)
        for (FileSys::FSObject* child : *folder)
            count += child->AsFile() ? 1 : 0;
    return count;
}

// Counts files and skips folders, so index 0 is the first file in the folder's own order. Gives
// null for a missing folder, a negative index or one past the last file.
FileSys::File* FileAt(FileSys::Directory* folder, int index)
{
    if (!folder || index < 0)
        return nullptr;
    for (FileSys::FSObject* child : *folder)
        if (FileSys::File* file = child->AsFile())
            if (index-- == 0)
                return file;
    return nullptr;
}

// The frame count is turned into an address without an added offset, so frame 150 becomes
// 00:02:00.
DrvLib::CueSheetEntry CueEntry(std::uint8_t track, std::uint8_t index, std::uint8_t form, std::uint32_t frames)
{
    DrvLib::CueSheetEntry entry(kDataControl, track, index, form, 0);
    entry.SetMSF(MSF::FromFrames(frames, 0));
    return entry;
}

} // namespace

VCDProjectBase::VCDProjectBase(CallBacks* callbacks) : DataProject(callbacks) {}

VCDProjectBase::~VCDProjectBase()
{
    // The scan request holds a plain pointer to this object, so the wait has to end before the
    // members are destroyed.
    StopScanAndWait();
}

FileSys::Directory* VCDProjectBase::SequenceFolder()
{
    return GetRoot()->GetDirectory(KString(IsVCD() ? VcdName::MpegAv : VcdName::Mpeg2));
}

FileSys::Directory* VCDProjectBase::SegmentFolder()
{
    return GetRoot()->GetDirectory(KString(VcdName::Segment));
}

KString VCDProjectBase::GetSequenceExtension() const
{
    return VCDSequenceExtension(IsVCD());
}

int VCDProjectBase::CreateDiscStructure()
{
    KLockGuard guard(m_lock);
    return CreateVCDDiscStructure(*GetRoot(), IsVCD());
}

void VCDProjectBase::StopScanAndWait()
{
    // The shared pointer is copied under the lock and keeps the state alive after m_scan is reset.
    // The lock is released before the wait because AddSequenceTrack, AddSegmentItem and
    // OnAnalyserDone take it; holding it would block both threads.
    std::shared_ptr<VCDScanState> scan;
    {
        KLockGuard guard(m_lock);
        scan = m_scan;
    }
    if (!scan)
        return;
    scan->stop = 1;
    std::unique_lock<std::mutex> wait(scan->lock);
    // The test of done covers a scan that ended before the wait began, whose signal would
    // otherwise be missed.
    scan->ended.wait(wait, [&] { return scan->done; });
}

bool VCDProjectBase::IsScanning()
{
    KLockGuard guard(m_lock);
    return m_scan != nullptr;
}

int VCDProjectBase::Clear()
{
    // The scan would insert into the tree being emptied.
    StopScanAndWait();
    KLockGuard guard(m_lock);
    const int result = DataProject::Clear();
    // The layout results are dropped even when the base class fails, so GetImageSize gives 0 until
    // the next build. The standard folders are made again after a successful clear, since the base
    // call has emptied the tree.
    m_tracks.clear();
    m_discLength = 0;
    if (result != ErrNone)
        return result;
    return CreateDiscStructure();
}

int VCDProjectBase::SetDefaultOptions()
{
    KLockGuard guard(m_lock);
    const int result = DataProject::SetDefaultOptions();
    if (result != ErrNone)
        return result;
    // These come after the base call, which would otherwise set its own defaults over them. An
    // empty option is not the same as one set to off.
    m_options.JolietFileSystem.reset();
    m_options.Bootable.reset();
    m_options.VerifyAfterBurn.reset();
    return CreateDiscStructure();
}

bool VCDProjectBase::IsMediumSupported(DrvLib::MediumType medium)
{
    return IsCDMedium(medium);
}

std::uint64_t VCDProjectBase::GetImageSize()
{
    // Counts 2352 bytes a sector for track at once too, where the readers deliver 2332.
    return std::uint64_t(m_discLength) * DiscFormat::kRawSectorSize;
}

int VCDProjectBase::OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString&, int)
{
    KLockGuard guard(m_lock);
    FileSys::Directory* segments = SegmentFolder();
    // Files are taken for the root, which stands for a sequence track, or for the segment folder.
    // A running scan refuses further files, so numbers are given out one file after another.
    if ((destination != GetRoot() && destination != segments) || m_scan)
        return ErrNotAllowed;
    KFile probe;
    // Opened here to report a bad path to the caller at once and to learn the size. The probe is
    // closed before the scan starts.
    if (!probe.OpenRegularForReading(sourcePath))
        return ErrFileNotOpened;
    const auto size = static_cast<std::int64_t>(probe.GetSize());
    probe.Close();

    VCDScanRequest request;
    request.segment = destination == segments && segments != nullptr;
    request.svcd = !IsVCD();
    request.path = sourcePath;
    request.size = size;
    request.project = this;
    request.callbacks = GetCallBacks();
    auto state = std::make_shared<VCDScanState>();
    // Set before the launch, so the project counts as scanning from here on. If the launch fails
    // it must be reset, or later files would be refused as if a scan were still running.
    m_scan = state;
    if (!AnalyserThread::Launch(std::make_unique<AnalyserThread>(request, state))) {
        m_scan.reset();
        return ErrGeneral;
    }
    // Success means that the scan has started, not that the file is in the tree.
    return ErrNone;
}

void VCDProjectBase::OnAnalyserDone(const std::shared_ptr<VCDScanState>& scan)
{
    KLockGuard guard(m_lock);
    // Compared by identity, so a late report from an earlier scan cannot clear the state of a
    // newer one.
    if (m_scan == scan)
        m_scan.reset();
}

KString VCDProjectBase::AddNumbered(FileSys::Directory& folder, std::unique_ptr<FileSys::File> file, bool segment)
{
    // The next number is the file count plus one, which relies on numbering without gaps: with
    // AVSEQ01 and AVSEQ02 present the new file is AVSEQ03. EraseMpegByIndex closes gaps for this
    // reason.
    const int number = CountFiles(&folder) + 1;
    const KString name = segment ? VCDSegmentName(number, IsVCD()) : VCDSequenceName(number, IsVCD());
    SetPrepared(false);
    // An empty name tells the callers that the folder did not take the file, and NotifyAdded then
    // stays silent.
    return folder.AddChild(name, std::move(file)) ? name : KString();
}

// Outside the project lock: a host handling the event on another thread
// may look into the tree meanwhile.
void VCDProjectBase::NotifyAdded(const KString& source, const KString& name, std::int64_t size)
{
    if (!name.IsEmpty() && GetCallBacks())
        GetCallBacks()->OnAddFile(source, name, name, KString(), 0, 0, size);
}

void VCDProjectBase::AddSequenceTrack(std::unique_ptr<FileSys::File> file, bool notify)
{
    // Source and size are read first, because the file pointer is given away inside the locked
    // block and can't be used for the event after it.
    const KString source = file->GetSourcePath();
    const auto size = static_cast<std::int64_t>(file->GetSize());
    KString name;
    {
        KLockGuard guard(m_lock);
        if (FileSys::Directory* folder = SequenceFolder())
            name = AddNumbered(*folder, std::move(file), false);
    }
    if (notify)
        NotifyAdded(source, name, size);
}

void VCDProjectBase::AddSegmentItem(std::unique_ptr<FileSys::File> file, bool notify)
{
    const KString source = file->GetSourcePath();
    const auto size = static_cast<std::int64_t>(file->GetSize());
    KString name;
    {
        KLockGuard guard(m_lock);
        FileSys::Directory* folder = SegmentFolder();
        // The segment folder is made here when it is absent. If that fails too, the name stays
        // empty and no event is sent.
        if (!folder) {
            FileSys::FileTimes now;
            now.SetNow();
            folder = FileSys::AdoptChild(*GetRoot(), KString(VcdName::Segment),
                                         FileSys::NewDirectory(now, FileSys::kAttributeDirectory));
        }
        if (folder)
            name = AddNumbered(*folder, std::move(file), true);
    }
    if (notify)
        NotifyAdded(source, name, size);
}

int VCDProjectBase::OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    KLockGuard guard(m_lock);
    return DataProject::OnRemoveFile(parent, child);
}

int VCDProjectBase::OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    KLockGuard guard(m_lock);
    return DataProject::OnRemoveDir(parent, child);
}

// One number covers both kinds of item: below kSegmentItemBase it is a 0-based sequence track,
// from there on a segment item, so the base plus 2 means the third segment file. An unknown number
// gives null, which the handlers use to check their arguments.
FileSys::File* VCDProjectBase::GetMpegItem(int n)
{
    KLockGuard guard(m_lock);
    if (n >= kSegmentItemBase)
        return FileAt(SegmentFolder(), n - kSegmentItemBase);
    return FileAt(SequenceFolder(), n);
}

int VCDProjectBase::EraseMpegByIndex(int n)
{
    KLockGuard guard(m_lock);
    const bool segment = n >= kSegmentItemBase;
    FileSys::Directory* folder = segment ? SegmentFolder() : SequenceFolder();
    const int index = segment ? n - kSegmentItemBase : n;
    if (!folder || index < 0 || index >= CountFiles(folder))
        return ErrNotAllowed;
    auto name = [&](int number) {
        return segment ? VCDSegmentName(number, IsVCD()) : VCDSequenceName(number, IsVCD());
    };
    // The 0-based index becomes a 1-based name, so index 1 looks for AVSEQ02. The item is found by
    // that name and not by its place in the folder.
    const auto found = folder->Find(name(index + 1));
    if (found == folder->end() || !(*found)->AsFile())
        return ErrNotAllowed;
    folder->RemoveChild(found);
    // Later items move down one number, so the numbering has no gap.
    for (int number = index + 2;; ++number) {
        FileSys::File* later = folder->GetFile(name(number));
        if (!later)
            break;
        // Going upwards, the name below has just been freed. After AVSEQ02 is removed from four
        // tracks, 03 becomes 02 and 04 becomes 03, and the loop stops when AVSEQ05 is not found.
        later->SetName(name(number - 1));
    }
    SetPrepared(false);
    return ErrNone;
}

int VCDProjectBase::GetMpegCount()
{
    KLockGuard guard(m_lock);
    return CountFiles(SequenceFolder());
}

int VCDProjectBase::SetKeyHandler(int item, int key, int target)
{
    KLockGuard guard(m_lock);
    FileSys::File* file = GetMpegItem(item);
    // The target is kept as an item number, not as a pointer, and has to exist at the time of the
    // call.
    if (!file || !GetMpegItem(target))
        return ErrBadParameter;
    VCDAttributes& attributes = GetVCDAttributes(*file);
    switch (key) {
    case kKeyDefault: attributes.defaultTarget = target; break;
    case kKeyReturn: attributes.returnTarget = target; break;
    case kKeyPrevious: attributes.previousTarget = target; break;
    case kKeyNext: attributes.nextTarget = target; break;
    default:
        if (key < 1 || key > 99)
            return ErrBadParameter;
        attributes.keyTargets[key] = target;
        break;
    }
    SetPrepared(false);
    return ErrNone;
}

// Packs a wait into one byte: whole seconds up to 60, then steps of ten seconds rounded down. So
// 60 gives 60, 65 also 60, 70 gives 61 and 2000 gives 254, the value longer waits get too.
std::uint8_t VCDProjectBase::CodeWaitTime(int seconds)
{
    // Tested before the range, or 0xFFFF would count as a wait over 2000 seconds and be coded as
    // 254.
    if (seconds == kNoTimeOut)
        return kWaitForever;
    if (seconds < 0 || seconds > 2000)
        return 254;
    if (seconds <= 60)
        return static_cast<std::uint8_t>(seconds);
    return static_cast<std::uint8_t>((seconds - 60) / 10 + 60);
}

int VCDProjectBase::SetTimeOutHandler(int item, int seconds, int target)
{
    KLockGuard guard(m_lock);
    FileSys::File* file = GetMpegItem(item);
    if (!file || !GetMpegItem(target))
        return ErrBadParameter;
    VCDAttributes& attributes = GetVCDAttributes(*file);
    attributes.timeOutTarget = target;
    attributes.waitTime = CodeWaitTime(seconds);
    SetPrepared(false);
    return ErrNone;
}

int VCDProjectBase::StopMpegAction()
{
    // Without a running scan there is nothing to stop and the call is refused. Otherwise it
    // returns after the scan has ended.
    if (!IsScanning())
        return ErrNotAllowed;
    StopScanAndWait();
    return ErrNone;
}

int VCDProjectBase::Prepare(DrvLib::MMDevice* device)
{
    KLockGuard guard(m_lock);
    const int result = DataProject::Prepare(device);
    if (result != ErrNone)
        return result;
    // A scan may still add a file, so the layout is not built while one runs.
    if (m_scan)
        return ErrNotAllowed;
    // Cleared after the base call and set again on success, so a failed build leaves the project
    // unprepared.
    SetPrepared(false);
    const int built = BuildImage();
    if (built == ErrNone)
        SetPrepared(true);
    return built;
}

int VCDProjectBase::BuildImage()
{
    ProjectOptions options;
    GetOptions(options);
    // An unset write method compares unequal, so the layout is then made for disc at once.
    const bool trackAtOnce = options.WriteMethod == WriteMethodTAO;
    std::unique_ptr<VCDBuilderBase> builder;
    if (IsVCD())
        builder = std::make_unique<VCDBuilder>(GetCallBacks());
    else
        builder = std::make_unique<SVCDBuilder>(GetCallBacks());
    // The builder reports the disc length in sectors through the pointer, which GetImageSize uses
    // later.
    return builder->Build(*GetRoot(), Image(), m_tracks, LabelOf(options), &m_discLength, trackAtOnce);
}

int VCDProjectBase::CheckMedium(DrvLib::MMDevice& device)
{
    const DrvLib::MediumType medium = device.GetMediumType();
    if (!IsCDMedium(medium))
        return ErrNotAllowed;
    DrvLib::SetupWriteParameters(device, false, false, false, medium, 8, KString(), KString());
    ProjectOptions options;
    GetOptions(options);
    // With automatic erasing on, old content is no obstacle and the check is skipped. Otherwise
    // the disc must be empty, which shows as a next writable address of 0.
    if (!IsOn(options.AutoErase)) {
        std::int32_t next = 0;
        const int result =
            DrvLib::GetNextWritableAddress(device, next, GetCallBacks() ? GetCallBacks()->GetLogger() : nullptr);
        if (result != ErrNone)
            return result;
        if (next != 0)
            return ErrSenseCurrentProgramAreaIsNotEmpty;
    }
    return ErrNone;
}

std::unique_ptr<ICacher> VCDProjectBase::CreateBurnCacher(DrvLib::MMDevice* device, ProjectOptions& options, int& error)
{
    // A null device or a refused medium is reported through error, before options is filled in.
    error = !device ? ErrBadParameter : CheckMedium(*device);
    if (error != ErrNone)
        return nullptr;
    GetOptions(options);
    return CreateDataProjectCacher(static_cast<std::uint32_t>(options.CacheSize.value_or(kDefaultCacheSize)),
                                   GetImageSize(), GetImage().GetItems(), GetCallBacks());
}

int VCDProjectBase::CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters)
{
    ProjectOptions options;
    int error = ErrNone;
    auto cacher = CreateBurnCacher(device, options, error);
    if (!cacher)
        return error;
    // The cacher is handed over to the task, along with the track list of the last build.
    taskList.AddTask(CreateMultiTAOTask(std::move(cacher), parameters, GetCallBacks(), KString(), m_tracks));
    return ErrNone;
}

int VCDProjectBase::CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters)
{
    ProjectOptions options;
    int error = ErrNone;
    auto cacher = CreateBurnCacher(device, options, error);
    if (!cacher)
        return error;
    taskList.AddTask(CreateDAOJob(CreateVCDCueSheet(m_tracks), std::move(cacher), parameters, GetCallBacks(),
                                  options.WriteMethod.value_or(-1)));
    return ErrNone;
}

// Lays the tracks end to end, with a pause as index 0 ahead of the data at index 1. Tracks of 1000
// and 2000 sectors give index 0 and 1 at 0 and 150, then at 1150 and 1300, and the lead-out at
// 3300. sectorCount must therefore leave out the pause, which is added here.
DrvLib::CueSheet CreateVCDCueSheet(const std::vector<TAOTrack>& tracks)
{
    DrvLib::CueSheet sheet;
    std::uint32_t running = 0;
    sheet.AddEntry(CueEntry(0, 0, kLeadInOutForm, running));
    std::uint8_t number = 0;
    for (const TAOTrack& track : tracks) {
        ++number;
        sheet.AddEntry(CueEntry(number, 0, kTrackForm, running));
        running += kVCDPauseSectors;
        sheet.AddEntry(CueEntry(number, 1, kTrackForm, running));
        running += track.sectorCount;
    }
    sheet.AddEntry(CueEntry(DiscAddress::kLeadOutTrack, 1, kLeadInOutForm, running));
    return sheet;
}

std::unique_ptr<VCDProjectBase> CreateVCDProject(CallBacks* callbacks, bool isSVCD)
{
    if (isSVCD)
        return std::make_unique<SVCDProject>(callbacks);
    return std::make_unique<VCDProject>(callbacks);
}

// Ties the two project ids to their makers in the project factory. CreateVCDProject builds the
// same classes directly and does not depend on this call.
void RegisterVCDProjectTypes()
{
    RegisterProjectMaker(kProjectVCD, &MakeProject<VCDProject>);
    RegisterProjectMaker(kProjectSVCD, &MakeProject<SVCDProject>);
}

} // namespace Projects
