/*
 * Turns a host's list of track records into burn tasks. SetRAWStructure checks and completes the
 * list, and OnAddFile may name a data file to read in place of the host's callback. Prepare then
 * picks one of two paths, a single Mode 1 track or disc-at-once, and fills m_image with one item
 * per piece of data. CreateBurnTasks puts a cacher over those items and hands it to the matching
 * task, so it needs a successful Prepare first. Setting records, adding a file, clearing or
 * restoring the default options drops the prepared state, and Prepare must run again.
 */
#include "engine/projects/raw/RAWProject.h"

#include <climits>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/disc/SectorLayout.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/ProjectTaskList.h"
#include "engine/projects/items/SourceFile.h"
#include "engine/projects/dao/RAWDAOTask.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/projects/raw/RAWItems.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"

namespace Projects {

namespace {

using DrvLib::SectorLayout;

constexpr std::int32_t kLeadIn = KESTROM_RAW_LEAD_IN;
constexpr std::int32_t kLeadOut = KESTROM_RAW_LEAD_OUT;
// Highest track number, used as the highest index number as well.
constexpr std::int32_t kLastTrack = 99;
// Distance between a disc address and its cue sheet position: address -150 is frame 0 and address
// 0 is frame 150.
constexpr std::int32_t kFirstPause = DiscAddress::kPregapSectors;
// Least length of an index 1 in sectors: four seconds at 75 sectors a second. Other indexes may be
// shorter, even empty.
constexpr std::int32_t kShortestIndexOne = 300;
constexpr std::uint8_t kDataControl = 4;
// Data form given to the lead-in and lead-out entries, whose sectors do not come from the
// project's items.
constexpr std::uint8_t kGeneratedForm = 0x01;

// Sector parts a host may supply, by format.
constexpr std::uint32_t kAllowedParts[DrvLib::kSectorFormatCount] = {0x04, 0x0D, 0x0D, 0x0F, 0x0F};
// MMC main data form by format: mode 2 formless goes as plain 2336-byte
// mode 2, both XA forms as XA (the sub-mode byte tells the form).
constexpr std::uint8_t kDataForms[DrvLib::kSectorFormatCount] = {0x00, 0x10, 0x30, 0x20, 0x20};
// Parts of a sector as the writer takes it without raw writing: user data
// alone for Mode 1, else the 2336 or 2352 bytes after the header.
constexpr std::uint32_t kCookedParts = DrvLib::SectorPartUserData;
constexpr std::uint32_t kMode1Extra = DrvLib::SectorPartSubHeaders;
constexpr std::uint32_t kOtherExtra = DrvLib::SectorPartSubHeaders | DrvLib::SectorPartEdcEcc;
// Parts only raw writing can take from the host.
constexpr std::uint32_t kRawOnlyParts = ~std::uint32_t(DrvLib::SectorPartSubHeaders | DrvLib::SectorPartUserData);

std::uint32_t Supplied(const RAWTrack& track)
{
    return static_cast<std::uint32_t>(track.DataTypeMask);
}

// The parts really taken from the host: supplied 0x0D with 0x09 ignored leaves 0x04. Sizes of
// incoming sectors must still be worked out from Supplied, because ignored parts are delivered
// too.
std::uint32_t Effective(const RAWTrack& track)
{
    return Supplied(track) & ~static_cast<std::uint32_t>(track.IgnoreDataMask);
}

bool IsLeadInOrOut(const RAWTrack& track)
{
    return track.Number == kLeadIn || track.Number == kLeadOut;
}

std::uint32_t ExtraParts(std::int32_t format)
{
    return format == DrvLib::SectorFormatMode1 ? kMode1Extra : kOtherExtra;
}

// The parts of a record's sectors as its item hands them to the writer:
// with raw writing the host's own parts (user data for a pause), else what
// the cue sheet's data form takes.
std::uint32_t LayoutOf(const RAWTrack& track, bool rawWriting)
{
    // Goes by the supplied parts, not the effective ones: an ignored part keeps its room in the
    // sector, and CreateDiscAtOnceTask marks it for the writer to build. Without raw writing,
    // supplied parts play no role here.
    const std::uint32_t parts = rawWriting && Supplied(track) != 0 ? Supplied(track) : kCookedParts;
    return parts | ExtraParts(track.Format);
}

std::uint8_t ControlOf(std::int32_t format)
{
    return format == DrvLib::SectorFormatAudio ? 0 : kDataControl;
}

// The records' own rules, each record alone.
bool RecordIsValid(const RAWTrack& track)
{
    // Must come first: the format indexes kAllowedParts just below, and later kDataForms without a
    // further check.
    if (track.Format < 0 || track.Format >= DrvLib::kSectorFormatCount)
        return false;
    const std::uint32_t allowed = kAllowedParts[track.Format];
    const auto ignored = static_cast<std::uint32_t>(track.IgnoreDataMask);
    // Both masks must stay within the format's parts, and a part can be ignored only if it is
    // supplied. For format 1, which allows 0x0D, a supplied 0x02 is refused, and so is ignoring
    // 0x08 when only 0x04 is supplied.
    if ((Supplied(track) & ~allowed) != 0 || (ignored & ~allowed) != 0 || (ignored & ~Supplied(track)) != 0)
        return false;
    if (!((track.Number >= 0 && track.Number <= kLastTrack) || track.Number == kLeadOut))
        return false;
    // A negative start address is accepted, since track 1's pause lies before address 0.
    if (track.Index < 0 || track.Index > kLastTrack || track.Length < 0 || track.Offset < 0)
        return false;
    // Room for the 150 frames a cue sheet adds to every address.
    if (std::int64_t(track.StartAddress) + track.Length > INT32_MAX - kFirstPause)
        return false;
    return track.Index != 1 || track.Length >= kShortestIndexOne;
}

// How a record may follow the one before it.
bool Follows(const RAWTrack& previous, const RAWTrack& track)
{
    // Nothing comes after the lead-out: a track there would lie outside
    // the disc's table of contents.
    if (previous.Number == kLeadOut)
        return false;
    // The lead-out may follow any other record, even the lead-in directly; such a list has no
    // track and is turned down later, in Prepare.
    if (track.Number == kLeadOut)
        return true;
    // Within a track the indexes rise by exactly one, so 1, 2, 3 passes, while 1, 3 or a repeated
    // index is refused.
    if (track.Number == previous.Number && previous.Number != kLeadIn && previous.Number != kLeadOut)
        return track.Index == previous.Index + 1;
    // A new track takes the next number and opens with its pause (index 0) or straight with index
    // 1. The record after a lead-in is held to this rule too, and a second lead-in fails it.
    return track.Number == previous.Number + 1 && (track.Index == 0 || track.Index == 1);
}

// The list may leave out the lead-in, and then has to open with track 1. SetRAWStructure adds what
// is absent.
bool StartIsValid(const RAWTrack& first)
{
    return (first.Number == kLeadIn && first.Index == 0) ||
           (first.Number == 1 && (first.Index == 0 || first.Index == 1));
}

RAWTrack Record(std::int32_t number, std::int32_t index, std::int32_t format, std::int32_t start, std::int32_t length)
{
    // Zero-initialised, so both masks are 0: an added record supplies nothing, which
    // PrepareDiscAtOnce takes as a pause when the record has a length.
    RAWTrack track{};
    track.Number = number;
    track.Index = index;
    track.Format = format;
    track.StartAddress = start;
    track.Length = length;
    return track;
}

// The position counts from 0, so the first record of the host's array is reported as record 0.
KString RecordText(std::size_t position, const RAWTrack& track)
{
    return KString::Formatted("record %d (track %d, index %d, format %d, masks %02X/%02X, start %d, length %d)",
                              static_cast<int>(position), static_cast<int>(track.Number), static_cast<int>(track.Index),
                              static_cast<int>(track.Format), static_cast<unsigned>(track.DataTypeMask),
                              static_cast<unsigned>(track.IgnoreDataMask), static_cast<int>(track.StartAddress),
                              static_cast<int>(track.Length));
}

} // namespace

RAWProject::RAWProject(CallBacks* callbacks) : IProject(callbacks) {}

RAWProject::~RAWProject() = default;

// Works on a copy and stores it only at the end, so a refused layout leaves the old records and
// the prepared state as they were.
int RAWProject::SetRAWStructure(const RAWTrack* tracks, std::int32_t count)
{
    auto refuse = [&](const KString& reason) {
        return ReportFailure(GetCallBacks(),
                             KException(ErrBadParameter, KString(u"RAW track layout refused: ") + reason));
    };
    if (!tracks || count < 1)
        return refuse(KString(u"no records"));
    std::vector<RAWTrack> list(tracks, tracks + count);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!RecordIsValid(list[i]))
            return refuse(RecordText(i, list[i]));
        if (i == 0 ? !StartIsValid(list[i]) : !Follows(list[i - 1], list[i]))
            return refuse(RecordText(i, list[i]) + KString(u" does not follow the record before it"));
        // The cue sheet places each index at its start address while the
        // data comes piece after piece: the two must agree.
        if (i > 0 && list[i - 1].Number != kLeadIn &&
            std::int64_t(list[i - 1].StartAddress) + list[i - 1].Length != list[i].StartAddress)
            return refuse(RecordText(i, list[i]) + KString(u" does not start where the record before it ends"));
    }
    m_prepared = false;
    // Completion: a lead-in, a lead-out, and the pause before track 1.
    if (list.front().Number != kLeadIn)
        list.insert(list.begin(), Record(kLeadIn, 0, list.front().Format, 0, 0));
    if (list.back().Number != kLeadOut) {
        const RAWTrack& last = list.back();
        list.push_back(Record(kLeadOut, 0, last.Format, last.StartAddress + last.Length, 0));
    }
    // An index 1 at address 0 gets a pause from -150 with length 150; one that already starts at
    // -150 gets an empty pause. Given only track 1, index 1, at 0 with length 1000, the finished
    // list is lead-in, pause, track and a lead-out at 1000. The size check passes over a list of
    // just lead-in and lead-out.
    if (list.size() > 2 && list[1].Index != 0) {
        const RAWTrack& first = list[1];
        list.insert(list.begin() + 1, Record(1, 0, first.Format, -kFirstPause, first.StartAddress + kFirstPause));
    }
    m_tracks = std::move(list);
    return ErrNone;
}

