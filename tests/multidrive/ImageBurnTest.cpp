// One image burned onto several emulated recorders at once, each driven by
// its own component, as the multi-drive window does it.
#include "tests/multidrive/MultidriveKit.h"

#include "discformat/MmcOpcodes.h"
#include "tests/testkit/ExternalTool.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>

using namespace Multidrive;
using namespace MultidriveTest;

namespace {

// Keeps a missing report apart from a good one: looking up a letter that never reported creates an
// entry whose failed flag is false, which alone would look like success.
struct Outcome {
    bool reported = false;
    bool failed = false;
};

} // namespace

TEST(ImageBurn, OneImageOnFiveRecordersAtOnceLeavesEachDiscHoldingItPadded)
{
    REQUIRE_TOOLS("genisoimage", "isoinfo");
    Drives drives("[E:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 20000\n"
                  "[F:]\nwrites = DVD-R\nmedium = DVD-R\ncapacity = 20000\n"
                  "[G:]\nwrites = DVD+RW\nmedium = DVD+RW\ncapacity = 20000\n"
                  "[H:]\nwrites = BD-R\nmedium = BD-R\ncapacity = 20000\n"
                  "[I:]\nwrites = CD-R\nmedium = CD-R\ncapacity = 20000\n");
    const std::string iso = MakeOddSizedImage(drives.Dir());
    const std::string image = TempDir::Read(iso);
    // The image must not end on a sector boundary, or the padding of the last sector would go
    // untested.
    ASSERT_NE(image.size() % 2048, 0u);

    QueueOwner owner;
    FastWaits waits;
    const std::string letters = "EFGHI";
    std::vector<std::unique_ptr<THavlockPro>> components;
    std::map<char, Outcome> outcomes;
    for (char letter : letters) {
        auto component = SelectedComponent(&owner, drives, waits, letter);
        component->SetCacheSize(2); // several fills of the queue per image
        // Moving the unique_ptr into the vector below does not move the component, so this address
        // stays valid for the handler.
        THavlockPro* self = component.get();
        component->OnWriteDone = [&outcomes, letter, self](const void* sender, uint8_t, bool failed) {
            EXPECT_EQ(sender, self);
            outcomes[letter] = {true, failed};
        };
        components.push_back(std::move(component));
    }
    // Every burn is started before the first message is handled, so the five run side by side from
    // the same file.
    for (auto& component : components)
        ASSERT_TRUE(component->BurnISOImage(iso));
    ASSERT_TRUE(owner.RunMessages(letters.size()));

    const std::string expected = PaddedToSectors(image);
    for (size_t i = 0; i < letters.size(); ++i) {
        const char letter = letters[i];
        SCOPED_TRACE(std::string("drive ") + letter);
        EXPECT_TRUE(outcomes[letter].reported);
        EXPECT_FALSE(outcomes[letter].failed);
        EXPECT_EQ(components[i]->ComponentStatus(), csIdle);
        // Both counters are in sectors and include the padded last one, so they match the padded
        // size and not the file's.
        EXPECT_EQ(components[i]->ImageSize(), expected.size() / 2048);
        EXPECT_EQ(components[i]->BlocksWritten(), expected.size() / 2048);
        const std::string disc = drives.DiscBytes(std::string(1, letter) + ":");
        // The disc may hold more than the image, so only the leading part is compared, and this
        // keeps that comparison within the data.
        ASSERT_GE(disc.size(), expected.size());
        EXPECT_TRUE(disc.compare(0, expected.size(), expected) == 0) << "the disc differs from the image";
        // The file system as a program nobody here wrote lists it.
        const std::string exported = drives.Dir().File(std::string("export-") + letter + ".img");
        const CommandResult fromDisc = RunCommand("isoinfo -R -l -i " + ShellQuote(exported) + " 2>&1");
        const CommandResult fromImage = RunCommand("isoinfo -R -l -i " + ShellQuote(iso) + " 2>&1");
        EXPECT_EQ(fromDisc.output, fromImage.output);
        // Error output is merged into both listings, so two identical error messages would pass as
        // equal. A file name known to be in the image rules that out.
        EXPECT_NE(fromDisc.output.find("notes.txt"), std::string::npos) << fromDisc.output;
    }
}

