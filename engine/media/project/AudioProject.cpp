/*
 * Turns a list of audio files into the tasks that burn an audio CD. Each track is a file in the
 * root directory, named by its number, and also a pointer in m_tracks, which gives the playing
 * order; both must change together. Prepare checks the disc and queues the data items, and
 * CreateBurnTasks then describes the same layout to a disc-at-once job or a track-at-once task.
 * Adding or removing a track, or changing its properties, clears m_ready, so Prepare has to run
 * again before burning.
 */
#include "engine/media/project/AudioProject.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/drive/CueSheet.h"
#include "engine/drive/DiscQueries.h"
#include "engine/drive/MMDevice.h"
#include "engine/drive/TaskList.h"
#include "engine/media/audio/AudioDecoder.h"
#include "engine/media/audio/AudioFileFunctions.h"
#include "engine/media/project/AudioAttribs.h"
#include "engine/media/project/AudioItems.h"
#include "engine/projects/BurnItemFactory.h"
#include "engine/projects/BurnParameters.h"
#include "engine/projects/DataProjectCacher.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/ProjectTaskList.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"

namespace Media {

namespace {

constexpr std::uint8_t kAudioControl = 2; // two-channel audio, copy permitted
constexpr std::uint8_t kLeadOutTrack = 0xAA;
constexpr std::uint8_t kAudioForm = 0x00;
constexpr std::uint8_t kLeadInCdTextForm = 0x41; // generated lead-in with CD-Text packs in R-W
constexpr std::uint8_t kLeadOutForm = 0x01;

KString TrackName(std::size_t number)
{
    return KString::Formatted("%02d", static_cast<int>(number));
}

KString TextOrEmpty(const char16_t* text)
{
    return text ? KString(text) : KString();
}

// Both 0 and 255 count as off; every other value becomes 1.
std::uint8_t IsOn(std::uint8_t value)
{
    return value != 0 && value != 255 ? 1 : 0;
}

} // namespace

AudioProject::~AudioProject() = default;

int AudioProject::Clear()
{
    // These are plain pointers to files the root directory has adopted, so they and the items
    // built from them go before the base class clears.
    m_tracks.clear();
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
    FileSys::Directory* root = GetRoot();
    if (root->GetSize() >= kMaxTracks)
        return ErrTooMuchData;
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    std::uint64_t size = 0;
    if (AudioFileSizeOnDisc(sourcePath, size) != ErrNone)
        return ErrInvalidFileFormat;
    // A shorter file is entered with the minimum size, and the sector counts and the capacity
    // check all follow from this raised figure.
    size = std::max(size, kMinTrackBytes);

    struct stat status {};
    FileSys::FileTimes times;
    times.SetNow();
    std::uint32_t mode = 0;
    // A failing stat does not refuse the file: the times stay at the present and the mode at 0.
    if (::stat(sourcePath.Utf8Str(), &status) == 0) {
        times = FileSys::FileTimes(status.st_ctime, status.st_mtime, status.st_atime);
        mode = status.st_mode;
    }
    auto file = FileSys::NewFile(sourcePath, times, 0, size);
    AudioAttribs& attribs = GetAudioAttribs(*file);
    attribs.pause = 2;
    attribs.pauseInFrames = false;
    // The next number is free only because OnRemoveFile keeps the names dense: with four tracks
    // the new one is "05".
    const KString name = TrackName(m_tracks.size() + 1);
    FileSys::File* added = FileSys::AdoptChild(*root, name, std::move(file));
    if (!added)
        return ErrGeneral;
    // Recorded only after the directory has taken the file, so a refused name leaves nothing to
    // undo.
    m_tracks.push_back(added);
    m_ready = false;
    if (CallBacks* callbacks = GetCallBacks())
        callbacks->OnAddFile(sourcePath, name, KString(), KString(), times.modification, mode,
                             static_cast<std::int64_t>(size));
    return ErrNone;
}

int AudioProject::OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    FileSys::File* removed = (*child)->AsFile();
    // The position has to be found first, because the file is gone once the directory drops it
    // below.
    const auto position = std::find(m_tracks.begin(), m_tracks.end(), removed);
    if (position == m_tracks.end())
        return ErrNotAllowedForBurner;
    const auto at = static_cast<std::size_t>(position - m_tracks.begin());
    parent->RemoveChild(child);
    m_tracks.erase(position);
    m_ready = false;
    // Later tracks move up one number so the names stay dense.
    for (std::size_t n = at + 1; n <= m_tracks.size(); ++n) {
        // Removing "02" of four tracks leaves three in m_tracks, so "03" becomes "02" and then
        // "04" becomes "03". Going upwards means the name wanted is already free at each step.
        auto later = parent->Find(TrackName(n + 1));
        if (later == parent->end())
            continue;
        std::unique_ptr<FileSys::FSObject> moved = parent->RemoveChild(later);
        parent->AddChild(TrackName(n), std::move(moved));
    }
    return ErrNone;
}

