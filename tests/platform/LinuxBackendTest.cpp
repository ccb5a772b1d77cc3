/*
 * Exercises the Linux backend without hardware: a fake sysfs tree supplies the drives, a text file
 * stands for the kernel's mount table, and a fake kernel records opens, unmounts and SG_IO
 * requests while a scripted target answers the commands. Tests lay out drives and mounts first,
 * then build a storage, open a handle and compare both the result and the recorded system calls.
 * Two groups bypass the fixture and feed the status conversion and the mount table parser
 * directly. One further test runs against the drives of the machine itself.
 */
#include "platform/linux/LinuxStorage.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/SgIo.h"

#include "tests/platform/StorageFakeKernel.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <glob.h>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// Answers every command with a scripted result and remembers what it got.
class ScriptedTarget : public IScsiTarget {
public:
    // Delivered with status GOOD by default; a test changes the status and sense here to script a
    // failure.
    PassThroughResult answer{.delivered = true};
    std::vector<uint8_t> dataIn;
    std::vector<uint8_t> dataOut;
    // A shallow copy: its cdb and data pointers may dangle after the call, so tests read plain
    // fields such as direction from it and take the bytes from lastCdb and dataOut.
    PassThroughRequest last;
    std::vector<uint8_t> lastCdb;

    PassThroughResult Execute(const PassThroughRequest& request) override
    {
        last = request;
        lastCdb.assign(request.cdb, request.cdb + request.cdbLength);
        PassThroughResult result = answer;
        if (request.direction == DataDirection::In) {
            // The smaller size wins, so a short answer is possible: 5 scripted bytes for a 56-byte
            // request give a transfer count of 5.
            const size_t n = std::min<size_t>(dataIn.size(), request.dataLength);
            std::copy_n(dataIn.begin(), n, request.data);
            result.transferred = static_cast<uint32_t>(n);
        } else if (request.direction == DataDirection::Out) {
            dataOut.assign(request.data, request.data + request.dataLength);
            result.transferred = request.dataLength;
        }
        return result;
    }
};

// A sysfs class folder with symbolic links into a devices tree, as the kernel lays it out.
class FakeSysfs {
public:
    // The class folder is made even when no drive follows, which gives the tests an existing but
    // empty folder.
    explicit FakeSysfs(const TempDir& dir) : m_root(dir.Path() / "sys")
    {
        fs::create_directories(m_root / "class" / "block");
    }

    // Creates the device folder with its dev file, which holds the major:minor number, and then
    // the class link to it. The link target carries the whole devices path, and that path is what
    // reveals the SCSI address and the bus.
    void AddDrive(const std::string& name, const std::string& devicesPath, const std::string& id)
    {
        const fs::path real = m_root / "devices" / devicesPath / "block" / name;
        fs::create_directories(real);
        std::ofstream(real / "dev") << id << "\n";
        // The target is relative to the class/block folder, so two steps up lead back to the root
        // of the tree.
        fs::create_symlink(fs::path("../../devices") / devicesPath / "block" / name, ClassBlock() / name);
    }

    fs::path ClassBlock() const { return m_root / "class" / "block"; }

private:
    fs::path m_root;
};

// The last folder of each path is host:channel:target:lun. Folders such as ata2 and usb1 show the
// transport; the parallel SCSI path has neither.
constexpr const char* kAtaPath = "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0";
constexpr const char* kUsbPath = "pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/host6/target6:0:0/6:0:0:0";
constexpr const char* kScsiPath = "pci0000:00/0000:00:10.0/host2/target2:0:3:0/2:0:3:0";