TEST(ImageBurn, ARecorderFailingMidBurnFailsAloneWhileTheOthersFinish)
{
    Drives drives("[E:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 4000\n"
                  "[F:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 4000\n"
                  "[G:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 4000\n");
    const std::string iso = drives.Dir().Write("image.iso", std::string(300 * 2048, 'x'));
    // F fails at sector 100 of 300, well inside the image, so its count of written blocks must
    // stay below 100.
    drives.Recorder("F:")->Faults().WriteErrorAt(100);
    // G is not ready for 200 writes (20 s of retries) in the middle of the burn.
    drives.Recorder("G:")->Faults().FailCommand(Mmc::Write10, {0x02, 0x04, 0x01}, 200, 3);

    QueueOwner owner;
    FastWaits waits;
    auto good = SelectedComponent(&owner, drives, waits, 'E');
    auto bad = SelectedComponent(&owner, drives, waits, 'F');
    auto slow = SelectedComponent(&owner, drives, waits, 'G');
    std::map<const void*, bool> failed;
    // The three components share one handler, and the sender tells them apart, so the order in
    // which the burns end does not matter.
    for (THavlockPro* c : {good.get(), bad.get(), slow.get()})
        c->OnWriteDone = [&failed](const void* sender, uint8_t, bool writeFailed) { failed[sender] = writeFailed; };
    ASSERT_TRUE(good->BurnISOImage(iso));
    ASSERT_TRUE(bad->BurnISOImage(iso));
    ASSERT_TRUE(slow->BurnISOImage(iso));
    ASSERT_TRUE(owner.RunMessages(3));

    // Not-ready answers are retried until the drive accepts the write, so the slow burn must end
    // well and with no sector lost or repeated.
    EXPECT_FALSE(failed.at(slow.get()));
    EXPECT_EQ(drives.DiscBytes("G:").substr(0, 300 * 2048), std::string(300 * 2048, 'x'));
    EXPECT_FALSE(failed.at(good.get()));
    EXPECT_TRUE(failed.at(bad.get()));
    EXPECT_LT(bad->BlocksWritten(), 100u);
    EXPECT_EQ(bad->ComponentStatus(), csIdle);
    // The number joins the additional sense code and its qualifier in decimal: 0x0C * 256 + 0 =
    // 3072.
    EXPECT_EQ(bad->ErrorString(), "Hardware Error 3072"); // write error, 0C/00
    EXPECT_EQ(drives.DiscBytes("E:").substr(0, 300 * 2048), std::string(300 * 2048, 'x'));
}

TEST(ImageBurn, AWriteFailingPartWayLeavesTheDiscUnclosed)
{
    Drives drives("[E:]\nwrites = CD-R\nmedium = CD-R\ncapacity = 4000\n"
                  "[F:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 4000\n"
                  "[G:]\nwrites = DVD-R\nmedium = DVD-R\ncapacity = 4000\n");
    const std::string iso = drives.Dir().Write("image.iso", std::string(300 * 2048, 'x'));
    QueueOwner owner;
    FastWaits waits;
    // The three kinds run one after another, each with a new component and a new result, so
    // nothing carries over from the previous drive.
    for (const char letter : {'E', 'F', 'G'}) {
        SCOPED_TRACE(letter);
        drives.Recorder(std::string(1, letter) + ":")->Faults().WriteErrorAt(100);
        auto component = SelectedComponent(&owner, drives, waits, letter);
        std::optional<bool> failed;
        component->OnWriteDone = [&failed](const void*, uint8_t, bool writeFailed) { failed = writeFailed; };
        ASSERT_TRUE(component->BurnISOImage(iso));
        ASSERT_TRUE(owner.RunMessages(1));
        EXPECT_EQ(failed, std::optional<bool>(true));
        EXPECT_EQ(component->ErrorString(), "Hardware Error 3072");
        // The cut-off track stays open: neither its session nor the disc was closed.
        auto handle = drives.Storage().Open(std::string("\\\\.\\") + letter + ":");
        uint8_t info[34] = {};
        // Byte 8 is the allocation length, the low byte of a big-endian pair; it has to match the
        // 34-byte buffer the reply goes into.
        uint8_t cdb[10] = {Mmc::ReadDiscInformation, 0, 0, 0, 0, 0, 0, 0, sizeof info, 0};
        Platform::PassThroughRequest request{cdb, 10, Platform::DataDirection::In, info, sizeof info, 10};
        ASSERT_TRUE(Platform::CommandSucceeded(handle->Execute(request)));
        // Byte 2 of the reply packs two states: bits 0 and 1 are the disc's, bits 2 and 3 the last
        // session's. For both, 0 means empty and 1 incomplete, so a disc left open ends in binary
        // 0101.
        EXPECT_EQ(info[2] & 3, 1);        // incomplete
        EXPECT_EQ((info[2] >> 2) & 3, 1); // its last session incomplete
    }
}

