/*
 * Checks the emulated backend in three layers: the parser that turns drive-set text into drive
 * specs and problems, the storage object that serves those drives through handles, and the
 * selector that picks this backend from a setting. Parser tests compare specs and messages
 * directly. Storage tests hand the parsed set to EmulatedStorage together with a factory that
 * supplies counting targets instead of recorders, so a test can see which commands reached which
 * drive. Lock tests rely on the order in which two handles of one drive take, release and close.
 */
#include "platform/emulated/DriveSetFile.h"
#include "platform/emulated/EmulatedStorage.h"

#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Platform;

namespace {

// The text mixes the forms the parser has to accept: both comment signs, a lower-case section
// letter, media separated by commas or spaces, and a medium name in lower case. F: stands before
// E: so that the sorted result differs from the order in the text.
constexpr const char* kTwoDrives = R"(# two drives
[F:]
vendor = ACME
product = BD WRITER 12
revision = 2.10
serial = SN42
bus = USB
address = 3:0:1:0
pio = 1
writes = CD-R, DVD+R BD-R bd-re
medium = BD-R
state = appendable
backing = discs/f.img
capacity = 4096
read-speed = 8000
write-speed = 4000
buffer-kb = 4096
underrun-protection = 0
unreadable = 100 8
unreadable = 300 1

; the older one
[e:]
medium = none
address = none
backing = /abs/e.img
)";

TEST(EmulatedBackendTest, DriveSetFileDeclaresEachRecorder)
{
    // The third argument is the folder for relative backing paths. It turns discs/f.img into
    // /home/u/set/discs/f.img, while the absolute /abs/e.img stays as written.
    const DriveSet set = ParseDriveSet(kTwoDrives, "drives.txt", "/home/u/set");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(set.problems.empty()) << set.problems.front();
    ASSERT_EQ(set.drives.size(), 2u);

    const EmulatedDriveSpec& e = set.drives[0];
    EXPECT_EQ(e.letter, 'E');
    EXPECT_FALSE(e.address.has_value());
    EXPECT_EQ(e.recorder.loadedMedium, MediumKind::None);
    EXPECT_EQ(e.recorder.backingFile, "/abs/e.img");
    EXPECT_EQ(e.recorder.writableMedia, RecorderConfig{}.writableMedia); // the recorder's defaults

    const EmulatedDriveSpec& f = set.drives[1];
    EXPECT_EQ(f.letter, 'F');
    EXPECT_EQ(f.recorder.vendor, "ACME");
    EXPECT_EQ(f.recorder.product, "BD WRITER 12");
    EXPECT_EQ(f.recorder.revision, "2.10");
    EXPECT_EQ(f.recorder.serialNumber, "SN42");
    EXPECT_EQ(f.bus, BusType::Usb);
    EXPECT_EQ(f.recorder.bus, RecorderBus::Usb);
    EXPECT_EQ(f.address, (ScsiAddress{3, 0, 1, 0}));
    EXPECT_TRUE(f.usesPio);
    const std::vector<MediumKind> writes = {MediumKind::CdR, MediumKind::DvdPlusR, MediumKind::BdR, MediumKind::BdRe};
    EXPECT_EQ(f.recorder.writableMedia, writes);
    EXPECT_EQ(f.recorder.loadedMedium, MediumKind::BdR);
    EXPECT_EQ(f.recorder.initialState, MediumState::Appendable);
    EXPECT_EQ(f.recorder.backingFile, "/home/u/set/discs/f.img");
    EXPECT_EQ(f.recorder.capacityBlocks, 4096u);
    EXPECT_EQ(f.recorder.maxReadSpeedKBs, 8000u);
    EXPECT_EQ(f.recorder.maxWriteSpeedKBs, 4000u);
    EXPECT_TRUE(f.recorder.paceWrites);
    // The key counts in units of 1024 bytes, so 4096 becomes 4194304 bytes.
    EXPECT_EQ(f.recorder.bufferBytes, 4096u * 1024u);
    EXPECT_FALSE(f.recorder.underrunProtection);
    // A repeated unreadable key adds another range instead of replacing the one before it.
    ASSERT_EQ(f.recorder.unreadable.size(), 2u);
    EXPECT_EQ(f.recorder.unreadable[0].first, 100u);
    EXPECT_EQ(f.recorder.unreadable[0].count, 8u);
    EXPECT_EQ(f.recorder.unreadable[1].first, 300u);
    EXPECT_EQ(f.recorder.unreadable[1].count, 1u);
}

