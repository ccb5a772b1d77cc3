/*
 * Turns a list of audio files into the tasks that write them to a CD. Adding, removing and setting
 * properties change the tracks; Prepare then checks the medium and builds the burn items, and
 * CreateBurnTasks wraps those items in a disc-at-once or track-at-once task. m_ready links the two
 * steps: successful edits clear it, so Prepare has to run again before burning. m_totalSectors
 * carries the size from Prepare to the cache that feeds the burn.
 */
#include "engine/media/audioprojects/AudioProject.h"

#include <sys/stat.h>

#include <algorithm>

#include "discformat/DiscAddress.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/media/audio/AudioDecoder.h"
#include "engine/media/audio/AudioFileFunctions.h"
#include "engine/media/audioprojects/AudioAttribs.h"
#include "engine/media/audioprojects/AudioItems.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/ProjectTaskList.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"

namespace Media {

namespace {

constexpr std::uint8_t kAudioControl = 2;        // two-channel audio, copy permitted
constexpr std::uint8_t kLeadInCdTextForm = 0x41; // generated lead-in with CD-Text packs in R-W
constexpr std::uint8_t kLeadOutForm = 0x01;

KString TextOrEmpty(const char16_t* text)
{
    return text ? KString(text) : KString();
}

} // namespace

AudioProject::~AudioProject() = default;

int AudioProject::Clear()
{
    // Burn items hold plain pointers to the project's files, so they are dropped before the base
    // class clears its own state.
    m_tracks.Clear();
    m_items.Clear();
    m_ready = false;
    return IProject::Clear();
}

int AudioProject::SetIgnoreFileExist(bool)
{
    return ErrNotForProjectType;
}

int AudioProject::OnAddFile(FileSys::Directory*, const KString& sourcePath, const KString&, int)
{
    // The destination, name and path mode are ignored: the file is added under the root as a
    // track. A refused file leaves an earlier Prepare valid.
    const int result = m_tracks.Add(*GetRoot(), sourcePath, kMaxTracks, GetCallBacks());
    if (result == ErrNone)
        m_ready = false;
    return result;
}

int AudioProject::OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    const int result = m_tracks.Remove(*parent, child);
    if (result == ErrNone)
        m_ready = false;
    return result;
}

int AudioProject::SetDefaultOptions()
{
    // The defaults can be applied once per project object; Clear does not reset this flag, so a
    // second call is refused even after it.
    if (m_defaultsApplied)
        return ErrNotAllowed;
    m_defaultsApplied = true;
    m_ready = true;
    ApplyCdDiscAtOnceDefaults(m_options);
    return ErrNone;
}

void ApplyCdDiscAtOnceDefaults(Projects::ProjectOptions& options)
{
    options.VolumeLabel = KString();
    options.WriteMethod = Projects::WriteMethodDAO;
    options.Finalize = true;
    options.TestBurn = false;
    options.PerformOPC = true;
    options.CacheSize = Projects::kDefaultCacheSize;
    options.UnderrunProtection = true;
    options.EjectAfterBurn = true;
    options.AutoErase = false;
    options.NCopies = 1;
}

std::uint64_t AudioProject::GetImageSize()
{
    // Stays 0 until Prepare has succeeded once. The factor is widened first so the product is
    // computed in 64 bits.
    return std::uint64_t(m_totalSectors) * kCdAudioSectorBytes;
}

bool AudioProject::DiscAtOnce()
{
    Projects::ProjectOptions options;
    GetOptions(options);
    // A write method that was never set also counts as disc-at-once, since an empty optional
    // differs from WriteMethodTAO.
    return options.WriteMethod != Projects::WriteMethodTAO;
}

int AudioProject::Prepare(DrvLib::MMDevice* device)
{
    // Earlier results are dropped before the checks, so a Prepare that fails leaves the project
    // not ready.
    m_items.Clear();
    m_ready = false;
    if (m_tracks.Empty())
        return ErrNotAllowed;
    if (!device)
        return ErrBadParameter;
    if (!device->GetMediumType().IsCD())
        return ErrWrongMedium;
    Projects::ProjectOptions options;
    GetOptions(options);
    // A disc that already has a session is accepted only when AutoErase is on.
    if (DrvLib::GetSessionCount(*device) != 0 && !Projects::IsOn(options.AutoErase))
        return ErrEraseBeforeWriting;
    const bool discAtOnce = DiscAtOnce();
    // CD-Text belongs to the lead-in, so its item comes before the tracks. Track-at-once gets no
    // such item.
    if (discAtOnce)
        m_items.Add(CreateCDTextItem(*GetRoot(), 1, m_cdTextInUnicode));
    const std::uint64_t total =
        m_tracks.AppendItems([this](std::unique_ptr<Projects::IBurnItem> item) { m_items.Add(std::move(item)); },
                             discAtOnce, true, GetCallBacks());
    // The total is compared while still 64 bits wide; narrowing it first could make an oversized
    // project appear to fit.
    if (DrvLib::GetMediumCapacity(*device) < total)
        return ErrTooMuchData;
    m_totalSectors = static_cast<std::uint32_t>(total);
    m_ready = true;
    return ErrNone;
}

