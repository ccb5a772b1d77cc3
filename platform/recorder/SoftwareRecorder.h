// A recorder in software answering MMC commands like a real drive. All
// handles opened on one emulated drive share one SoftwareRecorder; every
// command runs under the recorder's lock, so handles may live on several
// threads.
#pragma once

#include "platform/ScsiTarget.h"
#include "platform/recorder/FaultScript.h"
#include "platform/recorder/RecorderConfig.h"

#include <memory>
#include <mutex>
#include <string>

namespace Platform {

class RecorderCore;

enum class ExportFormat : uint8_t {
    UserData, // 2048-byte sectors, every medium
    Raw2352,  // CD only: raw sectors with sync, header and EDC/ECC
    BinCue,   // CD only: raw sectors in a .bin beside the given .cue path
};

struct ExportRequest {
    ExportFormat format = ExportFormat::UserData;
    std::string path; // image file; for BinCue the .cue file
    // Session to export, 1-based; 0 exports from LBA 0 to the end of the
    // last recorded data (what a reader of the finished disc sees).
    uint32_t session = 0;
};

struct RecorderCounters {
    uint32_t underruns = 0; // buffer ran empty while a track was written
    uint32_t writeCommands = 0;
    uint64_t blocksWritten = 0;
    uint32_t commands = 0;
};

class SoftwareRecorder final : public IScsiTarget {
public:
    // Null with `error` filled when the configuration cannot be used (an
    // unreadable backing file, a damaged state file, a medium the drive's
    // families do not cover).
    static std::shared_ptr<SoftwareRecorder> Create(const RecorderConfig& config, std::string& error);
    ~SoftwareRecorder() override;

    SoftwareRecorder(const SoftwareRecorder&) = delete;
    SoftwareRecorder& operator=(const SoftwareRecorder&) = delete;

    PassThroughResult Execute(const PassThroughRequest& request) override;

    const RecorderConfig& Config() const { return m_config; }

    // Script of misbehaviour; thread-safe on its own.
    FaultScript& Faults() { return m_faults; }

    // A user putting another disc in the tray (None empties it). The next
    // medium command reports the change (unit attention 06/28/00).
    bool ChangeMedium(MediumKind kind, const std::string& backingFile, MediumState initialState,
                      uint32_t capacityBlocks, std::string& error);

    // Writes the state file now (it is also written on SYNCHRONIZE CACHE,
    // CLOSE TRACK/SESSION, BLANK, FORMAT UNIT, eject and destruction).
    bool Flush(std::string& error);

    // Exports the recorded user data of the loaded disc for outside checkers.
    bool Export(const ExportRequest& request, std::string& error);

    RecorderCounters Counters();

private:
    explicit SoftwareRecorder(const RecorderConfig& config);

    RecorderConfig m_config;
    FaultScript m_faults;
    std::mutex m_mutex;
    std::unique_ptr<RecorderCore> m_core;
};

} // namespace Platform