TEST(EmulatedBackendTest, DefaultAddressFollowsTheSectionOrder)
{
    const DriveSet set = ParseDriveSet("[G:]\n[D:]\n", "d", "");
    ASSERT_EQ(set.drives.size(), 2u);
    EXPECT_EQ(set.drives[0].letter, 'D');
    // The third number is the target and counts sections as they stand in the text: G: comes first
    // and gets 0, D: comes second and gets 1. The list itself is sorted by letter, so D: is still
    // entry 0.
    EXPECT_EQ(set.drives[0].address, (ScsiAddress{0, 0, 1, 0}));
    EXPECT_EQ(set.drives[1].address, (ScsiAddress{0, 0, 0, 0}));
}

TEST(EmulatedBackendTest, MistakesLeaveTheirDriveOutAndNameTheLine)
{
    struct Case {
        const char* text;
        // Messages begin with the file label given to the parser and the line number counted from
        // 1, as in "f:2: ".
        const char* problem; // start of the first problem
        const char* letters; // drives that stand
    };
    // A bad key or value inside a section drops that whole drive, and drives in other sections
    // stand. A line that belongs to no key, such as plain words, is reported but leaves its drive
    // in place. A second section for a letter is refused while the first one stays.
    const Case cases[] = {
        {"[D:]\nmedium = DVD-X\n[E:]\n", "f:2: unknown medium \"DVD-X\"; drive D: left out", "E"},
        {"[D:]\nwrites = CD-R none\n", "f:2: unknown medium \"none\"", ""},
        {"[D:]\ncolour = red\n[E:]\n", "f:2: unknown key \"colour\"", "E"},
        {"[D:]\nbus = SCSI-2\n", "f:2: unknown bus type", ""},
        {"[D:]\naddress = 1:2\n", "f:2: address must be", ""},
        {"[D:]\nbuffer-kb = 0\n", "f:2: buffer-kb must be a number", ""},
        {"[D:]\ncapacity = -5\n", "f:2: capacity must be a number", ""},
        {"[D:]\nwrite-speed = 4294967295\n", "f:2: write-speed must be a number from 0 to 65535", ""},
        {"[D:]\nread-speed = 65536\n", "f:2: read-speed must be a number from 0 to 65535", ""},
        {"[D:]\nstate = full\n", "f:2: unknown medium state", ""},
        {"[D:]\npio = maybe\n", "f:2: pio must be 0 or 1", ""},
        {"[D:]\nunreadable = 5\n", "f:2: unreadable must be a first block and a count", ""},
        {"[D:]\nunreadable = 5 0\n", "f:2: unreadable must be a first block and a count", ""},
        {"[D:]\nunreadable = 5 2 7\n", "f:2: unreadable must be a first block and a count", ""},
        {"medium = CD-R\n[D:]\n", "f:1: setting outside a drive section", "D"},
        {"[D:]\n[d:]\nmedium = CD-R\n", "f:2: drive D: declared twice", "D"},
        {"[drive]\nmedium = CD-R\n[E:]\n", "f:1: section name must be a drive letter", "E"},
        {"[D:\n", "f:1: unterminated section header", ""},
        {"[D:]\njust words\n", "f:2: expected key = value", "D"},
    };
    for (const Case& c : cases) {
        const DriveSet set = ParseDriveSet(c.text, "f", "");
        ASSERT_FALSE(set.problems.empty()) << c.text;
        // The expected text is a prefix of the first message, so a case need not spell out the
        // rest of it.
        EXPECT_EQ(set.problems.front().rfind(c.problem, 0), 0u) << set.problems.front();
        std::string letters;
        for (const auto& d : set.drives)
            letters += d.letter;
        EXPECT_EQ(letters, c.letters) << c.text;
    }
}

TEST(EmulatedBackendTest, UnreadableDriveSetFileListsNothing)
{
    TempDir dir;
    auto storage = EmulatedStorage::FromFile(dir.File("missing.txt"));
    // A file that cannot be read still yields a usable storage object; it is empty and carries one
    // problem.
    EXPECT_TRUE(storage->ListDrives().empty());
    ASSERT_EQ(storage->Problems().size(), 1u);
    EXPECT_NE(storage->Problems()[0].find("cannot be read"), std::string::npos);
}

