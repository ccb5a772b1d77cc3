// Blu-ray discs: the Blu-ray file order, the option rules, UDF 2.50 on
// BD-RE, the pseudo-overwrite allocator and three pseudo-overwrite
// sessions on one BD-R, read back by programs nobody here wrote.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>

#include "engine/filesys/read/DirectoryHandleTable.h"
#include "engine/filesys/udf/UDFBuilder2.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/bluray/BDRPOWImageAllocator.h"
#include "engine/projects/bluray/BlurayProject.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/time/KClock.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/PackedField.h"
#include "tests/testkit/Udfclient.h"

namespace fs = std::filesystem;
using FileSys::UDFLib::AllocationDescriptors;
using FileSys::UDFLib::AllocationKind;
using Platform::MediumKind;
using Projects::POWTrack;
using Projects::POWTrackLayout;

namespace {

Projects::UDFSettingsChange Revision(std::int32_t revision, bool avchd = false)
{
    Projects::UDFSettingsChange change;
    change.Version = revision;
    change.PartitionType = 0;
    change.IsAvchdDisc = avchd;
    return change;
}

class Bluray : public ::testing::Test {
protected:
    std::unique_ptr<Projects::BlurayProject> NewProject(std::int32_t revision = 0x250)
    {
        m_events.logger = &m_log;
        int error = 0;
        std::unique_ptr<Projects::IProject> made =
            Projects::CreateProjectByType(Projects::kProjectBluray, &m_events, &error);
        EXPECT_EQ(error, 0);
        auto* bluray = dynamic_cast<Projects::BlurayProject*>(made.get());
        EXPECT_NE(bluray, nullptr);
        if (!bluray)
            return nullptr;
        (void)made.release();
        std::unique_ptr<Projects::BlurayProject> project(bluray);
        EXPECT_EQ(project->SetDefaultOptions(), 0);
        Projects::ProjectOptions options;
        project->GetOptions(options);
        options.EjectAfterBurn = 0;
        project->ApplyOptions(options);
        EXPECT_EQ(project->SetUDFOptions(Revision(revision)), 0);
        return project;
    }

    // Writes the file below the source folder and into the project at the
    // same path.
    void Put(Projects::IProject& project, const std::string& path, const std::string& bytes)
    {
        const fs::path file = m_source.Path() / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        KString folder;
        for (const auto& part : fs::path(path).parent_path()) {
            project.CreateDir(KString(part.c_str()), folder);
            folder = folder + KString(u"\\") + KString(part.c_str());
        }
        ASSERT_EQ(project.AddFile(KString(file.c_str()), folder, KString(fs::path(path).filename().c_str()), 0), 0)
            << path;
    }

    void Drop(Projects::IProject& project, const std::string& path)
    {
        fs::remove(m_source.Path() / path);
        KString folder;
        for (const auto& part : fs::path(path).parent_path())
            folder = folder + KString(u"\\") + KString(part.c_str());
        ASSERT_EQ(project.RemoveFile(folder, KString(fs::path(path).filename().c_str())), 0) << path;
    }

    // udfinfo names the revision; 7z and udfclient give back the source
    // tree.
    void ExpectDiscIsTheSource(const std::string& image, const char* revision)
    {
        const CommandResult info = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find(std::string("udfwriterev=") + revision), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("integrity=closed"), std::string::npos) << info.output;
        ExpectSameTree(image, "7z x -y -o{out} " + ShellQuote(image));
        if (!CheckCanRun(UdfclientCopyRefusal()))
            return;
        const std::string volume = UdfclientVolume(image);
        ASSERT_FALSE(volume.empty());
        std::string script = "lcd {out}\ncd " + volume + "\n";
        for (const auto& top : fs::directory_iterator(m_source.Path()))
            script += "mget " + top.path().filename().string() + "\n";
        ExpectSameTree(image, UdfclientCommand(image) + " <<'EOF'\n" + script + "EOF\n");
    }

