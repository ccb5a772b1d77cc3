// The scan of one MPEG file added to a Video CD project, on a thread of
// its own that deletes itself: a format pass, the check against the disc
// type, a full pass for the sector map and scan points, then the file
// enters the project. Every scan ends with exactly one VideoScanDone.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/media/video/Mpeg2Analyzer.h"
#include "engine/support/public/kestrom.h"
#include "engine/support/text/KString.h"
#include "engine/support/threads/KThread.h"

class CallBacks;

namespace Projects {

class VCDProjectBase;
struct VCDScanState;

struct VCDScanRequest {
    bool segment = false;
    bool svcd = false;
    KString path;
    std::int64_t size = 0;
    VCDProjectBase* project = nullptr;
    CallBacks* callbacks = nullptr;
};

// 0 when the stream suits the disc type, else 15.
int CheckVideoCDFormat(const MPEGStreamInfo& info, bool svcd);

class AnalyserThread : public KThread, public IAnalyzerCallback {
public:
    AnalyserThread(VCDScanRequest request, std::shared_ptr<VCDScanState> state);

    // Starts the thread, which then owns itself; false (the object
    // deleted) when it cannot be created.
    static bool Launch(std::unique_ptr<AnalyserThread> thread);

    void Run() override;
    void OnProgress(std::uint64_t blocksRead, std::uint64_t totalBlocks) override;

private:
    int Scan(VideoFormat& format);
    void ReportDone(int code, const VideoFormat& format);

    VCDScanRequest m_request;
    std::shared_ptr<VCDScanState> m_state;
};

} // namespace Projects