int AudioProject::CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList)
{
    // Both tests are needed, because SetDefaultOptions sets m_ready without building items.
    if (!m_ready || m_items.Count() == 0)
        return ErrNotAllowed;
    const Projects::BurnParameters parameters = MakeBurnParameters(device);
    std::unique_ptr<TaskList> list = Projects::CreateTaskList(*this, GetCallBacks());
    try {
        // A source changed since it was measured would fail the burn with
        // part of a track written.
        m_tracks.CheckSources(GetCallBacks());
        // Task creation sits inside the try as well, so a KException from it reaches the caller as
        // a result code.
        const int result = DiscAtOnce() ? CreateDAOTasks(*list, parameters) : CreateTAOTasks(*list, parameters);
        if (result != ErrNone)
            return result;
    } catch (const KException& e) {
        return ReportFailureWithValues(GetCallBacks(), e);
    }
    // The caller's pointer changes only on success; on the error paths the partly built list is
    // destroyed here.
    taskList = std::move(list);
    return ErrNone;
}

int AudioProject::CreateDAOTasks(TaskList& list, const Projects::BurnParameters& parameters)
{
    DrvLib::CueSheet sheet;
    sheet.SetCatalog(GetAudioAttribs(*GetRoot()).code);
    // The sheet runs in disc order: the lead-in as track 0, the tracks, then the lead-out at the
    // address where the last track ends.
    sheet.AddEntry(DrvLib::PositionEntry(kAudioControl, 0, 0, kLeadInCdTextForm, 0));
    const std::uint32_t at = m_tracks.AddCueEntries(sheet, 1, 0, true);
    sheet.AddEntry(DrvLib::PositionEntry(0, DiscAddress::kLeadOutTrack, 1, kLeadOutForm, at));
    // Must come before the cacher is created, because GetImageSize computes its size from this
    // total.
    m_totalSectors = at;

    Projects::ProjectOptions options;
    GetOptions(options);
    auto cacher = Projects::CreateDataProjectCacher(
        static_cast<std::uint32_t>(options.CacheSize.value_or(Projects::kDefaultCacheSize)), GetImageSize(), m_items,
        GetCallBacks());
    // An unset write method is passed on as -1.
    list.AddTask(
        Projects::CreateDAOJob(sheet, std::move(cacher), parameters, GetCallBacks(), options.WriteMethod.value_or(-1)));
    return ErrNone;
}

int AudioProject::CreateTAOTasks(TaskList& list, const Projects::BurnParameters& parameters)
{
    std::vector<Projects::TAOTrack> tracks;
    // No cue sheet is built here: the tracks go to the task as a list and the disc's MCN is passed
    // beside them. The image size still rests on the total from Prepare.
    m_tracks.AppendTAOTracks(tracks, true);
    Projects::ProjectOptions options;
    GetOptions(options);
    auto cacher = Projects::CreateDataProjectCacher(
        static_cast<std::uint32_t>(options.CacheSize.value_or(Projects::kDefaultCacheSize)), GetImageSize(), m_items,
        GetCallBacks());
    list.AddTask(Projects::CreateMultiTAOTask(std::move(cacher), parameters, GetCallBacks(),
                                              GetAudioAttribs(*GetRoot()).code, std::move(tracks)));
    return ErrNone;
}

int AudioProject::SetAudioFileProperty(const Projects::AudioFileProperty& property)
{
    // A negative pause throws, unlike an unknown path, which comes back as an error code.
    if (property.Pause < 0)
        throw KException(ErrGeneral);
    const KString path = TextOrEmpty(property.SourceFilePath);
    // A track is named by its source file as added, or by its path in the
    // project ("\\01").
    FileSys::FSObject* target = m_tracks.FindBySource(path);
    // The length test keeps a lone backslash out of this lookup, so that it can mean the disc
    // below. AsFile turns away directories, leaving only files as track targets.
    if (!target && path.GetLength() > 1 && path.GetAt(0) == u'\\')
        if (FileSys::FSObject* named = GetRoot()->FindByPath(path); named && named->AsFile())
            target = named;
    // An empty path or a lone backslash selects the root, where the disc's own texts and MCN are
    // kept. Other paths that match no track are refused.
    const bool disc = !target && (path.IsEmpty() || path == u"\\");
    if (disc)
        target = GetRoot();
    if (!target)
        return ErrInvalidDestinationPath;
    const int result = StoreAudioProperty(*target, disc, property);
    // The stored values feed the CD-Text and the track layout, so items prepared earlier may no
    // longer match them.
    if (result == ErrNone)
        m_ready = false;
    return result;
}

void RegisterAudioProject()
{
    // Has to run before the factory is asked for an audio project, as this call gives it the maker
    // for that type.
    Projects::RegisterProjectMaker(Projects::kProjectAudio, &Projects::MakeProject<AudioProject>);
}

} // namespace Media
