// Inside of a software recorder: the loaded disc, the drive's pages and
// settings, and one handler per MMC command. Handlers are grouped by family
// in their own files (identity and settings, disc queries, reading,
// recording). Not thread-safe: SoftwareRecorder serialises every call.
#pragma once

#include "discformat/WriteParametersPage.h"
#include "platform/ScsiTarget.h"
#include "platform/recorder/DiscModel.h"
#include "platform/recorder/DriveBuffer.h"
#include "platform/recorder/FaultScript.h"
#include "platform/recorder/RecorderConfig.h"
#include "platform/recorder/SectorStore.h"
#include "platform/recorder/SliceWorkers.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct ExportRequest;
struct RecorderCounters;

// One command on its way through a handler.
struct CommandContext {
    const uint8_t* cdb;
    uint8_t cdbLength;
    DataDirection direction;
    uint8_t* data;
    uint32_t dataLength;
    PassThroughResult result;

    uint8_t Op() const { return cdb[0]; }
    // Copies an answer into the host buffer, cut to the allocation length
    // and the buffer.
    void Reply(const uint8_t* bytes, size_t size, uint32_t allocation);
    void Reply(const std::vector<uint8_t>& bytes, uint32_t allocation)
    {
        Reply(bytes.data(), bytes.size(), allocation);
    }
    void Fail(SenseTriple sense);
    bool Failed() const { return result.scsiStatus != 0; }
};

// Session-at-once layout sent by SEND CUE SHEET, or collected from the
// Q sub-channel of a raw disc-at-once write.
struct CueSegment {
    int32_t start = 0;
    uint8_t track = 0;
    uint8_t index = 0;
    uint8_t control = 0;
    uint8_t dataForm = 0; // main form in bits 5..0, sub-channel form in 7..6
};
struct CuePlan {
    std::vector<CueSegment> segments;
    int32_t leadOut = 0;
    int32_t next = 0; // where the host's next write must start
    uint8_t leadInForm = 0;
    std::string mcn;
    std::vector<std::pair<uint8_t, std::string>> isrc;
    bool active = false;    // cue sheet accepted, session not yet complete
    bool raw = false;       // raw writing: the layout comes from the written Q
    bool simulated = false; // Test Write: the session never reaches the disc
    std::vector<uint8_t> cdText;
    // Lead-in TOC points of a raw write as their Q frames (10 bytes, BCD).
    std::vector<std::array<uint8_t, 10>> leadInToc;
    // A raw write's catalogue and ISRC Q frames carry no position: the run
    // of them since the last position frame, and the ISRCs they carried,
    // wait for the next position frame to be placed.
    std::optional<int32_t> unplacedFrom;
    std::vector<std::pair<int32_t, std::string>> unplacedIsrc;
};

class RecorderCore {
public:
    RecorderCore(const RecorderConfig& config, FaultScript& faults);
    ~RecorderCore();

    bool LoadMedium(MediumKind kind, const std::string& backingFile, MediumState initialState, uint32_t capacityBlocks,
                    std::string& error);
    // A disc put in by hand: loaded like LoadMedium, then announced as a
    // medium change.
    bool ChangeMedium(MediumKind kind, const std::string& backingFile, MediumState initialState,
                      uint32_t capacityBlocks, std::string& error);
    PassThroughResult Execute(const PassThroughRequest& request);
    bool SaveState(std::string& error);
    bool Export(const ExportRequest& request, std::string& error);
    RecorderCounters Counters() const;

private:
    // Dispatch helpers.
    bool NeedsMedium(uint8_t op) const;
    bool ReportsUnitAttention(uint8_t op) const;
    bool CheckReady(CommandContext& c);
    std::optional<std::pair<uint32_t, uint32_t>> TransferRange(const CommandContext& c) const;
    void Dispatch(CommandContext& c);

    // Identity, settings and mechanism (RecorderIdentity.cpp).
    void Inquiry(CommandContext& c);
    void TestUnitReady(CommandContext& c);
    void RequestSense(CommandContext& c);
    void GetConfiguration(CommandContext& c);
    void GetEventStatus(CommandContext& c);
    void ModeSense(CommandContext& c);
    void ModeSelect(CommandContext& c);
    void StartStopUnit(CommandContext& c);
    void PreventAllow(CommandContext& c);
    void MechanismStatus(CommandContext& c);
    void ReportKey(CommandContext& c);
    void SendKey(CommandContext& c);
    void SetCdSpeed(CommandContext& c);
    void SetStreaming(CommandContext& c);
    void GetPerformance(CommandContext& c);
    void ReadBufferCapacity(CommandContext& c);

    // Disc queries (RecorderDiscQueries.cpp).
    void ReadDiscInformation(CommandContext& c);
    void ReadTrackInformation(CommandContext& c);
    void ReadToc(CommandContext& c);
    void ReadCapacity(CommandContext& c);
    void ReadFormatCapacities(CommandContext& c);
    void ReadDiscStructure(CommandContext& c);
    void ReadSubChannel(CommandContext& c);

    // Reading (RecorderReading.cpp).
    void Read(CommandContext& c);
    void ReadCd(CommandContext& c);