    // Runs the command with {out} standing for a fresh folder (a temporary
    // path, without spaces) and compares that folder with the source.
    void ExpectSameTree(const std::string& image, std::string command)
    {
        const fs::path out = m_work.Path() / "out";
        RemoveTree(out);
        fs::create_directories(out);
        for (std::size_t at; (at = command.find("{out}")) != std::string::npos;)
            command.replace(at, 5, out.string());
        const CommandResult run = RunCommand(command + " 2>&1");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const CommandResult diff =
            RunCommand("diff -r " + ShellQuote(m_source.Path().string()) + " " + ShellQuote(out.string()) + " 2>&1");
        EXPECT_EQ(diff.exitCode, 0) << image << "\n" << diff.output << run.output;
    }

    std::string Bytes(std::size_t n) { return RandomBytes(n, m_random); }

    // A copy of the tree of the disc's first session, as a project that
    // continues the disc imports it; null when it cannot be read.
    static std::unique_ptr<FileSys::FSObject> FirstSession(RecorderUnderTest& drive)
    {
        FileSys::DirectoryHandleTable table;
        FileSys::TreeHandle handle = FileSys::kNoHandle;
        EXPECT_EQ(table.OpenSession(drive.device.get(), 1, FileSys::SessionFileSystemKind::UDF, handle), 0);
        const FileSys::Directory* root = table.SessionRoot(handle);
        return root ? root->Clone() : nullptr;
    }

    TempDir m_source;
    TempDir m_work;
    KLogger m_log;
    FakeCallBacks m_events;
    HurryingClock m_clock;
    KClockScope m_clockScope{m_clock};
    std::mt19937 m_random{7};
};

POWTrackLayout BlankDisc(std::int32_t sectors)
{
    return {POWTrack{0, sectors, -1, 0}};
}

} // namespace

TEST_F(Bluray, FilesFollowTheBlurayOrder)
{
    auto project = NewProject();
    ASSERT_TRUE(project);
    for (const char* path :
         {"CERTIFICATE/id.bdmv", "BDMV/BACKUP/index.bdmv", "BDMV/PLAYLIST/00000.mpls", "BDMV/STREAM/00002.m2ts",
          "BDMV/CLIPINF/00002.clpi", "BDMV/STREAM/00001.m2ts", "BDMV/CLIPINF/00001.clpi", "BDMV/index.bdmv",
          "BDMV/MovieObject.bdmv", "BDMV/BACKUP/CLIPINF/00001.clpi"})
        Put(*project, path, "x");
    Projects::DataProject::FileList files;
    project->CollectFiles(files, *project->GetRoot());
    std::vector<std::string> order;
    for (FileSys::File* file : files)
        order.push_back(file->GetPath().Utf8Str());
    const std::vector<std::string> expected = {
        "\\\\BDMV\\MovieObject.bdmv",     "\\\\BDMV\\index.bdmv",          "\\\\BDMV\\CLIPINF\\00001.clpi",
        "\\\\BDMV\\STREAM\\00001.m2ts",   "\\\\BDMV\\CLIPINF\\00002.clpi", "\\\\BDMV\\STREAM\\00002.m2ts",
        "\\\\BDMV\\PLAYLIST\\00000.mpls", "\\\\CERTIFICATE\\id.bdmv",      "\\\\BDMV\\BACKUP\\CLIPINF\\00001.clpi",
        "\\\\BDMV\\BACKUP\\index.bdmv"};
    EXPECT_EQ(order, expected);
}