// Forgets the data file and the items built on it but does not touch m_tracks, so a layout set
// before OnAddFile stays in force.
int RAWProject::Clear()
{
    m_prepared = false;
    m_image.Reset();
    m_dataFile = nullptr;
    return IProject::Clear();
}

int RAWProject::OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name, int)
{
    // The project reads from one data file at a time, so adding a file first drops the former one
    // and the items that read from it.
    Clear();
    return AdoptSourceFile(GetCallBacks(), destination ? *destination : *GetRoot(),
                           name.IsEmpty() ? KString(u"RAW data") : name, sourcePath, u"Cannot use the RAW data file",
                           m_dataFile);
}

int RAWProject::SetDefaultOptions()
{
    m_prepared = false;
    m_options.WriteMethod = WriteMethodDAO;
    m_options.TestBurn = false;
    m_options.CacheSize = kDefaultCacheSize;
    m_options.AutoErase = false;
    return ErrNone;
}

int RAWProject::SetIgnoreFileExist(bool)
{
    return ErrNotForProjectType;
}

bool RAWProject::IsMediumSupported(DrvLib::MediumType medium)
{
    return medium.IsCD() || medium.IsDVD() || medium.IsBD();
}

std::uint64_t RAWProject::GetImageSize()
{
    // Counts every sector at the plain data size, whatever layout it is written in; 0 until
    // Prepare has succeeded. The size in the real layout is m_totalBytes.
    return m_prepared ? std::uint64_t(m_totalSectors) * DiscFormat::kDataSectorSize : 0;
}

