// How one software recorder is set up: its identity, what it can write, the
// medium in its tray and where that medium's sectors live on the host.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Physical kinds of discs the recorder models. A DVD-RW carries its
// recording mode; BLANK and FORMAT UNIT switch it between the two.
enum class MediumKind : uint8_t {
    None,
    CdRom,
    CdR,
    CdRw,
    DvdRom,
    DvdMinusR,
    DvdMinusRwSequential,
    DvdMinusRwRestricted,
    DvdPlusR,
    DvdPlusRDualLayer,
    DvdPlusRw,
    DvdRam,
    BdRom,
    BdR, // sequential recording mode
    BdRPseudoOverwrite,
    BdRe,
};

// Names used in drive-set files and state files: "none", "CD-ROM", "CD-R",
// "CD-RW", "DVD-ROM", "DVD-R", "DVD-RW", "DVD-RW-RO", "DVD+R", "DVD+R-DL",
// "DVD+RW", "DVD-RAM", "BD-ROM", "BD-R", "BD-R-POW", "BD-RE" (case-insensitive
// on input).
const char* MediumKindName(MediumKind kind);
bool MediumKindFromName(std::string_view name, MediumKind& kind);

// State a medium starts in when its backing file has no state file beside it.
enum class MediumState : uint8_t {
    Blank,      // nothing recorded; an existing backing file is truncated
    Appendable, // the backing file's sectors form one closed session, more may follow
    Closed,     // the backing file's sectors form one finalised session
};
const char* MediumStateName(MediumState state);
bool MediumStateFromName(std::string_view name, MediumState& state);

// Connection the drive reports (core feature, adapter property).
enum class RecorderBus : uint8_t { Scsi, Atapi, Usb, SerialAtapi };
const char* RecorderBusName(RecorderBus bus);
bool RecorderBusFromName(std::string_view name, RecorderBus& bus);

// Time source of the buffer model and of busy periods; tests substitute a
// manual clock so that no test sleeps.
class IRecorderClock {
public:
    virtual ~IRecorderClock() = default;
    virtual std::chrono::nanoseconds Now() const = 0;
    // Lets time pass while a command is held. The steady clock sleeps; a
    // clock of its own can let it pass at once.
    virtual void Wait(std::chrono::nanoseconds) const {}
};
std::shared_ptr<IRecorderClock> SteadyRecorderClock();

struct RecorderConfig {
    std::string vendor = "KORVANE";        // padded to 8 characters in INQUIRY
    std::string product = "SOFT RECORDER"; // padded to 16
    std::string revision = "1.00";         // padded to 4
    std::string serialNumber = "0000000001";
    RecorderBus bus = RecorderBus::Atapi;

    // Media the drive can write; the drive reads every kind of the same
    // families (CD, DVD, BD) and the pressed kinds of those families.
    std::vector<MediumKind> writableMedia = {MediumKind::CdR,
                                             MediumKind::CdRw,
                                             MediumKind::DvdMinusR,
                                             MediumKind::DvdMinusRwSequential,
                                             MediumKind::DvdMinusRwRestricted,
                                             MediumKind::DvdPlusR,
                                             MediumKind::DvdPlusRDualLayer,
                                             MediumKind::DvdPlusRw,
                                             MediumKind::DvdRam};

    // The medium in the tray at start (None: tray closed and empty).
    MediumKind loadedMedium = MediumKind::None;
    MediumState initialState = MediumState::Blank;
    // Host file holding the medium's sectors; the state file is this path
    // plus ".state". Empty: the disc lives in memory only. A pressed medium
    // takes its content from this file (2048-byte sectors).
    std::string backingFile;
    // Capacity of a recordable medium in blocks; 0 takes the usual size of
    // the kind. Small values keep tests fast.
    uint32_t capacityBlocks = 0;

    // Speeds in KB/s; 0 takes a default for the loaded medium's family.
    uint32_t maxReadSpeedKBs = 0;
    uint32_t maxWriteSpeedKBs = 0;
    // A full buffer holds a WRITE until the drive has recorded room for it,
    // as a real drive does, so a burn takes as long as its speed says.
    // Without it the drive has no speed limit: it records every write as it
    // arrives, so its buffer stays empty and never runs dry.
    bool paceWrites = false;

    uint32_t bufferBytes = 2 * 1024 * 1024;
    bool underrunProtection = true;
    bool cdTextWrite = true; // CD mastering writes R-W packs
    bool testWrite = true;   // simulation supported

    // BLANK, FORMAT UNIT and CLOSE TRACK/SESSION sent with the Immed bit keep
    // the unit not ready (02/04/07, with progress) this long on the clock.
    std::chrono::milliseconds immediateOperationTime{0};

    std::shared_ptr<IRecorderClock> clock; // null: steady clock

    // Damaged places of the disc: reads touching one fail with an
    // unrecovered read error, whatever medium is loaded.
    struct BlockRange {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    std::vector<BlockRange> unreadable;
};

} // namespace Platform
