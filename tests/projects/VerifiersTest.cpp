// The verifiers against software recorders holding pressed discs made from
// images, against the image player, and with faults scripted into the
// recorders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/drive/image/VDImageDevice.h"
#include "engine/filesys/FSObject.h"
#include "engine/projects/verify/Verifiers.h"
#include "engine/projects/readers/PlainReaders.h"
#include "engine/projects/readers/StoringReaders.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/ScriptedCommandChannel.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/RandomBytes.h"

namespace {

using Platform::MediumKind;

// Checks two verifiers: one compares two discs sector by sector, the other compares burned files
// with their sources on the host. PressedDisc turns a string of bytes into a readable drive, and
// the tests damage either those bytes, the host files or the drive's answers before verifying.
// Results come back through FakeCallBacks, which collects the sectors, files, errors and totals
// reported. The Verify helpers expect exactly one start per callback object, so a test that
// verifies repeatedly has to replace m_owned in between.
constexpr std::uint32_t kSector = 2048;

// A software recorder holding a pressed DVD whose sectors are the image's.
struct PressedDisc {
    // The image is written to a backing file named by the caller, so two discs in use at once need
    // different names. If the recorder cannot be created, a failure is recorded and device stays
    // null. The letter matters to the data verifier tests, whose error lines begin with it.
    PressedDisc(const TempDir& dir, const std::string& name, const std::string& image, const char* letter = "E:")
    {
        Platform::RecorderConfig config;
        config.loadedMedium = MediumKind::DvdRom;
        config.initialState = Platform::MediumState::Closed;
        config.backingFile = dir.Write(name, image);
        std::string error;
        recorder = Platform::SoftwareRecorder::Create(config, error);
        EXPECT_TRUE(recorder) << error;
        if (recorder)
            device = std::make_unique<TargetPhysicalDevice>(*recorder,
                                                            MakeDescriptor(letter, "KORVANE ", "SOFT RECORDER   "));
    }

    // The device is built on a reference to the recorder. Being declared second, it is destroyed
    // first and does not outlast what it refers to.
    std::shared_ptr<Platform::SoftwareRecorder> recorder;
    std::unique_ptr<TargetPhysicalDevice> device;
};

// 100 sectors, each holding its own pattern.
std::string SectorImage()
{
    // The fixed seed makes repeated calls return identical bytes, and tests rely on this when they
    // build source and copy separately.
    return RandomBytes(100 * kSector, 7);
}

void ChangeSector(std::string& image, std::uint32_t lba)
{
    // Flipping bits with a nonzero mask changes the byte whatever it held. For sector 3 it is byte
    // 3 * 2048 + 100 = 6244. A second call for the same sector would restore it.
    image[std::size_t(lba) * kSector + 100] ^= 0x5A;
}

class SectorVerifierTest : public ::testing::Test {
protected:
    // Returns the error count passed to the final callback, or -1 if there was none. The
    // verifier's own result stays true even when differences are found: it tells that the run
    // completed, not that the discs match.
    int Verify(DrvLib::MMDevice* source, DrvLib::MMDevice* target, int sectorsPerRead = 32)
    {
        auto verifier =
            Projects::CreateSectorVerifier(source, m_owned.get(), Projects::kVerifyUserData, sectorsPerRead, false);
        EXPECT_TRUE(verifier->Verify(target));
        EXPECT_EQ(m_owned->startVerifyCount, 1);
        EXPECT_EQ(m_owned->verifyDone.size(), 1u);
        return m_owned->verifyDone.empty() ? -1 : m_owned->verifyDone.back();
    }

