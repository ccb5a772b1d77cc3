// UDF and bridge (ISO 9660 + UDF) data projects prepared and burned onto
// emulated DVD and BD media, a CD written disc-at-once and the image
// device, then read by programs nobody here wrote as the source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/image/ImageDeviceBase.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/udf/UDFProject.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/time/KClock.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/PackedField.h"
#include "tests/testkit/Udfclient.h"

namespace fs = std::filesystem;
using Platform::MediumKind;
using Projects::UDFSettingsChange;

namespace {

// Builds UDF, bridge and ISO 9660 projects from one small source tree, writes them to emulated
// recorders or to the image device, and checks the outcome mostly through external tools. The
// fixture creates the tree and NewProject turns it into a project with default options. A test may
// then change the UDF settings, burn the project, get an image file and hand it to
// ExpectUdfReadsAsSource, which compares it with the tree again. Other tests read raw descriptor
// tags, count layout passes, or call the option setters without burning. Options have to be in
// place before the project is prepared or burned.
void WriteUdfSource(const fs::path& path, const std::string& bytes)
{
    // An output stream does not create missing folders, so "big/deeper" has to exist before
    // small.txt can be opened in it.
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the bytes have left
    // its buffer before a project scans the folder.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A recorder clock that stands still: the drive buffer never runs dry,
// however slowly a loaded machine feeds it.
class StillRecorderClock : public Platform::IRecorderClock {
public:
    std::chrono::nanoseconds Now() const override { return std::chrono::nanoseconds(0); }
};

// The revision is written as hexadecimal digits that read like the version, so 0x201 is UDF 2.01.
// Partition 0 is physical, 1 virtual and 2 sparable. Nothing is checked here: SetUDFOptions does
// that, which lets a test pass combinations that must be refused.
UDFSettingsChange UdfOptions(std::int32_t revision, std::int32_t partition, bool streams = false)
{
    UDFSettingsChange change;
    change.Version = revision;
    change.PartitionType = partition;
    change.WriteFileStreams = streams;
    return change;
}

// Every test gets a fresh source tree in m_source and a separate m_work for images and scripts.
// Work files must stay out of m_source, since its whole content is added to the project and
// compared with what the tools extract.
class UdfProjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed gives the same file contents on each run, so a failure can be repeated.
        std::mt19937 random(5);
        auto bytes = [&](std::size_t n) { return RandomBytes(n, random); };
        WriteUdfSource(Source() / "readme.txt", "read me\n");
        WriteUdfSource(Source() / "empty.bin", "");
        // 2049 bytes is one full 2048-byte sector plus a single byte, so a wrong rounding of sizes
        // to sectors shows up in the comparison.
        WriteUdfSource(Source() / "odd.bin", bytes(2049));
        WriteUdfSource(Source() / "big" / "data.bin", bytes(300000));
        WriteUdfSource(Source() / "big" / "deeper" / "small.txt", "small");
        // A folder without files must survive as well: diff -r reports it as present on one side
        // only if the disc lost it.
        fs::create_directories(Source() / "vacant");
    }

    fs::path Source() const { return m_source.Path(); }

    // Creates a project of the given type with the source tree already added, or returns null
    // after recording a failure, so callers test the pointer with ASSERT_TRUE. The project is
    // handed the address of m_events and must not outlive the fixture.
    std::unique_ptr<Projects::UDFProject> NewProject(int type, int writeMethod = 0)
    {
        int error = 0;
        std::unique_ptr<Projects::IProject> made = Projects::CreateProjectByType(type, &m_events, &error);
        EXPECT_EQ(error, 0);
        // The factory returns the general interface, while the tests need SetUDFOptions and other
        // members of UDFProject. If the cast fails, the first pointer still owns the object and
        // deletes it on return.
        auto* udf = dynamic_cast<Projects::UDFProject*>(made.get());
        EXPECT_NE(udf, nullptr);
        if (!udf)
            return nullptr;
        // The project now belongs to the typed pointer below.
        static_cast<void>(made.release());
        std::unique_ptr<Projects::UDFProject> project(udf);
        EXPECT_EQ(project->SetDefaultOptions(), 0);
        Projects::ProjectOptions options;
        // Reading the current options first keeps the defaults of the fields not assigned below,
        // because ApplyOptions is given the complete structure.
        project->GetOptions(options);
        options.WriteMethod = writeMethod;
        options.EjectAfterBurn = 0;
        options.VolumeLabel = KString(u"KORVANE_UDF");
        project->ApplyOptions(options);
        EXPECT_EQ(project->AddDir(KString(Source().string().c_str()), KString(), KString(u"*"), 0, true, 0), 0);
        return project;
    }

