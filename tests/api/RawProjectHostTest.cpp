// A RAW project burned by a C host through libKestrom.so from its RAW-data
// callback onto a declared DVD+R: the disc holds the sectors the callback
// gave, at the addresses it was asked for; a failing callback fails the
// burn with its code.
#include <gtest/gtest.h>

#include <string>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace {

constexpr int kSectors = 3000;

class RawProjectHost : public ::testing::Test {
protected:
    CommandResult Burn(const std::string& extra)
    {
        const std::string drives = m_work.Write("drives.txt", "[E:]\nproduct = DVD WRITER\nwrites = DVD+R\n"
                                                              "medium = DVD+R\nbacking = dvd.img\ncapacity = 400000\n");
        return RunCommand("KORVANE_DRIVES=" + ShellQuote(drives) + " " + ShellQuote(KESTROM_C_RAW_HOST) + " " +
                          ShellQuote(KESTROM_LIBRARY) + " E: " + std::to_string(kSectors) + " " + extra + " 2>&1");
    }

    TempDir m_work;
};

} // namespace

TEST_F(RawProjectHost, DiscHoldsTheSectorsTheCallbackGave)
{
    const CommandResult run = Burn("");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("structure on an ISO project: 20"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("structure: 2\nstructure: 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event: BurnDone ok"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("callback: first 0 last " + std::to_string(kSectors - 1)), std::string::npos)
        << run.output;

    const std::string disc = TempDir::Read(m_work.File("dvd.img"));
    ASSERT_GE(disc.size(), std::size_t(kSectors) * 2048);
    std::string expected(std::size_t(kSectors) * 2048, '\0');
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>((i / 2048) * 13 + (i % 2048) * 7);
    EXPECT_TRUE(disc.compare(0, expected.size(), expected) == 0);
}

TEST_F(RawProjectHost, FailingCallbackFailsTheBurn)
{
    const CommandResult run = Burn("--fail-at 1000");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("event: BurnDone ok"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event: BurnDone "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("last 999 "), std::string::npos) << run.output;
}
