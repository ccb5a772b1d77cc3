// Video CD projects driven as a host would (add, wait for the scan, burn)
// with a dispatcher that records the scan events from the analyser thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/media/video/VCDProject.h"
#include "tests/testkit/FakeCallBacks.h"

class ScanCallBacks : public FakeCallBacks {
public:
    struct ScanDone {
        KString path;
        int code = -1;
        VideoFormat format{};
    };
    struct AddedFile {
        KString source, name;
        std::int64_t size = 0;
    };

    void OnVideoScanProgress(float done, const KString&) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        lastProgress = done;
        ++progressCalls;
    }
    void OnVideoScanDone(const KString& path, int code, const VideoFormat& format) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        done.push_back({path, code, format});
        m_changed.notify_all();
    }
    void OnAddFile(const KString& source, const KString& name, const KString&, const KString&, std::int64_t,
                   std::uint32_t, std::int64_t size) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        added.push_back({source, name, size});
    }
    void OnInfoText(const KString& text, int level) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        FakeCallBacks::OnInfoText(text, level);
    }

    // The n-th scan's end (1-based), waited for up to a minute.
    ScanDone WaitForScan(std::size_t n)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(60), [&] { return done.size() >= n; });
        EXPECT_GE(done.size(), n) << "no end of scan " << n;
        return done.size() >= n ? done[n - 1] : ScanDone{};
    }
    std::size_t DoneCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return done.size();
    }
    std::vector<AddedFile> Added()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return added;
    }

    float lastProgress = 0;
    int progressCalls = 0;
    std::vector<ScanDone> done;
    std::vector<AddedFile> added;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// Adds the file at the root (or in "SEGMENT") and waits for its scan.
inline ScanCallBacks::ScanDone AddAndScan(Projects::VCDProjectBase& project, ScanCallBacks& events,
                                          const std::string& path, bool segment = false)
{
    const std::size_t before = events.DoneCount();
    EXPECT_EQ(project.AddFile(KString(path.c_str()), segment ? KString(u"\\SEGMENT") : KString(), KString(u"clip"), 0),
              0);
    return events.WaitForScan(before + 1);
}