// Holds the fake system for one test. By default its mount table names just the root disk, so an
// optical drive counts as unmounted until a test rewrites the file.
class LinuxBackendTest : public ::testing::Test {
protected:
    LinuxBackendTest() : m_sysfs(m_dir)
    {
        m_paths.sysClassBlock = m_sysfs.ClassBlock().string();
        m_paths.devDirectory = "/dev";
        m_paths.mountInfo = m_dir.File("mountinfo");
        m_dir.Write("mountinfo", "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
        m_kernel.target = &m_target;
    }

    // Builds a fresh storage on the current paths. Many tests call Open on the temporary it
    // returns, so a handle has to go on working after its storage is destroyed.
    std::unique_ptr<LinuxStorage> Storage(std::string_view letters = {})
    {
        return std::make_unique<LinuxStorage>(m_kernel.Calls(), m_paths, letters);
    }

    // The drives are added out of number order so that sorting has work to do. The disk sda must
    // be left out of the listing.
    void ThreeDrives()
    {
        m_sysfs.AddDrive("sr10", kScsiPath, "11:10");
        m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
        m_sysfs.AddDrive("sr1", kUsbPath, "11:1");
        m_sysfs.AddDrive("sda", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "8:0");
    }

    // The command block is taken by value, so its bytes live until Execute returns. An empty
    // buffer is sent as a null pointer with length 0, which is valid for commands without data.
    PassThroughResult Send(DeviceHandle& handle, std::vector<uint8_t> cdb, DataDirection direction,
                           std::vector<uint8_t>& buffer, uint32_t timeout = 120)
    {
        PassThroughRequest request;
        request.cdb = cdb.data();
        request.cdbLength = static_cast<uint8_t>(cdb.size());
        request.direction = direction;
        request.data = buffer.empty() ? nullptr : buffer.data();
        request.dataLength = static_cast<uint32_t>(buffer.size());
        request.timeoutSeconds = timeout;
        return handle.Execute(request);
    }

    // Declared before m_sysfs because that member is built from this folder; members are
    // initialized in declaration order.
    TempDir m_dir;
    FakeSysfs m_sysfs;
    LinuxPaths m_paths;
    StorageFakeKernel m_kernel;
    ScriptedTarget m_target;
};

TEST_F(LinuxBackendTest, ListsOpticalDrivesInNumberOrderWithAddressBusAndLetters)
{
    ThreeDrives();
    const auto drives = Storage()->ListDrives();
    ASSERT_EQ(drives.size(), 3u);

    EXPECT_EQ(drives[0].driveString, "D:");
    EXPECT_EQ(drives[0].interfacePath, "/dev/sr0");
    EXPECT_EQ(drives[0].deviceNumber, 0);
    EXPECT_EQ(drives[0].scsiAddress, (ScsiAddress{1, 0, 0, 0}));
    EXPECT_EQ(drives[0].adapter.busType, BusType::Atapi);

    EXPECT_EQ(drives[1].driveString, "E:");
    EXPECT_EQ(drives[1].interfacePath, "/dev/sr1");
    EXPECT_EQ(drives[1].scsiAddress, (ScsiAddress{6, 0, 0, 0}));
    EXPECT_EQ(drives[1].adapter.busType, BusType::Usb);

    EXPECT_EQ(drives[2].driveString, "F:");
    EXPECT_EQ(drives[2].interfacePath, "/dev/sr10");
    EXPECT_EQ(drives[2].deviceNumber, 10);
    // The address comes from the folder 2:0:3:0, so the target is 3 although the drive is number
    // 10.
    EXPECT_EQ(drives[2].scsiAddress, (ScsiAddress{2, 0, 3, 0}));
    EXPECT_EQ(drives[2].adapter.busType, BusType::Scsi);
    EXPECT_FALSE(drives[2].adapter.usesPio);
}

TEST_F(LinuxBackendTest, PinnedLettersComeFromTheSettingAndTheRestFillIn)
{
    ThreeDrives();
    // sr10 and sr0 are pinned, and sr1 takes E:, the first letter from D: on that is still free.
    // The list then follows the letters and not the kernel numbers.
    auto storage = Storage("sr10=D:, sr0=G:");
    const auto drives = storage->ListDrives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].driveString, "D:");
    EXPECT_EQ(drives[0].interfacePath, "/dev/sr10");
    EXPECT_EQ(drives[1].driveString, "E:");
    EXPECT_EQ(drives[1].interfacePath, "/dev/sr1");
    EXPECT_EQ(drives[2].driveString, "G:");
    EXPECT_EQ(drives[2].interfacePath, "/dev/sr0");

    EXPECT_EQ(storage->GetDriveType("G:\\"), DriveType::CdRom);
    // F: is unused because the pins moved the drives, so it must not be reported as a drive.
    EXPECT_EQ(storage->GetDriveType("f:"), DriveType::NoRootDir);
    EXPECT_EQ(storage->GetDriveType("C:\\"), DriveType::NoRootDir);
}

