// The MPEG-list exports with Video CD projects made through the library,
// and the project exports that replace or empty a project while its scan
// runs: the scan is stopped and waited for first.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/public/kestrom.h"
#include "tests/testkit/TempDir.h"

namespace {

struct ScanEnds {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> codes;

    static void OnDone(const char16_t*, const char16_t*, int32_t code, VideoFormat, void* user)
    {
        auto* self = static_cast<ScanEnds*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->codes.push_back(code);
        self->changed.notify_all();
    }
    int Wait(std::size_t n)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(30), [&] { return codes.size() >= n; });
        return codes.size() >= n ? codes[n - 1] : -1;
    }
};

class MpegExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Initialize(0, 0), ErrNone);
        ASSERT_EQ(SetVideoScanDoneEventCallback(&ScanEnds::OnDone, &m_ends), ErrNone);
        // A Super Video CD stream's sequence header, then a gigabyte of
        // nothing (a sparse file) that keeps the full scan busy.
        m_stream = m_dir.Write("long.mpg", std::string("\0\0\1\xB3\x1E\x02\x40\x23\x06\x24\xA3\x80", 12));
        std::filesystem::resize_file(m_stream, std::uintmax_t(1) << 30);
        m_path = std::u16string(m_stream.begin(), m_stream.end());
    }
    void TearDown() override { DeInitialize(); }

    int StartScan()
    {
        AddFileRecord record{};
        record.SourceFilePath = m_path.c_str();
        record.DestinationPath = u"";
        record.FileName = u"long.mpg";
        return AddFile(record);
    }

    TempDir m_dir;
    std::string m_stream;
    std::u16string m_path;
    ScanEnds m_ends;
};

} // namespace

TEST_F(MpegExportsTest, AnswersWithAndWithoutAVideoCdProject)
{
    // The start-up project is an ISO project: not one of these.
    EXPECT_EQ(GetMpegCount(), ErrNotAllowed);
    EXPECT_EQ(StopMpegAction(), ErrNotAllowed);
    EXPECT_EQ(SetVCDKeyHandler(0, 1, 0), ErrNotAllowed);

    ASSERT_EQ(CreateProject(4, -1), ErrNone);
    EXPECT_EQ(GetMpegCount(), 0);
    EXPECT_EQ(StopMpegAction(), ErrNotAllowed);
    EXPECT_EQ(EraseMpegByIndex(0), ErrNotAllowed);
    EXPECT_EQ(SetVCDKeyHandler(0, 1, 0), ErrBadParameter);
    EXPECT_EQ(SetVCDTimeOutHandler(0, 5, 0), ErrBadParameter);

    ASSERT_EQ(StartScan(), ErrNone);
    EXPECT_EQ(StartScan(), ErrNotAllowed);
    EXPECT_EQ(StopMpegAction(), ErrNone);
    EXPECT_EQ(m_ends.Wait(1), ErrAbortedByUser);
    EXPECT_EQ(GetMpegCount(), 0);
}

TEST_F(MpegExportsTest, ProjectChangesStopARunningScanFirst)
{
    ASSERT_EQ(CreateProject(4, -1), ErrNone);
    ASSERT_EQ(StartScan(), ErrNone);
    EXPECT_EQ(ClearAll(), ErrNone);
    EXPECT_EQ(m_ends.Wait(1), ErrAbortedByUser);
    EXPECT_EQ(GetMpegCount(), 0);

    ASSERT_EQ(StartScan(), ErrNone);
    EXPECT_EQ(CreateProject(4, -1), ErrNone);
    EXPECT_EQ(m_ends.Wait(2), ErrAbortedByUser);

    ASSERT_EQ(StartScan(), ErrNone);
    EXPECT_EQ(DeleteProject(), ErrNone);
    EXPECT_EQ(m_ends.Wait(3), ErrAbortedByUser);
}
