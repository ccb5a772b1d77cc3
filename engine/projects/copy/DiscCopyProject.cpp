/*
 * Plans the copy of one disc onto another: the source's sessions and tracks become reader items, a
 * read-ahead cacher goes over them, and burn tasks take the cachers. CreateBurnTasks picks a
 * builder for the media pair; its Build checks the pair, reads the source layout, then calls
 * Begin, BuildSession per session and Finish. The sectors are read later, when the tasks run, so
 * the item lists and the read-error guard belong to the project and must outlive the tasks.
 * Refusals travel as KException inside the builders and leave CreateBurnTasks as error codes.
 */
#include "engine/projects/copy/DiscCopyProject.h"

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/disc/DiscLayout.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/items/BurnItems.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/verify/Verifiers.h"
#include "engine/projects/dao/RAWDAOTask.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

using DrvLib::MediumType;

// 8 MiB, which makes a ring of 128 blocks of 64 KiB.
constexpr std::uint32_t kCopyCacheBytes = 8388608;
constexpr std::uint32_t kLeadInFrames = 4500;                           // 01:00:00 before every later session
constexpr std::uint32_t kFirstLeadOutFrames = 6750;                     // 01:30:00
constexpr std::uint32_t kLaterLeadOutFrames = 2250;                     // 00:30:00
constexpr std::uint32_t kKindChangePause = DiscAddress::kPregapSectors; // between audio and data tracks
// Form of the lead-in and lead-out entries, which have no item behind them.
constexpr std::uint8_t kGeneratedForm = 0x01;
constexpr int kReadUserData = 0, kReadRaw = 1, kReadRawSubchannel = 2;
constexpr int kSmallestVerifyBlock = 1, kLargestVerifyBlock = 27;

// Compared directly with the data form the drive layout reports, so the values must stay equal to
// those.
enum TrackKind : std::uint8_t { kAudio = 0, kDataMode1 = 1, kDataMode2 = 2 };

// What a track of the kind carries on the copy for a read mode.
struct SectorValues {
    std::uint8_t control;
    std::uint8_t form;
    std::uint32_t size;
    // The sector parts the items supply for this track; PlanSession uses 0 for entries that supply
    // none.
    std::int32_t dataMask;
};

// Audio and Mode 2 have no user-data variant here: read mode 0 still gives them 2352-byte sectors,
// as mode 1 does. An unknown kind or a mode outside 0 to 2 throws, so a track is never planned
// with a made-up size.
SectorValues ValuesFor(std::uint8_t kind, int readMode)
{
    if (readMode < kReadUserData || readMode > kReadRawSubchannel)
        throw KException(ErrGeneral);
    const bool subchannel = readMode == kReadRawSubchannel;
    switch (kind) {
    case kAudio: return {0, 0x00, subchannel ? 2448u : 2352u, subchannel ? 0x24 : 0x04};
    // The one kind whose form depends on the mode: 2048 bytes with form 0x10 for mode 0, 2352 with
    // 0x11 for mode 1, 2448 with 0x11 for mode 2.
    case kDataMode1:
        if (readMode == kReadUserData)
            return {4, 0x10, DiscFormat::kDataSectorSize, 0x04};
        return {4, 0x11, subchannel ? 2448u : 2352u, subchannel ? 0x2F : 0x0F};
    case kDataMode2: return {4, 0x31, subchannel ? 2448u : 2352u, subchannel ? 0x2F : 0x0F};
    default: throw KException(ErrGeneral);
    }
}

// The sizes run parallel to the items, so whoever adds an item must push its size too. The count
// is widened before multiplying, which keeps the product from wrapping at 32 bits.
std::uint64_t ItemBytes(const FileSys::BurnItemList& items, const std::vector<std::uint32_t>& sectorSizes)
{
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < items.Count(); ++i)
        bytes += std::uint64_t(items.At(i)->GetSectorCount()) * sectorSizes[i];
    return bytes;
}