    // udfinfo, udfclient and (for a physical partition) 7z read the image
    // as the source tree.
    void ExpectUdfReadsAsSource(const std::string& image, const char* revision, bool physical)
    {
        // Standard error is merged into the output, so the failure message of an expectation also
        // shows what the tool complained about.
        const CommandResult info = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find(std::string("udfwriterev=") + revision), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("integrity=closed"), std::string::npos) << info.output;
        // The five files are readme.txt, empty.bin, odd.bin, data.bin and small.txt. The four
        // directories are big, deeper, vacant and the root itself. A change to the tree in SetUp
        // has to be followed here and in the udfclient list.
        EXPECT_NE(info.output.find("numfiles=5"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("numdirs=4"), std::string::npos) << info.output;

        ExpectUdfclientCopiesSource(image);

        if (!physical)
            return; // 7z reads neither virtual nor sparable partitions
        const fs::path extracted = m_work.Path() / "7z";
        const CommandResult x =
            RunCommand("7z x -y -o" + ShellQuote(extracted.string()) + " " + ShellQuote(image) + " 2>&1");
        EXPECT_EQ(x.exitCode, 0) << x.output;
        const CommandResult diff =
            RunCommand("diff -r " + ShellQuote(Source().string()) + " " + ShellQuote(extracted.string()) + " 2>&1");
        EXPECT_EQ(diff.exitCode, 0) << diff.output;
        // A test may call this again within one run, as the disc-at-once loop does. Files left
        // from the previous image would hide ones missing from the next.
        RemoveTree(extracted);
    }

    // udfclient copies every top-level object, and the copy is the source.
    void ExpectUdfclientCopiesSource(const std::string& image)
    {
        // Where udfclient cannot be used for copying, only this comparison is left out; the caller
        // goes on with its other checks.
        if (!CheckCanRun(UdfclientCopyRefusal()))
            return;
        const std::string volume = UdfclientVolume(image);
        // A fatal assertion returns from this helper alone. The caller continues, but the test is
        // already marked as failed.
        ASSERT_FALSE(volume.empty());
        const fs::path copied = m_work.Path() / "udfclient";
        fs::create_directories(copied);
        // udfclient takes its commands from standard input: lcd selects the host folder to copy
        // into, and cd enters the volume before the objects are fetched by name.
        std::string script = "lcd " + copied.string() + "\ncd " + volume + "\n";
        for (const char* top : {"readme.txt", "empty.bin", "odd.bin", "big", "vacant"})
            script += std::string("mget ") + top + "\n";
        const std::string scriptFile = m_work.Write("script", script);
        const CommandResult copy = RunCommand(UdfclientCommand(image) + " < " + ShellQuote(scriptFile) + " 2>&1");
        EXPECT_EQ(copy.exitCode, 0) << copy.output;
        const CommandResult same =
            RunCommand("diff -r " + ShellQuote(Source().string()) + " " + ShellQuote(copied.string()) + " 2>&1");
        // The output of the copy is printed too, since a difference is often explained by an error
        // udfclient reported while copying.
        EXPECT_EQ(same.exitCode, 0) << same.output << copy.output;
        RemoveTree(copied);
    }

    // The project boots from the image file.
    static void MakeBootable(Projects::UDFProject& project, const std::string& bootImage)
    {
        Projects::ProjectOptions options;
        project.GetOptions(options);
        options.Bootable = 1;
        // Each byte of the path becomes one UTF-16 unit, which is correct for ASCII paths only.
        const std::u16string path(bootImage.begin(), bootImage.end());
        options.BootImage = KString(path.c_str());
        project.ApplyOptions(options);
    }

    TempDir m_source;
    TempDir m_work;
    FakeCallBacks m_events;
    HurryingClock m_clock;
    // Declared after m_clock because it is built from it. Members are destroyed in reverse order,
    // so the scope ends while the clock still exists.
    KClockScope m_clockScope{m_clock};
};

