// Zephrane's window presenter over real burning components on eight
// emulated recorders: one image burned to all of them at once, rewritable
// discs erased, and a recorder failing alone in the middle of a burn.
#include "tests/multidrive/MultidriveKit.h"
#include "tests/multidrive/zephrane/ZephraneFakes.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/multidrive/zephrane/RecorderComponent.h"
#include "tools/multidrive/zephrane/ZephraneMain.h"

#include <map>

namespace ZephraneDrivesTest {

using namespace MultidriveTest;
using ZephraneFakes::FakeView;

// The window over every recorder of a drive set, scanned and shown.
struct DrivesWindow {
    explicit DrivesWindow(Drives& drives) : services(drives.Dir().File("korvane.ini"))
    {
        // Keeps the application data in the drive set's temporary folder, where the ini file is
        // too, rather than in the user's own.
        services.system.appData = drives.Dir().Path();
        std::vector<Zephrane::IRecorderComponent*> rows;
        // The components share one owner queue, so RunMessages counts the messages of all rows
        // together and can't tell which row posted one.
        for (int i = 0; i < Zephrane::kRowCount; ++i) {
            components.push_back(Zephrane::MakeHavlockComponent(owner, &drives.Storage(), &waits));
            rows.push_back(components.back().get());
        }
        presenter = std::make_unique<Zephrane::Tfrm_Main>(rows, services.services, runner, drives.Dir().Path());
        presenter->AttachView(view);
        // Set after AttachView, because the presenter can write this option through
        // SetEjectAfterBurn once it holds the view. The tests read the discs back after a run, so
        // they have to stay in their drives.
        view.ejectAfterBurn = false;
        presenter->Shown();
        // Timers go off here only when fired by hand. The tests look up rows as soon as the window
        // is built, so this has to come before the constructor ends.
        services.timers.Fire(10);
    }

    // The row of a drive letter, by its caption; -1 when not listed.
    int RowOf(char letter) const
    {
        // rfind from position 0 matches only at the start of the caption, so "E: " further inside
        // a drive's name does not count.
        for (size_t i = 0; i < view.rows.size(); ++i)
            if (view.rows[i].caption.rfind(std::string(1, letter) + ": ", 0) == 0)
                return int(i);
        return -1;
    }
    // An unlisted letter gives -1, which at() rejects with an exception instead of returning some
    // other row's status.
    const std::string& StatusOf(char letter) const { return view.rows.at(size_t(RowOf(letter))).status; }

    // Runs the rows' done events as the window's thread would, then lets
    // the run's timer see the end.
    void WaitForRun(size_t rows, int timerMs)
    {
        // `rows` is the number of done messages to expect, not of rows in the window: a row
        // refused before its burn starts posts none. A failed ASSERT leaves only this helper, so
        // the calling test still runs its own checks.
        ASSERT_TRUE(owner.RunMessages(rows));
        services.timers.Fire(timerMs);
        EXPECT_FALSE(presenter->AnyRowBusy());
        EXPECT_TRUE(view.enabled);
    }