// What every builder shares: the pair of drives, the parameters, the
// source's layout and the task list being filled.
class BuilderBase : public IDiscCopyBuilder {
public:
    // The members are set before Check because the overrides read the drives through them, and the
    // parameters before Begin because Begin may change the modes. Any refusal is thrown before a
    // task exists.
    std::unique_ptr<TaskList> Build(DrvLib::MMDevice& target, DrvLib::MMDevice& source,
                                    const DiscCopyParameters& parameters, bool sourceClosed,
                                    std::vector<std::unique_ptr<FileSys::BurnItemList>>& itemLists,
                                    DrvLib::IReadErrorsCallBacks* readErrors, CallBacks* callbacks) override
    {
        m_readErrors = readErrors;
        m_target = &target;
        m_source = &source;
        m_parameters = parameters;
        m_sourceClosed = sourceClosed;
        m_itemLists = &itemLists;
        m_callbacks = callbacks;
        if (const int refused = Check())
            throw KException(refused);
        std::uint32_t speed = 0;
        // Without an answer from the drive the speed falls back to 0xFFFF, the same value m_burn
        // starts with.
        m_burn.WriteSpeed = m_target->GetCurrentWriteSpeed(speed) ? static_cast<std::int32_t>(speed) : 0xFFFF;
        m_tasks =
            std::make_unique<TaskList>(parameters.EjectAfterBurn != 0, parameters.VerifyAfterBurn != 0, callbacks);
        if (const int failed = DrvLib::ReadDiscLayout(source, m_layout))
            throw KException(failed);
        if (m_layout.sessions.empty() || m_layout.tracks.empty())
            throw KException(ErrNoMedium);
        // The drive's answers name the tracks of each session: a range
        // outside the tracks it listed is refused, not followed.
        for (const DrvLib::SessionRange& session : m_layout.sessions)
            if (session.firstTrack < 1 || session.lastTrack < session.firstTrack ||
                session.lastTrack > m_layout.tracks.size())
                throw KException(ErrGeneral, KString("The source's sessions and tracks do not agree"));
        Begin();
        for (std::size_t s = 0; s < m_layout.sessions.size(); ++s)
            BuildSession(m_layout.sessions[s].firstTrack, m_layout.sessions[s].lastTrack,
                         s + 1 == m_layout.sessions.size());
        Finish();
        // A member is not moved implicitly on return, so a unique_ptr needs the explicit move; the
        // builder holds no tasks afterwards.
        return std::move(m_tasks);
    }

protected:
    // Both bounds are inclusive and count from 1 within the layout, so track t sits at tracks[t -
    // 1]. They differ from the disc's own track numbers when firstTrackNumber is not 1.
    virtual void BuildSession(std::uint16_t first, std::uint16_t last, bool lastSession) = 0;
    // Returns 0 to go on or the code to refuse with. Overrides test the media types first and end
    // here with the size.
    virtual int Check()
    {
        std::uint32_t lastLba = 0, blockLength = 0;
        if (!m_source->ReadCapacity(&lastLba, &blockLength)) {
            const int code = DrvLib::ErrorCodeFromDeviceSense(*m_source);
            // A sense that maps to 0 would read as success in Build, hence the general error in
            // its place.
            return code ? code : ErrGeneral;
        }
        const MediumType target = m_target->GetMediumType();
        // These two skip the free-block comparison, so a written disc that is to be erased first
        // is not refused as too small.
        if (target == MediumType::CDRW || target == MediumType::BDRE)
            return ErrNone;
        DrvLib::MediumInformation info;
        if (const int failed = DrvLib::QueryMediumInformation(*m_target, info))
            return failed;
        // ReadCapacity gives the last address, not a count: 359999 needs 360000 free blocks, and
        // exactly 360000 is enough. The 64-bit cast keeps the addition from wrapping to 0.
        return info.freeBlocks < std::uint64_t(lastLba) + 1 ? ErrTooMuchData : ErrNone;
    }
    virtual void Begin() {}
    virtual void Finish() {}

    // The vector holds pointers, so a list stays at its address when later ones are added. The
    // cachers keep a reference to their list and rely on that.
    FileSys::BurnItemList& NewItemList()
    {
        m_itemLists->push_back(std::make_unique<FileSys::BurnItemList>());
        return *m_itemLists->back();
    }