TEST(ImageBurn, AnAbortRightAfterTheStartEndsTheBurnAsFailed)
{
    // A recorder paced at 1x takes seconds for the image, so the abort
    // always comes while the burn runs, however busy the machine is.
    Drives drives("[E:]\nwrites = DVD+RW\nmedium = DVD+RW\ncapacity = 8000\nwrite-speed = 1385\n");
    // 4096 sectors are 8 MB, close to six seconds at 1385 KB a second.
    const std::string iso = drives.Dir().Write("image.iso", std::string(4096 * 2048, 'y'));
    QueueOwner owner;
    FastWaits waits;
    auto component = SelectedComponent(&owner, drives, waits, 'E');
    // Read twice after an abort, the number is given once.
    component->ErrorNumber();
    component->AbortOperation();
    // Reading the text uses up the error: the first call returns the abort, the second finds
    // nothing left. Code that needs the text twice must keep a copy.
    EXPECT_EQ(component->ErrorString(), "Aborted by user");
    EXPECT_EQ(component->ErrorString(), "Unknown/No Error!");

    std::optional<bool> failed;
    component->OnWriteDone = [&failed](const void*, uint8_t, bool writeFailed) { failed = writeFailed; };
    // The same component burns again after each abort, so a finished abort must not keep the next
    // burn from starting.
    for (int round = 0; round < 5; ++round) {
        // Without the reset, the result of the previous round would pass for this one.
        failed.reset();
        ASSERT_TRUE(component->BurnISOImage(iso));
        component->AbortOperation();
        ASSERT_TRUE(owner.RunMessages(1));
        // Reading an empty optional is undefined, so a missing report has to stop the test before
        // the next line.
        ASSERT_TRUE(failed.has_value());
        EXPECT_TRUE(*failed) << "round " << round;
        EXPECT_EQ(component->ErrorString(), "Aborted by user");
    }
}

TEST(ImageBurn, ASourceThatCannotBeReadIsReportedWithItsPathAndNothingIsBurned)
{
    Drives drives("[E:]\nwrites = DVD+RW\nmedium = DVD+RW\ncapacity = 4000\n");
    QueueOwner owner;
    FastWaits waits;
    auto component = SelectedComponent(&owner, drives, waits, 'E');
    bool reported = false;
    component->OnWriteDone = [&reported](const void*, uint8_t, bool) { reported = true; };

    // On Linux a directory can be opened for reading and fails only when it is read, so the folder
    // covers a case that a plain test for existence would miss.
    for (const std::string& name : {std::string("missing.iso"), std::string("folder.iso")}) {
        const std::string path = drives.Dir().File(name);
        if (name == "folder.iso")
            std::filesystem::create_directories(path);
        // The refusal comes from the call itself, before any write, and the error text carries the
        // full path between backslashes.
        EXPECT_FALSE(component->BurnISOImage(path)) << name;
        EXPECT_EQ(component->ErrorString(), "Error opening file \\" + path + "\\");
    }
    EXPECT_FALSE(reported);
    EXPECT_EQ(drives.Recorder("E:")->Counters().writeCommands, 0u);
}