int AudioProject::SetDefaultOptions()
{
    // Works once per project, so a later call cannot overwrite options changed since.
    if (m_defaultsApplied)
        return ErrNotAllowed;
    m_defaultsApplied = true;
    m_ready = true;
    ApplyCdDiscAtOnceDefaults(m_options);
    return ErrNone;
}

// Sets only the options named here, and the others keep their values. Zeroing the first character
// is enough to empty the label.
void ApplyCdDiscAtOnceDefaults(Projects::ProjectOptions& options)
{
    options.VolumeLabel[0] = 0;
    options.WriteMethod = Projects::WriteMethodDAO;
    options.Finalize = 1;
    options.TestBurn = 0;
    options.PerformOPC = 1;
    options.CacheSize = 8388608;
    options.UnderrunProtection = 1;
    options.EjectAfterBurn = 1;
    options.AutoErase = 0;
    options.NCopies = 1;
}

std::uint64_t AudioProject::GetImageSize()
{
    // Widened before multiplying, so the product is not cut to 32 bits. The sector count is the
    // one left by the last Prepare or CreateDAOTasks.
    return std::uint64_t(m_totalSectors) * kCdAudioSectorBytes;
}

std::uint32_t AudioProject::SectorsOf(const FileSys::File& track)
{
    // Rounds up, since a track takes whole sectors: with 2352-byte sectors, 2353 bytes need two.
    return static_cast<std::uint32_t>((track.GetSize() + kCdAudioSectorBytes - 1) / kCdAudioSectorBytes);
}

std::uint32_t AudioProject::PregapOf(std::size_t position)
{
    // The first track gets a fixed pregap whatever pause its attributes hold.
    return position == 0 ? kFirstTrackPregap : GetAudioAttribs(*m_tracks[position]).PauseFrames();
}

bool AudioProject::DiscAtOnce()
{
    Projects::ProjectOptions options;
    GetOptions(options);
    // Every method but track-at-once is handled as disc-at-once.
    return options.WriteMethod != Projects::WriteMethodTAO;
}

int AudioProject::Prepare(DrvLib::MMDevice* device)
{
    // Dropped before the checks, so a Prepare that fails leaves the project unready even if an
    // earlier one succeeded.
    m_items.Clear();
    m_ready = false;
    if (m_tracks.empty())
        return ErrNotAllowed;
    if (!device)
        return ErrBadParameter;
    if (!device->GetMediumType().IsCD())
        return ErrWrongMedium;
    Projects::ProjectOptions options;
    GetOptions(options);
    // A disc that already holds a session is accepted only when AutoErase is exactly 1.
    if (DrvLib::GetSessionCount(*device) != 0 && options.AutoErase != 1)
        return ErrEraseBeforeWriting;
    const bool discAtOnce = DiscAtOnce();
    std::uint64_t total = 0;
    // The CD-Text item goes ahead of all the audio and exists only in disc-at-once mode, where the
    // cue sheet announces it in the lead-in entry.
    if (discAtOnce)
        m_items.Add(CreateCDTextItem(*GetRoot(), 1, m_cdTextInUnicode));
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        const std::uint32_t pregap = PregapOf(i);
        // In track-at-once mode the pauses get no items and do not count towards the total;
        // CreateTAOTasks passes them on with each track.
        if (discAtOnce && pregap != 0) {
            m_items.Add(Projects::CreatePregapItem(pregap, kCdAudioSectorBytes));
            total += pregap;
        }
        m_items.Add(CreateAudioTrackItem(m_tracks[i], GetCallBacks()));
        total += SectorsOf(*m_tracks[i]);
    }
    // On this return the items stay queued, but m_ready is still false, so CreateBurnTasks refuses
    // them.
    if (DrvLib::GetMediumCapacity(*device) < total)
        return ErrTooMuchData;
    m_totalSectors = static_cast<std::uint32_t>(total);
    m_ready = true;
    return ErrNone;
}

