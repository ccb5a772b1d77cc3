/*
 * Turns a parsed CUE sheet into the two things a disc-at-once burn needs: an MMC cue sheet and
 * burn items that deliver the matching sectors. OnAddFile loads the sheet, Prepare checks the
 * medium and builds both, and CreateBurnTasks hands them to the write job, but only after a
 * successful Prepare. BuildFile derives cue entries and read plan from the same lengths in one
 * pass, so the disc address and the sectors supplied advance together. Address and track number
 * run on from one file to the next.
 */
#include "engine/media/audioprojects/CUEProject.h"

#include <sys/stat.h>

#include <vector>

#include "discformat/DiscAddress.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/image/CueDocument.h"
#include "engine/media/audio/AudioFileFunctions.h"
#include "engine/media/audioprojects/AudioProject.h"
#include "engine/media/audioprojects/AudioAttribs.h"
#include "engine/media/audioprojects/CUEReaders.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/ProjectTaskList.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KStat.h"
#include "engine/support/host/EngineText.h"

namespace Media {

namespace {

using DrvLib::CueFile;
using DrvLib::CueTrack;

constexpr std::uint8_t kGeneratedForm = 0x01;
constexpr std::uint8_t kDataControl = 4;
constexpr std::uint8_t kCopyPermitted = 2;
constexpr std::uint8_t kScmsByte = 0x80;
constexpr std::uint32_t kFirstPause = DiscAddress::kPregapSectors; // 00:02:00 before track 1
constexpr std::uint32_t kShortestTrack = 300;                      // 00:04:00
constexpr int kLastIndex = 99;

// MMC main data form of each sheet mode, sub-channel bits included (CDG).
constexpr std::uint8_t kDataForms[] = {0x00, 0x61, 0x10, 0x11, 0x30, 0x31, 0x20, 0x21};

bool IsDecoded(const CueFile& file)
{
    // Other file types are read as raw sectors.
    return file.type == CueFile::Wave || file.type == CueFile::Mp3;
}

// The sheet must describe tracks a recorder can write as they stand. The
// copy-permitted flag is taken on data tracks too: sheets of Video CDs
// carry it, and the control field allows it.
bool IsBurnable(const DrvLib::CueDocument& document)
{
    // BuildFile relies on these checks: it takes the first track of each file and the last index
    // place without testing for empty lists.
    if (document.files.empty())
        return false;
    for (const CueFile& file : document.files) {
        if (file.tracks.empty())
            return false;
        for (const CueTrack& track : file.tracks) {
            if (track.indexes.empty() || track.fourChannel || track.preEmphasis)
                return false;
            // Index 0 alone gives a pause but no start for the track itself.
            if (track.indexes.size() == 1 && track.indexes.count(0))
                return false;
        }
    }
    return true;
}

// Sectors from the file's start to its end: the whole sectors of a BINARY
// file (a last partial one included), or the exact length of an audio
// file's samples.
std::uint32_t FileEnd(const CueFile& file)
{
    if (IsDecoded(file)) {
        std::uint64_t bytes = 0;
        if (const int code = AudioFileSizeOnDisc(file.name, bytes))
            throw KException(code);
        return static_cast<std::uint32_t>(bytes / kCdAudioSectorBytes);
    }
    struct stat status {};
    if (KStat(file.name, &status) != 0 || !S_ISREG(status.st_mode))
        throw KException(ErrBinFileNotFound);
    // The first track's sector size is applied to the whole file, here and in BuildFile.
    const std::uint32_t sectorSize = file.tracks.front().GetSectorSize();
    const auto bytes = static_cast<std::uint64_t>(status.st_size);
    // A file of 4705 bytes with 2352-byte sectors gives 3: two whole sectors and one holding a
    // single byte.
    const std::uint64_t sectors = (bytes + sectorSize - 1) / sectorSize;
    // Checked in 64 bits, since the cast below would silently cut off the upper part.
    if (sectors > 0xFFFFFFFFu)
        throw KException(ErrTooMuchData);
    return static_cast<std::uint32_t>(sectors);
}

} // namespace

CUEProject::CUEProject(CallBacks* callbacks) : IProject(callbacks) {}

CUEProject::~CUEProject() = default;

int CUEProject::SetIgnoreFileExist(bool)
{
    return ErrNotForProjectType;
}

int CUEProject::OnAddFile(FileSys::Directory*, const KString& sourcePath, const KString&, int)
{
    // The former sheet goes first, so after a failed load Prepare refuses instead of preparing the
    // old one.
    m_document.reset();
    m_prepared = false;
    try {
        m_document = DrvLib::ParseCueFile(sourcePath);
    } catch (const KException& error) {
        // The text names what the sheet holds wrong (the command, the field).
        return ReportFailure(GetCallBacks(), error);
    }
    if (!IsBurnable(*m_document)) {
        m_document.reset();
        return ErrCueFileCorrupt;
    }
    return ErrNone;
}

int CUEProject::SetDefaultOptions()
{
    // The defaults go in once; a later call is refused and cannot overwrite options set in
    // between.
    if (m_defaultsApplied)
        return ErrNotAllowed;
    m_defaultsApplied = true;
    ApplyCdDiscAtOnceDefaults(m_options);
    return ErrNone;
}

int CUEProject::Prepare(DrvLib::MMDevice* device)
{
    // Reset before any check, so each early return leaves the project unprepared and
    // CreateBurnTasks refuses.
    m_items.Clear();
    m_prepared = false;
    if (!m_document)
        return ErrNotAllowed;
    if (!device)
        return ErrBadParameter;
    if (!IsMediumSupported(device->GetMediumType()))
        return ErrWrongMedium;
    Projects::ProjectOptions options;
    GetOptions(options);
    // A disc that already has sessions is accepted only with automatic erasing switched on.
    if (DrvLib::GetSessionCount(*device) != 0 && !Projects::IsOn(options.AutoErase))
        return ErrEraseBeforeWriting;
    try {
        BuildSheet();
    } catch (const KException& error) {
        // The exception may come after some files were added, so the partial list is dropped;
        // BuildSheet resets the sheet and totals itself.
        m_items.Clear();
        return error.code;
    }
    // Possible only now, because BuildSheet works out the total, pauses and fill included.
    if (DrvLib::GetMediumCapacity(*device) < m_totalSectors)
        return ErrTooMuchData;
    m_prepared = true;
    return ErrNone;
}

void CUEProject::BuildSheet()
{
    m_sheet.Clear();
    m_imageBytes = 0;
    m_totalSectors = 0;
    m_sheet.SetCatalog(m_document->catalog);
    m_sheet.AddEntry(DrvLib::PositionEntry(0, 0, 0, kGeneratedForm, 0));
    // Address 0 is where the pause of track 1 begins, so its index 1 lies at 150 or later.
    std::uint32_t address = 0;
    std::uint8_t track = 1;
    for (const CueFile& file : m_document->files)
        BuildFile(file, address, track);
    // The lead-out starts at the frame after the last sector, which is also the number of sectors
    // the items supply.
    m_sheet.AddEntry(DrvLib::PositionEntry(0, DiscAddress::kLeadOutTrack, 1, kGeneratedForm, address));
}

// Example: track 1 has index 1 at 0, track 2 has index 0 at 1000 and index 1 at 1150, and the file
// ends at 2000. Track 1 gets index 0 at 0 and index 1 at 150; track 2 gets them at 1150 and 1300;
// the address ends at 2150. The plan holds 150 generated sectors, then 2000 from the file.
void CUEProject::BuildFile(const CueFile& file, std::uint32_t& address, std::uint8_t& track)
{
    // Every index's place in the file, then the file's end.
    std::vector<std::uint32_t> places;
    for (const CueTrack& cueTrack : file.tracks)
        for (const auto& [number, time] : cueTrack.indexes)
            places.push_back(DrvLib::CueFrames(time));
    const std::uint32_t end = FileEnd(file);
    // Nothing after the last index: the last track would have no sectors.
    if (end <= places.back())
        throw KException(ErrCueFileCorrupt);
    places.push_back(end);

    CueSegmentPlan plan;
    // Whatever the file holds before its first index is left off the disc.
    plan.skip = places.front();
    std::size_t cursor = 0;
    // The distance to the next place, or to the file's end for the last index. The cursor must
    // step once per index, index 0 included, to stay aligned with `places`.
    auto lengthAtCursor = [&] { return places[cursor + 1] - places[cursor]; };
    for (const CueTrack& cueTrack : file.tracks) {
        // The mode is the table index, so the table has to keep the order of the mode values.
        const std::uint8_t form = kDataForms[cueTrack.mode];
        // Data with the copy flag gives 4 | 2 = 6.
        std::uint8_t control = cueTrack.mode == CueTrack::Audio ? 0 : kDataControl;
        if (cueTrack.dcp)
            control |= kCopyPermitted;
        const std::uint8_t scms = cueTrack.mode == CueTrack::Audio && cueTrack.scms ? kScmsByte : 0;
        // Captures the address by reference, so an entry must be added before the address moves
        // past its part.
        auto add = [&](std::uint8_t index) {
            DrvLib::CueSheetEntry entry = DrvLib::PositionEntry(control, track, index, form, address);
            entry.bytes[4] = scms;
            m_sheet.AddEntry(entry);
        };
        m_sheet.AddISRC(control, track, cueTrack.isrc);

        // Track 1 gets its 150 frames on top of any pregap the sheet asks for.
        const std::uint32_t generatedPause = (track == 1 ? kFirstPause : 0) + DrvLib::CueFrames(cueTrack.pregap);
        const bool hasIndexZero = cueTrack.indexes.count(0) != 0;
        std::uint32_t filePause = 0;
        if (hasIndexZero) {
            filePause = lengthAtCursor();
            ++cursor;
        }
        if (generatedPause + filePause != 0) {
            add(0);
            address += generatedPause + filePause;
            // Generated silence comes before the pause held in the file, and both lie under the
            // one index 0. The plan drops whichever is zero.
            plan.Add(true, generatedPause);
            plan.Add(false, filePause);
        }

        // Numbers are given out from 1 in sequence; of the sheet's own index numbers only 0 is
        // looked at.
        const int indexCount = static_cast<int>(cueTrack.indexes.size()) - (hasIndexZero ? 1 : 0);
        std::uint32_t trackLength = 0;
        for (int index = 1; index <= indexCount; ++index) {
            add(static_cast<std::uint8_t>(index));
            const std::uint32_t length = lengthAtCursor();
            ++cursor;
            address += length;
            trackLength += length;
            plan.Add(false, length);
        }

        // A track shorter than four seconds is filled up with silence.
        const std::uint32_t fill = trackLength < kShortestTrack ? kShortestTrack - trackLength : 0;
        const std::uint32_t postgap = DrvLib::CueFrames(cueTrack.postgap) + fill;
        if (postgap != 0) {
            // Postgap and fill share one further index after the track's last, and with 99 in use
            // no number is left for it.
            if (indexCount + 1 > kLastIndex)
                throw KException(ErrCueFileCorrupt);
            add(static_cast<std::uint8_t>(indexCount + 1));
            address += postgap;
            plan.Add(true, postgap);
        }
        ++track;
    }

    const std::uint32_t sectorSize = IsDecoded(file) ? kCdAudioSectorBytes : file.tracks.front().GetSectorSize();
    // Must be read before the plan is moved into the item below.
    const std::uint64_t sectors = plan.TotalSectors();
    m_totalSectors += static_cast<std::uint32_t>(sectors);
    m_imageBytes += sectors * sectorSize;
    m_items.Add(std::make_unique<CUEFileItem>(file.name, IsDecoded(file), sectorSize, std::move(plan), GetCallBacks()));
}

int CUEProject::CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList)
{
    Projects::ProjectOptions options;
    GetOptions(options);
    // The cue sheet describes a disc written in one go, so track-at-once is refused.
    if (!m_prepared || options.WriteMethod == Projects::WriteMethodTAO)
        return ErrNotAllowed;
    std::unique_ptr<TaskList> list = Projects::CreateTaskList(*this, GetCallBacks());
    const Projects::BurnParameters parameters = MakeBurnParameters(device);
    try {
        auto cacher = Projects::CreateDataProjectCacher(
            static_cast<std::uint32_t>(options.CacheSize.value_or(Projects::kDefaultCacheSize)), m_imageBytes, m_items,
            GetCallBacks());
        list->AddTask(Projects::CreateDAOJob(m_sheet, std::move(cacher), parameters, GetCallBacks(),
                                             options.WriteMethod.value_or(-1)));
    } catch (const KException& error) {
        return error.code;
    }
    // Handed over only when complete; on failure the caller's pointer is untouched.
    taskList = std::move(list);
    return ErrNone;
}

void RegisterCUEProject()
{
    Projects::RegisterProjectMaker(Projects::kProjectCue, &Projects::MakeProject<CUEProject>);
}

} // namespace Media
