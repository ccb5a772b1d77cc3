// Brasko's command line, window settings, disc label and speed list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/testkit/TempDir.h"
#include "tools/framework/compilation/DataToolCommandLine.h"
#include "tools/data/brasko/BraskoMedia.h"
#include "tools/framework/compilation/DataToolSettings.h"

using namespace Quorvex;

// Checks the rules behind the tool that need no window: how command-line words and paths are read,
// how window settings, colours and label templates are stored or expanded, and how a disc leads to
// a size, a speed list and a verdict before burning. Most tests walk a table of inputs and
// expected results and name the failing row. The drive is replaced by small functions that set,
// read and name a speed, so the speed list is tested without hardware. Settings are written to
// temporary files, and the round trip loads them again from there.
TEST(DataToolCommandLine, WordsBecomeTheSixFields)
{
    struct Case {
        std::vector<std::string> words;
        DataToolArguments expected;
    };
    // Words count by position, and missing ones stay empty, except that the type becomes DATA.
    // Type, drive and switches are put in capitals, while path and name keep their letters. A
    // closing slash is dropped from a path, but "/" alone stays, as it would otherwise be empty.
    const Case cases[] = {
        {{}, {"DATA", "", "", "", "", ""}},
        // The launcher's call: the type alone.
        {{"iso"}, {"ISO", "", "", "", "", ""}},
        {{"udf", "/home/u/Photos/*", "e", "-b", "Holiday", "-x"},
         {"UDF", "/home/u/Photos/*", "E", "-B", "Holiday", "-X"}},
        {{"Boot", "/srv/disc/", "f", "-bm"}, {"BOOT", "/srv/disc", "F", "-BM", "", ""}},
        {{"DATA", "/"}, {"DATA", "/", "", "", "", ""}},
        {{"data", "/a", "E:", "-m", "Name kept As Given"}, {"DATA", "/a", "E:", "-M", "Name kept As Given", ""}},
    };
    for (const Case& c : cases) {
        const DataToolArguments parsed = ParseDataToolArguments(c.words);
        const std::string where = c.words.empty() ? "(none)" : c.words[0];
        EXPECT_EQ(parsed.compilationType, c.expected.compilationType) << where;
        EXPECT_EQ(parsed.path, c.expected.path) << where;
        EXPECT_EQ(parsed.drive, c.expected.drive) << where;
        EXPECT_EQ(parsed.burn, c.expected.burn) << where;
        EXPECT_EQ(parsed.name, c.expected.name) << where;
        EXPECT_EQ(parsed.exit, c.expected.exit) << where;
    }
    // The empty word holds the place of the name, so that -x still lands in the sixth field. -bm
    // means both burning at once and continuing the disc; -M alone means only the latter.
    const DataToolArguments both = ParseDataToolArguments({"DATA", "/a", "E", "-bm", "", "-x"});
    EXPECT_TRUE(both.BurnAtOnce());
    EXPECT_TRUE(both.ContinueDisc());
    EXPECT_TRUE(both.ExitAfterBurn());
    const DataToolArguments merge = ParseDataToolArguments({"DATA", "/a", "E", "-M"});
    EXPECT_FALSE(merge.BurnAtOnce());
    EXPECT_TRUE(merge.ContinueDisc());
}

TEST(DataToolCommandLine, PathKinds)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "folder");
    std::ofstream(dir.File("folder/one")) << "1";
    std::ofstream(dir.File("folder/two")) << "2";
    // Paths under /nowhere do not exist, so those rows are decided by name alone: .VxCl matches in
    // any letter case, while templist.tmp has to match exactly. The Folder row needs the real
    // folder created above.
    const std::map<std::string, CommandPathKind> cases = {
        {dir.File("folder") + "/*", CommandPathKind::FolderContents},
        {"/nowhere/templist.tmp", CommandPathKind::TempList},
        // Another letter case is an ordinary file.
        {"/nowhere/TempList.tmp", CommandPathKind::File},
        {dir.File("folder"), CommandPathKind::Folder},
        {"/nowhere/backup.VxCl", CommandPathKind::CompilationFile},
        {"/nowhere/missing.txt", CommandPathKind::File},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(ClassifyCommandPath(path), kind) << path;
    std::vector<std::string> entries = FolderEntries(dir.File("folder") + "/*");
    // The order in which a folder's entries are read is not fixed, so they are sorted before
    // comparing.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{dir.File("folder/one"), dir.File("folder/two")}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(FolderEntries("/nowhere/*").empty());
}