int AudioProject::CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList)
{
    // The write method must still be the one Prepare saw, because the queued items differ between
    // the two modes.
    if (!m_ready || m_items.Count() == 0)
        return ErrNotAllowed;
    Projects::ProjectOptions options;
    GetOptions(options);
    Projects::BurnParameters parameters;
    parameters.TestWrite = IsOn(options.TestBurn);
    parameters.Finalize = IsOn(options.Finalize);
    parameters.UnderrunProtection = IsOn(options.UnderrunProtection);
    parameters.PerformOPC = IsOn(options.PerformOPC);
    // 0xFFFF stands in when there is no device or it does not report a speed.
    std::uint32_t speed = 0xFFFF;
    if (device && device->GetCurrentWriteSpeed(speed))
        parameters.WriteSpeed = static_cast<std::int32_t>(speed);
    else
        parameters.WriteSpeed = 0xFFFF;
    parameters.StartAddress = 0;
    parameters.LastTask = 1;
    parameters.LastAddress = -1;

    // Built in a local pointer, so the caller's taskList changes only on success. A KException
    // thrown while the tasks are made comes back as its code.
    std::unique_ptr<TaskList> list = Projects::CreateTaskList(*this, GetCallBacks());
    try {
        const int result = DiscAtOnce() ? CreateDAOTasks(*list, parameters) : CreateTAOTasks(*list, parameters);
        if (result != ErrNone)
            return result;
    } catch (const KException& e) {
        return e.code;
    }
    taskList = std::move(list);
    return ErrNone;
}

int AudioProject::CreateDAOTasks(TaskList& list, const Projects::BurnParameters& parameters)
{
    DrvLib::CueSheet sheet;
    sheet.SetCatalog(GetAudioAttribs(*GetRoot()).code);
    sheet.AddEntry(DrvLib::PositionEntry(kAudioControl, 0, 0, kLeadInCdTextForm, 0));
    // Counts sectors from the start of the first pregap. With a pregap of 150 and a track of 1000
    // sectors, index 0 is at 0, index 1 at 150 and the next track begins at 1150. The pregaps and
    // lengths come from the same helpers as in Prepare, so the sheet matches the queued items.
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        const auto number = static_cast<std::uint8_t>(i + 1);
        const AudioAttribs& attribs = GetAudioAttribs(*m_tracks[i]);
        sheet.AddISRC(kAudioControl, number, attribs.code);
        const std::uint32_t pregap = PregapOf(i);
        if (pregap != 0) {
            sheet.AddEntry(DrvLib::PositionEntry(kAudioControl, number, 0, kAudioForm, at));
            at += pregap;
        }
        sheet.AddEntry(DrvLib::PositionEntry(kAudioControl, number, 1, kAudioForm, at));
        // Index 0 is the pregap and 1 the start of the track, so the stored indexes are numbered
        // from 2. Their values are offsets from index 1.
        for (std::size_t k = 0; k < attribs.indexes.size(); ++k)
            sheet.AddEntry(DrvLib::PositionEntry(kAudioControl, number, static_cast<std::uint8_t>(k + 2), kAudioForm,
                                                 at + static_cast<std::uint32_t>(attribs.indexes[k])));
        at += SectorsOf(*m_tracks[i]);
    }
    sheet.AddEntry(DrvLib::PositionEntry(0, kLeadOutTrack, 1, kLeadOutForm, at));
    // Must be set before GetImageSize is called for the cacher below.
    m_totalSectors = at;

    Projects::ProjectOptions options;
    GetOptions(options);
    auto cacher = Projects::CreateDataProjectCacher(static_cast<std::uint32_t>(options.CacheSize), GetImageSize(),
                                                    m_items, GetCallBacks());
    list.AddTask(Projects::CreateDAOJob(sheet, std::move(cacher), parameters, GetCallBacks(), options.WriteMethod));
    return ErrNone;
}

