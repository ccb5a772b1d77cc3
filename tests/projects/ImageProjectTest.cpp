// The image project: an image file burned unchanged as one track, its
// checks before the burn, and a source that shrinks during the burn.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/projects/image/ImageProject.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/logging/KLogger.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/RandomBytes.h"

using Platform::MediumKind;
using Projects::ImageProject;

namespace {

class ImageProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_events.logger = &m_log;
        ASSERT_EQ(m_project.SetDefaultOptions(), ErrNone);
    }

    int Add(const std::string& path)
    {
        return m_project.AddFile(KString::FromUtf8(path.c_str()), KString(), KString(), 0);
    }

    bool InfoNames(const std::string& path) const
    {
        for (const auto& line : m_events.infoTexts)
            if (std::string(line.text.Utf8Str()).find(path) != std::string::npos)
                return true;
        return false;
    }

    TempDir m_dir;
    KLogger m_log;
    FakeCallBacks m_events;
    ImageProject m_project{&m_events};
};

} // namespace

TEST_F(ImageProjectTest, SizeMediaAndWriteMethodChecks)
{
    const std::string image = m_dir.Write("odd.iso", RandomBytes(2049, 1));
    EXPECT_EQ(m_project.GetImageSize(), 0u);
    ASSERT_EQ(Add(m_dir.Write("first.iso", RandomBytes(4096, 2))), ErrNone);
    ASSERT_EQ(Add(image), ErrNone);
    // A second image replaces the first.
    ASSERT_EQ(m_project.GetRoot()->GetSize(), 1u);
    EXPECT_NE(m_project.GetRoot()->FindByPath(KString(u"\\Image")), nullptr);
    EXPECT_EQ(m_project.GetImageSize(), 2049u);

    HurryingClock clock;
    KClockScope scope(clock);
    {
        // 2049 bytes take two sectors.
        TempDir dir;
        RecorderUnderTest oneSector(dir, MediumKind::CdR, 1);
        EXPECT_EQ(m_project.Prepare(oneSector.device.get()), ErrTooMuchData);
        std::unique_ptr<TaskList> tasks;
        EXPECT_EQ(m_project.CreateBurnTasks(oneSector.device.get(), tasks), ErrNotAllowed);
    }
    {
        TempDir dir;
        RecorderUnderTest twoSectors(dir, MediumKind::CdR, 2);
        EXPECT_EQ(m_project.Prepare(twoSectors.device.get()), ErrNone);
    }
    // Disc at once asks for a CD; the burn itself is track at once.
    Projects::ProjectOptions options;
    options.WriteMethod = 1;
    m_project.ApplyOptions(options);
    TempDir dvdDir;
    RecorderUnderTest dvd(dvdDir, MediumKind::DvdPlusR);
    EXPECT_EQ(m_project.Prepare(dvd.device.get()), ErrNotWritableWithMethod);

    EXPECT_TRUE(m_project.IsMediumSupported(DrvLib::MediumType(DrvLib::MediumType::BDR)));
    EXPECT_FALSE(m_project.IsMediumSupported(DrvLib::MediumType(DrvLib::MediumType::BDRRRM)));
    EXPECT_EQ(m_project.Prepare(dvd.device.get()), ErrNotWritableWithMethod);
}

TEST_F(ImageProjectTest, SourcesThatAreNoReadableFileAreRefusedNamingThem)
{
    EXPECT_EQ(Add(m_dir.File("missing.iso")), ErrInvalidSourcePath);
    EXPECT_EQ(Add(m_dir.Path().string()), ErrInvalidSourcePath);
    // A FIFO would hold the burn until a writer came, or feed it anything.
    const std::string fifo = m_dir.File("image.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Add(fifo), ErrInvalidSourcePath);
    EXPECT_TRUE(InfoNames(fifo));
    EXPECT_EQ(m_project.GetImageFile(), nullptr);
    TempDir dir;
    RecorderUnderTest cd(dir, MediumKind::CdR);
    EXPECT_EQ(m_project.Prepare(cd.device.get()), ErrNotReady);
}

TEST_F(ImageProjectTest, AnImageThatShrinksDuringTheBurnFailsNamingIt)
{
    const std::string image = m_dir.Write("shrinking.iso", RandomBytes(4 * 1024 * 1024, 3));
    ASSERT_EQ(Add(image), ErrNone);
    HurryingClock clock;
    KClockScope scope(clock);
    TempDir dir;
    RecorderUnderTest dvd(dir, MediumKind::DvdPlusR);
    ASSERT_EQ(m_project.Prepare(dvd.device.get()), ErrNone);
    std::unique_ptr<TaskList> tasks;
    ASSERT_EQ(m_project.CreateBurnTasks(dvd.device.get(), tasks), ErrNone);
    std::filesystem::resize_file(image, 1024 * 1024);
    int result = ErrNone;
    for (std::size_t i = 0; i < tasks->GetTaskCount() && result == ErrNone; ++i)
        result = tasks->GetTask(i)->Run(dvd.device.get());
    // A read failure, not a disc completed with zeros; the engine log
    // names the image's entry.
    EXPECT_EQ(result, ErrUnrecoveredRead);
    const std::string logFile = m_dir.File("engine.log");
    ASSERT_EQ(m_log.SaveToFile(KString::FromUtf8(logFile.c_str())), 0);
    std::ifstream in(logFile);
    std::string log((std::istreambuf_iterator<char>(in)), {});
    std::erase(log, '\0'); // UTF-16 as the log is stored; the text is ASCII
    EXPECT_NE(log.find("error has occurred while reading the file Image"), std::string::npos) << log;
}