    // Members are destroyed from the last to the first. The presenter holds bare pointers to the
    // components and uses the view and runner, and the components hold pointers to owner and
    // waits, so each must stay declared after what it uses. The Drives object is the caller's and
    // has to outlive the window.
    QueueOwner owner;
    FastWaits waits;
    std::vector<std::unique_ptr<Zephrane::IRecorderComponent>> components;
    FormFakes::Services services;
    FormFakes::Runner runner{services.timers};
    FakeView view;
    std::unique_ptr<Zephrane::Tfrm_Main> presenter;
};

constexpr const char* kBurnSucceeded = "Burn process completed successfully";

TEST(ZephraneDrives, OneImageBurnedOnEightMixedRecordersLeavesEachDiscHoldingItPadded)
{
    REQUIRE_TOOLS("genisoimage", "isoinfo");
    const std::string media[] = {"DVD+R", "DVD-R", "DVD+RW", "BD-R", "CD-R", "DVD+R", "BD-R", "DVD-R"};
    std::string set;
    for (int i = 0; i < 8; ++i)
        set += std::string("[") + char('E' + i) + ":]\nwrites = " + media[i] + "\nmedium = " + media[i] +
               "\ncapacity = 20000\n";
    Drives drives(set);
    const std::string iso = MakeOddSizedImage(drives.Dir());
    const std::string image = TempDir::Read(iso);
    // Proves that the image needs padding. The five bytes appended after whole sectors leave a
    // remainder of 5, so 2043 zeros must follow on the disc; with an even size the padding would
    // go untested.
    ASSERT_NE(image.size() % 2048, 0u);

    DrivesWindow window(drives);
    ASSERT_EQ(window.view.rows.size(), 8u);
    window.view.image = iso;
    window.presenter->BurnClicked();
    window.WaitForRun(8, 100);

    const CommandResult fromImage = RunCommand("isoinfo -R -l -i " + ShellQuote(iso) + " 2>&1");
    EXPECT_EQ(window.presenter->ExitCode(), 0);
    for (int i = 0; i < 8; ++i) {
        const char letter = char('E' + i);
        SCOPED_TRACE(std::string(1, letter) + ": " + media[i]);
        EXPECT_EQ(window.StatusOf(letter), kBurnSucceeded);
        const std::string disc = drives.DiscBytes(std::string(1, letter) + ":");
        // The export runs to the end of the disc, which may lie beyond the image, so only the
        // leading part is compared.
        ASSERT_GE(disc.size(), PaddedToSectors(image).size());
        EXPECT_EQ(disc.substr(0, PaddedToSectors(image).size()), PaddedToSectors(image));
        // DiscBytes wrote this file a moment ago, as export-E.img for drive E, so it must be
        // called first.
        const std::string exported = drives.Dir().File(std::string("export-") + letter + ".img");
        const CommandResult fromDisc = RunCommand("isoinfo -R -l -i " + ShellQuote(exported) + " 2>&1");
        // Equal listings show that the file system on the disc still reads as it does in the
        // image, beyond the bytes being the same.
        EXPECT_EQ(fromDisc.output, fromImage.output);
    }
}

TEST(ZephraneDrives, ARecorderFailingMidBurnFailsItsRowInRedWhileTheOtherSevenFinish)
{
    std::string set;
    for (int i = 0; i < 8; ++i)
        set += std::string("[") + char('E' + i) + ":]\nwrites = DVD+R BD-R\nmedium = " + (i % 2 ? "BD-R" : "DVD+R") +
               "\ncapacity = 4000\n";
    Drives drives(set);
    const std::string iso = drives.Dir().Write("image.iso", std::string(300 * 2048, 'x'));
    // Set before the burn starts. 100 lies well inside the 300 sectors of the image, so the drive
    // has already taken data when it fails.
    drives.Recorder("G:")->Faults().WriteErrorAt(100);

    DrivesWindow window(drives);
    window.view.image = iso;
    window.presenter->BurnClicked();
    // The failing row posts its done message like the others, hence eight.
    window.WaitForRun(8, 100);

    const auto& failing = window.view.rows.at(size_t(window.RowOf('G')));
    EXPECT_EQ(failing.status, "Burn process failed (Hardware Error 3072)");
    EXPECT_TRUE(failing.red);
    // The reason is the row's caption followed by its status. The drive name in between is left
    // unchecked.
    const std::string& reason = window.presenter->Outcome().Reason();
    EXPECT_TRUE(reason.starts_with("G: ") && reason.ends_with(": Burn process failed (Hardware Error 3072)")) << reason;
    // One failed row is enough for exit code 1, though seven discs were burned.
    EXPECT_EQ(window.presenter->ExitCode(), 1);
    for (char letter : std::string("EFHIJKL")) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(window.StatusOf(letter), kBurnSucceeded);
        EXPECT_FALSE(window.view.rows.at(size_t(window.RowOf(letter))).red);
        EXPECT_EQ(drives.DiscBytes(std::string(1, letter) + ":").substr(0, 300 * 2048), std::string(300 * 2048, 'x'));
    }
}

TEST(ZephraneDrives, AnImageThatIsMissingOrLargerThanADiscFailsItsRowsWithWhyBeforeAnyWrite)
{
    Drives drives("[E:]\nwrites = CD-R\nmedium = CD-R\ncapacity = 1000\n"
                  "[F:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 4000\n");
    DrivesWindow window(drives);
    window.view.image = drives.Dir().File("missing.iso");
    window.presenter->BurnClicked();
    // No messages are run first: a missing file is refused inside BurnClicked itself, so both rows
    // already show their failure.
    for (const char letter : {'E', 'F'}) {
        EXPECT_EQ(window.StatusOf(letter), "Burn process failed (Error opening file \\" + window.view.image + "\\)");
        EXPECT_TRUE(window.view.rows.at(size_t(window.RowOf(letter))).red);
    }

    // 1500 sectors exceed the 1000 of E but fit the 4000 of F, so a single click gives one refusal
    // and one burn.
    window.view.image = drives.Dir().Write("image.iso", std::string(1500 * 2048, 'x'));
    window.presenter->BurnClicked();
    // Only F gets as far as posting a done message. Waiting for two would run into the time limit
    // and fail.
    window.WaitForRun(1, 100);
    EXPECT_EQ(window.StatusOf('E'),
              "Burn process failed (Image of 1500 blocks is larger than the disc of 1000 blocks: \\" +
                  window.view.image + "\\)");
    EXPECT_TRUE(window.view.rows.at(size_t(window.RowOf('E'))).red);
    EXPECT_EQ(drives.Recorder("E:")->Counters().writeCommands, 0u);
    EXPECT_EQ(window.StatusOf('F'), kBurnSucceeded);
}