// Counts the commands it gets and answers START STOP UNIT with a scripted status.
class CountingTarget : public IScsiTarget {
public:
    int commands = 0;
    // The bytes are copied because request.cdb points into the caller's memory, which may be a
    // local array that is gone when a test looks.
    std::vector<uint8_t> lastCdb;
    // Returned for every command; 0 is GOOD and 2 is CHECK CONDITION.
    uint8_t status = 0;

    PassThroughResult Execute(const PassThroughRequest& request) override
    {
        ++commands;
        lastCdb.assign(request.cdb, request.cdb + request.cdbLength);
        PassThroughResult result;
        result.delivered = true;
        result.scsiStatus = status;
        return result;
    }
};

class EmulatedStorageTest : public ::testing::Test {
protected:
    // Builds a storage whose factory plays the recorder. The product name BROKEN makes it return
    // null with an error text, as a recorder that cannot be created would; otherwise the new
    // target is also kept in m_made so that the test can inspect it. The factory captures the
    // fixture, so the storage must not outlive the test.
    std::unique_ptr<EmulatedStorage> Make(const char* text)
    {
        return std::make_unique<EmulatedStorage>(ParseDriveSet(text, "set", ""),
                                                 [this](const RecorderConfig& config, std::string& error) {
                                                     if (config.product == "BROKEN") {
                                                         error = "backing file damaged";
                                                         return std::shared_ptr<IScsiTarget>();
                                                     }
                                                     m_made.push_back(std::make_shared<CountingTarget>());
                                                     return std::shared_ptr<IScsiTarget>(m_made.back());
                                                 });
    }

    // Six zero bytes are the TEST UNIT READY block. The array is local, so the request is valid
    // just for the duration of the call.
    static PassThroughResult TestUnitReady(DeviceHandle& handle)
    {
        const uint8_t cdb[6] = {};
        PassThroughRequest request;
        request.cdb = cdb;
        request.cdbLength = 6;
        return handle.Execute(request);
    }

    // Targets in the order the factory made them. A drive that failed leaves no entry, so an index
    // here is not an index into the drive set.
    std::vector<std::shared_ptr<CountingTarget>> m_made;
};

TEST_F(EmulatedStorageTest, ListsDrivesAndOpensThemByEitherPath)
{
    auto storage = Make("[G:]\nbus = SATA\npio = 1\n[E:]\nproduct = BROKEN\n[D:]\naddress = none\n");
    ASSERT_EQ(storage->Problems().size(), 1u);
    EXPECT_EQ(storage->Problems()[0], "drive E: left out: backing file damaged");

    const auto drives = storage->ListDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].driveString, "D:");
    EXPECT_EQ(drives[0].interfacePath, "emulated:D:");
    // Numbers follow letter order and count just the drives that stand: D: is 0 and G: is 1, with
    // no gap for the failed E:.
    EXPECT_EQ(drives[0].deviceNumber, 0);
    EXPECT_FALSE(drives[0].scsiAddress.has_value());
    EXPECT_EQ(drives[1].driveString, "G:");
    EXPECT_EQ(drives[1].deviceNumber, 1);
    EXPECT_EQ(drives[1].adapter.busType, BusType::Sata);
    EXPECT_TRUE(drives[1].adapter.usesPio);

    EXPECT_EQ(storage->GetDriveType("G:\\"), DriveType::CdRom);
    EXPECT_EQ(storage->GetDriveType("E:\\"), DriveType::NoRootDir);
    EXPECT_EQ(storage->ResolveDriveLetter("g:")->devicePath, "emulated:G:");
    EXPECT_EQ(storage->ResolveDriveLetter("g:")->mountPoint, "");
    EXPECT_FALSE(storage->ResolveDriveLetter("E:").has_value());

    auto byInterface = storage->Open("emulated:G:");
    auto byVolume = storage->Open("\\\\.\\G:");
    ASSERT_TRUE(byInterface && byVolume);
    EXPECT_EQ(byVolume->GetDeviceNumber(), 1);
    EXPECT_EQ(byVolume->QueryAdapterProperty()->busType, BusType::Sata);
    EXPECT_EQ(storage->Open("\\\\.\\E:"), nullptr);
    // errno belongs to the failed open just above and has to be read before another call can
    // change it.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(storage->Open("/dev/sr0"), nullptr);

    // Both handles reach the one recorder of G:.
    EXPECT_TRUE(CommandSucceeded(TestUnitReady(*byInterface)));
    EXPECT_TRUE(CommandSucceeded(TestUnitReady(*byVolume)));
    // Index 1 is G:, since D: was made first and E: left no target.
    EXPECT_EQ(m_made[1]->commands, 2);
    EXPECT_EQ(storage->Recorder("G:"), m_made[1]);
    EXPECT_EQ(m_made[0]->commands, 0);
}