// The burned disc in both revisions: each file found by its bytes in the
// disc's image, the disc read back whole by 7z.
TEST_F(Bluray, FilesLieInTheBlurayOrderOnTheDisc)
{
    REQUIRE_TOOLS("7z");
    // In the order the disc must hold them.
    const std::vector<std::string> order = {"BDMV/MovieObject.bdmv",        "BDMV/index.bdmv",
                                            "BDMV/CLIPINF/00001.clpi",      "BDMV/STREAM/00001.m2ts",
                                            "BDMV/CLIPINF/00002.clpi",      "BDMV/STREAM/00002.m2ts",
                                            "BDMV/PLAYLIST/00000.mpls",     "BDMV/BACKUP/CLIPINF/00001.clpi",
                                            "BDMV/BACKUP/MovieObject.bdmv", "BDMV/BACKUP/index.bdmv"};
    for (const auto& [revision, medium] : {std::pair{0x250, MediumKind::BdRe}, std::pair{0x260, MediumKind::BdR}}) {
        SCOPED_TRACE(revision);
        TempDir disc;
        RemoveTree(m_source.Path());
        fs::create_directories(m_source.Path());
        auto project = NewProject(revision);
        ASSERT_TRUE(project);
        std::map<std::string, std::string> bytes;
        for (auto it = order.rbegin(); it != order.rend(); ++it) // added backwards
            Put(*project, *it, bytes[*it] = Bytes(3000));
        RecorderUnderTest drive(disc, medium, 40000, true, std::make_shared<StillRecorderClock>());
        ASSERT_EQ(BurnProject(*project, *drive.device), 0);
        const std::string image = disc.File("bd.img");
        ASSERT_TRUE(drive.Export(image));
        ExpectSameTree(image, "7z x -y -o{out} " + ShellQuote(image));

        std::ifstream in(image, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        std::size_t previous = 0;
        for (const std::string& path : order) {
            const std::size_t at = content.find(bytes[path]);
            ASSERT_NE(at, std::string::npos) << path;
            EXPECT_EQ(at % 2048, 0u) << path;
            EXPECT_GT(at, previous) << path << " lies before the file listed ahead of it";
            previous = at;
        }
    }
}

TEST_F(Bluray, OptionsAndNameRules)
{
    auto project = NewProject();
    ASSERT_TRUE(project);
    EXPECT_EQ(project->GetSupportedOptions(), 0x61u);
    EXPECT_EQ(project->SetIgnoreFileExist(true), ErrNotForProjectType);
    EXPECT_EQ(project->SetUDFOptions(Revision(0x201)), ErrNotAllowed);
    ASSERT_EQ(project->SetUDFOptions(Revision(0x260, true)), 0);
    Projects::UDFSettings back;
    project->GetUDFOptions(back);
    EXPECT_EQ(back.Version, 0x250) << "an AVCHD disc is UDF 2.50";
    EXPECT_TRUE(project->IsMediumSupported(DrvLib::MediumType::DVDPlusR));
    ASSERT_EQ(project->SetUDFOptions(Revision(0x260, false)), 0);
    EXPECT_FALSE(project->IsMediumSupported(DrvLib::MediumType::DVDPlusR));
    EXPECT_EQ(project->GetImageTargetKinds(), DrvLib::MediumType::BDR);

    // A second file of a name is refused and the first one stays; a folder
    // of the name gives way to the file.
    Put(*project, "a.bin", "first");
    const std::string second = m_work.Write("other", "second");
    EXPECT_EQ(project->AddFile(KString(second.c_str()), KString(), KString(u"a.bin"), 0), ErrFileExists);
    FileSys::FileEntry entry{};
    ASSERT_EQ(project->GetFileEntry(KString(u"\\a.bin"), entry), 0);
    const std::uint64_t size = entry.FileSize; // a copy: EXPECT_EQ binds references, the record is packed
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(project->CreateDir(KString(u"b.bin"), KString()), 0);
    EXPECT_EQ(project->CreateDir(KString(u"b.bin"), KString()), 0) << "an existing folder is kept";
    EXPECT_EQ(project->AddFile(KString(second.c_str()), KString(), KString(u"b.bin"), 0), 0);
    EXPECT_EQ(project->DirExists(KString(u"\\b.bin")), 9) << "now a file";

    // BD-RE takes only UDF 2.50.
    RecorderUnderTest drive(m_work, MediumKind::BdRe, 40000, true, std::make_shared<StillRecorderClock>());
    EXPECT_EQ(project->Prepare(drive.device.get()), ErrInvalidUDFVersion);
}

TEST_F(Bluray, Udf250DiscOnBdReReadsAsTheSource)
{
    REQUIRE_TOOLS("udfinfo", "7z", "udfclient");
    auto project = NewProject(0x250);
    ASSERT_TRUE(project);
    Put(*project, "BDMV/index.bdmv", Bytes(300));
    Put(*project, "BDMV/STREAM/00001.m2ts", Bytes(500000));
    Put(*project, "BDMV/CLIPINF/00001.clpi", Bytes(100));
    Put(*project, "notes.txt", "notes");
    Put(*project, "AAA/first.txt", "first");
    Put(*project, "BDAV/info.bdav", Bytes(50));
    RecorderUnderTest drive(m_work, MediumKind::BdRe, 40000, true, std::make_shared<StillRecorderClock>());
    ASSERT_EQ(BurnProject(*project, *drive.device), 0);
    const std::string image = m_work.File("bdre.img");
    ASSERT_TRUE(drive.Export(image));
    ExpectDiscIsTheSource(image, "2.50");

    // The disc's root lists BDMV and BDAV first; the project keeps its order.
    const std::string volume = UdfclientVolume(image);
    ASSERT_FALSE(volume.empty());
    const CommandResult listing =
        RunCommand("printf 'cd " + volume + "\\nls\\n' | udfclient -b 2048 " + ShellQuote(image) + " 2>&1");
    std::vector<std::string> onDisc;
    const std::regex entry("\\n[-d][-rwx]{9}\\s+\\S+\\s+\\S+\\s+\\d+\\s+(\\S+)");
    for (auto it = std::sregex_iterator(listing.output.begin(), listing.output.end(), entry);
         it != std::sregex_iterator(); ++it)
        onDisc.push_back((*it)[1].str());
    // After the volume, "." and "..": BDMV and BDAV lead, the rest keeps
    // the project's order.
    const std::vector<std::string> expected = {".", "..", "BDMV", "BDAV", "AAA", "notes.txt"};
    ASSERT_GE(onDisc.size(), expected.size()) << listing.output;
    EXPECT_EQ(std::vector<std::string>(onDisc.end() - std::ptrdiff_t(expected.size()), onDisc.end()), expected)
        << listing.output;
    std::vector<std::string> inProject;
    for (const FileSys::FSObject* child : *project->GetRoot())
        inProject.push_back(child->GetName().Utf8Str());
    EXPECT_EQ(inProject, (std::vector<std::string>{"AAA", "BDAV", "BDMV", "notes.txt"}));
}

// UDF 2.50 on a BD-R is one sequential session, and the disc is closed as
// the type's defaults say (hosts cannot reach Finalize for this type).
TEST_F(Bluray, Udf250OnBdRClosesTheDisc)
{
    auto project = NewProject(0x250);
    ASSERT_TRUE(project);
    Put(*project, "BDMV/index.bdmv", Bytes(300));
    RecorderUnderTest drive(m_work, MediumKind::BdR, 40000, true, std::make_shared<StillRecorderClock>());
    ASSERT_EQ(BurnProject(*project, *drive.device), 0);
    ExpectFinalized(drive);
}

// A recorded object whose entry lies at the sector.
template <class Object>
std::unique_ptr<Object> Recorded(std::unique_ptr<Object> object, std::uint32_t entrySector)
{
    auto allocation = std::make_unique<FileSys::UDFLib::AllocAttributes>();
    allocation->MarkRecorded();
    allocation->icbAddress = entrySector;
    object->SetAttribute(&FileSys::UDFLib::kAllocAttributesKey, std::move(allocation));
    return object;
}

// Removing recorded objects gives their entries' blocks back in the new
// session's bitmap. The imported metadata file lies in two extents of 64
// blocks, at sectors 1000 and 5000.
TEST_F(Bluray, RemovalFreesTheRecordedEntryBlock)
{
    using Words = std::vector<std::uint32_t>;
    struct Case {
        const char* what;
        bool imported;
        std::uint32_t entry;
        Words before;
        Words after;
    };
    const Case cases[] = {
        {"first extent", true, 1003, {0, 0}, {0x8, 0}},
        {"second extent", true, 5001, {0, 0, 0}, {0, 0, 0x2}},
        {"bitmap too short", true, 5040, {0}, {0, ~0u, ~0u, ~0u}},
        {"outside the extents", true, 3000, {0}, {0}},
        {"no imported session", false, 1003, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto project = NewProject(0x260);
        ASSERT_TRUE(project);
        if (c.imported) {
            auto session = Recorded(FileSys::NewDirectory(FileSys::FileTimes(), 0), 1000);
            auto info = std::make_unique<FileSys::UDFLib::UDFSessionInfo>();
            info->revision = 0x260;
            info->mapKind = 3;
            info->metadataBitmap = c.before;
            info->metadataFile = std::make_unique<FileSys::UDFLib::AllocAttributes>();
            info->metadataFile->extents.Append(64 * 2048, 1000);
            info->metadataFile->extents.Append(64 * 2048, 5000);
            session->SetAttribute(&FileSys::UDFLib::kSessionInfoKey, std::move(info));
            session->AddChild(KString(u"f"),
                              Recorded(FileSys::NewFile(KString(), FileSys::FileTimes(), 0, 10), c.entry));
            ASSERT_EQ(project->ImportSession(*session), 0);
        } else {
            Put(*project, "f", "x");
            auto& allocation = FileSys::UDFLib::GetAllocAttributes(**project->GetRoot()->Find(KString(u"f")));
            allocation.MarkRecorded();
            allocation.icbAddress = c.entry;
        }
        ASSERT_EQ(project->RemoveFile(KString(), KString(u"f")), 0);
        EXPECT_EQ(project->GetNewSessionInfo().metadataBitmap, c.after);
    }

    // A folder gives back its own entry and those of everything below it.
    auto project = NewProject(0x260);
    ASSERT_TRUE(project);
    auto session = Recorded(FileSys::NewDirectory(FileSys::FileTimes(), 0), 1000);
    auto info = std::make_unique<FileSys::UDFLib::UDFSessionInfo>();
    info->revision = 0x260;
    info->metadataBitmap = {0};
    info->metadataFile = std::make_unique<FileSys::UDFLib::AllocAttributes>();
    info->metadataFile->extents.Append(64 * 2048, 1000);
    session->SetAttribute(&FileSys::UDFLib::kSessionInfoKey, std::move(info));
    auto* folder =
        FileSys::AdoptChild(*session, KString(u"d"), Recorded(FileSys::NewDirectory(FileSys::FileTimes(), 0), 1010));
    auto* inner =
        FileSys::AdoptChild(*folder, KString(u"e"), Recorded(FileSys::NewDirectory(FileSys::FileTimes(), 0), 1011));
    inner->AddChild(KString(u"g"), Recorded(FileSys::NewFile(KString(), FileSys::FileTimes(), 0, 10), 1012));
    folder->AddChild(KString(u"h"), Recorded(FileSys::NewFile(KString(), FileSys::FileTimes(), 0, 10), 1013));
    ASSERT_EQ(project->ImportSession(*session), 0);
    ASSERT_EQ(project->RemoveDir(KString(u"\\d")), 0);
    EXPECT_EQ(project->GetNewSessionInfo().metadataBitmap, Words{0xFu << 10});
    EXPECT_EQ(project->GetRoot()->begin(), project->GetRoot()->end());
}

TEST(BDRPOWAllocator, BlankDiscLayoutAndSplits)
{
    POWTrackLayout tracks = BlankDisc(12000000);
    Projects::BDRPOWImageAllocator allocator(tracks);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].End(), 320) << "the first 320 sectors are a track of their own";
    EXPECT_EQ(tracks[2].start, 11999968);
    EXPECT_TRUE(tracks[2].IsFull()) << "the last cluster is closed";
    EXPECT_EQ(allocator.LastSector(), 11999999u);

    AllocationDescriptors out;
    allocator.AllocateAligned(out, AllocationKind::Data, 5 * 2048, 1);
    EXPECT_EQ(out.extents.front().lba, 0u);
    // The file data, arriving at the metadata's track, splits it on the
    // next cluster; the metadata, too big for what is left there, closes
    // its part and moves on.
    allocator.AllocateBytes(out, 3000);
    EXPECT_EQ(out.extents.front().lba, 32u);
    allocator.AllocateAligned(out, AllocationKind::Data, 400 * 2048, 32);
    EXPECT_EQ(out.extents.front().lba, 320u);
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_EQ(tracks[1].End(), 64) << "split after the file data";
    EXPECT_TRUE(tracks[0].IsFull() && tracks[2].IsFull());

    // Extents hold at most 0x3FFFF800 bytes.
    allocator.AllocateBytes(out, 0x40000000ull);
    std::uint64_t total = 0;
    for (const auto& extent : out.extents) {
        EXPECT_LE(extent.length, 0x3FFFF800u);
        total += extent.length;
    }
    EXPECT_EQ(total, 0x40000000ull);

    EXPECT_THROW(allocator.AllocateAligned(out, AllocationKind::MetadataMirrorData, 10000, 32), KException);
    allocator.AllocateAligned(out, AllocationKind::MetadataMirrorData, 65536, 32);
    EXPECT_EQ(out.extents.front().lba, 11999968u - 32) << "at the end of the last open track";

    // A gigabyte from an empty track: a whole extent and the rest.
    POWTrackLayout fresh = BlankDisc(12000000);
    Projects::BDRPOWImageAllocator second(fresh);
    second.AllocateBytes(out, 0x40000000ull);
    ASSERT_EQ(out.extents.size(), 2u);
    EXPECT_EQ(out.extents[0].length, 0x3FFFF800u);
    EXPECT_EQ(out.extents[0].lba, 320u) << "the first track is the metadata's";

    POWTrackLayout none;
    EXPECT_THROW(Projects::BDRPOWImageAllocator{none}, KException);
}