// The sector size is that of the supplied parts, since RAWItem converts afterwards. The file
// offset is handed on as the record gives it, not multiplied by the sector size.
std::unique_ptr<IBurnItem> RAWProject::SourceItem(const RAWTrack& track, std::uint32_t sectorSize)
{
    const auto length = static_cast<std::uint32_t>(track.Length);
    if (m_dataFile)
        return CreateFileItem(m_dataFile, GetCallBacks(), track.Offset, std::int64_t(length) * sectorSize);
    return std::make_unique<CallbackItem>(GetCallBacks(), length, sectorSize);
}

// Works out everything CreateBurnTasks relies on: the write path, raw writing or not, the items
// and the totals. It starts by clearing all of that, so a failure at any step leaves the project
// unprepared and not with the results of an earlier call.
int RAWProject::Prepare(DrvLib::MMDevice* device)
{
    m_prepared = false;
    m_image.Reset();
    m_totalSectors = 0;
    m_totalBytes = 0;
    m_rawDao96 = false;
    if (m_tracks.empty())
        return ErrNotAllowed;
    // A source is needed even if the layout holds nothing but pauses: either the data file or a
    // host callback.
    if (!m_dataFile && !(GetCallBacks() && GetCallBacks()->HasRawDataSource()))
        return ErrNotAllowed;
    if (!device)
        return ErrBadParameter;
    const DrvLib::MediumType medium = device->GetMediumType();
    if (!IsMediumSupported(medium))
        return ErrWrongMedium;
    ProjectOptions options;
    GetOptions(options);
    // A CD written track-at-once gets its pause from the drive: only the
    // track itself is written, as on a DVD or BD.
    m_singleTrack = !medium.IsCD() || options.WriteMethod == WriteMethodTAO;
    if (const int result = m_singleTrack ? PrepareSingleDataTrack() : PrepareDiscAtOnce()) {
        // The chosen path may have added items before it met the record that made it fail.
        m_image.Reset();
        return result;
    }
    for (std::size_t i = 0; i < m_image.GetItems().Count(); ++i) {
        IBurnItem& item = *m_image.GetItems().At(i);
        m_totalSectors += static_cast<std::uint32_t>(item.GetSectorCount());
    }
    m_prepared = true;
    return ErrNone;
}

