// The shared command-line reading: a tool's table of words, the flags and
// the drive word.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/framework/CommandLine.h"

using namespace Quorvex;

namespace {

// A tool whose drive letter keeps its case: drive, image file, exit flag.
constexpr CommandWord kImageToolWords[] = {
    {"drive", WordKind::Text}, {"image", WordKind::Path}, {"exit", WordKind::Upper}};

} // namespace

TEST(CommandLine, EachWordIsTakenAsItsRowSays)
{
    const CommandLine full(kImageToolWords, {"e", "/home/u/disc.iso", "-x", "beyond the table"});
    EXPECT_EQ(full["drive"], "e");
    EXPECT_EQ(full["image"], "/home/u/disc.iso");
    EXPECT_EQ(full["exit"], "-X");
    EXPECT_TRUE(ExitAfterRun(full["exit"]));

    const CommandLine folder(kImageToolWords, {"E", "/home/u/out/"});
    EXPECT_EQ(folder["image"], "/home/u/out");
    EXPECT_EQ(folder["exit"], "");
    EXPECT_EQ(CommandLine(kImageToolWords, {"E", "/"})["image"], "/");

    // Without a first word the rest of the line is not read.
    const CommandWord withDefault[] = {{"type", WordKind::Upper, "DVD"}, {"path", WordKind::Path, "none"}};
    const CommandLine empty(withDefault, {"", "/home/u/ignored"});
    EXPECT_EQ(empty["type"], "DVD");
    EXPECT_EQ(empty["path"], "none");

    // A name the table lacks is a fault of the tool, not an empty word.
    EXPECT_THROW((void)full["drvie"], std::out_of_range);
}

TEST(CommandLine, BurnFlagsAndTheDriveWord)
{
    struct Flag {
        const char* word;
        bool burn, continueDisc;
    };
    for (const Flag& f : {Flag{"-B", true, false}, Flag{"-M", false, true}, Flag{"-BM", true, true},
                          Flag{"", false, false}, Flag{"-X", false, false}}) {
        EXPECT_EQ(BurnAtOnce(f.word), f.burn) << f.word;
        EXPECT_EQ(ContinueDisc(f.word), f.continueDisc) << f.word;
    }
    const std::vector<std::string> drives = {"D: ACME DVD", "E: ACME BD", ""};
    EXPECT_EQ(DriveEntryFor(drives, "E"), 1);
    EXPECT_EQ(DriveEntryFor(drives, "D"), 0);
    // Only the entry's first character is compared, with its case.
    for (const char* word : {"E:", "e", "", "F", "ACME"})
        EXPECT_EQ(DriveEntryFor(drives, word), -1) << word;
}