// Three sessions on one BD-R in pseudo-overwrite, each adding and replacing
// files: after each the disc reads as the latest tree, the earlier files
// with their bytes.
TEST_F(Bluray, PseudoOverwriteSessionsEachReadAsTheLatestTree)
{
    REQUIRE_TOOLS("udfinfo", "7z", "udfclient");
    RecorderUnderTest drive(m_work, MediumKind::BdR, 40000, true, std::make_shared<StillRecorderClock>());
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE(session);
        auto project = NewProject(0x260);
        ASSERT_TRUE(project);
        if (session > 1) {
            FileSys::DirectoryHandleTable table;
            FileSys::TreeHandle handle = FileSys::kNoHandle;
            ASSERT_EQ(table.OpenSession(drive.device.get(), 1, FileSys::SessionFileSystemKind::UDF, handle), 0);
            const FileSys::Directory* root = table.SessionRoot(handle);
            ASSERT_TRUE(root);
            ASSERT_EQ(project->ImportSession(*root), 0);
            Drop(*project, "BDMV/index.bdmv");
        }
        Put(*project, "BDMV/index.bdmv", Bytes(200 + session));
        Put(*project, "BDMV/STREAM/0000" + std::to_string(session) + ".m2ts", Bytes(150000 * session));
        Put(*project, "session" + std::to_string(session) + ".txt", "session " + std::to_string(session));
        const int burned = BurnProject(*project, *drive.device);
        if (burned != 0)
            m_log.SaveToFile(KString(m_work.File("log.txt").c_str()));
        ASSERT_EQ(burned, 0) << RunCommand("iconv -f UTF-16LE -t UTF-8 " + m_work.File("log.txt")).output;
        EXPECT_TRUE(drive.device->IsPOWActive());
        const std::string image = m_work.File("pow.img");
        ASSERT_TRUE(drive.Export(image));
        ExpectDiscIsTheSource(image, "2.60");
    }
}

