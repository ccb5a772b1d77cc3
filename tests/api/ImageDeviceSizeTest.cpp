// Data projects laid out for the image device: an image larger than a CD is
// laid out like any other, up to the sizes of the largest discs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "engine/api/Orbisk.h"
#include "engine/projects/IProject.h"
#include "engine/projects/ProjectType.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"
#include "engine/support/public/kestrom.h"
#include "tests/testkit/TempDir.h"

namespace {

constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

// A file of the size that holds no data blocks: laying out never reads it.
std::string SparseFile(const TempDir& dir, const std::string& name, std::int64_t bytes)
{
    std::string path = dir.File(name);
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
    return path;
}

int AddFileAs(const std::string& source, const std::string& name)
{
    return GetEngine()->WithProject([&](Projects::IProject& project) {
        return project.AddFile(KString(source.c_str()), KString(), KString(name.c_str()), 0);
    });
}

class ImageDeviceSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Initialize(0, 1), ErrNone);
        const std::string image = m_dir.File("image.iso");
        const std::u16string path(image.begin(), image.end());
        ASSERT_EQ(SetImageFilePath(path.c_str()), ErrNone);
        ASSERT_EQ(SetBurnDevice(u"#:"), ErrNone);
    }
    void TearDown() override { DeInitialize(); }

    TempDir m_dir;
};

} // namespace

// A compilation of a CD's size, of a DVD's, of a dual-layer DVD's and of a
// BD's, in each data file system: laid out, the image holds every file.
TEST_F(ImageDeviceSize, DataProjectsOfEveryDiscSizeAreLaidOut)
{
    const std::string gib = SparseFile(m_dir, "one-gib.bin", kGiB);
    const std::string small = SparseFile(m_dir, "small.bin", 100 * 1024 * 1024);
    const struct {
        int type;
        int gibFiles;
    } cases[] = {
        {Projects::kProjectISO, 0},  {Projects::kProjectISO, 1},    {Projects::kProjectISO, 5},
        {Projects::kProjectISO, 30}, {Projects::kProjectUDF, 1},    {Projects::kProjectUDF, 9},
        {Projects::kProjectUDF, 30}, {Projects::kProjectISOUDF, 1}, {Projects::kProjectISOUDF, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.gibFiles) + " GiB");
        ASSERT_EQ(CreateProject(c.type, -1), ErrNone);
        ASSERT_EQ(AddFileAs(small, "small.bin"), ErrNone);
        for (int i = 0; i < c.gibFiles; ++i)
            ASSERT_EQ(AddFileAs(gib, "part" + std::to_string(i) + ".bin"), ErrNone);
        ASSERT_EQ(Prepare(), ErrNone);
        double bytes = 0;
        ASSERT_EQ(GetImageSize(&bytes), ErrNone);
        EXPECT_GE(bytes, static_cast<double>(c.gibFiles * kGiB + 100 * 1024 * 1024));
        EXPECT_LT(bytes, static_cast<double>(c.gibFiles * kGiB + 101 * 1024 * 1024));
    }
}