    // Sectors of the source track, read with the error parameters of the copy.
    void AddTrackItem(FileSys::BurnItemList& items, std::uint16_t track, std::int32_t start, std::uint32_t length,
                      std::uint32_t sectorSize)
    {
        DiscReadParameters read;
        read.firstSector = start;
        read.sectorCount = length;
        read.sectorSize = sectorSize;
        const ReadErrorCorrectionParams& given = m_parameters.ReadErrorCorrection;
        read.errorCorrection = {given.ErrorCorrection, given.BlankBadSectors, given.HardwareRetryCount,
                                given.SoftwareRetryCount};
        // The item gets bare pointers to the guard and the source drive; both are owned by the
        // project, not by this builder.
        read.errorCallbacks = m_readErrors;
        items.Add(CreateDiscReaderItem(KString::Formatted("Track %d", static_cast<int>(track)), m_source, read));
    }

    DrvLib::MMDevice* m_target = nullptr;
    DrvLib::MMDevice* m_source = nullptr;
    // A copy, so that Begin can change the modes without touching the caller's parameters.
    DiscCopyParameters m_parameters{};
    bool m_sourceClosed = false;
    std::vector<std::unique_ptr<FileSys::BurnItemList>>* m_itemLists = nullptr;
    CallBacks* m_callbacks = nullptr;
    DrvLib::IReadErrorsCallBacks* m_readErrors = nullptr;
    std::unique_ptr<TaskList> m_tasks;
    DrvLib::DiscLayout m_layout;
    // Starting values for every task. The builders copy this and set Finalize, and for DVD and BD
    // the start address, on the copy.
    BurnParameters m_burn{0, 0, 1, 0, 0xFFFF, 0, 1, -1};
};

// CD sessions with the source's track starts, pauses between tracks
// written as zero sectors.
class CDBuilderBase : public BuilderBase {
protected:
    int Check() override
    {
        const MediumType target = m_target->GetMediumType();
        if (!target.IsCD() || !target.IsRecordable())
            return ErrNotAllowed;
        return BuilderBase::Check();
    }

    // One session's cue-sheet entries with the sector parts each supplies.
    struct SessionPlan {
        // Both vectors have the same length, and the mask at an index belongs to the entry there.
        // Push to both or to neither.
        std::vector<DrvLib::CueSheetEntry> entries;
        std::vector<std::int32_t> dataMasks;
    };

