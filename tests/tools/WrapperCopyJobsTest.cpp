// The wrapper's disc-copy and image calls over the real engine library on
// software recorders: a disc read into an image, the image burned back,
// a disc copied drive to drive, each compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace fs = std::filesystem;
using namespace Quorvex;

namespace {

class WrapperCopyJobs : public ::testing::Test {
protected:
    // F: holds a closed DVD+R with an ISO image that xorriso made; E: and
    // G: hold blank DVD+R discs.
    void SetUp() override
    {
        REQUIRE_TOOLS("xorriso", "cmp");
        WriteRandomFile(m_work.Path() / "content" / "data.bin", 700 * 1024 + 5, 11);
        WriteRandomFile(m_work.Path() / "content" / "Folder" / "small.txt", 3000, 12);
        m_source = m_work.File("source.iso");
        const CommandResult made = RunCommand("xorriso -outdev " + ShellQuote(m_source) + " -volid COPYME -map " +
                                              ShellQuote(m_work.File("content")) + " / 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        fs::copy_file(m_source, m_work.File("f.img"));
        const std::string drives =
            m_work.Write("drives.txt", "[E:]\nwrites = DVD+R\nmedium = DVD+R\nbacking = e.img\n"
                                       "[F:]\nwrites = DVD+R\nmedium = DVD+R\nstate = closed\nbacking = f.img\n"
                                       "[G:]\nwrites = DVD+R\nmedium = DVD+R\nbacking = g.img\n");
        setenv("KORVANE_DRIVES", drives.c_str(), 1);
        m_sdk = std::make_unique<TQuorvexSDK>(m_dispatcher);
        m_sdk->SetDLLName(KESTROM_LIBRARY);
        m_sdk->Events().OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) {
            m_error = Utf16ToUtf8(error);
            m_done = true;
        });
        Restart();
    }

    void TearDown() override
    {
        if (m_sdk)
            m_sdk->SetActive(false);
    }

    void Restart()
    {
        m_sdk->SetActive(false);
        m_sdk->SetActive(true);
        ASSERT_TRUE(m_sdk->Active()) << m_sdk->LastError();
        ASSERT_TRUE(m_sdk->GetDevices()) << m_sdk->LastError();
        ASSERT_EQ(m_sdk->DeviceCount(), 3);
    }

    // Waits for the job's burn-done event; its error text.
    std::string WaitForJob()
    {
        m_dispatcher->PumpUntil([this] { return m_done; });
        m_done = false;
        return m_error;
    }

    // The first bytes of a disc's backing file equal the file.
    void ExpectDiscHolds(const std::string& backing, const std::string& file)
    {
        const CommandResult same = RunCommand("cmp -n " + std::to_string(fs::file_size(file)) + " " + ShellQuote(file) +
                                              " " + ShellQuote(backing) + " 2>&1");
        EXPECT_EQ(same.exitCode, 0) << same.output;
    }

    TempDir m_work;
    std::string m_source;
    std::shared_ptr<OwnerThreadDispatcher> m_dispatcher = std::make_shared<OwnerThreadDispatcher>();
    std::unique_ptr<TQuorvexSDK> m_sdk;
    bool m_done = false;
    std::string m_error;
};

} // namespace

TEST_F(WrapperCopyJobs, ImageOfADiscBurnsBackSectorForSector)
{
    // The engine reads an image from the read device.
    m_sdk->SetReadDevice(2);
    ASSERT_EQ(m_sdk->LastError(), 0);
    EXPECT_TRUE(m_sdk->PossibleImageTypes().Contains(ffISO));

    const std::string image = m_work.File("copy.iso");
    ASSERT_TRUE(m_sdk->CreateImage(Utf8ToUtf16(image), u"", ffISO, TImageTypes{ffISO}, 8, true)) << m_sdk->LastError();
    ASSERT_EQ(WaitForJob(), "");
    const CommandResult same = RunCommand("cmp " + ShellQuote(m_source) + " " + ShellQuote(image) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;

    // The copier restarts the engine between reading and burning.
    Restart();
    m_sdk->SetBurnDevice(1);
    m_sdk->SetProjectType(ptUDFDVD);
    ASSERT_TRUE(m_sdk->BurnISO(Utf8ToUtf16(image))) << m_sdk->LastError();
    ASSERT_EQ(WaitForJob(), "");
    ExpectDiscHolds(m_work.File("e.img"), m_source);
}

TEST_F(WrapperCopyJobs, DirectCopyWritesTheReadDevicesDiscOntoTheBurnDevice)
{
    m_sdk->SetBurnDevice(3);
    m_sdk->SetReadDevice(2);
    ASSERT_EQ(m_sdk->LastError(), 0);
    ASSERT_TRUE(m_sdk->CopyDisk(wmDAO, rmUserData, false, false, 8, true)) << m_sdk->LastError();
    ASSERT_EQ(WaitForJob(), "");
    ExpectDiscHolds(m_work.File("g.img"), m_source);
}

TEST_F(WrapperCopyJobs, ImageFilePathAndSizeOfAPreparedProject)
{
    EXPECT_TRUE(m_sdk->SetImageFilePath(Utf8ToUtf16(m_work.File("project.iso")))) << m_sdk->LastError();
    m_sdk->SetBurnDevice(1);
    m_sdk->SetProjectType(ptData);
    ASSERT_TRUE(m_sdk->AddFile(Utf8ToUtf16(m_work.File("content/data.bin")), u"\\", u"data.bin", false, spDontSavePath))
        << m_sdk->LastError();
    ASSERT_TRUE(m_sdk->Prepare()) << m_sdk->LastError();
    const double size = m_sdk->ImageSize();
    EXPECT_EQ(m_sdk->LastError(), 0);
    EXPECT_GE(size, 700 * 1024 + 5);
    EXPECT_LT(size, 700 * 1024 + 5 + 1024 * 1024) << "the file and the file system's few sectors";
}
