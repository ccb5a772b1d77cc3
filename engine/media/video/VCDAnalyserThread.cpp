/*
 * Runs two analyser passes over one file and hands the result to the project. Launch gives the
 * thread ownership of itself; Run calls Scan, which returns an error code and fills the format as
 * far as it gets, and then ReportDone. The scan state is held through a shared pointer: its stop
 * flag ends a pass early, and setting its done flag and waking the waiters is the last step of the
 * run.
 */
#include "engine/media/video/VCDAnalyserThread.h"

#include <cmath>
#include <cstring>

#include "engine/filesys/FSObject.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/media/video/VCDProject.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/CallBacks.h"

namespace Projects {

namespace {

// Rounded half away from zero to the decimals.
double RoundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Works with one digit more, adds 5 there and cuts it off: 24000/1001 to 3 decimals is
    // 239760.24 + 5, cut to 23976, over 1000 = 23.976. That is the same double as the literal, so
    // the callers can use ==.
    const double shifted = value * scale * 10 + (value < 0 ? -5 : 5);
    return std::trunc(shifted / 10) / scale;
}

bool IsFilmRate(double rate)
{
    return RoundTo(rate, 3) == 23.976;
}

// The largest constant bit rate a Video CD stream may have; a rate above
// kVariableBitRateMarker stands for a variable one.
constexpr std::int32_t kMostVCDBitRate = 2151929;
constexpr std::int32_t kVariableBitRateMarker = 104800000;
constexpr std::uint8_t kMostSVCDBufferValue = 112;

} // namespace

int CheckVideoCDFormat(const MPEGStreamInfo& info, bool svcd)
{
    if (info.width != (svcd ? 480 : 352))
        return ErrInvalidFileFormat;
    switch (info.height) {
    case 240:
        if (svcd || !(IsFilmRate(info.frameRate) || RoundTo(info.frameRate, 2) == 29.97))
            return ErrInvalidFileFormat;
        break;
    case 288:
        // 25.0 can be compared exactly because FrameRateOf returns that very constant.
        if (svcd || !(info.frameRate == 25.0 || IsFilmRate(info.frameRate)))
            return ErrInvalidFileFormat;
        break;
    case 480:
    case 576:
        if (!svcd)
            return ErrInvalidFileFormat;
        break;
    default: break;
    }
    if (!svcd) {
        // Rates come in steps of 400: 2151600 passes, 2152000 is refused, and 104857200, from a
        // rate field of all ones, lies above the marker and passes.
        if (info.bitRate > kMostVCDBitRate && info.bitRate <= kVariableBitRateMarker)
            return ErrInvalidFileFormat;
    } else if ((info.aspectRatio != 2 && info.aspectRatio != 3) || info.vbvBufferSize > kMostSVCDBufferValue) {
        return ErrInvalidFileFormat;
    }
    return ErrNone;
}

AnalyserThread::AnalyserThread(VCDScanRequest request, std::shared_ptr<VCDScanState> state)
    : m_request(std::move(request)), m_state(std::move(state))
{
}

bool AnalyserThread::Launch(std::unique_ptr<AnalyserThread> thread)
{
    // Must come before Start: the thread may end, and delete itself, before Start returns. For the
    // same reason nothing after a successful Start may use the object.
    thread->SetSelfDelete(true);
    if (!thread->Start())
        return false;
    (void)thread.release(); // it deletes itself when it ends
    return true;
}

void AnalyserThread::OnProgress(std::uint64_t blocksRead, std::uint64_t totalBlocks)
{
    // The total is 0 for a file shorter than one block. Each pass counts from the start again, so
    // the fraction falls back when the second begins.
    if (m_request.callbacks && totalBlocks != 0)
        m_request.callbacks->OnVideoScanProgress(static_cast<float>(double(blocksRead) / double(totalBlocks)),
                                                 m_request.path);
}

