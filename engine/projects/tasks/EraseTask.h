// The job step that empties a rewritable medium: BLANK for CD-RW and
// DVD-RW, formatting or overwriting for DVD+RW, DVD-RAM and BD-RE, quick or
// full.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/drive/jobs/ITask.h"
#include "engine/drive/disc/MediumType.h"

class CallBacks;

namespace DrvLib {
class MMDevice;
}

namespace Projects {

struct EraseParams {
    std::uint32_t fast = 1;           // quick erase
    std::uint32_t writeSpeed = 0;     // KB/s set before erasing
    std::uint32_t reportProgress = 1; // progress values to the host
};

class EraseTask : public ITask {
public:
    EraseTask(const EraseParams& params, CallBacks* callbacks) : m_params(params), m_callbacks(callbacks) {}

    // 0, 138 after an abort, else the failure's code; one EraseDone event.
    int Run(DrvLib::MMDevice* device) override;
    bool HasWrittenToMedium() override { return true; }
    std::uint64_t GetTotalBytes() override { return 0; }
    void Abort() override { m_abort = true; }

private:
    // Throws KException with the failure's code.
    void Erase();
    void Prepare();
    void RequireReady();
    bool EraseMedium();
    bool EraseBDRE();
    bool EraseDVDPlusRW();
    void WaitForCompletion();
    void RestoreDrive();

    // Zeros to count blocks from first, in 16- or 32-block writes; true
    // only when every write went through.
    bool WriteZeros(std::uint32_t count, std::uint32_t first, bool withProgress);
    bool QuickOverwrite(std::uint32_t unit);
    bool FullOverwrite();
    bool FormatUnformattedDVDPlusRW();
    bool WaitUntilReadyOrAborted();
    bool EndOfTrackOverwrite();
    bool FullDVDPlusRWFormat();
    // READ DISC INFORMATION until the drive answers, bounded and abortable.
    bool WaitForDiscInformation();
    std::uint32_t TrackOneSize();
    void Progress(double fraction);
    // Keeps the code of the first failed write for ThrowDeviceError.
    void RememberFailure();
    [[noreturn]] void ThrowDeviceError();

    EraseParams m_params;
    CallBacks* m_callbacks;
    DrvLib::MMDevice* m_device = nullptr;
    DrvLib::MediumType m_medium;
    std::uint32_t m_currentWriteSpeed = 0;
    int m_failureCode = 0;
    std::atomic<bool> m_abort{false};
};

std::unique_ptr<ITask> CreateEraseTask(const EraseParams& params, CallBacks* callbacks);

} // namespace Projects