    // Adds the session's pauses and tracks to `items` (their sector sizes
    // to `sizes`) and lays its entries out from the running address.
    SessionPlan PlanSession(std::uint16_t first, std::uint16_t last, FileSys::BurnItemList& items,
                            std::vector<std::uint32_t>& sizes)
    {
        SessionPlan plan;
        std::vector<DrvLib::LayoutTrack>& tracks = m_layout.tracks;
        // A change between audio and data keeps its 150-sector pause out of
        // the track before it. Drives differ in whether a track's size runs
        // up to the next track's pause or to its index 1: the track is cut
        // only where it reaches into the pause.
        for (std::uint16_t t = first + 1; t <= last; ++t) {
            // The cut is made in m_layout itself, so the loop below sees it. A data track at 0
            // with length 10000 before audio at 10000 is cut to 9850, leaving a 150-sector gap;
            // one already 9850 long stays as it is. The last condition keeps the length above
            // zero.
            DrvLib::LayoutTrack& before = tracks[t - 2];
            const std::int32_t pauseStart = tracks[t - 1].start - std::int32_t(kKindChangePause);
            if (tracks[t - 1].dataForm != before.dataForm && before.start + before.length > pauseStart &&
                pauseStart > before.start)
                before.length = pauseStart - before.start;
        }
        // The lead-in and the lead-out both take the control value of the session's first track,
        // even when later tracks are of another kind.
        const SectorValues firstValues = ValuesFor(tracks[first - 1].dataForm, m_parameters.ReadMode);
        plan.entries.push_back(DrvLib::PositionEntry(firstValues.control, 0, 0, kGeneratedForm, 0));
        plan.dataMasks.push_back(0);
        // Only the first session starts at 0. If its lead-out begins at 20150, the next session
        // starts at 20150 + 6750 + 4500 = 31400; a track there with source address 31400 starts at
        // 31550, which leaves its 150-sector pause.
        if (m_address != 0)
            m_address += kLeadInFrames;
        for (std::uint16_t t = first; t <= last; ++t) {
            const DrvLib::LayoutTrack& track = tracks[t - 1];
            const SectorValues values = ValuesFor(track.dataForm, m_parameters.ReadMode);
            const auto number = static_cast<std::uint8_t>(m_layout.firstTrackNumber + t - 1);
            // The running address counts from the start of the first pause, 150 sectors before
            // source address 0. A first track at 0 thus starts at 150 and gets a 150-sector pause.
            const auto start = static_cast<std::uint32_t>(track.start + 150);
            // Without this test the unsigned subtraction below would wrap and ask for a huge
            // pause.
            if (start < m_address)
                throw KException(ErrGeneral, KString("Source tracks overlap"));
            // Tracks that follow without a gap get no index 0 entry. The pause takes the sector
            // size of the track it precedes, and its item goes in before the track's, since the
            // items are read in order.
            if (const std::uint32_t gap = start - m_address) {
                plan.entries.push_back(DrvLib::PositionEntry(values.control, number, 0, values.form, m_address));
                plan.dataMasks.push_back(0);
                items.Add(CreatePregapItem(gap, values.size));
                sizes.push_back(values.size);
                m_address = start;
            }
            plan.entries.push_back(DrvLib::PositionEntry(values.control, number, 1, values.form, m_address));
            plan.dataMasks.push_back(values.dataMask);
            m_address += static_cast<std::uint32_t>(track.length);
            // The item is read at the source's own address, while the entry above uses the running
            // one, 150 higher.
            AddTrackItem(items, number, track.start, static_cast<std::uint32_t>(track.length), values.size);
            sizes.push_back(values.size);
        }
        plan.entries.push_back(
            DrvLib::PositionEntry(firstValues.control, DiscAddress::kLeadOutTrack, 1, kGeneratedForm, m_address));
        plan.dataMasks.push_back(0);
        // Steps over the lead-out so that the next session is laid out behind it: 6750 frames
        // after the first session, 2250 after a later one.
        m_address += m_sessionsPlanned == 0 ? kFirstLeadOutFrames : kLaterLeadOutFrames;
        ++m_sessionsPlanned;
        return plan;
    }

    // Carried from session to session and never reset, so a builder serves one Build;
    // CreateBurnTasks makes a new one for each call.
    std::uint32_t m_address = 0;
    int m_sessionsPlanned = 0;
};

// One session-at-once job per session.
class CDDAOBuilder : public CDBuilderBase {
protected:
    // Session-at-once copies carry no sub-channel.
    void Begin() override
    {
        // Done before any session is planned, because ValuesFor takes the sizes from this mode:
        // 2352 bytes instead of 2448.
        if (m_parameters.ReadMode == kReadRawSubchannel)
            m_parameters.ReadMode = kReadRaw;
    }

    void BuildSession(std::uint16_t first, std::uint16_t last, bool lastSession) override
    {
        FileSys::BurnItemList& items = NewItemList();
        std::vector<std::uint32_t> sizes;
        const SessionPlan plan = PlanSession(first, last, items, sizes);
        DrvLib::CueSheet sheet;
        for (const DrvLib::CueSheetEntry& entry : plan.entries)
            sheet.AddEntry(entry);
        BurnParameters parameters = m_burn;
        // Earlier sessions are never finalized, and the last one only if the source was closed. A
        // source still open gives a copy left open as well.
        parameters.Finalize = lastSession && m_sourceClosed ? 1 : 0;
        auto cacher = CreateDataProjectCacher(kCopyCacheBytes, ItemBytes(items, sizes), items, m_callbacks);
        m_tasks->AddTask(CreateSAOJob(sheet, std::move(cacher), parameters, m_callbacks));
    }
};