// A second pseudo-overwrite session after removals: the new session's
// bitmap gives back exactly the removed entries' blocks, and the disc reads
// as the remaining tree with the counts of what remains.
TEST_F(Bluray, SessionAfterRemovalsReadsAsTheRemainingTree)
{
    REQUIRE_TOOLS("udfinfo", "7z");
    RecorderUnderTest drive(m_work, MediumKind::BdR, 40000, true, std::make_shared<StillRecorderClock>());
    const std::string image = m_work.File("pow.img");
    auto first = NewProject(0x260);
    ASSERT_TRUE(first);
    for (const char* path : {"keep/a.bin", "gone/b.bin", "gone/sub/c.bin", "x.bin"})
        Put(*first, path, Bytes(5000));
    ASSERT_EQ(BurnProject(*first, *drive.device), 0);
    ASSERT_TRUE(drive.Export(image));
    const CommandResult before = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
    EXPECT_NE(before.output.find("numfiles=4\nnumdirs=4\n"), std::string::npos) << before.output;

    auto second = NewProject(0x260);
    ASSERT_TRUE(second);
    // The disc has no bitmap file; every block starts out used, so the
    // bits set afterwards are the ones the removals gave back.
    std::unique_ptr<FileSys::FSObject> session = FirstSession(drive);
    ASSERT_TRUE(session);
    auto* info =
        dynamic_cast<FileSys::UDFLib::UDFSessionInfo*>(session->GetAttribute(&FileSys::UDFLib::kSessionInfoKey));
    ASSERT_TRUE(info);
    info->metadataBitmap.assign(8, 0);
    ASSERT_EQ(second->ImportSession(*session->AsDirectory()), 0);
    ASSERT_EQ(second->RemoveDir(KString(u"\\gone")), 0);
    Drop(*second, "x.bin");
    fs::remove_all(m_source.Path() / "gone");
    ASSERT_EQ(BurnProject(*second, *drive.device), 0);
    int freed = 0;
    for (std::uint32_t word : second->GetNewSessionInfo().metadataBitmap)
        freed += std::popcount(word);
    EXPECT_EQ(freed, 5) << "gone, gone/sub, gone/b.bin, gone/sub/c.bin and x.bin";
    ASSERT_TRUE(drive.Export(image));
    const CommandResult after = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_NE(after.output.find("numfiles=1\nnumdirs=2\n"), std::string::npos) << after.output;
    ExpectSameTree(image, "7z x -y -o{out} " + ShellQuote(image));
}