int AudioProject::CreateTAOTasks(TaskList& list, const Projects::BurnParameters& parameters)
{
    std::vector<Projects::TAOTrack> tracks;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        Projects::TAOTrack track;
        track.sectorCount = SectorsOf(*m_tracks[i]);
        // The pause travels with the track here, as Prepare queued no pregap item for it.
        track.secondCount = PregapOf(i);
        track.dataType = 0; // raw 2352-byte audio
        track.isrc = GetAudioAttribs(*m_tracks[i]).code;
        tracks.push_back(track);
    }
    Projects::ProjectOptions options;
    GetOptions(options);
    auto cacher = Projects::CreateDataProjectCacher(static_cast<std::uint32_t>(options.CacheSize), GetImageSize(),
                                                    m_items, GetCallBacks());
    list.AddTask(Projects::CreateMultiTAOTask(std::move(cacher), parameters, GetCallBacks(),
                                              GetAudioAttribs(*GetRoot()).code, std::move(tracks)));
    return ErrNone;
}

int AudioProject::SetAudioFileProperty(const Projects::AudioFileProperty& property)
{
    // A negative pause is thrown, while the other refusals below are returned as codes.
    if (property.Pause < 0)
        throw KException(ErrGeneral);
    const KString path = TextOrEmpty(property.SourceFilePath);
    // A track is named by its source file as added, or by its path in the
    // project ("\\01").
    FileSys::FSObject* target = nullptr;
    // The loop does not stop at a match, so when one file was added twice the later track is
    // taken; the first can still be reached by its project path.
    for (FileSys::File* track : m_tracks)
        if (track->GetSourcePath() == path)
            target = track;
    // The length test leaves a lone backslash to mean the disc, as an empty path does.
    if (!target && path.GetLength() > 1 && path.GetAt(0) == u'\\')
        if (FileSys::FSObject* named = GetRoot()->FindByPath(path); named && named->AsFile())
            target = named;
    const bool disc = !target && (path.IsEmpty() || path == u"\\");
    if (disc)
        target = GetRoot();
    if (!target)
        return ErrInvalidDestinationPath;
    const KString code = TextOrEmpty(property.MCN_ISRC);
    // All checks come before the first assignment, so refused properties leave the attributes as
    // they were.
    if (const int refused = ValidateMCNOrISRC(code, disc))
        return refused;
    // Without an index array the count is taken as 0, whatever IndexCount says.
    const int indexCount = property.Indexes ? property.IndexCount : 0;
    if (indexCount > 0) {
        const std::uint32_t sectors = disc ? 0 : SectorsOf(*target->AsFile());
        if (const int refused = ValidateTrackIndexes(property.Indexes, indexCount, sectors))
            return refused;
    }
    AudioAttribs& attribs = GetAudioAttribs(*target);
    // The whole set is replaced on each call: a null text clears the one stored before.
    attribs.texts[kTagArranger] = TextOrEmpty(property.Arranger);
    attribs.texts[kTagComposer] = TextOrEmpty(property.Composer);
    attribs.texts[kTagTitle] = TextOrEmpty(property.Title);
    attribs.texts[kTagMessage] = TextOrEmpty(property.Message);
    attribs.texts[kTagPerformer] = TextOrEmpty(property.Performer);
    attribs.texts[kTagSongwriter] = TextOrEmpty(property.SongWriter);
    attribs.code = code;
    attribs.pause = property.Pause;
    attribs.pauseInFrames = property.PauseInFrames != 0;
    // The lower bound of 0 turns a negative count into an empty range, which clears the old
    // indexes.
    attribs.indexes.assign(property.Indexes, property.Indexes + std::max(indexCount, 0));
    m_ready = false;
    return ErrNone;
}

void RegisterAudioProject()
{
    // From here on, asking for a project of this kind makes an AudioProject with the caller's
    // callbacks.
    Projects::RegisterProjectMaker(Projects::kProjectAudio,
                                   [](CallBacks* callbacks) -> std::unique_ptr<Projects::IProject> {
                                       return std::make_unique<AudioProject>(callbacks);
                                   });
}

} // namespace Media