TEST_F(EmulatedStorageTest, ExclusiveAndVolumeLocksBelongToOneHandleUntilReleased)
{
    auto storage = Make("[D:]\n");
    auto burner = storage->Open("emulated:D:");
    auto other = storage->Open("\\\\.\\D:");
    ASSERT_TRUE(burner && other);

    ASSERT_TRUE(burner->LockExclusive("Orbisk"));
    // Taking the lock again through the same handle succeeds but is not counted: the single
    // release further down frees it for the other handle.
    EXPECT_TRUE(burner->LockExclusive("Orbisk"));
    EXPECT_FALSE(other->LockExclusive("Other"));
    EXPECT_EQ(other->LastSystemError(), EBUSY);
    EXPECT_FALSE(other->LockVolume());
    EXPECT_TRUE(other->UnlockExclusive()); // not its lock: nothing happens
    EXPECT_FALSE(other->LockExclusive("Other"));
    // Commands still pass from every handle.
    EXPECT_TRUE(CommandSucceeded(TestUnitReady(*other)));

    EXPECT_TRUE(burner->UnlockExclusive());
    ASSERT_TRUE(other->LockVolume());
    EXPECT_FALSE(burner->LockExclusive("Orbisk"));
    other.reset(); // closing releases the volume lock
    EXPECT_TRUE(burner->LockExclusive("Orbisk"));
    // The handle closes while it still holds the exclusive lock. The volume lock taken next shows
    // that closing gave it back.
    burner.reset();
    auto next = storage->Open("emulated:D:");
    EXPECT_TRUE(next->LockVolume());
}

TEST_F(EmulatedStorageTest, EjectReachesTheRecorderAndVolumeServicesSucceed)
{
    auto storage = Make("[D:]\n");
    auto handle = storage->Open("emulated:D:");
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->SetMediaChangeNotification(false));
    EXPECT_TRUE(handle->DismountVolume());
    EXPECT_TRUE(handle->EjectMedia());
    // START STOP UNIT with 0x02 in byte 4 sets the load/eject bit and clears the start bit, which
    // means eject.
    EXPECT_EQ(m_made[0]->lastCdb, (std::vector<uint8_t>{0x1B, 0, 0, 0, 0x02, 0}));
    m_made[0]->status = 2; // medium removal prevented
    EXPECT_FALSE(handle->EjectMedia());
    EXPECT_NE(handle->LastSystemError(), 0);

    // A default request has no command block and must be refused before it reaches the target.
    PassThroughRequest malformed;
    EXPECT_FALSE(handle->Execute(malformed).delivered);
    // Two is the number of ejects, so neither the notification setting, the dismount nor the
    // malformed request sent a command.
    EXPECT_EQ(m_made[0]->commands, 2);
}

TEST(StorageSelectorTest, DriveSetSettingSelectsTheEmulatedDrives)
{
    TempDir dir;
    const std::string empty = dir.Write("drives.txt", "# nothing declared yet\n");
    auto emulated = CreateStorageLayer(empty.c_str(), "sr0=E:");
    // Callers get the common interface, so the cast is how the test tells which backend was
    // chosen.
    EXPECT_NE(dynamic_cast<EmulatedStorage*>(emulated.get()), nullptr);
    EXPECT_TRUE(emulated->ListDrives().empty());
    EXPECT_EQ(emulated->Open("\\\\.\\D:"), nullptr);

    // A set file that does not exist still selects the emulated backend; falling back to the
    // kernel would expose real drives to someone who asked for emulated ones.
    auto missing = CreateStorageLayer(dir.File("nope.txt").c_str(), nullptr);
    EXPECT_NE(dynamic_cast<EmulatedStorage*>(missing.get()), nullptr);
    EXPECT_TRUE(missing->ListDrives().empty());

    // Null and empty both count as no setting. The cast gives both list elements the same type,
    // which the braced list needs.
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        auto kernel = CreateStorageLayer(none, nullptr);
        EXPECT_EQ(dynamic_cast<EmulatedStorage*>(kernel.get()), nullptr);
    }
}

} // namespace