    TempDir m_dir;
    std::unique_ptr<FakeCallBacks> m_owned = std::make_unique<FakeCallBacks>();
};

TEST_F(SectorVerifierTest, ReadsInChunksThenTheTailSectorBySector)
{
    const std::string image = SectorImage();
    PressedDisc source(m_dir, "source.iso", image), target(m_dir, "target.iso", image, "F:");
    EXPECT_EQ(Verify(source.device.get(), target.device.get()), 0);
    std::vector<double> starts;
    for (const auto& sector : m_owned->verifySectors) {
        starts.push_back(sector.sector);
        EXPECT_EQ(sector.count, 100);
        EXPECT_EQ(sector.good, 1);
    }
    // 100 sectors hold three chunks of 32, starting at 0, 32 and 64. The remaining 96 to 99 do not
    // fill a chunk and are read singly.
    EXPECT_EQ(starts, (std::vector<double>{0, 32, 64, 96, 97, 98, 99}));
    ASSERT_FALSE(m_owned->progress.empty());
    EXPECT_EQ(m_owned->progress.back().done, 1.0f);
}

TEST_F(SectorVerifierTest, CountsEveryDifferenceAndEveryUnreadableSector)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> changed; // sectors that differ on the copy
        std::vector<std::uint32_t> unreadableOnCopy;
        std::vector<std::uint32_t> unreadableOnBoth;
        int errors;
    } cases[] = {
        {"last sector differs", {99}, {}, {}, 1},
        {"differences in one chunk and the tail", {3, 5, 97, 98}, {}, {}, 4},
        {"unreadable on the copy", {}, {40, 41}, {}, 2},
        {"unreadable on both discs", {}, {}, {10}, 1},
        {"unreadable tail sector", {}, {99}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh callbacks are needed for each case because Verify expects one start and one final
        // result in them.
        m_owned = std::make_unique<FakeCallBacks>();
        std::string copy = SectorImage();
        for (std::uint32_t lba : c.changed)
            ChangeSector(copy, lba);
        PressedDisc source(m_dir, "source.iso", SectorImage()), target(m_dir, "target.iso", copy, "F:");
        for (std::uint32_t lba : c.unreadableOnCopy)
            target.recorder->Faults().UnreadableSectors(lba, 1);
        for (std::uint32_t lba : c.unreadableOnBoth) {
            source.recorder->Faults().UnreadableSectors(lba, 1);
            target.recorder->Faults().UnreadableSectors(lba, 1);
        }
        EXPECT_EQ(Verify(source.device.get(), target.device.get()), c.errors);
    }
}

TEST_F(SectorVerifierTest, ImageCopyKeepsEveryMismatchOfItsTail)
{
    std::string copy = SectorImage();
    // Sector 2 lies in the first chunk and the other three in the tail, so several mismatches are
    // found on either path.
    for (std::uint32_t lba : {2u, 96u, 98u, 99u})
        ChangeSector(copy, lba);
    PressedDisc source(m_dir, "source.iso", SectorImage());
    DrvLib::VDImageDevice image(KString::FromUtf8(m_dir.Write("copy.iso", copy).c_str()), false);
    EXPECT_EQ(Verify(source.device.get(), &image), 4);
}

TEST_F(SectorVerifierTest, FailedSectorCountIsTheJobsError)
{
    PressedDisc source(m_dir, "source.iso", SectorImage()), target(m_dir, "target.iso", SectorImage(), "F:");
    source.recorder->Faults().NeverReady();
    auto verifier =
        Projects::CreateSectorVerifier(source.device.get(), m_owned.get(), Projects::kVerifyUserData, 32, true);
    // The verifier is called directly because the helper expects a normal return, while here the
    // failure to get a sector count must leave as an exception.
    EXPECT_THROW(verifier->Verify(target.device.get()), KException);
}

// Files of a host folder laid out on a pressed disc as a data project
// would burn them, each from its start address.
class DataVerifierTest : public ::testing::Test {
protected:
    DataVerifierTest() : m_root(FileSys::NewDirectory(FileSys::FileTimes(), 0)) {}

    // Writes the bytes to the host and adds a node that points to them. The folder owns the node,
    // so the returned pointer is valid only while the tree exists. Host files share one directory,
    // so names must differ even between folders.
    FileSys::File* AddFile(FileSys::Directory& folder, const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir.Write(name, bytes);
        auto file = FileSys::NewFile(KString::FromUtf8(path.c_str()), FileSys::FileTimes(), 0, bytes.size());
        FileSys::File* raw = file.get();
        folder.AddChild(KString::FromUtf8(name.c_str()), std::move(file));
        return raw;
    }

    // Puts the bytes on the disc at the next free sector as the file's copy.
    void Place(FileSys::File& file, const std::string& stored)
    {
        // m_disc is kept at a whole number of sectors, so this division is exact. The first file
        // starts at sector 20; with 70000 bytes it takes 35 sectors, and the next one starts at
        // 55. An empty file adds nothing and shares its address with its successor.
        file.SetStartAddress(static_cast<std::uint32_t>(m_disc.size() / kSector));
        m_disc += stored;
        m_disc.resize((m_disc.size() + kSector - 1) / kSector * kSector, '\0');
    }