TEST_F(LinuxBackendTest, DriveWithoutReadableAddressIsListedWithoutOne)
{
    // A device folder that is not a SCSI device: no h:c:t:l anywhere.
    m_sysfs.AddDrive("sr0", "virtual/block-host", "11:0");
    const auto drives = Storage()->ListDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_FALSE(drives[0].scsiAddress.has_value());
    auto handle = Storage()->Open("/dev/sr0");
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->GetScsiAddress().has_value());
    // A missing address is a failure of the call, so the handle must also leave an error number
    // behind.
    EXPECT_NE(handle->LastSystemError(), 0);
}

TEST_F(LinuxBackendTest, NoDrivesIsACleanEmptyList)
{
    // The first folder exists but is empty, the second does not exist; both must give the same
    // answers.
    for (const std::string& classFolder : {m_paths.sysClassBlock, m_dir.File("absent")}) {
        m_paths.sysClassBlock = classFolder;
        auto storage = Storage();
        EXPECT_TRUE(storage->ListDrives().empty());
        EXPECT_EQ(storage->Open("\\\\.\\D:"), nullptr);
        EXPECT_EQ(storage->Open("/dev/sr0"), nullptr);
        EXPECT_EQ(storage->GetDriveType("D:\\"), DriveType::NoRootDir);
        EXPECT_FALSE(storage->ResolveDriveLetter("D:").has_value());
    }
    // Unknown paths are turned away by the listing, before a device node is opened.
    EXPECT_TRUE(m_kernel.opens.empty());
}