TEST(DataToolSettings, WindowKeysRoundTripAndMissingOnesStayUnset)
{
    TempDir dir;
    // Loading a file that is not there leaves every key missing: sizes and columns stay unset,
    // while colour and switches have defaults.
    TSettingsFile empty(dir.File("empty.ini"));
    empty.Load();
    const DataToolWindowSettings defaults = ReadDataToolWindowSettings(empty);
    EXPECT_FALSE(defaults.width.has_value());
    EXPECT_FALSE(defaults.columns[0].has_value());
    EXPECT_EQ(defaults.discColor, 0x00ABA601u);
    EXPECT_TRUE(defaults.confirm);
    EXPECT_TRUE(defaults.saveLog);

    TSettingsFile settings(dir.File("korvane.ini"));
    settings.Load();
    // An older value in the file must not show through: after the state is written, 1 is read back
    // for the file system.
    settings.WriteString("Korvane", "FS", "7");
    DataToolWindowState state;
    state.height = 500;
    state.width = 700;
    state.columns = {300, 100, 150, 120};
    state.device = 2;
    state.fileSystem = 1;
    state.discColor = 0x00102030;
    WriteDataToolWindowState(settings, state);
    ASSERT_TRUE(settings.Save());
    // A second object reads the saved file, so the values below come from the disk and not from
    // the first object's memory.
    TSettingsFile again(dir.File("korvane.ini"));
    again.Load();
    EXPECT_EQ(again.ReadString("Korvane", "DiscColor", ""), "$00102030");
    const DataToolWindowSettings read = ReadDataToolWindowSettings(again);
    EXPECT_EQ(read.width, 700);
    EXPECT_EQ(read.height, 500);
    EXPECT_EQ(read.columns[3], 120);
    EXPECT_EQ(read.device, 2);
    EXPECT_EQ(read.fileSystem, 1);
    EXPECT_EQ(read.discColor, 0x00102030u);

    // Maximized writes nothing of the size.
    TSettingsFile maximized(dir.File("max.ini"));
    // The state still holds a width of 700; that "none" comes back shows that the key was not
    // written.
    state.maximized = true;
    WriteDataToolWindowState(maximized, state);
    EXPECT_EQ(maximized.ReadString("DataCD", "Width", "none"), "none");
    EXPECT_TRUE(maximized.ReadBool("DataCD", "Maximized", false));
}

TEST(DataToolSettings, ColoursInTheSettingsSyntax)
{
    // A leading $ means hexadecimal, and without it the text is decimal, so "$ff" and "255" are
    // the same colour.
    EXPECT_EQ(ParseSettingsColor("$00ABA601"), 0x00ABA601u);
    EXPECT_EQ(ParseSettingsColor("$ff"), 0xFFu);
    EXPECT_EQ(ParseSettingsColor("255"), 255u);
    // Refused are empty texts, a lone $, words, nine hex digits (more than 32 bits), a minus sign
    // and trailing letters.
    for (const char* bad : {"", "$", "blue", "$12345678A", "-1", "12x"})
        EXPECT_FALSE(ParseSettingsColor(bad).has_value()) << bad;
    // Filled up with zeros to eight digits.
    EXPECT_EQ(FormatSettingsColor(0xABCDEF), "$00ABCDEF");
}

TEST(DataToolSettings, LabelTemplates)
{
    std::tm now{};
    // std::tm counts years from 1900 and months from 0, so month 2 is March and must come out as
    // "03".
    now.tm_year = 2025 - 1900;
    now.tm_mon = 2;
    now.tm_mday = 3;
    now.tm_hour = 14;
    now.tm_min = 5;
    // Names between percent signs match in any letter case, and %mm% is the month; the minutes
    // appear only inside %time%, here 14:05 as "1405". The 2 in the results is the disc number
    // passed below.
    const std::map<std::string, std::string> cases = {
        {"%time%_%dd%%mm%%yyyy%", "1405_03032025"},
        {"Backup %DISC%", "Backup 2"},
        {"%YY%-%Mm%", "25-03"},
        {"plain", "plain"},
        {"%disc%%disc%", "22"},
    };
    for (const auto& [pattern, label] : cases)
        EXPECT_EQ(ExpandDiscLabel(pattern, now, 2), label) << pattern;
}

