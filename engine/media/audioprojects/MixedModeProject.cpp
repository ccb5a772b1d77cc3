/*
 * Builds and burns a CD whose first track holds files and whose later tracks hold audio, on top of
 * the plain data project. Tree edits are routed by folder: those inside "audio" go to the track
 * list, those inside "data" go to the base class, and the root itself stays fixed. Prepare lays
 * out both parts in the image and leaves their sector counts, which GetImageSize and the two task
 * makers then read, so it has to succeed before they are used. A successful change to the tracks
 * or their properties clears the prepared state, and Prepare has to run again.
 */
#include "engine/media/audioprojects/MixedModeProject.h"

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/media/audio/AudioFileFunctions.h"
#include "engine/media/audioprojects/AudioAttribs.h"
#include "engine/media/audioprojects/AudioItems.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/verify/Verifiers.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"

namespace Media {

namespace {

constexpr char16_t kAudioFolder[] = u"audio";
constexpr char16_t kDataFolder[] = u"data";
constexpr char16_t kDiscPath[] = u"\\audio";
constexpr std::uint32_t kDataPregap = DiscAddress::kPregapSectors;
// Four seconds at 75 sectors a second. Prepare pads a shorter data track up to this when the
// options ask for it.
constexpr std::uint32_t kMinimumTrackSectors = 300;
constexpr std::uint8_t kDataControl = 4;         // data track, copy prohibited
constexpr std::uint8_t kDataForm = 0x10;         // Mode 1, 2048 bytes of user data
constexpr std::uint8_t kLeadInCdTextForm = 0x41; // generated lead-in with CD-Text packs in R-W
constexpr std::uint8_t kLeadOutForm = 0x01;
// The same Mode 1 track as kDataForm, but in the numbering of the track-at-once path. The two
// values are not interchangeable.
constexpr std::uint8_t kModeOneBlockType = 8;

// The folder hangs in the tree below root. The pointer returned is only a way to reach it and
// lasts no longer than the tree keeps the folder.
FileSys::Directory* MakeFolder(FileSys::Directory& root, const char16_t* name)
{
    FileSys::FileTimes times;
    times.SetNow();
    return FileSys::AdoptChild(root, KString(name), FileSys::NewDirectory(times, FileSys::kAttributeDirectory));
}

} // namespace

MixedModeProject::MixedModeProject(CallBacks* callbacks) : DataProject(callbacks) {}

MixedModeProject::~MixedModeProject() = default;

int MixedModeProject::Clear()
{
    // The base class empties the tree first, so from here on the old m_audio and m_data must not
    // be used. The track list, which refers to files of that tree, is emptied with it, and both
    // folder pointers are replaced before this returns.
    const int result = DataProject::Clear();
    m_tracks.Clear();
    m_dataSectors = 0;
    m_audioSectors = 0;
    m_audio = MakeFolder(*GetRoot(), kAudioFolder);
    m_data = MakeFolder(*GetRoot(), kDataFolder);
    return result;
}

// "data" is left out on purpose: files and subfolders may be added there, while the root and
// "audio" take neither folders nor parts of files.
bool MixedModeProject::IsFixedFolder(const FileSys::Directory* folder) const
{
    return folder == GetRoot() || folder == m_audio;
}

int MixedModeProject::OnAddDir(FileSys::Directory* destination, const KString& sourceFolder, const KString& mask,
                               std::uint32_t attributeFilter, bool recursive, int savePathMode)
{
    if (IsFixedFolder(destination))
        return ErrNotAllowed;
    return DataProject::OnAddDir(destination, sourceFolder, mask, attributeFilter, recursive, savePathMode);
}

int MixedModeProject::OnCreateDir(FileSys::Directory* parent, const KString& name)
{
    if (IsFixedFolder(parent))
        return ErrNotAllowed;
    return DataProject::OnCreateDir(parent, name);
}

int MixedModeProject::OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                                int savePathMode)
{
    if (!destination || destination == GetRoot())
        return ErrNotAllowed;
    if (destination == m_audio) {
        AudioFileStopPlayback();
        // A CD holds at most 99 tracks and the data track takes the first, hence the limit of 98.
        // The layout goes stale only when a track was really added; a failed add leaves the
        // prepared state as it was.
        const int result = m_tracks.Add(*m_audio, sourcePath, kMaxAudioTracks, GetCallBacks());
        if (result == ErrNone)
            SetPrepared(false);
        return result;
    }
    return DataProject::OnAddFile(destination, sourcePath, name, savePathMode);
}

