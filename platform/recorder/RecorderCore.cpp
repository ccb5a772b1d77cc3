/*
 * Runs MMC commands one at a time against an emulated optical disc. Execute checks the command
 * block, then lets a scripted fault, a pending medium change, a missing disc or a running
 * immediate operation answer in that order; a command that passes them all goes through Dispatch
 * to its handler. Handlers share the loaded disc, its sector store and the drive settings, and
 * answer through the Reply and Fail methods of the command context. LoadMedium swaps the disc and
 * resets what depends on it, and SaveState keeps the disc's description in a state file next to
 * its backing file. The old disc is therefore saved before another is loaded and on destruction.
 */
#include "platform/recorder/RecorderCore.h"

#include "discformat/MmcOpcodes.h"
#include "platform/recorder/DiscStateFile.h"
#include "platform/recorder/RecorderSense.h"
#include "discformat/ByteFields.h"
#include "platform/recorder/SoftwareRecorder.h"

#include <algorithm>
#include <thread>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/stat.h>

namespace Platform {

using namespace Sense;

namespace {

// Helper threads that build raw CD sectors beside the command's own thread:
// one fewer than the cores this process may run on (not the machine's), or
// the helpers only take turns with the threads that wait for them.
unsigned SectorBuilderHelpers()
{
    // May be 0 when the count is unknown. The value stands only if the affinity call fails, and 0
    // then ends in no helpers.
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    // Eight allowed cores give 3 helpers, two give 1, and a single core gives none.
    return cores > 1 ? std::min(cores - 1, 3u) : 0;
}

// Shortest command block an opcode may come with, taken from its range: 0x28 needs 10 bytes and
// 0xBE needs 12. Execute uses it as a minimum, so a longer block passes, and later code can read
// fields up to this length without checking again.
uint8_t CdbLengthOf(uint8_t op)
{
    if (op < 0x20)
        return 6;
    if (op < 0x60)
        return 10;
    if (op >= 0x80 && op < 0xA0)
        return 16;
    return 12;
}

// Doubles as an existence test for LoadBlankAfterSwap. On failure `size` keeps its old value.
bool FileSize(const std::string& path, uint64_t& size)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Kinds one physical disc can turn into by formatting or blanking.
bool SamePhysicalDisc(MediumKind a, MediumKind b)
{
    // Maps a kind that formatting produced back to the disc it was made from; other kinds match
    // only themselves.
    auto base = [](MediumKind k) {
        if (k == MediumKind::DvdMinusRwRestricted)
            return MediumKind::DvdMinusRwSequential;
        if (k == MediumKind::BdRPseudoOverwrite)
            return MediumKind::BdR;
        return k;
    };
    return base(a) == base(b);
}

} // namespace

// The shortest of answer, allocation and buffer wins: a 34-byte answer with an allocation of 8
// transfers 8 bytes and still succeeds. When the command does not read into a buffer, nothing is
// copied and the transferred count is 0, which is not an error either.
void CommandContext::Reply(const uint8_t* bytes, size_t size, uint32_t allocation)
{
    size_t n = std::min<size_t>({size, allocation, dataLength});
    if (direction != DataDirection::In || data == nullptr)
        n = 0;
    if (n)
        std::memcpy(data, bytes, n);
    result.transferred = static_cast<uint32_t>(n);
}

// Ends the command with CHECK CONDITION and fixed-format sense data: byte 7 counts the 10 bytes
// after the first 8, hence a length of 18. The sense bytes are cleared first, so a caller that
// adds to them, as Execute does with progress, must do so after this call.
void CommandContext::Fail(SenseTriple sense)
{
    result.scsiStatus = 2;
    result.transferred = 0;
    std::memset(result.sense, 0, sizeof result.sense);
    result.sense[0] = 0x70;
    result.sense[2] = sense.key;
    result.sense[7] = 10;
    result.sense[12] = sense.asc;
    result.sense[13] = sense.ascq;
    result.senseLength = 18;
}

// The configuration and the fault script are kept by reference and must outlive this object. The
// buffer's speed here is only a start value; LoadMedium rebuilds the buffer with the speed of the
// loaded disc.
RecorderCore::RecorderCore(const RecorderConfig& config, FaultScript& faults)
    : m_config(config), m_faults(faults), m_sectorBuilders(SectorBuilderHelpers()),
      m_buffer(config.bufferBytes, 176, config.paceWrites)
{
    // Page code 1, then a length of 0x0A: ten bytes follow the two-byte header and fill the array
    // exactly.
    m_page01 = {0x01, 0x0A, 0x00, 0x10, 0, 0, 0, 0, 0x01, 0, 0, 0};
    ResetWriteParameters();
}

RecorderCore::~RecorderCore()
{
    PersistQuietly();
}

// Wider than DriveWrites: one writable kind is enough for the whole family to load, so a disc may
// be readable here that the drive cannot record. CDs load whatever the configuration lists.
bool RecorderCore::FamilySupported(MediumFamily family) const
{
    if (family == MediumFamily::None || family == MediumFamily::Cd)
        return true;
    for (MediumKind k : m_config.writableMedia)
        if (TraitsOf(k).family == family)
            return true;
    return false;
}

// Compares physical discs, so a rewritable disc stays writable after formatting has changed its
// kind, even if the configuration lists only the other one.
bool RecorderCore::DriveWrites(MediumKind kind) const
{
    for (MediumKind k : m_config.writableMedia)
        if (SamePhysicalDisc(k, kind))
            return true;
    return false;
}

// The old disc is dropped before the new one is examined, so a failure before the new disc is
// taken over leaves the drive empty with its tray closed. If a state file exists, its contents win
// over `initialState` and `capacityBlocks`.
bool RecorderCore::LoadMedium(MediumKind kind, const std::string& backingFile, MediumState initialState,
                              uint32_t capacityBlocks, std::string& error)
{
    // Must come first: saving needs the disc, the store and the path, which the next lines clear.
    PersistQuietly();
    ForgetRawRuns();
    m_store.Close();
    m_disc = Disc();
    m_backingFile.clear();
    m_cue = CuePlan();
    m_trayOpen = false;
    if (kind == MediumKind::None) {
        m_mediaEvent = 3;
        return true;
    }
    const MediumTraits& traits = TraitsOf(kind);
    if (!FamilySupported(traits.family)) {
        error = std::string("the drive does not read ") + traits.name + " media";
        return false;
    }
    const bool cd = traits.family == MediumFamily::Cd;
    uint32_t stride = cd ? 2352 : 2048;
    Disc disc(kind, capacityBlocks ? capacityBlocks : traits.defaultCapacity);
    bool fresh = true;
    if (!backingFile.empty()) {
        bool missing = false;
        std::string why;
        Disc saved;
        uint32_t savedStride = 0;
        // A missing state file just means a disc not seen before. One that exists but cannot be
        // loaded stops here, because going on could treat a recorded disc as blank and truncate
        // its backing file.
        if (DiscStateFile::Load(DiscStateFile::PathFor(backingFile), saved, savedStride, missing, why)) {
            if (!SamePhysicalDisc(saved.kind, kind)) {
                error = "the state file of " + backingFile + " holds a " + MediumKindName(saved.kind) + " disc";
                return false;
            }
            disc = std::move(saved);
            disc.ejected = false;
            stride = savedStride;
            fresh = false;
        } else if (!missing) {
            error = why;
            return false;
        }
    }
    // A pressed disc has to get its contents from the backing file, and so does a recordable one
    // requested as already recorded. With a loaded state file the layout is known and the file
    // size is not consulted.
    const bool fromContent = fresh && (traits.mode == RecordingMode::Pressed || initialState != MediumState::Blank);
    if (fromContent) {
        uint64_t size = 0;
        if (backingFile.empty() || !FileSize(backingFile, size) || size == 0) {
            error = "a recorded " + std::string(traits.name) + " needs a backing file holding its sectors";
            return false;
        }
        // Only the file size tells the sector format. 23,520 bytes is ten raw sectors and no
        // multiple of 2048, so the stride is 2352; 301,056 bytes divides by both and is taken as
        // 2048.
        stride = (cd && size % 2352 == 0 && size % 2048 != 0) ? 2352 : 2048;
        const uint64_t blocks = size / stride;
        // Block addresses are cast to int32_t in the disc queries; this limit keeps them from
        // turning negative.
        if (blocks > 0x7FFFFFFFu) {
            error = "backing file too large: " + backingFile;
            return false;
        }
        // A pressed disc is exactly as large as its contents. A recordable one keeps its nominal
        // capacity and grows only when the file holds more.
        disc.capacity = std::max<uint32_t>(traits.mode == RecordingMode::Pressed ? 0 : disc.capacity,
                                           static_cast<uint32_t>(blocks));
        if (traits.mode == RecordingMode::Overwritable) {
            disc.formatted = true;
            disc.extent = static_cast<uint32_t>(blocks);
        } else {
            // The contents become one closed track in one closed session. Unless the disc is
            // pressed or was requested as closed, it is not finalized.
            TrackRecord t;
            t.number = 1;
            t.session = 1;
            t.size = t.recorded = static_cast<uint32_t>(blocks);
            t.closed = true;
            disc.tracks.push_back(t);
            disc.closedSessions = 1;
            disc.finalized = traits.mode == RecordingMode::Pressed || initialState == MediumState::Closed;
        }
    }
    // Only a new blank disc may empty the backing file; in the other cases the file already holds
    // the disc's sectors.
    const bool truncate = fresh && !fromContent;
    if (!m_store.Open(backingFile, stride, truncate, traits.mode == RecordingMode::Pressed, error))
        return false;
    // Nothing of the new disc reaches the members until its store is open.
    m_disc = std::move(disc);
    m_backingFile = backingFile;
    ResetWriteParameters();
    m_readSpeed = MaxReadSpeed();
    m_writeSpeed = MaxWriteSpeed();
    // Built from m_writeSpeed, so the speed has to be set before this line.
    m_buffer = DriveBuffer(m_config.bufferBytes, m_writeSpeed, m_config.paceWrites);
    m_mediaEvent = 2;
    // Saved at once so that the next load finds a state file and does not take the disc for a
    // fresh one and truncate it.
    if (!m_backingFile.empty() && traits.mode != RecordingMode::Pressed && !SaveState(error))
        return false;
    return true;
}

// The unit attention makes the next command that reports it fail once, which tells the host to
// look at the disc again. Removing the disc clears a pending one, and a failed load leaves the
// flag as it was.
bool RecorderCore::ChangeMedium(MediumKind kind, const std::string& backingFile, MediumState initialState,
                                uint32_t capacityBlocks, std::string& error)
{
    if (!LoadMedium(kind, backingFile, initialState, capacityBlocks, error))
        return false;
    m_unitAttention = kind != MediumKind::None;
    return true;
}

// Flushes the sectors before describing them in the state file. With no disc, no backing file or a
// pressed disc there is nothing more to save, which counts as success.
bool RecorderCore::SaveState(std::string& error)
{
    if (!m_store.Flush()) {
        error = "cannot lengthen backing file " + m_backingFile + ": " + std::strerror(errno);
        return false;
    }
    if (m_backingFile.empty() || !m_disc.Present())
        return true;
    if (m_disc.Traits().mode == RecordingMode::Pressed)
        return true; // never changes; the image stays untouched
    return DiscStateFile::Save(DiscStateFile::PathFor(m_backingFile), m_disc, m_store.Stride(), error);
}

// For loading and destruction, which go on even if the old disc could not be saved.
void RecorderCore::PersistQuietly()
{
    std::string ignored;
    SaveState(ignored);
}

// Between discs a person takes the written disc out of the open tray, puts a
// blank one of the same kind in and closes it. Here the disc is taken out
// by moving its backing and state files away while the tray is open.
void RecorderCore::LoadBlankAfterSwap()
{
    if (!m_trayOpen || m_backingFile.empty() || !m_disc.Present())
        return;
    uint64_t ignored = 0;
    const std::string backing = m_backingFile;
    // Both files have to be gone; while either remains, the disc still counts as lying in the
    // tray.
    if (FileSize(backing, ignored) || FileSize(DiscStateFile::PathFor(backing), ignored))
        return;
    // Copied out because m_disc is reset before ChangeMedium needs them. With no disc present,
    // SaveState inside LoadMedium writes no state file.
    const MediumKind kind = m_disc.kind;
    const uint32_t capacity = m_disc.capacity;
    // Nothing of the disc taken out is written back to its old place.
    m_disc = Disc();
    std::string error;
    // Also closes the tray and raises the unit attention, so the very command that triggered the
    // swap can be the one to report it.
    ChangeMedium(kind, backing, MediumState::Blank, capacity, error);
}

RecorderCounters RecorderCore::Counters() const
{
    RecorderCounters c;
    c.underruns = m_underruns;
    c.writeCommands = m_writeCommands;
    c.blocksWritten = m_blocksWritten;
    c.commands = m_commands;
    return c;
}

// Records only a time window; until it has passed, Execute refuses commands that need the medium.
void RecorderCore::StartImmediateOperation(bool immediate)
{
    if (!immediate || m_config.immediateOperationTime.count() <= 0)
        return;
    m_busyFrom = m_config.clock->Now();
    m_busyUntil = m_busyFrom + m_config.immediateOperationTime;
}

// One second into a four-second operation gives 0.25 * 65535, cut to 16383. The early return also
// covers the idle state, where both times are zero.
std::optional<uint16_t> RecorderCore::OperationProgress() const
{
    const auto now = m_config.clock->Now();
    if (now >= m_busyUntil)
        return std::nullopt;
    const double done = double((now - m_busyFrom).count()) / double((m_busyUntil - m_busyFrom).count());
    return static_cast<uint16_t>(std::clamp(done, 0.0, 1.0) * 65535);
}

// Execute uses this list for the ready check, for the busy answer and as a hint to the fault
// script. A command left out reaches its handler with no disc or an open tray, so that handler
// must cope by itself, as ReadFormatCapacities does.
bool RecorderCore::NeedsMedium(uint8_t op) const
{
    switch (op) {
    case Mmc::TestUnitReady:
    case Mmc::Rewind:
    case Mmc::FormatUnit:
    case Mmc::ReadCapacity:
    case Mmc::Read10:
    case Mmc::Write10:
    case Mmc::SynchronizeCache:
    case Mmc::ReadSubChannel:
    case Mmc::ReadToc:
    case Mmc::ReadDiscInformation:
    case Mmc::ReadTrackInformation:
    case Mmc::ReserveTrack:
    case Mmc::SendOpc:
    case Mmc::CloseTrackSession:
    case Mmc::SendCueSheet:
    case Mmc::Blank:
    case Mmc::Read12:
    case Mmc::Write12:
    case Mmc::ReadDiscStructure:
    case Mmc::ReadCd:
    case Mmc::SendDiscStructure: return true;
    default: return false;
    }
}

// These four run without using up a pending unit attention, so a host that polls events or
// identifies the drive does not lose the notice of a new disc.
bool RecorderCore::ReportsUnitAttention(uint8_t op) const
{
    return op != Mmc::Inquiry && op != Mmc::RequestSense && op != Mmc::GetConfiguration && op != Mmc::GetEventStatus;
}

// The tray is tested first because the disc stays in m_disc while the tray is open.
bool RecorderCore::CheckReady(CommandContext& c)
{
    if (m_trayOpen) {
        c.Fail(kNoMediumTrayOpen);
        return false;
    }
    if (!m_disc.Present()) {
        c.Fail(kNoMediumTrayClosed);
        return false;
    }
    return true;
}

// Start block and block count, for matching fault rules. The count's width and place differ by
// command: 16 bits at byte 7, 32 bits at byte 6, or 24 bits at byte 6 for READ CD. Call it only
// after the command block's length has been checked.
std::optional<std::pair<uint32_t, uint32_t>> RecorderCore::TransferRange(const CommandContext& c) const
{
    switch (c.Op()) {
    case Mmc::Read10:
    case Mmc::Write10: return std::make_pair(Bytes::GetBE32(c.cdb + 2), uint32_t(Bytes::GetBE16(c.cdb + 7)));
    case Mmc::Read12:
    case Mmc::Write12: return std::make_pair(Bytes::GetBE32(c.cdb + 2), Bytes::GetBE32(c.cdb + 6));
    case Mmc::ReadCd: return std::make_pair(Bytes::GetBE32(c.cdb + 2), Bytes::GetBE24(c.cdb + 6));
    default: return std::nullopt;
    }
}

PassThroughResult RecorderCore::Execute(const PassThroughRequest& request)
{
    PassThroughResult undelivered;
    // A malformed request returns as undelivered, without sense data, and is not counted.
    if (request.cdb == nullptr || request.cdbLength < 6 || request.cdbLength > 16 ||
        (request.data == nullptr && request.dataLength > 0))
        return undelivered;
    ++m_commands;
    LoadBlankAfterSwap();
    CommandContext c{request.cdb, request.cdbLength, request.direction, request.data, request.dataLength, {}};
    c.result.delivered = true;
    if (c.direction == DataDirection::None)
        c.dataLength = 0;
    const uint8_t op = c.Op();
    if (request.cdbLength < CdbLengthOf(op)) {
        c.Fail(kInvalidField);
        return c.result;
    }
    auto range = TransferRange(c);
    // Faults come before the unit attention, so an injected one leaves a pending medium change for
    // a later command.
    if (auto fault =
            m_faults.Check(op, NeedsMedium(op) || op == Mmc::RequestSense,
                           range ? std::optional<uint32_t>(range->first) : std::nullopt, range ? range->second : 0)) {
        if (fault->kind == FaultRule::Kind::Busy) {
            c.result.scsiStatus = 8;
        } else if (op == Mmc::RequestSense) {
            // REQUEST SENSE delivers the injected sense as its data and succeeds; other commands
            // fail with it.
            uint8_t sense[18] = {
                0x70, 0, fault->sense.key, 0, 0, 0, 0, 10, 0, 0, 0, 0, fault->sense.asc, fault->sense.ascq};
            c.Reply(sense, sizeof sense, c.cdb[4]);
        } else {
            c.Fail(fault->sense);
        }
        return c.result;
    }
    if (m_unitAttention && ReportsUnitAttention(op)) {
        // Cleared before failing, so the host's retry goes through.
        m_unitAttention = false;
        c.Fail(kUnitAttention);
        return c.result;
    }
    if (NeedsMedium(op) && !CheckReady(c))
        return c.result;
    if (auto progress = OperationProgress(); progress && NeedsMedium(op)) {
        c.Fail({0x02, 0x04, 0x07});
        // Marks the sense-key-specific bytes as valid; the two after it carry the progress.
        c.result.sense[15] = 0x80;
        Bytes::PutBE16(&c.result.sense[16], *progress);
        return c.result;
    }
    Dispatch(c);
    return c.result;
}

void RecorderCore::Dispatch(CommandContext& c)
{
    if (c.Op() != Mmc::ReadCd)
        ForgetRawRuns(); // anything else may change what the sectors hold
    switch (c.Op()) {
    case Mmc::TestUnitReady: TestUnitReady(c); break;
    case Mmc::Rewind: break; // nothing to move
    case Mmc::RequestSense: RequestSense(c); break;
    case Mmc::FormatUnit: FormatUnit(c); break;
    case Mmc::Inquiry: Inquiry(c); break;
    case Mmc::StartStopUnit: StartStopUnit(c); break;
    case Mmc::PreventAllow: PreventAllow(c); break;
    case Mmc::ReadFormatCapacities: ReadFormatCapacities(c); break;
    case Mmc::ReadCapacity: ReadCapacity(c); break;
    case Mmc::Read10:
    case Mmc::Read12: Read(c); break;
    case Mmc::Write10:
    case Mmc::Write12: Write(c); break;
    case Mmc::SynchronizeCache: SynchronizeCache(c); break;
    case Mmc::ReadSubChannel: ReadSubChannel(c); break;
    case Mmc::ReadToc: ReadToc(c); break;
    case Mmc::GetConfiguration: GetConfiguration(c); break;
    case Mmc::GetEventStatus: GetEventStatus(c); break;
    case Mmc::ReadDiscInformation: ReadDiscInformation(c); break;
    case Mmc::ReadTrackInformation: ReadTrackInformation(c); break;
    case Mmc::ReserveTrack: ReserveTrack(c); break;
    case Mmc::SendOpc:
        if (!DriveWrites(m_disc.kind))
            c.Fail(kIncompatibleWrite);
        break; // OPC: nothing to calibrate
    case Mmc::ModeSelect10: ModeSelect(c); break;
    case Mmc::ModeSense10: ModeSense(c); break;
    case Mmc::CloseTrackSession: CloseTrackSession(c); break;
    case Mmc::ReadBufferCapacity: ReadBufferCapacity(c); break;
    case Mmc::SendCueSheet: SendCueSheet(c); break;
    case Mmc::Blank: Blank(c); break;
    case Mmc::SendKey: SendKey(c); break;
    case Mmc::ReportKey: ReportKey(c); break;
    case Mmc::GetPerformance: GetPerformance(c); break;
    case Mmc::ReadDiscStructure: ReadDiscStructure(c); break;
    case Mmc::SetStreaming: SetStreaming(c); break;
    case Mmc::SetCdSpeed: SetCdSpeed(c); break;
    case Mmc::MechanismStatus: MechanismStatus(c); break;
    case Mmc::ReadCd: ReadCd(c); break;
    case Mmc::SendDiscStructure: SendDiscStructure(c); break;
    default: c.Fail(kInvalidOpcode); break;
    }
}

} // namespace Platform