TEST(BraskoMedia, SpeedListStepsDownByTheOneTimesSpeed)
{
    // A DVD drive offering 16x, 12x, 8x, 4x (1385 KB/s each x).
    int current = 0;
    // Like a drive, it settles on the fastest offered speed not above the wanted one: 10x (13850)
    // becomes 8x (11080). Anything below 4x still gives 4x, so a caller stepping down stops seeing
    // changes there.
    auto snap = [](int speed) {
        for (int factor : {16, 12, 8, 4})
            if (speed >= factor * 1385)
                return factor * 1385;
        return 4 * 1385;
    };
    // A negative speed asks for the maximum. Adding 692, half of 1385, before the division rounds
    // to the nearest whole x.
    SpeedProbe drive{[&](int speed) { current = speed < 0 ? 16 * 1385 : snap(speed); }, [&] { return current; },
                     [](int speed) { return std::to_string((speed + 692) / 1385) + "x"; }};
    // Asking for one x less than 16x gives 12x, one less than that 8x, and then 4x, so each
    // offered speed is listed once.
    const SpeedList list = DriveSpeedList(drive);
    EXPECT_EQ(list.oneTimes, 1385);
    EXPECT_EQ(list.entries, (std::vector<std::string>{"16x", "12x", "8x", "4x"}));
    // With neither flag the fastest entry is chosen and with the second flag the next one down;
    // the first flag picks the slowest and overrides the second.
    EXPECT_EQ(ChosenSpeedIndex(list, false, false), 0);
    EXPECT_EQ(ChosenSpeedIndex(list, false, true), 1);
    EXPECT_EQ(ChosenSpeedIndex(list, true, true), 3);
    // The top entry is passed on as -1, the maximum, and not as 16 * 1385. Entry 2 is 8x, or
    // 11080, unless the last argument is set, which gives 1 for it.
    EXPECT_EQ(SpeedForEntry(list, 0, false), -1);
    EXPECT_EQ(SpeedForEntry(list, 2, false), 8 * 1385);
    EXPECT_EQ(SpeedForEntry(list, 2, true), 1);

    // A speed the drive cannot name ends the list at its one entry.
    for (const char* text : {"", "0x"}) {
        // Counts how often a speed is set: a single call shows that no stepping down is tried when
        // the name gives no factor to divide by.
        int calls = 0;
        SpeedProbe unknown{[&](int) { ++calls; }, [] { return 5540; }, [text](int) { return std::string(text); }};
        const SpeedList one = DriveSpeedList(unknown);
        EXPECT_EQ(one.entries.size(), 1u) << text;
        EXPECT_EQ(calls, 1) << text;
        EXPECT_EQ(SpeedForEntry(one, 0, false), -1);
    }
    // A drive that writes nothing lists no speed.
    SpeedProbe reader{[](int) {}, [] { return 0; }, [](int) { return std::string("0x"); }};
    // With no entries there is nothing to choose, so the index is -1, and asking for entry 0
    // anyway must still give -1.
    const SpeedList none = DriveSpeedList(reader);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(ChosenSpeedIndex(none, false, false), -1);
    EXPECT_EQ(SpeedForEntry(none, 0, false), -1);
}

TEST(BraskoMedia, DiscBoxAndFixedLists)
{
    // Arguments are medium code, capacity and the present choice. Code 18 stands for two sizes
    // that only the capacity tells apart, 25e9 and about 50e9 bytes; code 0 with no capacity
    // leaves the present choice as it is.
    EXPECT_EQ(DiscSizeFor(2, 7e8, bdDVD), bdCD);
    EXPECT_EQ(DiscSizeFor(11, 4.7e9, bdCD), bdDVD);
    EXPECT_EQ(DiscSizeFor(15, 8.5e9, bdCD), bdDVDDL);
    EXPECT_EQ(DiscSizeFor(18, 25e9, bdCD), bdBD25);
    EXPECT_EQ(DiscSizeFor(18, 50050629632.0, bdCD), bdBD50);
    EXPECT_EQ(DiscSizeFor(21, 100103356416.0, bdCD), bdBD100);
    EXPECT_EQ(DiscSizeFor(19, 128001769472.0, bdCD), bdBD128);
    EXPECT_EQ(DiscSizeFor(0, 0, bdDVDDL), bdDVDDL);
    EXPECT_EQ(FixedSpeedList(bdBD25).entries, (std::vector<std::string>{"6x", "4x", "2x", "1x"}));
    EXPECT_EQ(FixedSpeedList(bdCD).oneTimes, 150);
    EXPECT_EQ(FixedSpeedList(bdDVDDL).entries.front(), "16x");
    EXPECT_TRUE(IsRewritableMedium(3));
    EXPECT_FALSE(IsRewritableMedium(11));
    EXPECT_TRUE(IsErasableMedium(10));
    EXPECT_FALSE(IsErasableMedium(6));
}