int MixedModeProject::OnAddFileEx(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                                  int savePathMode, std::int64_t offset, std::int64_t length)
{
    // A part of a file is data only: a track is always a whole source.
    if (IsFixedFolder(destination))
        return ErrNotAllowed;
    return DataProject::OnAddFileEx(destination, sourcePath, name, savePathMode, offset, length);
}

int MixedModeProject::RemoveObject(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    // The root's children are the two fixed folders. Refusing to remove them keeps m_audio and
    // m_data pointing at live entries.
    if (parent == GetRoot())
        return ErrNotAllowed;
    if (parent == m_audio) {
        // Tracks are removed through the list and not the base class, since m_tracks keeps its own
        // record of the files in "audio" and the two must agree.
        const int result = m_tracks.Remove(*m_audio, child);
        if (result == ErrNone)
            SetPrepared(false);
        return result;
    }
    return DataProject::RemoveObject(parent, child);
}

int MixedModeProject::MoveObject(FileSys::Directory* oldParent, FileSys::Directory::iterator child,
                                 FileSys::Directory* newParent, const KString& newName)
{
    if (oldParent == GetRoot() || newParent == GetRoot())
        return ErrNotAllowed;
    // Refuses a move that crosses between "audio" and the data side: from "data" to "audio"
    // compares false with true. A move within one side gives equal values and passes.
    if ((oldParent == m_audio) != (newParent == m_audio))
        return ErrNotAllowed;
    if (oldParent == m_audio) {
        // Both parents are "audio" here, so the new name alone tells the list where the track
        // goes.
        const int result = m_tracks.Move(*m_audio, child, newName);
        if (result == ErrNone)
            SetPrepared(false);
        return result;
    }
    return DataProject::MoveObject(oldParent, child, newParent, newName);
}

// Ends in Clear, so setting the defaults also empties the project. Call it before adding content.
int MixedModeProject::SetDefaultOptions()
{
    const int result = DataProject::SetDefaultOptions();
    if (result != ErrNone)
        return result;
    m_options.WriteMethod = Projects::WriteMethodDAO;
    m_options.Finalize = true;
    return Clear();
}

std::uint64_t MixedModeProject::GetImageSize()
{
    if (!IsPrepared())
        return 0;
    // The counts are widened before multiplying, so the products cannot overflow 32 bits. With 300
    // data and 1000 audio sectors this gives 300 * 2048 + 1000 * 2352 = 2966400 bytes. The data
    // track's pregap is not included; CreateDAOTasks adds it.
    return std::uint64_t(m_audioSectors) * kCdAudioSectorBytes +
           std::uint64_t(m_dataSectors) * DiscFormat::kDataSectorSize;
}

bool MixedModeProject::DiscAtOnce()
{
    Projects::ProjectOptions options;
    GetOptions(options);
    // Any method but track-at-once counts as disc-at-once, an unset one included.
    return options.WriteMethod != Projects::WriteMethodTAO;
}