void AnalyserThread::Run()
{
    VideoFormat format{};
    // -1 stays in place for a value the scan did not get to.
    format.Width = format.Height = format.BitRate = format.AspectRatio = format.PlayTime = -1;
    format.FrameRate = -1.0;
    int code = ErrGeneral;
    try {
        code = Scan(format);
    } catch (...) {
        // Turned into a code so that ReportDone still runs and waiters on the state are woken.
        code = CodeOfCaughtException("analysing the video file", ErrGeneral);
    }
    ReportDone(code, format);
}

int AnalyserThread::Scan(VideoFormat& format)
{
    CMPEG2Analyzer analyzer;
    MPEGStreamInfo info;
    const int result = analyzer.Analyze(m_request.path, &info, &m_state->stop, this, nullptr, nullptr);
    // Tested before the result, as a pass stopped midway still returns kDone.
    if (m_state->stop)
        return ErrAbortedByUser;
    if (result == CMPEG2Analyzer::kCannotOpen)
        return ErrFileNotOpened;
    if (result == CMPEG2Analyzer::kStopped)
        return ErrInvalidFileFormat;
    if (result != CMPEG2Analyzer::kDone)
        return ErrGeneral;

    // Stays 1 if the check refuses the file or the second pass is stopped.
    format.Refused = 1;
    format.Width = info.width;
    format.Height = info.height;
    format.BitRate = info.bitRate;
    format.FrameRate = info.frameRate;
    // Codes 1 to 4 become 0 to 3, all others 4.
    format.AspectRatio = info.aspectRatio >= 1 && info.aspectRatio <= 4 ? info.aspectRatio - 1 : 4;
    if (const int refused = CheckVideoCDFormat(info, m_request.svcd))
        return refused;

    auto flags = std::make_unique<VCDAVFlags>();
    MpegScanPoints points;
    MPEGStreamInfo full;
    const int second = analyzer.Analyze(m_request.path, &full, &m_state->stop, this, &points, &flags->bits);
    if (m_state->stop)
        return ErrAbortedByUser;
    if (second == CMPEG2Analyzer::kCannotOpen)
        return ErrFileNotOpened;

    FileSys::FileTimes times;
    times.SetNow();
    std::unique_ptr<FileSys::File> file =
        FileSys::NewFile(m_request.path, times, 0, static_cast<std::uint64_t>(m_request.size));
    VCDAttributes& attributes = GetVCDAttributes(*file);
    // Hours are folded in: 1 h 2 min gives 62.
    attributes.playMinutes = static_cast<std::uint16_t>(full.hours * 60 + full.minutes);
    attributes.playSeconds = static_cast<std::uint16_t>(full.seconds);
    attributes.playFrames = 0;
    attributes.pal = static_cast<int>(full.frameRate) == 25 ? 1 : 0;
    attributes.endOfFile = 0;
    attributes.endOfRecord = 0;
    std::memset(attributes.subheader, 0, sizeof attributes.subheader);
    attributes.mpeg = 1;
    attributes.scanPoints = std::move(points);
    file->SetAttribute(&kVCDAVFlagsKey, std::move(flags));

    format.Refused = 0;
    // Read before the file is moved away below, since attributes refers into it.
    format.PlayTime = attributes.playMinutes * 60 + attributes.playSeconds;
    if (m_request.segment)
        m_request.project->AddSegmentItem(std::move(file), true);
    else
        m_request.project->AddSequenceTrack(std::move(file), true);
    return ErrNone;
}

void AnalyserThread::ReportDone(int code, const VideoFormat& format)
{
    // The project is idle before the host hears of the end, so the next
    // file can be added from the event's handler. From here on the project
    // may be gone: only the dispatcher, which outlives it, and the shared
    // state are used.
    m_request.project->OnAnalyserDone(m_state);
    if (m_request.callbacks)
        m_request.callbacks->OnVideoScanDone(m_request.path, code, format);
    // Done is set only after the host's handler has returned, so a waiter that sees it knows that
    // call is over.
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->done = true;
    m_state->ended.notify_all();
}

} // namespace Projects
