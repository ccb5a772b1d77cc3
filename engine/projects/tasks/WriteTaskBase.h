#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/drive/jobs/ITask.h"
#include "engine/drive/disc/MediumType.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/cache/ICacher.h"
#include "engine/support/text/KString.h"
#include "engine/support/jobs/ProgressGenerators.h"

class CallBacks;
class ILogger;
class TaskProgress;

namespace DrvLib {
class SenseCode;
}

namespace Projects {

// The base of the writing steps: owns the cacher of the session, prepares
// the drive (subclass), moves packets from the cacher to the drive with
// retries, pacing and progress, and closes track and session (subclass).
// The job runner recognises writing steps by this type and gives each the
// job's progress aggregator.
class WriteTaskBase : public IProgressTask {
public:
    ~WriteTaskBase() override;

    int Run(DrvLib::MMDevice* device) override;
    bool HasWrittenToMedium() override { return m_writtenToMedium; }
    std::uint64_t GetTotalBytes() override;
    void Abort() override { m_abort.store(true); }

    void SetTaskProgress(TaskProgress* progress) override { m_taskProgress = progress; }
    void SetProgressGenerator(std::unique_ptr<ProgressGenerator> generator);

    int GetResult() const { return m_result; }

protected:
    // Retries of the write path: a busy drive is asked again this many
    // times, a failed write repeated, with a pause between attempts.
    static constexpr int kBusyAttempts = 10000;
    static constexpr int kWriteAttempts = 100;
    static constexpr std::uint32_t kRetryPauseMs = 10;
    // Closing a track, session or disc may take this long.
    static constexpr std::uint32_t kClosingWaitMs = 1800000;

    // A step without a session to write (the cacher may be null).
    WriteTaskBase();
    WriteTaskBase(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters, CallBacks* callbacks);

    // A step that makes its cacher in PrepareDevice.
    virtual bool BuildsCacherWhenPrepared() const { return false; }
    // Checks the disc, sets write parameters and speed, and the start and
    // first write addresses. Throws KException on failure. The base only
    // takes the start address from the parameters.
    virtual void PrepareDevice();
    // Writes one packet at the current address; false ends the loop.
    virtual bool WritePacket(CachePacket& packet, std::uint32_t& written);
    // Closing after the loop; the base closes nothing.
    virtual bool FinishTrack() { return true; }
    virtual bool FinishSession() { return true; }
    // The write loop over the cacher.
    virtual bool Burn();
    // False: the failure counts as an attempt.
    virtual bool OnWriteError(const DrvLib::SenseCode& sense);
    // One write command; the base sends WRITE(10).
    virtual bool SendWrite(std::uint32_t lba, std::uint8_t* data, std::uint32_t sectors, std::uint32_t sectorSize);
    // Called once with the first packet; the base restarts the count of
    // sectors handed over.
    virtual void OnFirstPacket(CachePacket& packet);

    // Writes the first `sectors` of the packet at the current address,
    // retrying busy answers and failed writes; advances the address. False
    // (with the result set) ends the loop.
    bool WriteSectors(const CachePacket& packet, std::uint32_t sectors, bool askOnWriteError);
    // True when aborted (the result becomes 138).
    bool IsAborted();
    bool WaitForDeviceReady(std::uint32_t timeoutMs);
    void LogLine(const KString& text);
    void LogLines(const KString* lines, int count);
    void LogF(const char* format, ...);
    // Logs the text with the drive's sense data; returns the engine code
    // that sense stands for (general error when it stands for none).
    int LogSenseFailure(const char* text);
    void UpdateProgress(std::uint64_t bytesWritten);
    // Reports a fraction of this step straight to the progress.
    void ReportProgress(float fraction);
    // Keeps the first failure: a later one never hides it.
    void SetResult(int code);
    // The write address may not pass LastAddress (unsigned: -1 no limit).
    bool FitsBelowLastAddress(std::uint32_t sectors) const;

    DrvLib::MMDevice* m_device = nullptr;
    std::unique_ptr<ICacher> m_cacher;
    DrvLib::MediumType m_medium;
    std::uint32_t m_cacherStart = 0;
    std::uint32_t m_firstWriteAddress = 0;
    std::uint32_t m_currentAddress = 0;
    std::uint64_t m_sectorsHandedOver = 0;
    BurnParameters m_parameters;
    bool m_writeEnabled = true;
    std::atomic<bool> m_abort{false};
    bool m_writtenToMedium = false;
    int m_result = 0;
    int m_bufferPollInterval = 2;
    int m_bufferPollCountdown = 0;
    std::uint32_t m_bufferSize = 0;
    std::uint32_t m_bufferFree = 0;
    CallBacks* m_callbacks = nullptr;
    TaskProgress* m_taskProgress = nullptr;
    ILogger* m_logger = nullptr;
    std::unique_ptr<ProgressGenerator> m_progressGenerator;
};

} // namespace Projects