// One raw task for every session, with its lead-ins and lead-outs.
class CDDAO96Builder : public CDBuilderBase {
protected:
    // One list for all sessions, since a single cacher feeds the one task; m_sizes grows along
    // with it.
    void Begin() override { m_items = &NewItemList(); }

    void BuildSession(std::uint16_t first, std::uint16_t last, bool) override
    {
        const SessionPlan plan = PlanSession(first, last, *m_items, m_sizes);
        CueSession session;
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            DrvLib::CueSheetItem item = DrvLib::CueSheetItem::FromEntry(plan.entries[i]);
            item.dataMask = plan.dataMasks[i];
            session.push_back(item);
        }
        m_sessions.push_back(std::move(session));
    }

    void Finish() override
    {
        BurnParameters parameters = m_burn;
        parameters.Finalize = m_sourceClosed ? 1 : 0;
        // The cacher needs the byte total of the whole disc, so it can be made only after the last
        // session was planned.
        auto cacher = CreateDataProjectCacher(kCopyCacheBytes, ItemBytes(*m_items, m_sizes), *m_items, m_callbacks);
        m_tasks->AddTask(
            CreateRAWDAOTaskForSessions(std::move(m_sessions), std::move(cacher), parameters, m_callbacks));
    }

private:
    FileSys::BurnItemList* m_items = nullptr;
    std::vector<std::uint32_t> m_sizes;
    std::vector<CueSession> m_sessions;
};

// DVD and BD (and a single Mode 1 CD track onto them): one track-at-once
// task per session at the source session's own address.
class DVDBDBuilder : public BuilderBase {
protected:
    int Check() override
    {
        const MediumType target = m_target->GetMediumType();
        if (target.IsCD() || !target.IsRecordable())
            return ErrNotAllowed;
        std::int32_t next = 0;
        if (const int failed = DrvLib::GetNextWritableAddress(*m_target, next, nullptr))
            return failed;
        // A next address other than 0 means the disc already holds data, which is accepted only on
        // rewritable media.
        if (next != 0 && !target.IsRewritable())
            return ErrMediumNotWritable;
        const bool singleSession = DrvLib::GetSessionCount(*m_source) < 2;
        if (!IsCopyTargetCompatible(m_source->GetMediumType(), target, singleSession))
            return ErrWrongMedium;
        return BuilderBase::Check();
    }

    void Begin() override
    {
        m_parameters.WriteMethod = WriteMethodTAO;
        // Whatever mode was asked for, these copies carry 2048-byte user data, matching the size
        // given to the items below.
        m_parameters.ReadMode = kReadUserData;
    }

    void BuildSession(std::uint16_t first, std::uint16_t last, bool lastSession) override
    {
        FileSys::BurnItemList& items = NewItemList();
        std::uint64_t sectors = 0;
        for (std::uint16_t t = first; t <= last; ++t) {
            const DrvLib::LayoutTrack& track = m_layout.tracks[t - 1];
            AddTrackItem(items, static_cast<std::uint16_t>(m_layout.firstTrackNumber + t - 1), track.start,
                         static_cast<std::uint32_t>(track.length), DiscFormat::kDataSectorSize);
            sectors += static_cast<std::uint32_t>(track.length);
        }
        BurnParameters parameters = m_burn;
        parameters.StartAddress = m_layout.tracks[first - 1].start;
        parameters.Finalize = lastSession && m_sourceClosed ? 1 : 0;
        auto cacher =
            CreateDataProjectCacher(kCopyCacheBytes, sectors * DiscFormat::kDataSectorSize, items, m_callbacks);
        auto task = CreateTAOTask(m_target->GetMediumType(), std::move(cacher), parameters, m_callbacks, nullptr);
        // The factory gives null for a medium it has no task for.
        if (!task)
            throw KException(ErrMediumNotSupported);
        m_tasks->AddTask(std::move(task));
    }
};

} // namespace