    // The file's bytes in the project's stored form; the file's size
    // becomes the stored size, as after a burn.
    std::string Store(FileSys::File& file, bool compress, const char* password)
    {
        auto source = Readers::CreateFileReader(file, nullptr, 0, -1);
        const auto* key = reinterpret_cast<const unsigned char*>(password);
        const int keyLength = password ? static_cast<int>(std::strlen(password)) : 0;
        // The three forms are encrypted only, compressed and encrypted, and compressed only.
        // Callers choose compression, a password or both; plain files go straight to Place.
        std::unique_ptr<Projects::IReader> chain =
            !compress  ? Readers::CreateEncryptReader(&file, std::move(source), key, keyLength)
            : password ? Readers::CreateCompressEncryptAppender(&file, std::move(source), 6, key, keyLength)
                       : Readers::CreateCompressAppender(&file, std::move(source), 6);
        std::string out(1 << 20, '\0');
        std::string stored;
        // The reader chain is drained until it returns zero or a negative count, and only the
        // bytes actually delivered are appended.
        for (std::int32_t n; (n = chain->Read(out.data(), 1 << 20)) > 0;)
            stored.append(out.data(), std::size_t(n));
        chain.reset();
        return stored;
    }

    int Verify(DrvLib::MMDevice* device, bool compressed = false, const char* password = "")
    {
        auto verifier = Projects::CreateDataVerifier(m_root.get(), Projects::kVerifyJolietNames, m_owned.get(),
                                                     compressed, KString(password));
        EXPECT_TRUE(verifier->Verify(device));
        EXPECT_EQ(m_owned->startVerifyCount, 1);
        // Anything but exactly one final result gives -1, which no test expects.
        return m_owned->verifyDone.size() == 1 ? m_owned->verifyDone[0] : -1;
    }

    std::vector<std::string> ErrorLines() const
    {
        std::vector<std::string> lines;
        for (const auto& error : m_owned->verifyErrors)
            lines.push_back(std::string(error.fileName.Utf8Str()) + ": " + error.errorText.Utf8Str());
        return lines;
    }

    TempDir m_dir;
    std::unique_ptr<FakeCallBacks> m_owned = std::make_unique<FakeCallBacks>();
    std::unique_ptr<FileSys::Directory> m_root;
    std::string m_disc = std::string(20 * kSector, '\0');
};

TEST_F(DataVerifierTest, FindsEveryDamagedCopyAndGoesOn)
{
    auto sub = FileSys::NewDirectory(FileSys::FileTimes(), 0);
    FileSys::Directory* folder = sub.get();
    m_root->AddChild(u"SUB", std::move(sub));
    FileSys::File* same = AddFile(*m_root, "same.bin", RandomBytes(70000, 1));
    FileSys::File* changed = AddFile(*m_root, "changed.bin", RandomBytes(40000, 2));
    FileSys::File* grown = AddFile(*folder, "grown.bin", RandomBytes(32768, 3));
    FileSys::File* shrunk = AddFile(*folder, "shrunk.bin", RandomBytes(40000, 6));
    FileSys::File* gone = AddFile(*folder, "gone.bin", RandomBytes(100, 4));
    FileSys::File* unreadable = AddFile(*folder, "unreadable.bin", RandomBytes(9000, 5));
    // This node has no source path, so there is nothing to compare it with: it must be missing
    // from the files, the errors and the byte total.
    auto imported = FileSys::NewFile(KString(), FileSys::FileTimes(), 0, 5000); // from an earlier session
    imported->SetStartAddress(0);
    m_root->AddChild(u"old.bin", std::move(imported));
    // The copies are taken while the host files are still intact. The changes to sources further
    // down must come after this, or disc and source would agree again.
    for (FileSys::File* file : {same, changed, grown, shrunk, gone, unreadable})
        Place(*file, TempDir::Read(file->GetSourcePath().Utf8Str()));
    m_disc[std::size_t(changed->GetStartAddress()) * kSector + 39999] ^= 1; // the last byte
    PressedDisc burned(m_dir, "disc.iso", m_disc);
    // The 9000 bytes take five sectors, so the fault lies in the middle of the file, after two
    // sectors that read well.
    burned.recorder->Faults().UnreadableSectors(unreadable->GetStartAddress() + 2, 1);
    std::ofstream(grown->GetSourcePath().Utf8Str(), std::ios::app) << "more"; // the source grew after the burn
    std::filesystem::resize_file(shrunk->GetSourcePath().Utf8Str(), 32768);   // ends on a chunk boundary
    std::remove(gone->GetSourcePath().Utf8Str());

    EXPECT_EQ(Verify(burned.device.get()), 5);
    // The missing source is listed under its host path, the other files under their path on the
    // drive. In SUB, gone.bin comes before grown.bin although it was added later.
    const std::vector<std::string> expected = {
        "E:\\changed.bin: The burned file differs from the source file.",
        gone->GetSourcePath().Utf8Str() + std::string(": The source file is not readable."),
        "E:\\SUB\\grown.bin: The burned file differs from the source file.",
        "E:\\SUB\\shrunk.bin: The burned file differs from the source file.",
        "E:\\SUB\\unreadable.bin: The burned file differs from the source file.",
    };
    EXPECT_EQ(ErrorLines(), expected);
    EXPECT_EQ(m_owned->verifyFiles.size(), 5u) << "every file with a readable source, and only those";
    ASSERT_FALSE(m_owned->progress.empty());
    // The total uses the sizes recorded when the nodes were made: grown.bin counts 32768 without
    // the four bytes added later, and gone.bin still counts its 100.
    EXPECT_EQ(m_owned->progress.back().bytesTotal, 70000 + 40000 + 32768 + 40000 + 100 + 9000)
        << "sourceless files count nothing";
}