TEST(ImageBurn, AnImageLargerThanTheDiscIsRefusedWithBothSizesBeforeAnyWrite)
{
    Drives drives("[E:]\nwrites = CD-R\nmedium = CD-R\ncapacity = 1000\n"
                  "[F:]\nwrites = DVD+RW\nmedium = DVD+RW\ncapacity = 1000\n");
    // One byte more than 1000 sectors. The size is rounded up to whole sectors, so the message
    // speaks of 1001 blocks.
    const std::string tooLarge = drives.Dir().Write("large.iso", std::string(1000 * 2048 + 1, 'L'));
    QueueOwner owner;
    FastWaits waits;
    for (const char letter : {'E', 'F'}) {
        SCOPED_TRACE(letter);
        // Noted before the attempt and compared afterwards, because a disc could also be changed
        // by a format or a close, which the count of write commands would not show.
        const uint8_t status = Look(drives, letter).status;
        auto component = SelectedComponent(&owner, drives, waits, letter);
        bool reported = false;
        component->OnWriteDone = [&reported](const void*, uint8_t, bool) { reported = true; };
        EXPECT_FALSE(component->BurnISOImage(tooLarge));
        EXPECT_EQ(component->ErrorString(),
                  "Image of 1001 blocks is larger than the disc of 1000 blocks: \\" + tooLarge + "\\");
        EXPECT_FALSE(reported);
        EXPECT_EQ(drives.Recorder(std::string(1, letter) + ":")->Counters().writeCommands, 0u);
        EXPECT_EQ(Look(drives, letter).status, status) << "the disc was changed";
    }

    // An image the size of the disc fills it.
    const std::string whole = drives.Dir().Write("whole.iso", std::string(1000 * 2048, 'W'));
    // Equal size is the limit that must still be accepted. The refused attempt left the CD-R in E
    // untouched, so the same disc can take this image.
    auto component = SelectedComponent(&owner, drives, waits, 'E');
    std::optional<bool> failed;
    component->OnWriteDone = [&failed](const void*, uint8_t, bool writeFailed) { failed = writeFailed; };
    ASSERT_TRUE(component->BurnISOImage(whole));
    ASSERT_TRUE(owner.RunMessages(1));
    EXPECT_EQ(failed, std::optional<bool>(false));
    EXPECT_EQ(drives.DiscBytes("E:").substr(0, 1000 * 2048), std::string(1000 * 2048, 'W'));
}

// Lets the reader's first short wait shorten the image under it.
class ShrinkingWaits final : public IWaits {
public:
    explicit ShrinkingWaits(std::string path) : m_path(std::move(path)) {}
    void Sleep(std::chrono::milliseconds duration) override
    {
        // The exchange returns the old value, so only the first 20 ms wait cuts the file, even if
        // two threads get here together. The new length is 5 * 65536 + 1000 = 328680 bytes, less
        // than the image had when the burn measured it.
        if (duration == std::chrono::milliseconds(20) && !m_shrunk.exchange(true))
            std::filesystem::resize_file(m_path, 5 * 65536 + 1000);
        // Waits are capped at 1 ms, so retries and polling do not slow the test, while the thread
        // still gives way to others.
        std::this_thread::sleep_for(std::min(duration, std::chrono::milliseconds(1)));
    }
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }

private:
    std::string m_path;
    // Atomic because the component may sleep on more than one thread at once.
    std::atomic<bool> m_shrunk{false};
};

TEST(ImageBurn, AnImageThatEndsEarlyFailsTheBurnInsteadOfQueueingStaleBytes)
{
    Drives drives("[E:]\nwrites = DVD+RW\nmedium = DVD+RW\ncapacity = 4000\n");
    // 8 * 65536 bytes are 512 KB, far below the default queue of 32 MB. The queue therefore never
    // fills, and writing could begin only once the whole image was read.
    const std::string iso = drives.Dir().Write("image.iso", std::string(8 * 65536, 'q'));
    QueueOwner owner;
    ShrinkingWaits waits(iso);
    auto component = SelectedComponent(&owner, drives, waits, 'E');
    std::optional<bool> failed;
    component->OnWriteDone = [&failed](const void*, uint8_t, bool writeFailed) { failed = writeFailed; };
    component->BurnISOImage(iso);
    ASSERT_TRUE(owner.RunMessages(1));
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(*failed);
    // The position is the new end of the file, not a multiple of 65536: the 1000 bytes of the
    // last, short read do not pass for a full piece.
    EXPECT_EQ(component->ErrorString(), "Error reading file at byte 328680 (end of file): \\" + iso + "\\");
    // Writing waits for a full queue or the whole image: nothing reached the disc.
    EXPECT_EQ(drives.Recorder("E:")->Counters().writeCommands, 0u);
}