int RAWProject::PrepareSingleDataTrack()
{
    // A lone track completes to four records: lead-in, pause, index 1 and lead-out. Only index 1
    // may carry data. The host may supply more than user data as long as it marks the rest as
    // ignored; the item then cuts each sector down to the user data.
    const bool layoutFits = m_tracks.size() == 4 && Effective(m_tracks[0]) == 0 && Effective(m_tracks[1]) == 0 &&
                            Effective(m_tracks[3]) == 0 && m_tracks[2].Format == DrvLib::SectorFormatMode1 &&
                            Effective(m_tracks[2]) == DrvLib::SectorPartUserData;
    if (!layoutFits)
        return ReportFailure(GetCallBacks(),
                             KException(ErrNotAllowed, KString(u"Only one Mode 1 track of user data can be written "
                                                               u"track-at-once or on a DVD or BD")));
    const RAWTrack& track = m_tracks[2];
    const std::uint32_t inputSize = SectorLayout::GetSize(track.Format, Supplied(track));
    m_totalBytes = std::uint64_t(track.Length) * DiscFormat::kDataSectorSize;
    m_image.AddItem(std::make_unique<RAWItem>(SourceItem(track, inputSize), track, DrvLib::SectorPartUserData));
    return ErrNone;
}

int RAWProject::PrepareDiscAtOnce()
{
    // Track 1's pause begins the program area at 00:00:00.
    if (m_tracks.size() < 3 || m_tracks[1].StartAddress != -kFirstPause)
        return ReportFailure(GetCallBacks(),
                             KException(ErrNotAllowed, KString(u"Track 1 of a CD must begin at LBA -150")));
    // Settled over all records before any item is built, because one record with raw-only parts
    // changes the layout of every other one. Ignored parts do not count, so a host that supplies
    // headers but has them ignored still gets the cue sheet path.
    for (const RAWTrack& track : m_tracks)
        if (Effective(track) & kRawOnlyParts)
            m_rawDao96 = true;
    for (const RAWTrack& track : m_tracks) {
        const std::uint32_t outputMask = LayoutOf(track, m_rawDao96);
        const std::uint32_t outputSize = SectorLayout::GetSize(track.Format, outputMask);
        if (IsLeadInOrOut(track)) {
            // The engine builds lead-in and lead-out (their Q sub-channel
            // is the disc's table of contents); host sectors for them would
            // never line up with the drive's lead-in.
            if (m_rawDao96 && Supplied(track) != 0 && track.Length > 0)
                return ReportFailure(GetCallBacks(),
                                     KException(ErrNotAllowed, KString(u"The lead-in and lead-out cannot take "
                                                                       u"sectors from the host")));
            continue;
        }
        // An empty index needs no item but keeps its cue entry, at the same address as the record
        // after it.
        if (track.Length == 0)
            continue;
        if (Supplied(track) == 0) {
            // A pause: blank user data in the track's own sector layout.
            RAWTrack blank = track;
            // Supplying and ignoring the same part makes the converter leave it blank, while the
            // item still yields full sectors of the output layout.
            blank.DataTypeMask = blank.IgnoreDataMask = DrvLib::SectorPartUserData;
            const std::uint32_t inputSize = SectorLayout::GetSize(track.Format, DrvLib::SectorPartUserData);
            m_image.AddItem(std::make_unique<RAWItem>(
                CreatePregapItem(static_cast<std::uint32_t>(track.Length), inputSize), blank, outputMask));
        } else {
            const std::uint32_t inputSize = SectorLayout::GetSize(track.Format, Supplied(track));
            m_image.AddItem(std::make_unique<RAWItem>(SourceItem(track, inputSize), track, outputMask));
        }
        // Uses the output size, since the cacher is told the bytes that the items deliver after
        // conversion.
        m_totalBytes += std::uint64_t(track.Length) * outputSize;
    }
    return ErrNone;
}