// A sector the source cannot give stops the copy with the drive's own
// error, unless the host asked for blank sectors in place of bad ones: a
// copy never carries zeros that look like the source's data.
class DiscCopyProject::ReadErrorGuard : public DrvLib::IReadErrorsCallBacks {
public:
    ReadErrorGuard(DrvLib::MMDevice& source, bool blankAllowed) : m_source(source), m_blankAllowed(blankAllowed) {}
    virtual ~ReadErrorGuard() = default;

    // Stops even when blank sectors are allowed; that permission covers only the callback for a
    // single unreadable sector.
    void OnReadError(std::int32_t firstLba, std::uint32_t) override { Stop(firstLba); }
    void OnUnreadableSector(std::uint32_t, std::int32_t lba) override
    {
        // Returning without a throw lets the reading go on past the sector.
        if (!m_blankAllowed)
            Stop(lba);
    }

private:
    [[noreturn]] void Stop(std::int32_t lba)
    {
        const int code = DrvLib::ErrorCodeFromDeviceSense(m_source);
        throw KException(code ? code : ErrUnrecoveredRead,
                         KString::Formatted("Source sector %d could not be read", static_cast<int>(lba)));
    }

    // The project declares its source before the guard, so the guard is destroyed first and this
    // reference stays valid.
    DrvLib::MMDevice& m_source;
    bool m_blankAllowed;
};

// Several sessions narrow the choice for many sources: a single-session DVD-R may go to any DVD or
// BD, one with two sessions only to DVD-R. A single-session DVD-ROM goes to any DVD but not to BD.
// Types not listed are refused.
bool IsCopyTargetCompatible(MediumType source, MediumType target, bool singleSession)
{
    const bool dvdOrBd = target.IsDVD() || target.IsBD();
    switch (source) {
    case MediumType::DVDROM:
        return singleSession
                   ? target.IsDVD()
                   : target == MediumType::DVDR || target == MediumType::DVDPlusR || target == MediumType::DVDPlusRDL;
    case MediumType::DVDR:
    case MediumType::DVDRWSequential: return singleSession ? dvdOrBd : target == MediumType::DVDR;
    case MediumType::DVDPlusR:
        return singleSession ? dvdOrBd : target == MediumType::DVDPlusR || target == MediumType::DVDPlusRDL;
    case MediumType::CDROM:
    case MediumType::CDR:
    case MediumType::CDRW:
    case MediumType::DVDRAM:
    case MediumType::DVDRWRestrictedOverwrite:
    case MediumType::DVDPlusRW: return dvdOrBd;
    case MediumType::DVDPlusRDL:
        return singleSession ? target == MediumType::DVDRDL || target == MediumType::DVDPlusRDL
                             : target == MediumType::DVDPlusR || target == MediumType::DVDPlusRDL;
    case MediumType::DVDRDL: return target == MediumType::DVDRDL || target == MediumType::DVDPlusRDL;
    case MediumType::BDR:
    case MediumType::BDROM: return singleSession ? dvdOrBd : target == MediumType::BDR;
    case MediumType::BDRE: return dvdOrBd;
    default: return false;
    }
}

std::unique_ptr<IDiscCopyBuilder> CreateDiscCopyBuilder(DrvLib::MMDevice& source, DrvLib::MMDevice& target,
                                                        int writeMethod)
{
    const MediumType medium = source.GetMediumType();
    if (medium.IsCD()) {
        // A lone Mode 1 track fits 2048-byte media. If the track query fails or the track is of
        // another kind, a CD builder is chosen, and its Check refuses the target that is not a CD.
        if (DrvLib::GetTrackCount(source) == 1 && !target.GetMediumType().IsCD()) {
            DrvLib::TrackInformation first;
            if (DrvLib::QueryTrackInformation(source, 1, first, 0) == ErrNone && first.dataForm == kDataMode1)
                return std::make_unique<DVDBDBuilder>();
        }
        if (writeMethod == WriteMethodDAO96)
            return std::make_unique<CDDAO96Builder>();
        // Any write method other than DAO96 ends up here. DVD and BD sources ignore the method
        // altogether.
        return std::make_unique<CDDAOBuilder>();
    }
    if (medium.IsDVD() || medium.IsBD())
        return std::make_unique<DVDBDBuilder>();
    throw KException(ErrNotAllowed);
}