TEST(BraskoMedia, DiscCheckBeforeABurn)
{
    // Codes: 2 CD-R, 3 CD-RW, 10 DVD+RW, 11 DVD+R.
    struct Case {
        const char* what;
        DiscFacts disc;
        bool boot, continued;
        DiscVerdict verdict;
    };
    // The facts are code, state (0 blank, 1 open, 2 closed), bytes used, bytes free, and flags for
    // ISO, Joliet and UDF. A closed write-once disc must be exchanged and a closed rewritable one
    // erased. DVD+RW stays open, so there a file system found on it leads to the question, unless
    // the disc is being continued. A boot disc needs an empty medium, so even an open CD-R with
    // data is turned down.
    const Case cases[] = {
        {"blank DVD+R", {11, 0, 0, 4.7e9}, false, false, DiscVerdict::Burn},
        {"open session with data", {11, 1, 1e6, 4e9, true}, false, false, DiscVerdict::Burn},
        {"same disc closed", {11, 2, 1e6, 0, true}, false, false, DiscVerdict::InsertAnother},
        {"closed CD-RW", {3, 2, 7e8, 0, true}, false, false, DiscVerdict::AskErase},
        {"DVD+RW holding UDF", {10, 1, 1e6, 4e9, false, false, true}, false, false, DiscVerdict::AskErase},
        {"DVD+RW continued in place", {10, 1, 1e6, 4e9, false, false, true}, false, true, DiscVerdict::Burn},
        {"DVD+RW without a file system", {10, 1, 1e6, 4e9}, false, false, DiscVerdict::Burn},
        {"boot onto blank CD-R", {2, 0, 0, 7e8}, true, false, DiscVerdict::Burn},
        {"boot onto used CD-R", {2, 1, 1e6, 6e8, true}, true, false, DiscVerdict::InsertEmpty},
        {"boot onto used CD-RW", {3, 1, 1e6, 6e8, true}, true, false, DiscVerdict::AskErase},
        {"boot onto DVD+RW with Joliet only", {10, 1, 1e6, 4e9, false, true}, true, false, DiscVerdict::AskErase},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckDiscForBurn(c.disc, c.boot, c.continued), c.verdict) << c.what;
}

TEST(BraskoMedia, WhenANewCompilationOffersToContinueTheDisc)
{
    struct Case {
        const char* what;
        DiscFacts disc;
        int sessions;
        bool boot;
        ContinueOffer offer;
    };
    // An offer needs an open disc holding a file system and a compilation that is not for booting.
    // One session gives Ask and three give ChooseSession. The last two rows differ only in the ISO
    // flag, which turns None into Ask.
    const Case cases[] = {
        {"CD-R, one open session", {2, 1, 1e6, 6e8, true}, 1, false, ContinueOffer::Ask},
        {"DVD+R, three sessions", {11, 1, 1e6, 4e9, true}, 3, false, ContinueOffer::ChooseSession},
        {"closed CD-R", {2, 2, 7e8, 0, true}, 1, false, ContinueOffer::None},
        {"blank DVD+R", {11, 0, 0, 4.7e9}, 0, false, ContinueOffer::None},
        {"boot compilation", {2, 1, 1e6, 6e8, true}, 1, true, ContinueOffer::None},
        {"DVD+RW holding ISO", {10, 1, 1e6, 4e9, true}, 1, false, ContinueOffer::Ask},
        {"DVD+RW without a file system", {10, 1, 1e6, 4e9}, 1, false, ContinueOffer::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OfferToContinue(c.disc, c.sessions, c.boot), c.offer) << c.what;
}