TEST(ZephraneDrives, AnImageThatCannotBeReadPartWayFailsItsRowAndLeavesTheDiscUnclosed)
{
    // At 1x the writer takes seconds for what the full queue holds, so the
    // image is cut while the reader still has its tail to read.
    Drives drives("[E:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 20000\nwrite-speed = 1385\nbuffer-kb = 256\n");
    // 33 of the image's 36 MiB stay, that is 16896 of 18432 sectors. The whole image would fit the
    // 20000 sectors of the disc, so size can't be what stops the burn.
    const uint64_t cut = 33 * 1024 * 1024;
    const std::string iso = drives.Dir().Write("image.iso", std::string(36 * 1024 * 1024, 'v'));
    DrivesWindow window(drives);
    Zephrane::IRecorderComponent& component = *window.components.at(size_t(window.RowOf('E')));
    window.view.image = iso;
    window.presenter->BurnClicked();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    // Cutting the file before the burn is under way would test a shorter image instead of a read
    // error. The deadline keeps a burn that never starts from hanging the test.
    while (component.BlocksWritten() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::filesystem::resize_file(iso, cut);
    window.WaitForRun(1, 100);

    // The message names the first byte that could not be read, which is exactly the new length of
    // the file, 34603008.
    const std::string why =
        "Burn process failed (Error reading file at byte " + std::to_string(cut) + " (end of file): \\" + iso + "\\)";
    EXPECT_EQ(window.StatusOf('E'), why);
    EXPECT_TRUE(window.view.rows.at(size_t(window.RowOf('E'))).red);
    EXPECT_TRUE(window.presenter->Outcome().Reason().ends_with(why)) << window.presenter->Outcome().Reason();
    EXPECT_EQ(window.presenter->ExitCode(), 1);
    EXPECT_GT(component.BlocksWritten(), 0u);
    // Fewer than the 16896 sectors left in the file reach the disc: the failed read ends the burn
    // before everything queued is written.
    EXPECT_LT(component.BlocksWritten(), cut / 2048);
    // The cut-off track stays open: neither its session nor the disc was closed.
    const DiscLook look = Look(drives, 'E');
    // Look takes both values from one byte of the drive's reply: 0x05, for example, gives status 1
    // from the low two bits and session state 1 from the next two.
    EXPECT_EQ(look.status, 1);
    EXPECT_EQ(look.lastSession, 1);
}

TEST(ZephraneDrives, EraseLeavesEachRewritableDiscBlank)
{
    struct Case {
        char letter;
        const char* medium;
        bool sequential; // reads as an empty disc afterwards; else its first sectors are zeros
    } cases[] = {{'E', "CD-RW", true}, {'F', "DVD+RW", false}, {'G', "DVD-RW", true}, {'H', "BD-RE", false}};
    std::string set;
    std::vector<std::pair<std::string, std::string>> files;
    for (const Case& c : cases) {
        set += DriveSection(c.letter, c.medium, "closed");
        // The name has to match the backing line that DriveSection writes for the same letter, or
        // the disc would not start with this image.
        files.emplace_back(std::string(1, c.letter) + ".img", SmallIsoImage());
    }
    Drives drives(set, false, files);
    // Without a volume descriptor in sector 16 beforehand, a disc that was blank all along would
    // pass the checks below.
    for (const Case& c : cases)
        ASSERT_EQ(Look(drives, c.letter).sector16[0], 1) << c.letter << ": the disc holds no volume to erase";
    DrivesWindow window(drives);
    ASSERT_EQ(window.view.rows.size(), 4u);
    window.presenter->EraseClicked();
    window.WaitForRun(4, 1000);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.medium);
        EXPECT_EQ(window.StatusOf(c.letter), "Disc erased successfully");
        const DiscLook look = Look(drives, c.letter);
        // A blank sequential disc may refuse to read sector 16, which leaves the bytes empty, and
        // AllZero is false for empty input; so its disc status is checked instead. For the other
        // two that same rule keeps a failed read from passing as zeros.
        if (c.sequential)
            EXPECT_EQ(look.status, 0);
        else
            EXPECT_TRUE(AllZero(look.sector16));
    }
}

} // namespace ZephraneDrivesTest