// One medium and UDF format to burn. The revision appears twice: as the number given to the
// project and as the text udfinfo prints for it, so both must be changed together.
struct UdfCase {
    const char* name;
    MediumKind kind;
    std::int32_t revision;
    std::int32_t partition;
    const char* revisionText;
};

// GoogleTest finds this overload through the argument's type and prints the case name; otherwise
// it would dump the structure's raw bytes.
void PrintTo(const UdfCase& c, std::ostream* os)
{
    *os << c.name;
}

class UdfProjectMedia : public UdfProjects, public ::testing::WithParamInterface<UdfCase> {};

TEST_P(UdfProjectMedia, BurnedDiscReadsAsTheSourceTree)
{
    REQUIRE_TOOLS("udfinfo", "udfclient", "7z");
    const UdfCase& c = GetParam();
    RecorderUnderTest drive(m_work, c.kind, 200000, true, std::make_shared<StillRecorderClock>());
    auto project = NewProject(Projects::kProjectUDF);
    ASSERT_TRUE(project);
    ASSERT_EQ(project->SetUDFOptions(UdfOptions(c.revision, c.partition)), 0);
    ASSERT_EQ(BurnProject(*project, *drive.device), 0);
    const std::string image = m_work.File("disc.img");
    ASSERT_TRUE(drive.Export(image));
    // Only partition type 0 is physical, so the virtual and sparable cases are checked with
    // udfinfo and udfclient but not with 7z.
    ExpectUdfReadsAsSource(image, c.revisionText, c.partition == 0);
}