TEST(LinuxBackendNativeTest, ThisMachineListsItsDrivesWithoutFailing)
{
    // With both settings absent this is the real backend, so the checks may only relate its
    // answers to each other and to sysfs.
    auto storage = CreateStorageLayer(nullptr, nullptr);
    const auto drives = storage->ListDrives();
    glob_t found{};
    const bool any = ::glob("/sys/class/block/sr*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    ::globfree(&found);
    // Tested in one direction only: without sr entries there can be no drives, but an entry alone
    // does not oblige the backend to list one.
    if (!any) {
        EXPECT_TRUE(drives.empty());
    }
    for (const DriveInfo& drive : drives)
        EXPECT_EQ(storage->GetDriveType(drive.driveString + "\\"), DriveType::CdRom);
    // The machine may really have a drive at Z:, and then the refusal does not apply.
    if (storage->GetDriveType("Z:") != DriveType::CdRom) {
        EXPECT_EQ(storage->Open("\\\\.\\Z:"), nullptr);
    }
}

TEST_F(LinuxBackendTest, OpensByInterfaceOrVolumePathFallingBackToReadOnly)
{
    ThreeDrives();
    m_kernel.readOnly.insert("/dev/sr1");
    auto storage = Storage();

    auto byVolume = storage->Open("\\\\.\\E:");
    ASSERT_TRUE(byVolume);
    ASSERT_EQ(m_kernel.opens.size(), 2u);
    EXPECT_EQ(m_kernel.opens[0].path, "/dev/sr1");
    // The access mode has to be masked out before comparing, because O_RDONLY is 0 and cannot be
    // tested as a bit.
    EXPECT_EQ(m_kernel.opens[0].flags & O_ACCMODE, O_RDWR);
    EXPECT_EQ(m_kernel.opens[1].flags & O_ACCMODE, O_RDONLY);
    // O_NONBLOCK lets the open succeed on Linux while the tray is open or empty.
    EXPECT_TRUE(m_kernel.opens[1].flags & O_NONBLOCK);
    EXPECT_EQ(byVolume->GetDeviceNumber(), 1);

    auto byInterface = storage->Open("/dev/sr10");
    ASSERT_TRUE(byInterface);
    EXPECT_EQ(byInterface->QueryAdapterProperty()->busType, BusType::Scsi);

    m_kernel.missing.insert("/dev/sr0");
    EXPECT_EQ(storage->Open("/dev/sr0"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // sda exists in the fake tree but is not an optical drive, so its path is refused.
    EXPECT_EQ(storage->Open("/dev/sda"), nullptr);

    byVolume.reset();
    byInterface.reset();
    // Two handles were opened and both are gone, so a descriptor still open here would be a leak.
    EXPECT_EQ(m_kernel.OpenDescriptors(), 0u);
}

TEST_F(LinuxBackendTest, CommandBlocksAreMarshalledForEachDirection)
{
    m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
    auto handle = Storage()->Open("/dev/sr0");
    ASSERT_TRUE(handle);

    // Data in: INQUIRY.
    m_target.dataIn = {0x05, 0x80, 0x05, 0x32, 0x1f};
    // The filler differs from the scripted answer, so bytes that were not copied would show.
    std::vector<uint8_t> in(56, 0xEE);
    auto result = Send(*handle, {0x12, 0, 0, 0, 56, 0}, DataDirection::In, in, 5000);
    ASSERT_TRUE(CommandSucceeded(result));
    const sg_io_hdr_t& inHeader = m_kernel.sgRequests.back();
    EXPECT_EQ(inHeader.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(inHeader.dxfer_len, 56u);
    EXPECT_EQ(inHeader.cmd_len, 6);
    EXPECT_EQ(inHeader.mx_sb_len, kSenseBytes);
    // SG_IO takes its time-out in milliseconds: 5000 seconds become 5000000.
    EXPECT_EQ(inHeader.timeout, 5000u * 1000u);
    EXPECT_EQ(m_kernel.cdbs.back(), (std::vector<uint8_t>{0x12, 0, 0, 0, 56, 0}));
    EXPECT_EQ(result.transferred, 5u);
    EXPECT_EQ(in[0], 0x05);
    EXPECT_EQ(in[4], 0x1f);

    // Data out: WRITE(10) of one block.
    std::vector<uint8_t> out(2048);
    // Neighbouring bytes differ in this pattern, so data shifted or cut on the way would not
    // compare equal.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(i * 7);
    // Bytes 2 to 5 hold the block address, here 16, and bytes 7 and 8 the block count, here 1,
    // with the high byte first.
    result = Send(*handle, {0x2A, 0, 0, 0, 0, 16, 0, 0, 1, 0}, DataDirection::Out, out);
    ASSERT_TRUE(CommandSucceeded(result));
    EXPECT_EQ(m_kernel.sgRequests.back().dxfer_direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(m_kernel.sgRequests.back().cmd_len, 10);
    EXPECT_EQ(m_target.dataOut, out);
    EXPECT_EQ(result.transferred, 2048u);

    // No data: TEST UNIT READY, even when a stray length is passed.
    std::vector<uint8_t> stray(8);
    result = Send(*handle, {0, 0, 0, 0, 0, 0}, DataDirection::None, stray);
    ASSERT_TRUE(CommandSucceeded(result));
    EXPECT_EQ(m_kernel.sgRequests.back().dxfer_direction, SG_DXFER_NONE);
    EXPECT_EQ(m_kernel.sgRequests.back().dxfer_len, 0u);
    EXPECT_EQ(m_target.last.direction, DataDirection::None);

    // A 12-byte block keeps all its bytes.
    std::vector<uint8_t> none;
    // The marker in the last byte shows that the block is not cut to 10 bytes.
    Send(*handle, {0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A}, DataDirection::None, none);
    EXPECT_EQ(m_kernel.cdbs.back().size(), 12u);
    EXPECT_EQ(m_kernel.cdbs.back()[11], 0x5A);
}

TEST_F(LinuxBackendTest, CheckConditionCarriesTheDrivesSense)
{
    m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
    auto handle = Storage()->Open("\\\\.\\D:");
    ASSERT_TRUE(handle);
    // CHECK CONDITION with 18 bytes of fixed-format sense: key 5 is illegal request, and code 0x24
    // is an invalid field in the command block.
    m_target.answer.scsiStatus = 2;
    m_target.answer.senseLength = 18;
    m_target.answer.sense[0] = 0x70;
    m_target.answer.sense[2] = 0x05;
    m_target.answer.sense[12] = 0x24;
    m_target.answer.sense[17] = 0x99;
    std::vector<uint8_t> none;
    const auto result = Send(*handle, {0x5B, 0, 9, 0, 0, 0, 0, 0, 0, 0}, DataDirection::None, none);
    EXPECT_TRUE(result.delivered);
    EXPECT_FALSE(CommandSucceeded(result));
    EXPECT_EQ(result.scsiStatus, 2);
    EXPECT_EQ(result.senseLength, 18);
    EXPECT_EQ(result.sense[2], 0x05);
    EXPECT_EQ(result.sense[12], 0x24);
    EXPECT_EQ(result.sense[17], 0x99);
    // Byte 18 is the first one past the reported length and must stay zero.
    EXPECT_EQ(result.sense[18], 0);
}

TEST_F(LinuxBackendTest, MalformedRequestsAndRefusedIoctlsAreNotDelivered)
{
    m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
    auto handle = Storage()->Open("/dev/sr0");
    ASSERT_TRUE(handle);

    // One byte longer than the 16 that the backend accepts, so the length alone makes the first
    // request malformed.
    const uint8_t cdb[17] = {0x28};
    PassThroughRequest request;
    request.cdb = cdb;
    request.cdbLength = 17;
    EXPECT_FALSE(handle->Execute(request).delivered);
    request.cdbLength = 10;
    request.direction = DataDirection::In;
    request.dataLength = 2048; // but no buffer
    EXPECT_FALSE(handle->Execute(request).delivered);
    EXPECT_EQ(handle->LastSystemError(), EINVAL);
    // The data length goes back to 0 so that the missing command block is the one thing wrong
    // here.
    request.cdb = nullptr;
    request.dataLength = 0;
    EXPECT_FALSE(handle->Execute(request).delivered);
    // The three malformed requests were refused before a system call was made.
    EXPECT_TRUE(m_kernel.sgRequests.empty());

    m_kernel.rejectNextSgIo = true;
    std::vector<uint8_t> none;
    EXPECT_FALSE(Send(*handle, {0, 0, 0, 0, 0, 0}, DataDirection::None, none).delivered);
    EXPECT_EQ(handle->LastSystemError(), EIO);
}

// What the kernel reports, and what callers must see.
TEST(SgIoStatusTest, KernelStatusFieldsMapToCompletionAndStatus)
{
    // A set of SG_IO status fields and the result expected from it. The masked value is the SCSI
    // status shifted right by one bit, so 0x02 becomes 0x01 and 0x18 becomes 0x0c.
    struct Case {
        const char* what;
        unsigned char status, masked;
        unsigned short host, driver;
        unsigned char senseWritten;
        bool delivered;
        uint8_t scsiStatus;
    };
    // An adapter error or a driver time-out without a status means that the drive gave no answer,
    // so the command is not delivered. Driver code 0x08 merely says that sense data exists; with
    // sense written it counts as CHECK CONDITION even when both status fields are 0. A driver
    // error that comes with a drive status stays delivered, because the drive did answer.
    const Case cases[] = {
        {"good", 0, 0, 0, 0, 0, true, 0},
        {"check condition", 0x02, 0x01, 0, 0x08, 18, true, 2},
        {"check condition, masked only", 0, 0x01, 0, 0x08, 18, true, 2},
        {"sense reported by the driver alone", 0, 0, 0, 0x08, 18, true, 2},
        {"busy", 0x08, 0x04, 0, 0, 0, true, 8},
        {"reservation conflict", 0x18, 0x0c, 0, 0, 0, true, 0x18},
        {"adapter lost the device", 0, 0, 0x01, 0, 0, false, 0},
        {"adapter time-out", 0, 0, 0x03, 0, 0, false, 0},
        {"driver time-out", 0, 0, 0, 0x06, 0, false, 0},
        {"driver error with a status", 0x02, 0x01, 0, 0x04, 0, true, 2},
    };
    for (const Case& c : cases) {
        sg_io_hdr_t header{};
        header.dxfer_direction = SG_DXFER_NONE;
        header.status = c.status;
        header.masked_status = c.masked;
        header.host_status = c.host;
        header.driver_status = c.driver;
        header.sb_len_wr = c.senseWritten;
        // The buffer holds sense bytes in every case, so the reported length has to come from the
        // header and not from the contents.
        unsigned char sense[kSenseBytes] = {0x70, 0, 0x03};
        const PassThroughResult result = ResultOfSgIo(header, sense);
        EXPECT_EQ(result.delivered, c.delivered) << c.what;
        EXPECT_EQ(result.scsiStatus, c.scsiStatus) << c.what;
        EXPECT_EQ(result.hostStatus, c.host) << c.what;
        EXPECT_EQ(result.senseLength, c.senseWritten) << c.what;
    }
}

TEST(SgIoStatusTest, TransferCountComesFromTheResidue)
{
    sg_io_hdr_t header{};
    unsigned char sense[kSenseBytes] = {};
    header.dxfer_direction = SG_DXFER_FROM_DEV;
    header.dxfer_len = 2048;
    header.resid = 48;
    // The residue is what was not moved: 2048 - 48 = 2000.
    EXPECT_EQ(ResultOfSgIo(header, sense).transferred, 2000u);
    header.resid = 4096; // nonsense from a driver must not wrap
    EXPECT_EQ(ResultOfSgIo(header, sense).transferred, 0u);
    header.sb_len_wr = 200; // more than the buffer
    // The length is cut to the buffer size, or a reader of the result would run past the sense
    // array.
    EXPECT_EQ(ResultOfSgIo(header, sense).senseLength, kSenseBytes);
}

TEST_F(LinuxBackendTest, ExclusiveLockReopensWithExclusiveAccess)
{
    m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
    // A claimed device refuses an open with O_EXCL, as when another program holds it; the ordinary
    // open below still works.
    m_kernel.claimed.insert("/dev/sr0");
    auto handle = Storage()->Open("/dev/sr0");
    ASSERT_TRUE(handle);
    const int first = 100; // the fake kernel's first descriptor

    EXPECT_FALSE(handle->LockExclusive("Orbisk"));
    EXPECT_EQ(handle->LastSystemError(), EBUSY);
    EXPECT_TRUE(m_kernel.IsOpen(first)); // a refused lock keeps the handle usable
    std::vector<uint8_t> none;
    EXPECT_TRUE(CommandSucceeded(Send(*handle, {0, 0, 0, 0, 0, 0}, DataDirection::None, none)));

    m_kernel.claimed.clear();
    ASSERT_TRUE(handle->LockExclusive("Orbisk"));
    EXPECT_TRUE(m_kernel.opens.back().flags & O_EXCL);
    EXPECT_EQ(m_kernel.opens.back().flags & O_ACCMODE, O_RDWR);
    // The old descriptor is closed once the exclusive one is open. In that order a refused attempt
    // leaves the handle with a working descriptor.
    EXPECT_FALSE(m_kernel.IsOpen(first));
    EXPECT_EQ(m_kernel.OpenDescriptors(), 1u);
    EXPECT_TRUE(CommandSucceeded(Send(*handle, {0, 0, 0, 0, 0, 0}, DataDirection::None, none)));

    // Giving the lock back means another reopen, this time without O_EXCL, and again just one
    // descriptor remains.
    ASSERT_TRUE(handle->UnlockExclusive());
    EXPECT_FALSE(m_kernel.opens.back().flags & O_EXCL);
    EXPECT_EQ(m_kernel.OpenDescriptors(), 1u);
    EXPECT_TRUE(handle->UnlockExclusive()); // nothing held: nothing to do
    handle.reset();
    EXPECT_EQ(m_kernel.OpenDescriptors(), 0u);
}

TEST_F(LinuxBackendTest, ExclusiveLockTakesAnIdleMountedDiscOffFirst)
{
    m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
    m_dir.Write("mountinfo", "40 22 11:0 / /media/disc ro - iso9660 /dev/sr0 ro\n");
    m_kernel.claimed.insert("/dev/sr0");
    // Ties the claim on the device to this mount: once the unmount succeeds the claim is gone, and
    // the exclusive open can follow.
    m_kernel.mountClaims["/media/disc"] = "/dev/sr0";
    m_kernel.busyMounts.insert("/media/disc");
    auto handle = Storage()->Open("/dev/sr0");
    ASSERT_TRUE(handle);

    EXPECT_FALSE(handle->LockExclusive("Orbisk")); // files open on it
    EXPECT_EQ(handle->LastSystemError(), EBUSY);
    // Flag 0 is a plain unmount, which fails while files are open. The lock makes one such attempt
    // and does not force it.
    const std::vector<std::pair<std::string, int>> tried = {{"/media/disc", 0}};
    EXPECT_EQ(m_kernel.umounts, tried);

    m_kernel.busyMounts.clear();
    EXPECT_TRUE(handle->LockExclusive("Orbisk"));
    EXPECT_TRUE(m_kernel.opens.back().flags & O_EXCL);
    // One refused unmount from the first attempt and one successful unmount from the second.
    EXPECT_EQ(m_kernel.umounts.size(), 2u);
}

// Dismounting goes further than locking does: a busy file system is detached instead of being
// reported as an error.
TEST_F(LinuxBackendTest, DismountUnmountsEveryMountOfTheDriveTopFirst)
{
    m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
    m_sysfs.AddDrive("sr1", kUsbPath, "11:1");
    // Mounts 40 and 42 carry the drive's number 11:0, the second one inside the first. Mount 43
    // has another number and is recognized by its source /dev/sr0. Mount 41 belongs to the other
    // drive and must stay. The sequence \040 is the kernel's octal escape for a space.
    m_dir.Write("mountinfo", "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "40 22 11:0 / /media/user/MY\\040DISC ro,nosuid shared:7 - iso9660 /dev/sr0 ro\n"
                             "41 22 11:1 / /media/user/OTHER ro - udf /dev/sr1 ro\n"
                             "42 40 11:0 / /media/user/MY\\040DISC/inner ro - iso9660 /dev/sr0 ro\n"
                             "43 22 0:55 / /mnt/by-path ro - iso9660 /dev/sr0 ro\n");
    m_kernel.busyMounts.insert("/media/user/MY DISC/inner");
    auto storage = Storage();

    const auto entry = storage->ResolveDriveLetter("D:");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->devicePath, "/dev/sr0");
    // The first mount in the table is the one reported, with its escape decoded.
    EXPECT_EQ(entry->mountPoint, "/media/user/MY DISC");

    auto handle = storage->Open("\\\\.\\D:");
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->DismountVolume());
    // The table is worked through from its end, because a mount made inside another must go before
    // the outer one. The busy inner mount is tried plainly and then detached with MNT_DETACH.
    const std::vector<std::pair<std::string, int>> expected = {
        {"/mnt/by-path", 0},
        {"/media/user/MY DISC/inner", 0},
        {"/media/user/MY DISC/inner", MNT_DETACH},
        {"/media/user/MY DISC", 0},
    };
    EXPECT_EQ(m_kernel.umounts, expected);
}

TEST_F(LinuxBackendTest, VolumeLockRefusesABusyFileSystemAndHoldsTheDriveOtherwise)
{
    m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
    m_dir.Write("mountinfo", "40 22 11:0 / /media/disc ro - iso9660 /dev/sr0 ro\n");
    m_kernel.busyMounts.insert("/media/disc");
    auto handle = Storage()->Open("\\\\.\\D:");
    ASSERT_TRUE(handle);

    EXPECT_FALSE(handle->LockVolume());
    EXPECT_EQ(handle->LastSystemError(), EBUSY);
    EXPECT_EQ(m_kernel.umounts.size(), 1u); // no forced detach on the lock
    // The refused lock must leave the ordinary descriptor in place, so no exclusive open has been
    // made yet.
    EXPECT_FALSE(m_kernel.opens.back().flags & O_EXCL);

    m_kernel.busyMounts.clear();
    // The disc is no longer mounted, so the lock can go straight to the exclusive open.
    m_dir.Write("mountinfo", "");
    EXPECT_TRUE(handle->LockVolume());
    EXPECT_TRUE(m_kernel.opens.back().flags & O_EXCL);
    // The exclusive lock taken while the volume is locked is the same hold;
    // giving it back keeps the volume lock until the handle closes.
    const size_t opensBefore = m_kernel.opens.size();
    EXPECT_TRUE(handle->LockExclusive("Orbisk"));
    EXPECT_TRUE(handle->UnlockExclusive());
    // An unchanged number of opens proves that neither call replaced the descriptor; a reopen
    // without O_EXCL would have dropped the volume lock.
    EXPECT_EQ(m_kernel.opens.size(), opensBefore);
}

TEST_F(LinuxBackendTest, EjectUsesTheCdromRequestAndFallsBackToTheDrive)
{
    m_sysfs.AddDrive("sr0", kAtaPath, "11:0");
    auto handle = Storage()->Open("/dev/sr0");
    ASSERT_TRUE(handle);

    EXPECT_TRUE(handle->EjectMedia());
    EXPECT_EQ(m_kernel.ejects, 1);
    // When the ioctl succeeds, no SCSI command may follow it.
    EXPECT_TRUE(m_kernel.sgRequests.empty());

    // The ioctl refuses while other handles are open; START STOP UNIT does not.
    m_kernel.ejectError = EBUSY;
    EXPECT_TRUE(handle->EjectMedia());
    ASSERT_EQ(m_kernel.cdbs.size(), 1u);
    EXPECT_EQ(m_kernel.cdbs.back(), (std::vector<uint8_t>{0x1B, 0, 0, 0, 0x02, 0}));

    // A drive that keeps its medium locked refuses both ways.
    m_target.answer.scsiStatus = 2;
    m_target.answer.senseLength = 18;
    m_target.answer.sense[2] = 0x05;
    m_target.answer.sense[12] = 0x53;
    m_target.answer.sense[13] = 0x02;
    EXPECT_FALSE(handle->EjectMedia());
    EXPECT_EQ(handle->LastSystemError(), EBUSY);
}

TEST(MountTableTest, ParsesOptionalFieldsAndEscapes)
{
    // The first line has two optional fields before the dash and the last one has none, so the
    // fields behind the dash cannot be found by a fixed position. The line without the expected
    // shape is skipped, and the last line counts although no line break ends it.
    const auto mounts =
        ParseMountInfo("36 35 98:0 /mnt1 /mnt/a\\011b rw,noatime master:1 shared:2 - ext3 /dev/root rw\n"
                       "garbage line\n"
                       "37 35 11:0 / /media/x rw - iso9660 /dev/sr0 ro");
    ASSERT_EQ(mounts.size(), 2u);
    // The escape \011 is octal for a tab.
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/a\tb");
    EXPECT_EQ(mounts[0].source, "/dev/root");
    EXPECT_EQ(mounts[0].deviceId, "98:0");
    // The device number alone is enough for a match; the source is left empty here.
    EXPECT_EQ(MountPointsOf(mounts, "11:0", ""), std::vector<std::string>{"/media/x"});
    // Neither the number nor the source occurs in the table, so the result is empty.
    EXPECT_TRUE(MountPointsOf(mounts, "11:1", "/dev/sr1").empty());
}

} // namespace