// A folder added to a continued disc (AddDir, into a folder of the first
// session) is written again as AddFile and CreateDir would leave it: the
// new session reads with the added files, in the old folder and in a new
// folder below it.
TEST_F(Bluray, FolderAddedToAContinuedDiscReadsInTheNewSession)
{
    REQUIRE_TOOLS("7z");
    RecorderUnderTest drive(m_work, MediumKind::BdR, 40000, true, std::make_shared<StillRecorderClock>());
    auto first = NewProject(0x260);
    ASSERT_TRUE(first);
    Put(*first, "keep/a.bin", Bytes(5000));
    ASSERT_EQ(BurnProject(*first, *drive.device), 0);

    auto second = NewProject(0x260);
    ASSERT_TRUE(second);
    const std::unique_ptr<FileSys::FSObject> session = FirstSession(drive);
    ASSERT_TRUE(session && session->AsDirectory());
    ASSERT_EQ(second->ImportSession(*session->AsDirectory()), 0);
    // The added folder's contents, and the same bytes where the source tree
    // expects them on the disc.
    TempDir added;
    for (const char* path : {"late.bin", "sub/deep.bin"}) {
        const std::string bytes = Bytes(3000);
        fs::create_directories((added.Path() / path).parent_path());
        std::ofstream(added.Path() / path, std::ios::binary) << bytes;
        fs::create_directories((m_source.Path() / "keep" / path).parent_path());
        std::ofstream(m_source.Path() / "keep" / path, std::ios::binary) << bytes;
    }
    ASSERT_EQ(second->AddDir(KString(added.Path().c_str()), KString(u"\\keep"), KString(u"*"), 0x7F, true, 0), 0);
    // The recorded folder that takes them is written again, as are the new
    // entries (an entry without a record of its own is written whole).
    for (const char16_t* path : {u"\\keep", u"\\keep\\sub", u"\\keep\\late.bin"}) {
        const FileSys::FSObject* object = second->GetRoot()->FindByPath(KString(path));
        ASSERT_TRUE(object) << KString(path).Utf8Str();
        const auto* allocation = dynamic_cast<const FileSys::UDFLib::AllocAttributes*>(
            object->GetAttribute(&FileSys::UDFLib::kAllocAttributesKey));
        EXPECT_TRUE(!allocation || (allocation->writeEntry && allocation->writeData)) << KString(path).Utf8Str();
    }
    ASSERT_EQ(BurnProject(*second, *drive.device), 0);
    const std::string image = m_work.File("pow.img");
    ASSERT_TRUE(drive.Export(image));
    ExpectSameTree(image, "7z x -y -o{out} " + ShellQuote(image));
}