    // Recording (RecorderWriting.cpp).
    void Write(CommandContext& c);
    // Takes a write's bytes into the buffer, first waiting for room when
    // writes are paced; true on an underrun.
    bool AcceptIntoBuffer(uint64_t bytes);
    void SynchronizeCache(CommandContext& c);
    void CloseTrackSession(CommandContext& c);
    void ReserveTrack(CommandContext& c);
    void Blank(CommandContext& c);
    void FormatUnit(CommandContext& c);
    void SendCueSheet(CommandContext& c);
    // Session-at-once and raw writes (RecorderSessionAtOnce.cpp).
    void WriteSessionAtOnce(CommandContext& c, int32_t lba, uint32_t count);
    void WriteRaw(CommandContext& c, int32_t lba, uint32_t count);
    bool FinishCueSession(SenseTriple& error);
    // Takes what a raw write's Q frame tells: TOC points in the lead-in,
    // the catalogue number and ISRCs in the program area.
    void CollectRawQ(const uint8_t q[12], bool leadIn, int32_t lba);
    // Where the index or lead-out that a raw write's position frame at `at`
    // shows began, when frames without a position lie just before it.
    int32_t RawIndexStart(const uint8_t q[12], int32_t at) const;
    // Gives the ISRCs of the waiting frames to the track their sectors lie
    // in: from `nextStart` on the next track, before it the current one.
    void PlaceRawIsrcs(int32_t nextStart, uint8_t nextTrack);
    void KeepIsrc(uint8_t track, const std::string& isrc);
    void CollectCdText(const uint8_t* packedRw);
    void SendDiscStructure(CommandContext& c);

    // Shared pieces.
    std::vector<uint8_t> FeatureDescriptor(uint16_t code, bool& known) const;
    std::vector<uint16_t> SupportedProfiles() const;
    bool DriveWrites(MediumKind kind) const;
    // A run of raw CD sectors from `start` on.
    struct RawRun {
        std::vector<uint8_t> raw;
        uint32_t start = 0;
        uint32_t count = 0;
        bool Holds(uint32_t lba) const { return count != 0 && lba >= start && lba - start < count; }
    };
    bool FamilySupported(MediumFamily family) const;
    MediumFamily SpeedFamily() const;
    std::vector<uint32_t> WriteSpeeds() const;
    uint32_t MaxReadSpeed() const;
    uint32_t MaxWriteSpeed() const;
    void ChooseWriteSpeed(uint32_t requested);
    std::vector<uint8_t> CapabilitiesPage() const;
    std::array<uint8_t, WriteParamsPage::kPageBytes> DefaultWriteParameters() const;
    void ResetWriteParameters();
    uint32_t CdBlockLength(uint8_t dataBlockType) const;
    void EncodeCdBlock(uint8_t blockType, int32_t lba, const uint8_t* in, uint8_t* raw) const;
    // Writes the pause before a track-at-once track's first block.
    bool WritePause(const TrackRecord& t);
    // Raw sectors of one track from `lba` on, at least one and at most
    // `count` (`got` says how many), valid until the next call; null when
    // the store cannot give them.
    const uint8_t* RawSectors(uint32_t lba, uint32_t count, const TrackRecord& track, uint32_t& got);
    // Builds `run` (its user data read into place) from `lba` on, now or, when
    // `ahead`, on the helper threads.
    bool FillRawRun(RawRun& run, uint32_t lba, uint32_t count, bool ahead);
    // Raw Mode 1 sectors around the store's user data, into `raw`: built
    // before returning (alone or with the helpers) or left to the helpers.
    enum class BuildOn : uint8_t { ThisThread, Shared, Helpers };
    bool BuildRawSectors(uint8_t* raw, uint32_t lba, uint32_t count, BuildOn where);
    // READ CD of whole sectors of one built data track, answered in the
    // host's buffer; false when the command is not of that kind.
    bool ReadWholeBuiltSectors(CommandContext& c, uint32_t lba, uint32_t count, uint8_t expected);
    void ForgetRawRuns();
    // The first block past the readable part of a track.
    uint64_t ReadableTrackEnd(const TrackRecord& t) const;
    std::optional<TrackRecord> ReadableTrack(uint32_t lba) const;
    void BuildQ(uint32_t lba, const TrackRecord& track, uint8_t q[12]) const;
    void PersistQuietly();
    // A written disc taken out of the open tray for a blank one.
    void LoadBlankAfterSwap();
    void StartImmediateOperation(bool immediate);
    // Progress of a running immediate operation as 0..65535, none when idle.
    std::optional<uint16_t> OperationProgress() const;

    const RecorderConfig& m_config;
    FaultScript& m_faults;

    Disc m_disc;
    SectorStore m_store;
    // READ CD's raw sectors, kept (and the next run read ahead) only while
    // nothing but READ CD comes in.
    RawRun m_rawRun;
    RawRun m_nextRun; // being built by m_sectorBuilders when its count is not 0
    SliceWorkers m_sectorBuilders;
    std::string m_backingFile;
    bool m_trayOpen = false;
    bool m_locked = false;
    bool m_unitAttention = false;
    uint8_t m_mediaEvent = 0; // GET EVENT STATUS media event to report
    // A long operation started with Immed runs until this time.
    std::chrono::nanoseconds m_busyFrom{0}, m_busyUntil{0};

    std::array<uint8_t, 12> m_page01{};
    std::array<uint8_t, WriteParamsPage::kPageBytes> m_page05{};
    uint32_t m_readSpeed = 0;
    uint32_t m_writeSpeed = 0;
    DriveBuffer m_buffer;
    CuePlan m_cue;

    uint8_t m_regionMask = 0xFE; // region 1
    uint8_t m_regionChangesLeft = 5;

    uint32_t m_underruns = 0;
    uint32_t m_writeCommands = 0;
    uint64_t m_blocksWritten = 0;
    uint32_t m_commands = 0;
};

} // namespace Platform