int MixedModeProject::Prepare(DrvLib::MMDevice* device)
{
    try {
        int result = DataProject::Prepare(device);
        if (result != ErrNone)
            return result;
        // Whatever the base class laid out is dropped and the image is built anew. The flag stays
        // false until the last check has passed, so each early return below leaves the project
        // unprepared and its image size 0.
        SetPrepared(false);
        Image().Reset();
        m_dataSectors = 0;
        m_audioSectors = 0;
        if (m_tracks.Empty())
            return ErrNotAllowed;
        if (!device)
            return ErrBadParameter;
        if (!device->GetMediumType().IsCD())
            return ErrWrongMedium;
        Projects::ProjectOptions options;
        GetOptions(options);
        // The data track must be track 1 and the layout starts at the beginning of the disc, so a
        // medium that already has sessions is accepted only if it is to be erased first.
        if (DrvLib::GetSessionCount(*device) > 0 && !Projects::IsOn(options.AutoErase))
            return ErrEraseBeforeWriting;
        const bool discAtOnce = DiscAtOnce();
        FileSys::FileSysImage& image = Image();
        if (discAtOnce) {
            // The image is filled in the order of the disc: CD-Text, pregap, data track, audio.
            // The first two belong to disc-at-once only. The 2 is the number of the first audio
            // track.
            image.AddItem(CreateCDTextItem(*m_audio, 2, m_cdTextInUnicode));
            // Fills the data track's index 0, ahead of its file system.
            image.AddItem(Projects::CreatePregapItem(kDataPregap, DiscFormat::kDataSectorSize));
        }
        // Only the "data" folder is handed over, so the "audio" folder and its entries do not
        // appear in the disc's file system.
        m_dataSectors = LayOutISOTrack(image, *m_data, ISOSettings(m_isoInfo), 0, true).sectors;
        if (m_dataSectors < kMinimumTrackSectors && Projects::IsOn(options.PadDataTracks)) {
            // A data track of 120 sectors is extended by 180 to reach 300. This must come before
            // the audio items are appended, because the extension has to lie directly behind the
            // file system.
            image.ExtendDiscPart(kMinimumTrackSectors - m_dataSectors);
            m_dataSectors = kMinimumTrackSectors;
        }
        m_audioSectors = static_cast<std::uint32_t>(m_tracks.AppendItems(
            [&image](std::unique_ptr<Projects::IBurnItem> item) { image.AddItem(std::move(item)); }, discAtOnce, false,
            GetCallBacks()));
        // Added in 64 bits so that a huge audio part cannot wrap around and seem to fit. A disc
        // filled exactly to its capacity is accepted.
        if (std::uint64_t(m_dataSectors) + m_audioSectors > DrvLib::GetMediumCapacity(*device))
            return ErrTooMuchData;
        SetPrepared(true);
        return ErrNone;
    } catch (const KException& e) {
        // Drops a half-built layout before the exception is turned into a return code.
        Image().Reset();
        return ReportFailure(GetCallBacks(), e);
    }
}

// Serves the items Prepare put in the image. The byte count comes from the caller because the
// disc-at-once image also holds the pregap.
std::unique_ptr<Projects::ICacher> MixedModeProject::MakeCacher(std::uint64_t bytes)
{
    Projects::ProjectOptions options;
    GetOptions(options);
    return Projects::CreateDataProjectCacher(
        static_cast<std::uint32_t>(options.CacheSize.value_or(Projects::kDefaultCacheSize)), bytes, Image().GetItems(),
        GetCallBacks());
}

