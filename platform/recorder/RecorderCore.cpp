#include "platform/recorder/RecorderCore.h"

#include "platform/recorder/DiscStateFile.h"
#include "platform/recorder/RecorderSense.h"
#include "platform/recorder/ScsiBytes.h"
#include "platform/recorder/SoftwareRecorder.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace Platform {

using namespace Sense;

using namespace Bytes;

namespace {


uint8_t CdbLengthOf(uint8_t op) {
    if (op < 0x20) return 6;
    if (op < 0x60) return 10;
    if (op >= 0x80 && op < 0xA0) return 16;
    return 12;
}

bool FileSize(const std::string& path, uint64_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Kinds one physical disc can turn into by formatting or blanking.
bool SamePhysicalDisc(MediumKind a, MediumKind b) {
    auto base = [](MediumKind k) {
        if (k == MediumKind::DvdMinusRwRestricted) return MediumKind::DvdMinusRwSequential;
        if (k == MediumKind::BdRPseudoOverwrite) return MediumKind::BdR;
        return k;
    };
    return base(a) == base(b);
}

} // namespace

void CommandContext::Reply(const uint8_t* bytes, size_t size, uint32_t allocation) {
    size_t n = std::min<size_t>({size, allocation, dataLength});
    if (direction != DataDirection::In || data == nullptr) n = 0;
    if (n) std::memcpy(data, bytes, n);
    result.transferred = static_cast<uint32_t>(n);
}

void CommandContext::Fail(SenseTriple sense) {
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

RecorderCore::RecorderCore(const RecorderConfig& config, FaultScript& faults)
    : config_(config), faults_(faults), buffer_(config.bufferBytes, 176) {
    page01_ = {0x01, 0x0A, 0x00, 0x10, 0, 0, 0, 0, 0x01, 0, 0, 0};
    ResetWriteParameters();
}

RecorderCore::~RecorderCore() { PersistQuietly(); }

bool RecorderCore::FamilySupported(MediumFamily family) const {
    if (family == MediumFamily::None || family == MediumFamily::Cd) return true;
    for (MediumKind k : config_.writableMedia)
        if (TraitsOf(k).family == family) return true;
    return false;
}

bool RecorderCore::DriveWrites(MediumKind kind) const {
    for (MediumKind k : config_.writableMedia)
        if (SamePhysicalDisc(k, kind)) return true;
    return false;
}

bool RecorderCore::LoadMedium(MediumKind kind, const std::string& backingFile, MediumState initialState,
                              uint32_t capacityBlocks, std::string& error) {
    PersistQuietly();
    store_.Close();
    disc_ = Disc();
    backingFile_.clear();
    cue_ = CuePlan();
    trayOpen_ = false;
    if (kind == MediumKind::None) {
        mediaEvent_ = 3;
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
        if (DiscStateFile::Load(DiscStateFile::PathFor(backingFile), saved, savedStride, missing, why)) {
            if (!SamePhysicalDisc(saved.kind, kind)) {
                error = "the state file of " + backingFile + " holds a " + MediumKindName(saved.kind) + " disc";
                return false;
            }
            disc = std::move(saved);
            stride = savedStride;
            fresh = false;
        } else if (!missing) {
            error = why;
            return false;
        }
    }
    const bool fromContent = fresh && (traits.mode == RecordingMode::Pressed || initialState != MediumState::Blank);
    if (fromContent) {
        uint64_t size = 0;
        if (backingFile.empty() || !FileSize(backingFile, size) || size == 0) {
            error = "a recorded " + std::string(traits.name) + " needs a backing file holding its sectors";
            return false;
        }
        stride = (cd && size % 2352 == 0 && size % 2048 != 0) ? 2352 : 2048;
        const uint64_t blocks = size / stride;
        if (blocks > 0x7FFFFFFFu) {
            error = "backing file too large: " + backingFile;
            return false;
        }
        disc.capacity = std::max<uint32_t>(traits.mode == RecordingMode::Pressed ? 0 : disc.capacity,
                                           static_cast<uint32_t>(blocks));
        if (traits.mode == RecordingMode::Overwritable) {
            disc.formatted = true;
            disc.extent = static_cast<uint32_t>(blocks);
        } else {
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
    const bool truncate = fresh && !fromContent;
    if (!store_.Open(backingFile, stride, truncate, traits.mode == RecordingMode::Pressed, error)) return false;
    disc_ = std::move(disc);
    backingFile_ = backingFile;
    ResetWriteParameters();
    readSpeed_ = MaxReadSpeed();
    writeSpeed_ = MaxWriteSpeed();
    buffer_ = DriveBuffer(config_.bufferBytes, writeSpeed_);
    mediaEvent_ = 2;
    if (!backingFile_.empty() && traits.mode != RecordingMode::Pressed && !SaveState(error)) return false;
    return true;
}

bool RecorderCore::ChangeMedium(MediumKind kind, const std::string& backingFile, MediumState initialState,
                                uint32_t capacityBlocks, std::string& error) {
    if (!LoadMedium(kind, backingFile, initialState, capacityBlocks, error)) return false;
    unitAttention_ = kind != MediumKind::None;
    return true;
}

bool RecorderCore::SaveState(std::string& error) {
    if (backingFile_.empty() || !disc_.Present()) return true;
    if (disc_.Traits().mode == RecordingMode::Pressed) return true;   // never changes; the image stays untouched
    return DiscStateFile::Save(DiscStateFile::PathFor(backingFile_), disc_, store_.Stride(), error);
}

void RecorderCore::PersistQuietly() {
    std::string ignored;
    SaveState(ignored);
}

RecorderCounters RecorderCore::Counters() const {
    RecorderCounters c;
    c.underruns = underruns_;
    c.writeCommands = writeCommands_;
    c.blocksWritten = blocksWritten_;
    c.commands = commands_;
    return c;
}

void RecorderCore::StartImmediateOperation(bool immediate) {
    if (!immediate || config_.immediateOperationTime.count() <= 0) return;
    busyFrom_ = config_.clock->Now();
    busyUntil_ = busyFrom_ + config_.immediateOperationTime;
}

std::optional<uint16_t> RecorderCore::OperationProgress() const {
    const auto now = config_.clock->Now();
    if (now >= busyUntil_) return std::nullopt;
    const double done = double((now - busyFrom_).count()) / double((busyUntil_ - busyFrom_).count());
    return static_cast<uint16_t>(std::clamp(done, 0.0, 1.0) * 65535);
}

bool RecorderCore::NeedsMedium(uint8_t op) const {
    switch (op) {
    case 0x00: case 0x01: case 0x04: case 0x25: case 0x28: case 0x2A: case 0x35: case 0x42: case 0x43:
    case 0x51: case 0x52: case 0x53: case 0x54: case 0x5B: case 0x5D: case 0xA1: case 0xA8: case 0xAA:
    case 0xAD: case 0xBE: case 0xBF:
        return true;
    default:
        return false;
    }
}

bool RecorderCore::ReportsUnitAttention(uint8_t op) const {
    return op != 0x12 && op != 0x03 && op != 0x46 && op != 0x4A;
}

bool RecorderCore::CheckReady(CommandContext& c) {
    if (trayOpen_) {
        c.Fail(kNoMediumTrayOpen);
        return false;
    }
    if (!disc_.Present()) {
        c.Fail(kNoMediumTrayClosed);
        return false;
    }
    return true;
}

std::optional<std::pair<uint32_t, uint32_t>> RecorderCore::TransferRange(const CommandContext& c) const {
    switch (c.Op()) {
    case 0x28: case 0x2A: return std::make_pair(Get32(c.cdb + 2), uint32_t(Get16(c.cdb + 7)));
    case 0xA8: case 0xAA: return std::make_pair(Get32(c.cdb + 2), Get32(c.cdb + 6));
    case 0xBE: return std::make_pair(Get32(c.cdb + 2), Get24(c.cdb + 6));
    default: return std::nullopt;
    }
}

PassThroughResult RecorderCore::Execute(const PassThroughRequest& request) {
    PassThroughResult undelivered;
    if (request.cdb == nullptr || request.cdbLength < 6 || request.cdbLength > 16 ||
        (request.data == nullptr && request.dataLength > 0))
        return undelivered;
    ++commands_;
    CommandContext c{request.cdb, request.cdbLength, request.direction, request.data, request.dataLength, {}};
    c.result.delivered = true;
    if (c.direction == DataDirection::None) c.dataLength = 0;
    const uint8_t op = c.Op();
    if (request.cdbLength < CdbLengthOf(op)) {
        c.Fail(kInvalidField);
        return c.result;
    }
    auto range = TransferRange(c);
    if (auto fault = faults_.Check(op, NeedsMedium(op) || op == 0x03,
                                   range ? std::optional<uint32_t>(range->first) : std::nullopt,
                                   range ? range->second : 0)) {
        if (fault->kind == FaultRule::Kind::Busy) {
            c.result.scsiStatus = 8;
        } else if (op == 0x03) {
            uint8_t sense[18] = {0x70, 0, fault->sense.key, 0, 0, 0, 0, 10, 0, 0, 0, 0, fault->sense.asc,
                                 fault->sense.ascq};
            c.Reply(sense, sizeof sense, c.cdb[4]);
        } else {
            c.Fail(fault->sense);
        }
        return c.result;
    }
    if (unitAttention_ && ReportsUnitAttention(op)) {
        unitAttention_ = false;
        c.Fail(kUnitAttention);
        return c.result;
    }
    if (NeedsMedium(op) && !CheckReady(c)) return c.result;
    if (auto progress = OperationProgress(); progress && NeedsMedium(op)) {
        c.Fail({0x02, 0x04, 0x07});
        c.result.sense[15] = 0x80;
        c.result.sense[16] = static_cast<uint8_t>(*progress >> 8);
        c.result.sense[17] = static_cast<uint8_t>(*progress);
        return c.result;
    }
    Dispatch(c);
    return c.result;
}

void RecorderCore::Dispatch(CommandContext& c) {
    switch (c.Op()) {
    case 0x00: TestUnitReady(c); break;
    case 0x01: break;   // rezero: nothing to move
    case 0x03: RequestSense(c); break;
    case 0x04: FormatUnit(c); break;
    case 0x12: Inquiry(c); break;
    case 0x1B: StartStopUnit(c); break;
    case 0x1E: PreventAllow(c); break;
    case 0x23: ReadFormatCapacities(c); break;
    case 0x25: ReadCapacity(c); break;
    case 0x28: case 0xA8: Read(c); break;
    case 0x2A: case 0xAA: Write(c); break;
    case 0x35: SynchronizeCache(c); break;
    case 0x42: ReadSubChannel(c); break;
    case 0x43: ReadToc(c); break;
    case 0x46: GetConfiguration(c); break;
    case 0x4A: GetEventStatus(c); break;
    case 0x51: ReadDiscInformation(c); break;
    case 0x52: ReadTrackInformation(c); break;
    case 0x53: ReserveTrack(c); break;
    case 0x54: if (!DriveWrites(disc_.kind)) c.Fail(kIncompatibleWrite); break;   // OPC: nothing to calibrate
    case 0x55: ModeSelect(c); break;
    case 0x5A: ModeSense(c); break;
    case 0x5B: CloseTrackSession(c); break;
    case 0x5C: ReadBufferCapacity(c); break;
    case 0x5D: SendCueSheet(c); break;
    case 0xA1: Blank(c); break;
    case 0xA3: SendKey(c); break;
    case 0xA4: ReportKey(c); break;
    case 0xAC: GetPerformance(c); break;
    case 0xAD: ReadDiscStructure(c); break;
    case 0xB6: SetStreaming(c); break;
    case 0xBB: SetCdSpeed(c); break;
    case 0xBD: MechanismStatus(c); break;
    case 0xBE: ReadCd(c); break;
    case 0xBF: SendDiscStructure(c); break;
    default: c.Fail(kInvalidOpcode); break;
    }
}

} // namespace Platform