TEST(ImageBurn, WithoutAnOwnerTheEndIsReportedFromTheWriterThread)
{
    Drives drives("[E:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 4000\n");
    const std::string iso = drives.Dir().Write("image.iso", std::string(10 * 2048 + 7, 'z'));
    FastWaits waits;
    auto component = SelectedComponent(nullptr, drives, waits, 'E');
    // The handler runs on another thread than the test, so the mutex guards both result variables
    // and the condition variable announces them.
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<std::thread::id> reportedOn;
    // Starts as true, so the check at the end passes only if the handler stored a success.
    bool writeFailed = true;
    component->OnWriteDone = [&](const void* sender, uint8_t, bool failed) {
        std::lock_guard lock(mutex);
        // Without an owner the sender is not the component, unlike with an owner, where the tests
        // above expect that very pointer. A handler used both ways must not rely on it.
        EXPECT_NE(sender, component.get());
        reportedOn = std::this_thread::get_id();
        writeFailed = failed;
        ended.notify_all();
    };
    ASSERT_TRUE(component->BurnISOImage(iso));
    std::unique_lock lock(mutex);
    // The condition is tested before the first wait, so a report that came before the lock was
    // taken is not missed, and a wake-up without a report does not end the wait.
    ASSERT_TRUE(ended.wait_for(lock, std::chrono::seconds(300), [&] { return reportedOn.has_value(); }));
    EXPECT_NE(*reportedOn, std::this_thread::get_id());
    EXPECT_FALSE(writeFailed);
}

TEST(ImageBurn, ACancelWhileWritingClosesTheDiscAndReportsFailure)
{
    // At 1x the image takes several seconds: the cancel comes while it is written.
    Drives drives("[E:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 20000\nwrite-speed = 1385\nbuffer-kb = 256\n");
    const std::string iso = drives.Dir().Write("image.iso", std::string(8 * 1024 * 1024, 'c'));
    QueueOwner owner;
    FastWaits waits;
    auto component = SelectedComponent(&owner, drives, waits, 'E');
    std::optional<bool> failed;
    component->OnWriteDone = [&failed](const void*, uint8_t, bool writeFailed) { failed = writeFailed; };
    ASSERT_TRUE(component->BurnISOImage(iso));
    // Waits for the first sectors to be counted as written. An earlier abort could fall into the
    // filling of the queue, and there would be no written part to close.
    while (component->BlocksWritten() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    component->AbortOperation();
    ASSERT_TRUE(owner.RunMessages(1));
    // A cancelled burn counts as failed for the caller, although the disc is closed properly.
    EXPECT_EQ(failed, std::optional<bool>(true));
    // Shows that the cancel cut the burn short and did not come after the last sector.
    EXPECT_LT(component->BlocksWritten(), component->ImageSize());

    // The written part stands as a closed session.
    auto handle = drives.Storage().Open("\\\\.\\E:");
    uint8_t info[34] = {};
    uint8_t cdb[10] = {0x51, 0, 0, 0, 0, 0, 0, 0, sizeof info, 0};
    Platform::PassThroughRequest request{cdb, 10, Platform::DataDirection::In, info, sizeof info, 10};
    ASSERT_TRUE(Platform::CommandSucceeded(handle->Execute(request)));
    // A write error leaves both states at 1, but a cancel closes the session. The disc may then
    // read as incomplete or as complete, so this check only rules out empty.
    EXPECT_NE(info[2] & 3, 0);         // no longer empty
    EXPECT_EQ((info[2] >> 2) & 3, 0u); // the last session is closed: a new, empty one follows
}