INSTANTIATE_TEST_SUITE_P(Revisions, UdfProjectMedia,
                         ::testing::Values(UdfCase{"udf102_DVDplusR", MediumKind::DvdPlusR, 0x102, 0, "1.02"},
                                           UdfCase{"udf150_DVDRW", MediumKind::DvdMinusRwSequential, 0x150, 0, "1.50"},
                                           UdfCase{"udf150virtual_DVDplusR", MediumKind::DvdPlusR, 0x150, 1, "1.50"},
                                           UdfCase{"udf200_BDR", MediumKind::BdR, 0x200, 0, "2.00"},
                                           UdfCase{"udf201_BDRE", MediumKind::BdRe, 0x201, 0, "2.01"},
                                           UdfCase{"udf201sparable_DVDRW", MediumKind::DvdMinusRwSequential, 0x201, 2,
                                                   "2.01"},
                                           UdfCase{"udf250_DVDplusR", MediumKind::DvdPlusR, 0x250, 0, "2.50"},
                                           UdfCase{"udf260_BDR", MediumKind::BdR, 0x260, 0, "2.60"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdfProjects, ImageDeviceWritesTheUdfImage)
{
    REQUIRE_TOOLS("udfinfo", "udfclient", "7z");
    const std::string image = m_work.File("project.iso");
    auto project = NewProject(Projects::kProjectUDF);
    ASSERT_TRUE(project);
    ASSERT_EQ(project->SetUDFOptions(UdfOptions(0x201, 0)), 0);
    {
        // The device lives in its own block so that it is destroyed before the external tools open
        // the image file.
        auto device = DrvLib::CreateImageDevice(KString(image.c_str()), true, DrvLib::MediumType::DVDPlusRW, nullptr);
        ASSERT_TRUE(device);
        ASSERT_EQ(BurnProject(*project, *device), 0);
    }
    ExpectUdfReadsAsSource(image, "2.01", true);
}

TEST_F(UdfProjects, DiscAtOnceCdReadsAsTheSourceTree)
{
    REQUIRE_TOOLS("udfinfo", "udfclient", "7z");
    // Each write method gets its own recorder, project and disc folder, so the second pass cannot
    // succeed on what the first one wrote.
    for (const int method : {1, 2}) {
        SCOPED_TRACE(method);
        TempDir disc;
        RecorderUnderTest drive(disc, MediumKind::CdR, 40000, true, std::make_shared<StillRecorderClock>());
        auto project = NewProject(Projects::kProjectUDF, method);
        ASSERT_TRUE(project);
        ASSERT_EQ(BurnProject(*project, *drive.device), 0);
        // GetImageSize counts bytes, so the limit is 300 * 2048 = 614400. The largest file, with
        // 300000 bytes, fills only 147 sectors.
        EXPECT_GE(project->GetImageSize(), 300u * 2048) << "a CD session holds at least 300 sectors";
        const std::string image = m_work.File("cd.img");
        ASSERT_TRUE(drive.Export(image));
        ExpectUdfReadsAsSource(image, "1.02", true);
    }
}

TEST_F(UdfProjects, BridgeDiscReadsAsIsoAndUdfAlike)
{
    REQUIRE_TOOLS("udfinfo", "udfclient", "7z", "isoinfo");
    RecorderUnderTest drive(m_work, MediumKind::DvdPlusR, 200000, true, std::make_shared<StillRecorderClock>());
    auto project = NewProject(Projects::kProjectISOUDF);
    ASSERT_TRUE(project);
    ASSERT_EQ(BurnProject(*project, *drive.device), 0);
    const std::string image = m_work.File("bridge.img");
    ASSERT_TRUE(drive.Export(image));
    ExpectUdfReadsAsSource(image, "1.02", true);

    // Sorting in the C locale makes the order independent of the host's language and of the order
    // in the directory records. The listing is compared as text because the exit status of the
    // pipeline is that of sort, not of isoinfo.
    const CommandResult joliet = RunCommand("isoinfo -J -f -i " + ShellQuote(image) + " 2>&1 | LC_ALL=C sort");
    EXPECT_EQ(joliet.output, "/big\n/big/data.bin\n/big/deeper\n/big/deeper/small.txt\n/empty.bin\n/odd.bin\n"
                             "/readme.txt\n/vacant\n");
    // An additional check for hosts that have pycdlib. Without it the test still rests on the
    // tools required at the top.
    if (HavePycdlib()) {
        const CommandResult check = RunCommand(
            "/usr/bin/python3 " + ShellQuote(std::string(KORVANE_SOURCE_DIR) + "/tests/projects/udf_bridge_check.py") +
            " " + ShellQuote(image) + " " + ShellQuote(Source().string()) + " 2>&1");
        EXPECT_EQ(check.output, "same\n");
    }
}

TEST_F(UdfProjects, BootableBridgeDiscCarriesItsBootEntry)
{
    REQUIRE_TOOLS("xorriso");
    const std::string boot = m_work.Write("boot.img", std::string(4096, '\x5A'));
    RecorderUnderTest drive(m_work, MediumKind::DvdPlusR, 200000, true, std::make_shared<StillRecorderClock>());
    auto project = NewProject(Projects::kProjectISOUDF);
    ASSERT_TRUE(project);
    MakeBootable(*project, boot);
    ASSERT_EQ(BurnProject(*project, *drive.device), 0);
    const std::string image = m_work.File("boot.iso");
    ASSERT_TRUE(drive.Export(image));
    const CommandResult report = RunCommand("xorriso -indev " + ShellQuote(image) + " -report_el_torito plain 2>&1");
    // The expected text describes a bootable BIOS entry without emulation at load segment 0x07c0.
    // It ends before the image's block address, so a different disc layout does not break the
    // test.
    EXPECT_NE(report.output.find("El Torito boot img :   1  BIOS  y   none  0x07c0  0x00      1"), std::string::npos)
        << report.output;
}

namespace {

// The descriptor tags of an image, sector by sector: identifier and location.
std::vector<std::pair<int, std::uint32_t>> SectorTags(const std::string& image)
{
    // The index in the result is the sector number. Sectors that hold no descriptor are listed
    // too, and their values are then just whatever bytes lie there.
    std::ifstream in(image, std::ios::binary);
    std::vector<std::pair<int, std::uint32_t>> tags;
    std::uint8_t sector[2048];
    // UDF stores both numbers low byte first: the identifier in bytes 0 and 1, the location in
    // bytes 12 to 15. Bytes 00 01 give 0 | 1 << 8 = 256. The top byte is widened before its shift
    // so that a value of 128 or more does not overflow an int. A trailing piece shorter than a
    // sector ends the loop and is not listed.
    while (in.read(reinterpret_cast<char*>(sector), sizeof sector))
        tags.emplace_back(sector[0] | sector[1] << 8, std::uint32_t(sector[12] | sector[13] << 8 | sector[14] << 16 |
                                                                    std::uint32_t(sector[15]) << 24));
    return tags;
}

} // namespace

// Where the recorder pads the session (a BD track to whole clusters, a
// small CD session to 300 sectors) the closing anchor still lies on the
// last sector written: udfinfo finds every anchor and pycdlib opens the
// bootable bridge disc, whose File Set Descriptor sequence is terminated.
TEST_F(UdfProjects, ClosingAnchorIsTheLastSectorOfAPaddedSession)
{
    REQUIRE_TOOLS("udfinfo", "pycdlib");
    const std::string boot = m_work.Write("boot.img", std::string(2048, '\x5A'));
    for (const bool bluRay : {true, false})
        for (const std::int32_t revision : {0x102, 0x201}) {
            // The revision appears in decimal in the trace: 258 stands for 0x102 and 513 for
            // 0x201.
            SCOPED_TRACE(std::string(bluRay ? "BD-R " : "image device ") + std::to_string(revision));
            TempDir disc;
            auto project = NewProject(Projects::kProjectISOUDF);
            ASSERT_TRUE(project);
            ASSERT_EQ(project->SetUDFOptions(UdfOptions(revision, 0)), 0);
            MakeBootable(*project, boot);
            const std::string image = disc.File("padded.img");
            if (bluRay) {
                RecorderUnderTest drive(disc, MediumKind::BdR, 200000, true, std::make_shared<StillRecorderClock>());
                ASSERT_EQ(BurnProject(*project, *drive.device), 0);
                ASSERT_TRUE(drive.Export(image));
            } else {
                auto device = DrvLib::CreateImageDevice(KString(image.c_str()), true, DrvLib::MediumType::CDR, nullptr);
                ASSERT_TRUE(device);
                ASSERT_EQ(BurnProject(*project, *device), 0);
            }
            const auto tags = SectorTags(image);
            ASSERT_FALSE(tags.empty());
            // Identifier 2 marks an Anchor Volume Descriptor Pointer, one of the fixed points from
            // which a reader finds a UDF volume.
            EXPECT_EQ(tags.back().first, 2) << "no anchor on the last sector";
            // A tag records the sector it lies on. With 300 sectors the last one is number 299,
            // and 299 + 1 equals the count. An anchor moved by padding without a new location
            // would fail here.
            EXPECT_EQ(tags.back().second + 1, tags.size());
            // Identifier 256 is the File Set Descriptor and 8 the Terminating Descriptor, which
            // has to occupy the very next sector.
            const auto fileSet =
                std::find_if(tags.begin(), tags.end(), [](const auto& tag) { return tag.first == 256; });
            ASSERT_NE(fileSet, tags.end());
            EXPECT_EQ(std::next(fileSet)->first, 8) << "no Terminating Descriptor after the File Set Descriptor";
            const CommandResult info = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
            EXPECT_EQ(info.output.find("not found"), std::string::npos) << info.output;
            // pycdlib reads File Entries only, which 1.02 writes.
            if (revision != 0x102)
                continue;
            const CommandResult opened = RunCommand("/usr/bin/python3 -c 'import pycdlib,sys; i=pycdlib.PyCdlib(); "
                                                    "i.open(sys.argv[1]); print(\"opened\")' " +
                                                    ShellQuote(image) + " 2>&1");
            EXPECT_EQ(opened.output, "opened\n");
        }
}

namespace {

// Counts the layout passes of a UDF project: each makes one UDF builder.
class LayoutCountingUdfProject : public Projects::UDFProject {
public:
    using UDFProject::UDFProject;
    std::unique_ptr<FileSys::UDFLib::UDFBuilder> NewUDFBuilder(DrvLib::MediumType medium,
                                                               std::uint32_t reservedSectors) override
    {
        // Counting happens before the call is forwarded, so the project behaves exactly as a plain
        // UDFProject does.
        ++builders;
        return UDFProject::NewUDFBuilder(medium, reservedSectors);
    }
    int builders = 0;
};

} // namespace

// A session the recorder pads (a BD track to whole clusters, a small CD
// session to 300 sectors) is laid out in one pass, already padded.
TEST_F(UdfProjects, PaddedSessionIsLaidOutOnce)
{
    for (const bool bluRay : {true, false}) {
        SCOPED_TRACE(bluRay ? "BD-R" : "CD-R");
        TempDir disc;
        // Created directly instead of through NewProject, because the factory would not return the
        // counting subclass. A new object per pass also starts the count at zero.
        LayoutCountingUdfProject project(&m_events);
        ASSERT_EQ(project.SetDefaultOptions(), 0);
        // The CD takes a folder small enough to need padding.
        const fs::path folder = bluRay ? Source() : Source() / "big" / "deeper";
        ASSERT_EQ(project.AddDir(KString(folder.string().c_str()), KString(), KString(u"*"), 0, true, 0), 0);
        std::uint64_t sectors = 0;
        if (bluRay) {
            RecorderUnderTest drive(disc, MediumKind::BdR, 200000, true, std::make_shared<StillRecorderClock>());
            // Prepare alone fixes the layout, so nothing needs to be burned. The size is read
            // afterwards, since an unprepared project reports 0.
            ASSERT_EQ(project.Prepare(drive.device.get()), 0);
            sectors = project.GetImageSize() / 2048;
            // A BD cluster is 32 sectors of 2048 bytes, or 64 KiB, and the prepared size must
            // already be a multiple of it.
            EXPECT_EQ(sectors % 32, 0u);
        } else {
            auto device =
                DrvLib::CreateImageDevice(KString(disc.File("cd.img").c_str()), true, DrvLib::MediumType::CDR, nullptr);
            ASSERT_TRUE(device);
            ASSERT_EQ(project.Prepare(device.get()), 0);
            sectors = project.GetImageSize() / 2048;
            EXPECT_EQ(sectors, 300u);
        }
        // Laying the session out once to measure it and again with padding would make two
        // builders.
        EXPECT_EQ(project.builders, 1);
    }
}

// UDF keeps every name a Linux folder holds: names that differ only in
// case, trailing dots and a backslash, each with its own bytes.
TEST_F(UdfProjects, NamesAreKeptExactly)
{
    REQUIRE_TOOLS("7z");
    const char* names[] = {"Case.txt", "case.txt", "Case/inner.txt", "case/inner.txt", "trail",
                           "trail.",   "trail..",  "trailing.",      "back\\slash.txt"};
    // Each file contains its own relative name, so its size depends on the name: "trail" has 5
    // bytes, "trail." 6 and "trail.." 7. If dots were dropped, the sizes would no longer fit.
    for (const char* name : names)
        WriteUdfSource(Source() / "awkward" / name, name);
    const std::string image = m_work.File("names.iso");
    auto project = NewProject(Projects::kProjectUDF);
    ASSERT_TRUE(project);
    {
        auto device = DrvLib::CreateImageDevice(KString(image.c_str()), true, DrvLib::MediumType::DVDPlusRW, nullptr);
        ASSERT_TRUE(device);
        ASSERT_EQ(BurnProject(*project, *device), 0);
    }
    // 7z's technical listing: one "Path = " line and one "Size = " line
    // per object.
    const CommandResult listed = RunCommand("7z l -slt " + ShellQuote(image) + " 2>&1");
    std::map<std::string, std::string> sizes;
    std::istringstream lines(listed.output);
    std::string path;
    for (std::string line; std::getline(lines, line);) {
        // A path line comes before the size line of the same object, so the last path seen is the
        // key. Matching at position 0 only keeps out lines such as "Packed Size = ".
        if (line.rfind("Path = ", 0) == 0)
            path = line.substr(7);
        else if (line.rfind("Size = ", 0) == 0)
            sizes[path] = line.substr(7);
    }
    for (const std::string name : names) {
        std::string expected = "awkward/" + name;
        // A name missing from the listing yields an empty string from the map, which never equals
        // a number, so lost files fail as well.
        EXPECT_EQ(sizes[expected], std::to_string(name.size())) << expected << "\n" << listed.output;
    }
}

// The ISO project takes the same disc-at-once writers.
TEST_F(UdfProjects, IsoProjectWrittenDiscAtOnceReadsAsTheSourceTree)
{
    REQUIRE_TOOLS("isoinfo");
    for (const int method : {1, 2}) {
        SCOPED_TRACE(method);
        TempDir disc;
        RecorderUnderTest drive(disc, MediumKind::CdR, 40000, true, std::make_shared<StillRecorderClock>());
        int error = 0;
        std::unique_ptr<Projects::IProject> project =
            Projects::CreateProjectByType(Projects::kProjectISO, &m_events, &error);
        ASSERT_TRUE(project) << error;
        ASSERT_EQ(project->SetDefaultOptions(), 0);
        Projects::ProjectOptions options;
        project->GetOptions(options);
        options.WriteMethod = method;
        project->ApplyOptions(options);
        ASSERT_EQ(project->AddDir(KString(Source().string().c_str()), KString(), KString(u"*"), 0, true, 0), 0);
        ASSERT_EQ(BurnProject(*project, *drive.device), 0);
        const std::string image = disc.File("iso.img");
        ASSERT_TRUE(drive.Export(image));
        const CommandResult joliet = RunCommand("isoinfo -J -f -i " + ShellQuote(image) + " 2>&1 | LC_ALL=C sort");
        EXPECT_EQ(joliet.output, "/big\n/big/data.bin\n/big/deeper\n/big/deeper/small.txt\n/empty.bin\n/odd.bin\n"
                                 "/readme.txt\n/vacant\n");
        // The pipeline ends with the status of cmp, which also fails when one side is shorter. The
        // 300000 bytes end inside a sector, so padding handed out as file data would be noticed.
        const CommandResult data = RunCommand("isoinfo -J -i " + ShellQuote(image) + " -x /big/data.bin | cmp - " +
                                              ShellQuote((Source() / "big" / "data.bin").string()) + " 2>&1");
        EXPECT_EQ(data.exitCode, 0) << data.output;
    }
}

// Option checks, the continued-disc rule and what an unprepared project reports.
TEST_F(UdfProjects, OptionsAreValidatedBeforeTheyAreKept)
{
    auto project = NewProject(Projects::kProjectUDF);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->GetImageSize(), 0u);
    // NewProject has already applied the defaults, so this is the second call.
    EXPECT_EQ(project->SetDefaultOptions(), ErrNotAllowed) << "defaults apply once";
    struct Case {
        std::int32_t revision, partition;
        std::uint8_t streams;
        int expected;
    };
    // The order matters: the one accepted combination stands third, and the two refused after it
    // must leave it untouched.
    for (const Case& c :
         {Case{0x102, 1, 0, ErrInvalidUDFOption}, Case{0x150, 0, 1, ErrInvalidUDFOption}, Case{0x201, 0, 1, 0},
          Case{0x300, 0, 0, ErrInvalidUDFVersion}, Case{0x201, 3, 0, ErrInvalidUDFOption}}) {
        EXPECT_EQ(project->SetUDFOptions(UdfOptions(c.revision, c.partition, c.streams)), c.expected)
            << std::hex << c.revision << " " << c.partition;
    }
    Projects::UDFSettings kept;
    project->GetUDFOptions(kept);
    EXPECT_EQ(kept.Version, 0x201);
    // The last refused case also named 0x201 but without streams, so this flag, not the version,
    // shows that its settings were not kept.
    EXPECT_TRUE(kept.WriteFileStreams);

    // A disc continued with a physical partition takes neither sparable
    // nor 2.50 and later.
    auto root = FileSys::NewDirectory(FileSys::FileTimes(), 0);
    auto info = std::make_unique<FileSys::UDFLib::UDFSessionInfo>();
    info->mapKind = 0;
    // The session description travels as an attribute of the imported root directory, found by the
    // address of its key. Ownership passes to the directory.
    root->SetAttribute(&FileSys::UDFLib::kSessionInfoKey, std::move(info));
    ASSERT_EQ(project->ImportSession(*root), 0);
    EXPECT_EQ(project->SetUDFOptions(UdfOptions(0x250, 0)), ErrNotAllowed);
    EXPECT_EQ(project->SetUDFOptions(UdfOptions(0x201, 2)), ErrNotAllowed);
    // Revision 2.00 with a physical partition suits the imported disc, so the import narrows the
    // choice without freezing the options.
    EXPECT_EQ(project->SetUDFOptions(UdfOptions(0x200, 0)), 0);
}

} // namespace
