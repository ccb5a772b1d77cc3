// Fakes of the conversion dialog's converter, dvdauthor runner and view.
#pragma once

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/multimedia/velmora/dvd/ChildProcess.h"
#include "tools/multimedia/velmora/dvd/VideoConverter.h"
#include "tools/multimedia/velmora/dvd/VideoForm.h"

namespace VelmoraDvdFakes {

using namespace Velmora;

// Starts nothing: the test sends the notices; each output gets a few bytes.
class FakeConverter : public IVideoConverter {
public:
    struct Started {
        std::string source, target, options;
    };
    bool Ready() override { return ready; }
    bool Load(const std::string& source) override
    {
        // Recorded before the check, so a source that is refused appears in the list too.
        loaded.push_back(source);
        if (unreadable.contains(source)) {
            error = source + ": Invalid data found when processing input";
            return false;
        }
        return true;
    }
    std::string LastError() const override { return error; }
    bool Start(const std::string& source, const std::string& target, const std::string& options,
               std::function<void(const ConvertProgress&)> onProgress,
               std::function<void(const ConvertEnd&)> onEnd) override
    {
        // A refused start leaves no trace: nothing is added to started, no file is made and the
        // callbacks of an earlier start stay in place.
        if (refuseStart) {
            error = "Cannot start ffmpeg: No such file or directory";
            return false;
        }
        started.push_back({source, target, options});
        // The temporary stream closes at once, so the output is complete when Start returns. If
        // its folder does not exist, nothing is written and no error is raised.
        std::ofstream(target, std::ios::binary) << "mpeg";
        // Each start replaces the callbacks of the one before. Until the first start they are
        // empty, and calling an empty std::function throws.
        progress = std::move(onProgress);
        end = std::move(onEnd);
        return true;
    }
    // Sends no end notice; a test that wants one after a stop has to call end itself.
    void Stop() override { ++stops; }

    bool ready = true;
    bool refuseStart = false;
    std::set<std::string> unreadable;
    // The text a test gets when it sets ready to false. A failed Load or Start overwrites it, and
    // a later success does not clear it.
    std::string error = "Cannot find the program ffmpeg.";
    std::vector<std::string> loaded;
    std::vector<Started> started;
    std::function<void(const ConvertProgress&)> progress;
    std::function<void(const ConvertEnd&)> end;
    int stops = 0;
};

class FakeRunner : public IProgramRunner {
public:
    ProgramResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) override
    {
        runs.emplace_back(argv, extraEnv);
        // With startError at 2 the result is {2, -1}, a program that did not start; with 0 it is
        // {0, 0}, a run that ended well.
        return {startError, startError ? -1 : 0};
    }
    int startError = 0;
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> runs;
};

class VideoView : public IVideoView {
public:
    // Captions are kept as a list so a test can check their sequence; the other setters keep only
    // the latest value.
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    void SetLabels(const std::string& e, const std::string& r, const std::string& c) override { labels = {e, r, c}; }
    void SetFileName(const std::string& text) override { file = text; }
    void SetProgress(int value) override { progress = value; }
    void SetPercent(const std::string& text) override { percent = text; }
    void SetElapsed(const std::string& text) override { elapsed = text; }
    void SetRemaining(const std::string& text) override { remaining = text; }
    void SetWritten(const std::string& text) override
    {
        written = text;
        // Called after the text is stored, so the hook sees the new value. It may call back into
        // the presenter.
        if (onWritten)
            onWritten();
    }
    void Close() override { ++closed; }

    std::vector<std::string> captions, labels;
    std::string file, percent, elapsed, remaining, written;
    // Stays at -1 until the first SetProgress, which tells a missing call from a progress of 0.
    int progress = -1;
    int closed = 0;
    std::function<void()> onWritten;
};

} // namespace VelmoraDvdFakes