TEST_F(DataVerifierTest, ComparesTheDecodedBytesOfStoredFiles)
{
    struct Case {
        bool compressed;
        const char* password;
    } cases[] = {{true, ""}, {false, "sesame"}, {true, "sesame"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.compressed ? "compressed " : "") + c.password);
        m_root = FileSys::NewDirectory(FileSys::FileTimes(), 0);
        m_disc.assign(20 * kSector, '\0');
        m_owned = std::make_unique<FakeCallBacks>();
        std::string text(100000, 'k'); // compresses well, over several blocks
        text += RandomBytes(5000, 9);
        FileSys::File* file = AddFile(*m_root, "file.txt", text);
        FileSys::File* empty = AddFile(*m_root, "empty.txt", "");
        // The verifier is given an empty password for unencrypted files, while Store wants null,
        // hence the conversion.
        for (FileSys::File* f : {file, empty})
            Place(*f, Store(*f, c.compressed, *c.password ? c.password : nullptr));
        PressedDisc burned(m_dir, "disc.iso", m_disc);
        EXPECT_EQ(Verify(burned.device.get(), c.compressed, c.password), 0);
        for (const std::string& line : ErrorLines())
            ADD_FAILURE() << line;

        m_owned = std::make_unique<FakeCallBacks>();
        if (*c.password) {
            // Two files are checked but one error is expected: the empty file raises none under
            // the wrong password.
            EXPECT_EQ(Verify(burned.device.get(), c.compressed, "wrong"), 1) << "decoded with another key";
        }
    }
}

TEST_F(DataVerifierTest, SkipsImageDevicesAndReportsDrivesNotReady)
{
    FileSys::File* file = AddFile(*m_root, "file.bin", RandomBytes(5000, 1));
    Place(*file, RandomBytes(5000, 2)); // would differ if it were read
    const std::string imagePath = m_dir.Write("image.iso", m_disc);
    DrvLib::VDImageDevice image(KString::FromUtf8(imagePath.c_str()), false);
    EXPECT_EQ(Verify(&image), 0);
    // The stored bytes differ from the source, so a result of 0 together with an empty file list
    // shows that the comparison was skipped and not merely passed.
    EXPECT_TRUE(m_owned->verifyFiles.empty());

    m_owned = std::make_unique<FakeCallBacks>();
    PressedDisc burned(m_dir, "disc.iso", m_disc);
    burned.recorder->Faults().NeverReady();
    EXPECT_EQ(Verify(burned.device.get()), 1);
    // The error names the bare drive "E:" and not a file, and ErrorLines adds its own colon, which
    // gives the doubled one.
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"E:: The burned file is not readable."});
}

} // namespace