// Describes the disc to the writer in the same order in which PrepareDiscAtOnce added the items;
// the two must stay in step, as the data arrives as one run of sectors. Lead-in and lead-out
// entries take the control value of the first record after the lead-in.
std::unique_ptr<WriteTaskBase> RAWProject::CreateDiscAtOnceTask(std::unique_ptr<ICacher> cacher,
                                                                const BurnParameters& parameters, int writeMethod)
{
    const std::uint8_t control = m_tracks.size() > 1 ? ControlOf(m_tracks[1].Format) : 0;
    const RAWTrack& leadOut = m_tracks.back();
    // A lead-out at address 1000 is entered at frame 1150.
    const auto leadOutFrames = static_cast<std::uint32_t>(leadOut.StartAddress + kFirstPause);
    if (m_rawDao96) {
        CueSession session;
        session.push_back(DrvLib::CueSheetItem::FromEntry(DrvLib::PositionEntry(control, 0, 0, kGeneratedForm, 0)));
        // Starts at 1 and stops before the last record, because the lead-in and lead-out get
        // entries of their own outside the loop.
        for (std::size_t i = 1; i + 1 < m_tracks.size(); ++i) {
            const RAWTrack& track = m_tracks[i];
            DrvLib::CueSheetItem item = DrvLib::CueSheetItem::FromEntry(
                DrvLib::PositionEntry(ControlOf(track.Format), static_cast<std::uint8_t>(track.Number),
                                      static_cast<std::uint8_t>(track.Index), kDataForms[track.Format],
                                      static_cast<std::uint32_t>(track.StartAddress + kFirstPause)));
            // The sectors come as the items build them; what the host did
            // not supply (or asked to ignore) is built by the writer.
            const std::uint32_t layout = LayoutOf(track, true);
            item.dataMask = static_cast<std::int32_t>(layout);
            item.ignoreMask = static_cast<std::int32_t>(layout & ~Effective(track));
            item.startLba = track.StartAddress;
            item.sectorCount = track.Length;
            session.push_back(item);
        }
        session.push_back(DrvLib::CueSheetItem::FromEntry(
            DrvLib::PositionEntry(control, DiscAddress::kLeadOutTrack, 1, kGeneratedForm, leadOutFrames)));
        std::vector<CueSession> sessions;
        sessions.push_back(std::move(session));
        return CreateRAWDAOTaskForSessions(std::move(sessions), std::move(cacher), parameters, GetCallBacks());
    }
    // Without raw writing the entries carry only control, track, index, form and position. The
    // form alone tells how the sectors are laid out, which is why LayoutOf fixes the parts for
    // this path.
    DrvLib::CueSheet sheet;
    sheet.AddEntry(DrvLib::PositionEntry(control, 0, 0, kGeneratedForm, 0));
    for (std::size_t i = 1; i + 1 < m_tracks.size(); ++i) {
        const RAWTrack& track = m_tracks[i];
        sheet.AddEntry(DrvLib::PositionEntry(ControlOf(track.Format), static_cast<std::uint8_t>(track.Number),
                                             static_cast<std::uint8_t>(track.Index), kDataForms[track.Format],
                                             static_cast<std::uint32_t>(track.StartAddress + kFirstPause)));
    }
    sheet.AddEntry(DrvLib::PositionEntry(control, DiscAddress::kLeadOutTrack, 1, kGeneratedForm, leadOutFrames));
    return CreateDAOJob(sheet, std::move(cacher), parameters, GetCallBacks(), writeMethod);
}

// Hands over the list only when it is complete; on any error the caller's taskList stays as it
// was.
int RAWProject::CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList)
{
    if (!m_prepared || !device)
        return ErrNotAllowed;
    ProjectOptions options;
    GetOptions(options);
    std::unique_ptr<TaskList> list = CreateTaskList(*this, GetCallBacks());
    const BurnParameters parameters = MakeBurnParameters(device);
    try {
        auto cacher = CreateDataProjectCacher(static_cast<std::uint32_t>(options.CacheSize.value_or(kDefaultCacheSize)),
                                              m_totalBytes, m_image.GetItems(), GetCallBacks());
        std::unique_ptr<WriteTaskBase> task;
        if (m_singleTrack) {
            task = CreateTAOTask(device->GetMediumType(), std::move(cacher), parameters, GetCallBacks(), nullptr);
            // No task here means that track-at-once writing does not cover this medium.
            if (!task)
                return ErrMediumNotSupported;
        } else {
            // A method that is not set is passed on as -1, and the raw path does not look at it.
            task = CreateDiscAtOnceTask(std::move(cacher), parameters, options.WriteMethod.value_or(-1));
        }
        list->AddTask(std::move(task));
    } catch (const KException& error) {
        // Errors thrown while the cacher or the task is built become a return code; other
        // exceptions pass through.
        return error.code;
    }
    taskList = std::move(list);
    return ErrNone;
}

} // namespace Projects