DiscCopyProject::DiscCopyProject(std::unique_ptr<DrvLib::MMDevice> source, const DiscCopyParameters& parameters,
                                 CallBacks* callbacks)
    : IProject(callbacks), m_source(std::move(source)), m_parameters(parameters)
{
}

// Defined here, where ReadErrorGuard and the drive class are complete, as the unique_ptr members
// need to delete them.
DiscCopyProject::~DiscCopyProject() = default;

int DiscCopyProject::SetDefaultOptions()
{
    return m_source ? ErrNone : ErrGeneral;
}

int DiscCopyProject::SetIgnoreFileExist(bool)
{
    return ErrNotForProjectType;
}

// Looks at the target's family alone; whether it suits the source is settled when the builder
// checks the pair.
bool DiscCopyProject::IsMediumSupported(MediumType medium)
{
    return medium.IsCD() || medium.IsDVD() || medium.IsBD();
}

// Judges the target without changing it. The verify block must be 1 to 27 sectors even when no
// verification was asked for: 0 and 28 are refused.
int DiscCopyProject::Prepare(DrvLib::MMDevice* target)
{
    if (m_parameters.VerifySectorBuffer < kSmallestVerifyBlock || m_parameters.VerifySectorBuffer > kLargestVerifyBlock)
        return ErrGeneral;
    if (!target)
        return ErrBadParameter;
    const MediumType medium = target->GetMediumType();
    bool blank = false;
    if (medium.IsCD()) {
        // A CD is blank when it has no sessions; other media are blank when the next writable
        // address is 0.
        blank = DrvLib::GetSessionCount(*target) == 0;
    } else {
        std::int32_t next = 0;
        if (const int failed = DrvLib::GetNextWritableAddress(*target, next, nullptr))
            return failed;
        blank = next == 0;
    }
    if (blank)
        return ErrNone;
    if (!medium.IsRewritable())
        return ErrMediumNotWritable;
    ProjectOptions options;
    GetOptions(options);
    // A written rewritable disc passes only with automatic erasing on; otherwise the host is told
    // to erase it first.
    return IsOn(options.AutoErase) ? ErrNone : ErrEraseBeforeWriting;
}

int DiscCopyProject::CreateBurnTasks(DrvLib::MMDevice* target, std::unique_ptr<TaskList>& taskList)
{
    if (!m_source || !target)
        return ErrNotAllowed;
    try {
        auto builder = CreateDiscCopyBuilder(*m_source, *target, m_parameters.WriteMethod);
        DrvLib::MediumInformation info;
        // A failed query counts as an open source, so the copy is then not finalized.
        const bool sourceClosed = DrvLib::QueryMediumInformation(*m_source, info) == ErrNone && info.discStatus == 2;
        // Frees the lists of an earlier call, so tasks from that call must no longer be in use:
        // their cachers refer to these lists.
        m_itemLists.clear();
        // Made before Build, which hands its address to the reader items, and kept in a member
        // because they call it during the burn.
        m_readErrors =
            std::make_unique<ReadErrorGuard>(*m_source, m_parameters.ReadErrorCorrection.BlankBadSectors != 0);
        std::unique_ptr<TaskList> list = builder->Build(*target, *m_source, m_parameters, sourceClosed, m_itemLists,
                                                        m_readErrors.get(), GetCallBacks());
        // Raw reads compare CD with CD only.
        const int verifyMode = target->GetMediumType().IsCD() ? m_parameters.ReadMode : 0;
        list->SetVerifier(CreateSectorVerifier(m_source.get(), GetCallBacks(), verifyMode,
                                               m_parameters.VerifySectorBuffer, m_parameters.FullCapacity != 0));
        // Assigned last, so the caller's task list is unchanged when anything above throws.
        taskList = std::move(list);
    } catch (const KException& error) {
        // Other exception types are not caught here and pass to the caller.
        return error.code;
    }
    return ErrNone;
}

} // namespace Projects