int MixedModeProject::CreateDAOTasks(DrvLib::MMDevice*, TaskList& taskList, const Projects::BurnParameters& parameters)
{
    // A source changed since it was measured would fail the burn with part
    // of the disc written.
    m_tracks.CheckSources(GetCallBacks());
    DrvLib::CueSheet sheet;
    // The "audio" folder carries the attributes of the whole disc, so its code becomes the catalog
    // number.
    sheet.SetCatalog(GetAudioAttribs(*m_audio).code);
    sheet.AddEntry(DrvLib::PositionEntry(kDataControl, 0, 0, kLeadInCdTextForm, 0));
    sheet.AddEntry(DrvLib::PositionEntry(kDataControl, 1, 0, kDataForm, 0));
    sheet.AddEntry(DrvLib::PositionEntry(kDataControl, 1, 1, kDataForm, kDataPregap));
    // Audio starts where the data track ends: with a pregap of 150 and 300 data sectors, track 2
    // is entered from position 450. The position returned, just past the last track, is where the
    // lead-out begins.
    const std::uint32_t end = m_tracks.AddCueEntries(sheet, 2, kDataPregap + m_dataSectors, false);
    sheet.AddEntry(DrvLib::PositionEntry(0, DiscAddress::kLeadOutTrack, 1, kLeadOutForm, end));

    Projects::ProjectOptions options;
    GetOptions(options);
    // Prepare put a pregap item in the image that GetImageSize leaves out, so its bytes are added
    // here to match what the cacher will deliver.
    const std::uint64_t bytes = GetImageSize() + std::uint64_t(kDataPregap) * DiscFormat::kDataSectorSize;
    taskList.AddTask(
        Projects::CreateDAOJob(sheet, MakeCacher(bytes), parameters, GetCallBacks(), options.WriteMethod.value_or(-1)));
    return ErrNone;
}

int MixedModeProject::CreateTAOTasks(DrvLib::MMDevice*, TaskList& taskList, const Projects::BurnParameters& parameters)
{
    // A source changed since it was measured would fail the burn with part
    // of the disc written.
    m_tracks.CheckSources(GetCallBacks());
    std::vector<Projects::TAOTrack> tracks;
    Projects::TAOTrack data;
    data.sectorCount = m_dataSectors;
    data.secondCount = kDataPregap;
    data.dataType = kModeOneBlockType;
    tracks.push_back(data);
    m_tracks.AppendTAOTracks(tracks, false);
    // The image must have been prepared with track-at-once chosen: it then holds no CD-Text or
    // pregap item, and GetImageSize alone is the right length.
    taskList.AddTask(Projects::CreateMultiTAOTask(MakeCacher(GetImageSize()), parameters, GetCallBacks(),
                                                  GetAudioAttribs(*m_audio).code, std::move(tracks)));
    return ErrNone;
}

// Compares the data folder only; audio tracks are not verified. Files are looked up by their
// Joliet names when that file system was written, otherwise by their ISO names.
std::unique_ptr<Projects::IVerifier> MixedModeProject::CreateVerifier()
{
    Projects::ProjectOptions options;
    GetOptions(options);
    const bool joliet = Projects::IsOn(options.JolietFileSystem);
    return Projects::CreateDataVerifier(m_data, joliet ? Projects::kVerifyJolietNames : Projects::kVerifyISONames,
                                        GetCallBacks(), false, KString());
}

int MixedModeProject::SetAudioFileProperty(const Projects::AudioFileProperty& property)
{
    if (property.Pause < 0)
        throw KException(ErrGeneral);
    const KString path = property.SourceFilePath ? KString(property.SourceFilePath) : KString();
    // A track by its source file, its name in "audio" or its project path;
    // the "audio" folder itself stands for the disc.
    FileSys::FSObject* target = m_tracks.FindBySource(path);
    // Names and project paths are tried only when no source file matched, so a source match wins.
    if (!target)
        for (FileSys::File* track : m_tracks.Files())
            if (track->GetName() == path || track->GetPath() == path)
                target = track;
    // The disc is chosen only if no track answered to the path. The flag tells StoreAudioProperty
    // whether the value belongs to the disc or to one track.
    const bool disc = !target && path == KString(kDiscPath);
    if (disc)
        target = m_audio;
    if (!target)
        return ErrInvalidDestinationPath;
    const int result = StoreAudioProperty(*target, disc, property);
    if (result == ErrNone)
        SetPrepared(false);
    return result;
}

void RegisterMixedModeProject()
{
    Projects::RegisterProjectMaker(Projects::kProjectMixedMode, &Projects::MakeProject<MixedModeProject>);
}

} // namespace Media
