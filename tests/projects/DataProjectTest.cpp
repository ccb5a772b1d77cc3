// The data project's tree edits and layout order, through the ISO project
// (the one data project type of this layer), and the ISO project's own
// rules: size limit, padding, defaults, the disc-at-once cue sheet and the
// signature of stored discs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/drive/disc/DiscSignature.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/projects/iso/ISOProject.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/dao/DataDAOTasks.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Turns a host path into the engine's string type through the path's narrow bytes, so every source
// handed to the project in the fixture tests names a real file or folder under the temporary
// directory.
KString Host(const fs::path& path)
{
    return KString(path.c_str());
}

// Parent folders are made first because an output stream does not create them. The stream is a
// temporary, so it closes at the end of its statement and the file has its full length on disk
// before the project looks at it. A size of 0 gives an empty file.
void WriteFile(const fs::path& path, std::size_t bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Orders the files of the disc by the host's callback: largest first.
class OrderingCallBacks : public FakeCallBacks {
public:
    bool HasFileOrder() override { return true; }
    bool CompareFilesForArrangement(const FileSys::FileEntry& first, const FileSys::FileEntry& second) override
    {
        // The addresses are kept, not the contents, so the set grows only when the project passes
        // a record it has not passed before. A record built anew for each comparison could show up
        // as extra entries.
        records.insert(&first);
        records.insert(&second);
        ++comparisons;
        // The strict comparison answers false both ways for equal sizes, which a sort needs from
        // its ordering; with >= two equal files would each claim to come first.
        return first.FileSize > second.FileSize;
    }
    std::set<const FileSys::FileEntry*> records;
    std::size_t comparisons = 0;
};

// The project is given a pointer to the callbacks, so m_events is declared before m_project:
// members are destroyed in reverse order, and the project goes while its callbacks still exist.
class DataProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_project = std::make_unique<Projects::ISOProject>(&m_events);
        // This may be done once per project; a second call returns ErrNotAllowed, so tests on this
        // fixture must not repeat it for m_project.
        ASSERT_EQ(m_project->SetDefaultOptions(), 0);
    }

    // Names of the collected files in layout order.
    std::vector<std::string> LayoutOrder()
    {
        // The list holds bare pointers to files of the project's tree. Names are copied out here,
        // so the result stays valid after later edits or a Clear.
        Projects::DataProject::FileList files;
        m_project->CollectFiles(files, *m_project->GetRoot());
        std::vector<std::string> names;
        for (FileSys::File* file : files)
            names.push_back(file->GetName().Utf8Str());
        return names;
    }

    TempDir m_source;
    FakeCallBacks m_events;
    std::unique_ptr<Projects::ISOProject> m_project;
};

} // namespace

TEST_F(DataProjectTest, ByteRangesMustLieInsideTheSource)
{
    WriteFile(m_source.Path() / "ten.bin", 10);
    const KString file = Host(m_source.Path() / "ten.bin");
    struct Case {
        std::int64_t offset, length;
        int result;
        std::uint64_t size;
    };
    // The source has 10 bytes and a length of -1 means up to its end. Offset 4 therefore gives 10
    // - 4 = 6 bytes, and offset 10 gives an empty but valid file. Offset 11 starts past the end,
    // and 11 bytes from offset 0 run past it, so both are refused.
    const Case cases[] = {
        {10, -1, 0, 0}, {11, -1, ErrBadParameter, 0}, {0, 11, ErrBadParameter, 0}, {4, -1, 0, 6}, {2, 3, 0, 3}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a name of its own (part0, part1 and so on); a repeated name would be
        // answered with ErrFileExists and hide the result of the range check.
        const KString name = KString::FromUtf8(("part" + std::to_string(n++)).c_str());
        EXPECT_EQ(m_project->AddFileEx(file, KString(), name, 0, c.offset, c.length), c.result) << c.offset;
        if (c.result == 0) {
            EXPECT_EQ(m_project->GetRoot()->GetFile(name)->GetSize(), c.size) << c.offset;
        }
    }
}

TEST_F(DataProjectTest, FoldersAddRecursivelyOrOnlyTheirFiles)
{
    WriteFile(m_source.Path() / "top.txt", 1);
    WriteFile(m_source.Path() / "sub" / "inner.txt", 2);
    WriteFile(m_source.Path() / "sub" / "deeper" / "deep.txt", 3);

    // With recursion off, files directly in the source are taken and sub is not even made as an
    // empty folder. The last argument, 0, puts the contents straight into the root, without the
    // source folder's own name above them.
    ASSERT_EQ(m_project->AddDir(Host(m_source.Path()), KString(), KString(), 0x7F, false, 0), 0);
    EXPECT_NE(m_project->GetRoot()->GetFile(u"top.txt"), nullptr);
    EXPECT_EQ(m_project->GetRoot()->GetDirectory(u"sub"), nullptr);

    // The mask also picks the folders; one it picks that holds nothing
    // matching stays empty and the walk goes on.
    WriteFile(m_source.Path() / "notes.txt" / "a.bin", 1);
    m_project->Clear();
    ASSERT_EQ(m_project->AddDir(Host(m_source.Path()), KString(), KString(u"*.txt"), 0x7F, true, 0), 0);
    // The names inner.txt and deep.txt match the mask too, but they lie below sub, whose own name
    // does not match, so they are not brought in.
    EXPECT_EQ(FileSys::CountChildren(*m_project->GetRoot(), 1, true), 1u);
    ASSERT_NE(m_project->GetRoot()->GetDirectory(u"notes.txt"), nullptr);
    EXPECT_EQ(m_project->GetRoot()->GetDirectory(u"notes.txt")->GetSize(), 0u);

    m_project->Clear();
    ASSERT_EQ(m_project->AddDir(Host(m_source.Path()), KString(), KString(), 0x7F, true, 0), 0);
    EXPECT_NE(m_project->GetRoot()->FindByPath(KString(u"\\sub\\deeper\\deep.txt")), nullptr);

    // Mode 2 keeps only the source folder's own name above its contents.
    m_project->Clear();
    // The source is now sub itself, so the \sub in the path looked up below can only come from
    // mode 2. Mode 0 would place deeper directly in the root.
    ASSERT_EQ(m_project->AddDir(Host(m_source.Path() / "sub"), KString(), KString(), 0x7F, true, 2), 0);
    EXPECT_NE(m_project->GetRoot()->FindByPath(KString(u"\\sub\\deeper\\deep.txt")), nullptr);
    EXPECT_EQ(m_project->AddDir(Host(m_source.Path() / "missing"), KString(), KString(), 0x7F, true, 0),
              ErrInvalidSourcePath);
}

// A FIFO given as a file is refused when it is added, with its path in an
// information text: opening it at burn time would wait for a writer.
TEST_F(DataProjectTest, SourcesThatCannotBeReadAreRefusedWhenAdded)
{
    const fs::path fifo = m_source.Path() / "pipe";
    // A FIFO exists and has a path like a file, so a check for existence alone would let it
    // through.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(m_project->AddFile(Host(fifo), KString(), KString(u"pipe"), 0), ErrInvalidSourcePath);
    EXPECT_EQ(m_project->GetRoot()->GetSize(), 0u);
    ASSERT_EQ(m_events.infoTexts.size(), 1u);
    EXPECT_NE(m_events.infoTexts[0].text.Find(Host(fifo).WideStr()), -1);
}

TEST_F(DataProjectTest, LinkToAnEnclosingFolderIsNotFollowedForEver)
{
    WriteFile(m_source.Path() / "a" / "file.txt", 1);
    // The link a/loop leads back to the source root, so a walk that followed it blindly would go
    // through a/loop/a/loop and on. The test shows that AddDir returns with success and still
    // brings in the real file; it does not fix what becomes of the link itself.
    fs::create_directory_symlink(m_source.Path(), m_source.Path() / "a" / "loop");
    ASSERT_EQ(m_project->AddDir(Host(m_source.Path()), KString(), KString(), 0x7F, true, 0), 0);
    EXPECT_NE(m_project->GetRoot()->FindByPath(KString(u"\\a\\file.txt")), nullptr);
}

TEST_F(DataProjectTest, NameClashIsRefusedAndLeavesTheTree)
{
    WriteFile(m_source.Path() / "one.txt", 1);
    const KString file = Host(m_source.Path() / "one.txt");
    ASSERT_EQ(m_project->AddFile(file, KString(), KString(u"same.txt"), 0), 0);
    // Source and target folder are the same as before, so the name alone causes the refusal. The
    // check after it shows that the first entry survived and no second one was added.
    EXPECT_EQ(m_project->AddFile(file, KString(), KString(u"same.txt"), 0), ErrFileExists);
    EXPECT_EQ(m_project->GetRoot()->GetSize(), 1u);
    // A name differing in case is another name, as in the host's folders.
    EXPECT_EQ(m_project->AddFile(file, KString(), KString(u"SAME.TXT"), 0), 0);
    EXPECT_EQ(m_project->GetRoot()->GetSize(), 2u);
    // Unless the host asked to take clashing names as they come.
    m_project->SetIgnoreFileExist(true);
    EXPECT_EQ(m_project->AddFile(file, KString(), KString(u"same.txt"), 0), 0);
    EXPECT_EQ(m_project->GetRoot()->GetSize(), 3u);
}

TEST_F(DataProjectTest, LayoutGoesFolderByFolderUnlessTheHostOrders)
{
    WriteFile(m_source.Path() / "b.txt", 100);
    WriteFile(m_source.Path() / "a.txt", 10);
    WriteFile(m_source.Path() / "A1" / "z.txt", 5000);
    WriteFile(m_source.Path() / "A1" / "deep" / "d.txt", 0);
    WriteFile(m_source.Path() / "B2" / "c.txt", 3000);
    ASSERT_EQ(m_project->AddDir(Host(m_source.Path()), KString(), KString(), 0x7F, true, 0), 0);
    // A folder's own files come first, by name, then its subfolders, each finished with everything
    // below it before the next begins. That is why d.txt, from A1\deep, precedes c.txt from B2,
    // and b.txt precedes z.txt although A1 sorts before it.
    EXPECT_EQ(LayoutOrder(), (std::vector<std::string>{"a.txt", "b.txt", "z.txt", "d.txt", "c.txt"}));

    // An empty file still takes a sector.
    Projects::DataProject::FileList files;
    m_project->CollectFiles(files, *m_project->GetRoot());
    // AssignAddresses returns the number of sectors it handed out, here 8. From 100, a.txt takes
    // 100, b.txt 101, z.txt with 5000 bytes takes 102 to 104, the empty d.txt 105, and c.txt with
    // 3000 bytes 106 and 107.
    EXPECT_EQ(m_project->AssignAddresses(files, 100), 1u + 1u + 3u + 1u + 2u);
    EXPECT_EQ(files[3]->GetStartAddress(), 105u);

    // Callbacks are given to a project when it is constructed, so a host order needs a second
    // project. The callbacks are declared first and so outlive it.
    OrderingCallBacks ordering;
    Projects::ISOProject ordered(&ordering);
    ordered.SetDefaultOptions();
    ASSERT_EQ(ordered.AddDir(Host(m_source.Path()), KString(), KString(), 0x7F, true, 0), 0);
    Projects::DataProject::FileList byHost;
    ordered.CollectFiles(byHost, *ordered.GetRoot());
    std::vector<std::string> names;
    for (FileSys::File* file : byHost)
        names.push_back(file->GetName().Utf8Str());
    // The host's order runs across the whole disc: the sizes fall 5000, 3000, 100, 10, 0 and the
    // folder grouping of the default layout is gone.
    EXPECT_EQ(names, (std::vector<std::string>{"z.txt", "c.txt", "b.txt", "a.txt", "d.txt"}));
    // One record per file, however often the host compares.
    EXPECT_EQ(ordering.records.size(), 5u);
}

// A host asked to order many files is asked O(n log n) times, and an order
// that is no order at all loses no file.
TEST_F(DataProjectTest, HostOrderOfManyFilesStaysFastAndWhole)
{
    // Sizes run only from 0 to 6, so well over a hundred files share each size and the sort has to
    // cope with long runs of equal entries.
    for (int i = 0; i < 1000; ++i)
        WriteFile(m_source.Path() / ("f" + std::to_string(i)), static_cast<std::size_t>(i % 7));
    OrderingCallBacks ordering;
    Projects::ISOProject ordered(&ordering);
    ordered.SetDefaultOptions();
    ASSERT_EQ(ordered.AddDir(Host(m_source.Path()), KString(), KString(), 0x7F, true, 0), 0);
    Projects::DataProject::FileList files;
    ordered.CollectFiles(files, *ordered.GetRoot());
    ASSERT_EQ(files.size(), 1000u);
    // The base-2 logarithm of 1000 is just under 10, so ten questions per file is about n log n.
    // Comparing every pair would take 499,500 and fail clearly.
    EXPECT_LE(ordering.comparisons, 1000u * 10);
    // Files of equal size may stand in any order, since only a larger file after a smaller one
    // counts as unsorted.
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
                               [](FileSys::File* a, FileSys::File* b) { return a->GetSize() > b->GetSize(); }));

    // Answering true to everything says that each of two files comes before the other. Handing
    // such an answer to std::sort is undefined behaviour, so the ordering code must tolerate a
    // host that contradicts itself.
    class Contrary : public FakeCallBacks {
        bool HasFileOrder() override { return true; }
        bool CompareFilesForArrangement(const FileSys::FileEntry&, const FileSys::FileEntry&) override { return true; }
    } contrary;
    Projects::ISOProject muddled(&contrary);
    muddled.SetDefaultOptions();
    ASSERT_EQ(muddled.AddDir(Host(m_source.Path()), KString(), KString(), 0x7F, true, 0), 0);
    Projects::DataProject::FileList all;
    muddled.CollectFiles(all, *muddled.GetRoot());
    // A set drops repeated pointers, so 1000 distinct ones mean that each source file is still in
    // the list, whatever its place.
    std::set<FileSys::File*> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 1000u);
}

TEST_F(DataProjectTest, ImportedFilesAreKeptButNotWrittenAgain)
{
    auto session = FileSys::NewDirectory(FileSys::FileTimes(), 0);
    // The file has a size but an empty source path, as its data is already on the disc and there
    // is nothing on the host to read.
    session->AddChild(KString(u"old.txt"), FileSys::NewFile(KString(), FileSys::FileTimes(), 0, 5000));
    ASSERT_EQ(m_project->ImportSession(*session), 0);
    WriteFile(m_source.Path() / "new.txt", 10);
    // With an empty name the file takes the name of its source, which is how new.txt comes to
    // appear in the layout below.
    ASSERT_EQ(m_project->AddFile(Host(m_source.Path() / "new.txt"), KString(), KString(), 0), 0);
    EXPECT_NE(m_project->GetRoot()->GetFile(u"old.txt"), nullptr);
    EXPECT_EQ(LayoutOrder(), (std::vector<std::string>{"new.txt"}));
}

// Adds a small tree and a blank CD-R drive, so that tests can prepare and build tasks at once. The
// tree holds f.txt with 3000 bytes in the root and g.txt with 10 bytes in the folder d; several
// tests rely on these names and on the small total.
class PreparedProjectTest : public DataProjectTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates m_project, which AddDir needs.
        DataProjectTest::SetUp();
        WriteFile(m_source.Path() / "f.txt", 3000);
        WriteFile(m_source.Path() / "d" / "g.txt", 10);
        ASSERT_EQ(m_project->AddDir(Host(m_source.Path()), KString(), KString(), 0x7F, true, 0), 0);
    }

    // The recorder's backing file lives here and not in m_source, where AddDir would pick it up as
    // project content. The member order matters too: m_drive is built from m_work, and
    // m_clockScope from m_clock.
    TempDir m_work;
    HurryingClock m_clock;
    KClockScope m_clockScope{m_clock};
    RecorderUnderTest m_drive{m_work, Platform::MediumKind::CdR};
};

TEST_F(PreparedProjectTest, EveryEditDropsThePreparedLayout)
{
    // The edits run in this order and build on each other: f.txt must keep its name until the
    // rename, and g.txt is removed from \e, which exists only once \d has been renamed. Clear has
    // to stay last, since an empty project cannot be prepared for another round.
    const std::function<int(Projects::ISOProject&)> edits[] = {
        [](auto& p) { return p.SetFileAttr(KString(u"\\f.txt"), 0x21); },
        [](auto& p) { return p.SetFileTimes(KString(u"\\f.txt"), FileSys::FileTimes(1, 2, 3)); },
        [](auto& p) { return p.RenameFile(KString(u"\\f.txt"), KString(u"\\h.txt")); },
        [](auto& p) { return p.RenameDir(KString(u"\\d"), KString(u"\\e")); },
        [](auto& p) { return p.RemoveFile(KString(u"\\e"), KString(u"g.txt")); },
        [](auto& p) { return p.CreateDir(KString(u"new"), KString()); },
        [](auto& p) { return p.Clear(); },
    };
    for (const auto& edit : edits) {
        // Preparing again in every round makes sure that it is this edit, not an earlier one, that
        // drops the layout.
        ASSERT_EQ(m_project->Prepare(m_drive.device.get()), 0);
        ASSERT_TRUE(m_project->IsPrepared());
        ASSERT_EQ(edit(*m_project), 0);
        EXPECT_FALSE(m_project->IsPrepared());
        EXPECT_EQ(m_project->GetImageSize(), 0u);
    }
}

TEST_F(PreparedProjectTest, TaskListNeedsAPreparedProject)
{
    auto list = std::make_unique<TaskList>(false, false);
    TaskList* before = list.get();
    // On failure the caller's list must stay in place, which the pointer comparison below checks;
    // on success it is replaced by a new one.
    EXPECT_EQ(m_project->CreateBurnTasks(m_drive.device.get(), list), ErrNotAllowed);
    EXPECT_EQ(list.get(), before);

    ASSERT_EQ(m_project->Prepare(m_drive.device.get()), 0);
    ASSERT_EQ(m_project->CreateBurnTasks(m_drive.device.get(), list), 0);
    EXPECT_NE(list.get(), before);
    EXPECT_EQ(list->GetTaskCount(), 1u);
    EXPECT_TRUE(list->GetEjectFlag());

    Projects::ISOProject empty(&m_events);
    empty.SetDefaultOptions();
    // Default options alone are not enough: a project with no content is refused already at
    // Prepare.
    EXPECT_EQ(empty.Prepare(m_drive.device.get()), ErrNotAllowed);
}

TEST_F(PreparedProjectTest, ShortSessionIsPaddedOnlyWhenAsked)
{
    ASSERT_EQ(m_project->Prepare(m_drive.device.get()), 0);
    const std::uint32_t built = m_project->GetSessionSectors();
    // The padding can only be seen if the unpadded session is shorter than 300 sectors, so a
    // larger test tree would make the rest of this test meaningless.
    ASSERT_LT(built, 300u);

    Projects::ProjectOptions pad;
    pad.PadDataTracks = 1;
    m_project->ApplyOptions(pad);
    // The padding is part of the layout, so the new option shows only after another Prepare. The
    // session length, the items to burn and the byte size must then agree on 300 sectors, which is
    // 614,400 bytes.
    ASSERT_EQ(m_project->Prepare(m_drive.device.get()), 0);
    EXPECT_EQ(m_project->GetSessionSectors(), 300u);
    EXPECT_EQ(m_project->GetImage().GetItems().GetSectorCount(), 300u);
    EXPECT_EQ(m_project->GetImageSize(), 300u * 2048);
}

TEST_F(PreparedProjectTest, DiscAtOnceSessionStartsWithThePregapAndItsCueSheet)
{
    Projects::ProjectOptions dao;
    dao.WriteMethod = 1;
    m_project->ApplyOptions(dao);
    ASSERT_EQ(m_project->Prepare(m_drive.device.get()), 0);
    const FileSys::BurnItemList& items = m_project->GetImage().GetItems();
    ASSERT_GT(items.Count(), 1u);
    // The pregap is an item of its own at the front, 150 sectors or two seconds at 75 sectors a
    // second. It is burned but not counted in GetSessionSectors, hence the difference of 150 in
    // the next check.
    EXPECT_EQ(items.At(0)->GetSectorCount(), 150);
    EXPECT_EQ(items.GetSectorCount(), m_project->GetSessionSectors() + 150);

    const DrvLib::CueSheet sheet = Projects::MakeDataTrackCueSheet(0, m_project->GetSessionSectors(), 1);
    ASSERT_EQ(sheet.GetEntryCount(), 4);
    // Times in the sheet count from the start of the pregap, so the lead-out lies 150 sectors past
    // the session's length. It is split into minutes of 4500 sectors, seconds of 75 and a rest: a
    // session of 200 sectors would give 350, or 0 minutes, 4 seconds and 50 frames. Index 1 of the
    // track stands at 2 seconds for the same reason.
    const std::uint32_t leadOut = m_project->GetSessionSectors() + 150;
    const std::uint8_t expected[4][8] = {
        {0x41, 0, 0, 0x01, 0, 0, 0, 0},
        {0x41, 1, 0, 0x10, 0, 0, 0, 0},
        {0x41, 1, 1, 0x10, 0, 0, 2, 0},
        {0x41, 0xAA, 1, 0x14, 0, std::uint8_t(leadOut / 4500), std::uint8_t(leadOut / 75 % 60),
         std::uint8_t(leadOut % 75)},
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(sheet.GetEntry(i), expected[i], 8), 0) << i;

    auto tasks = std::make_unique<TaskList>(false, false);
    ASSERT_EQ(m_project->CreateBurnTasks(m_drive.device.get(), tasks), 0);
    EXPECT_EQ(tasks->GetTaskCount(), 1u);

    // Stored discs have no disc-at-once session.
    Projects::CompressEncryptInfo compress;
    compress.Compression = true;
    m_project->SetCompressEncrypt(compress);
    TaskList list(false, false);
    // The task builder is called directly, so the refusal is seen from it even though disc-at-once
    // is still the chosen write method.
    EXPECT_EQ(m_project->CreateDAOTasks(m_drive.device.get(), list, Projects::BurnParameters()), ErrNotAllowed);
}

TEST_F(PreparedProjectTest, StoredDiscsCarryTheSignatureAndNeverGiveThePassword)
{
    Projects::CompressEncryptInfo info;
    info.Encryption = true;
    info.Password = KString(u"secret");
    ASSERT_EQ(m_project->SetCompressEncrypt(info), 0);
    Projects::CompressEncryptInfo out;
    // The password is filled beforehand so that finding it empty proves GetCompressEncrypt clears
    // it, and does not just leave the caller's value alone.
    out.Password = KString(u"left");
    m_project->GetCompressEncrypt(out);
    EXPECT_EQ(out.Encryption, true);
    EXPECT_TRUE(out.Password.IsEmpty());

    ASSERT_EQ(m_project->Prepare(m_drive.device.get()), 0);
    // The first sector of the image begins with the six-byte signature, followed by one byte for
    // encryption and one for compression. A byte stays 0 when its feature is off, as byte 7 does
    // here.
    const std::uint8_t* sector = m_project->GetImage().Read(0);
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(std::memcmp(sector, "ORBISK", 6), 0);
    EXPECT_EQ(sector[6], 'e');
    EXPECT_EQ(sector[7], 0);
    EXPECT_EQ(m_project->GetImageTargetKinds(), DrvLib::MediumType::CDRW);

    // The structure still has Encryption set from above, so this asks for both features together
    // and both marker bytes are expected in the end. The level 42 is out of range and is brought
    // down to 9.
    info.Compression = 1;
    info.CompressionLevel = 42;
    m_project->SetCompressEncrypt(info);
    m_project->GetCompressEncrypt(out);
    EXPECT_EQ(std::int32_t(out.CompressionLevel), 9);
    EXPECT_EQ(m_project->GetImageTargetKinds(), DrvLib::MediumType::DVDPlusRW);
    ASSERT_EQ(m_project->Prepare(m_drive.device.get()), 0);
    // With compression on, the signature is looked up in the data image. It is fetched anew after
    // the second Prepare, as the earlier pointer belongs to the layout before it.
    sector = m_project->GetDataImage().Read(0);
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector[6], 'e');
    EXPECT_EQ(sector[7], 'c');
}

// AddFile and the layout hold a file to one limit: below level 3 a file of
// 2 GiB or more is refused by both, a smaller one passes both, so nothing
// AddFile takes is refused later by Prepare.
TEST(ISOProjectRules, FilesOfTwoGigabytesOrMoreNeedLevelThree)
{
    TempDir dir;
    TempDir work;
    // The disc must not be what limits the test. An accepted size is added twice, as F.BIN and
    // G.BIN; at 2 GiB + 1 each takes 1,048,577 sectors, together 2,097,154, which still leaves
    // room for the file system within 2,295,104.
    RecorderUnderTest drive{work, Platform::MediumKind::DvdPlusR, 2295104};
    constexpr std::int64_t kTwoGiB = std::int64_t(1) << 31;
    for (const std::int64_t size : {kTwoGiB - 1, kTwoGiB, kTwoGiB + 1}) {
        const std::string path = dir.File("f" + std::to_string(size) + ".bin");
        std::ofstream(path, std::ios::binary).close();
        // The file is stretched to its length without writing data, so sizes around 2 GiB cost
        // hardly any time or, where the file system supports holes, disk space.
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        const KString file(path.c_str());
        for (const int level : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << size << " bytes at level " << level);
            // Only level 3 lifts the limit; level 4 is held to it like 1 and 2. The edge is exact:
            // 2,147,483,647 bytes pass at every level and one byte more does not.
            const int expected = level == 3 || size < kTwoGiB ? ErrNone : ErrFileTooBig;
            Projects::ISOProject project(nullptr);
            ASSERT_EQ(project.SetDefaultOptions(), 0);
            EXPECT_EQ(project.SetDefaultOptions(), ErrNotAllowed);
            FileSys::ISOVolumeInfoChange change;
            change.level = level;
            project.SetISOInfoEx(change);
            EXPECT_EQ(project.AddFile(file, KString(), KString(u"F.BIN"), 0), expected);
            EXPECT_EQ(project.AddFileEx(file, KString(), KString(u"G.BIN"), 0, 0, -1), expected);
            if (expected != ErrNone) {
                // Let in at level 3, the file meets the layout's own check.
                change.level = 3;
                project.SetISOInfoEx(change);
                // Without this detour the project would be empty after the two refusals, and
                // Prepare would answer ErrNotAllowed before any size was judged.
                ASSERT_EQ(project.AddFile(file, KString(), KString(u"F.BIN"), 0), ErrNone);
                change.level = level;
                project.SetISOInfoEx(change);
            }
            EXPECT_EQ(project.Prepare(drive.device.get()), expected);
        }
    }
}

// The limit follows each type's ISO 9660 tree, whether a file comes alone,
// as a byte range or in an added folder, and is judged before any folder of
// the source's path is made.
TEST(ISOProjectRules, EachTypeWithAnISOTreeLimitsWhatItAdds)
{
    TempDir dir;
    const std::string overPath = dir.File("big/over.bin");
    fs::create_directories(dir.Path() / "big");
    std::ofstream(overPath, std::ios::binary).close();
    // This is 2 GiB + 1 byte. The file sits alone in big, so adding that folder tests this one
    // file and nothing else.
    ASSERT_EQ(truncate(overPath.c_str(), 2147483649LL), 0);
    const KString over(overPath.c_str());
    const KString small(dir.Write("small.bin", "x").c_str());
    const KString bigFolder((dir.Path() / "big").c_str());
    enum class How { File, Range, Folder };
    // Each row is one way of adding to one project type. For ISO a range is judged by the bytes it
    // takes, not by its source: one byte of the oversized file is accepted, while length -1 means
    // the whole file and is refused.
    const struct {
        int type;
        const KString* source;
        How how; // AddFile, AddFileEx with offset and length, or AddDir of the file's folder
        std::int64_t offset;
        std::int64_t length;
        int expected;
    } cases[] = {
        {Projects::kProjectISO, &over, How::File, 0, 0, ErrFileTooBig},
        {Projects::kProjectISO, &over, How::Range, 0, -1, ErrFileTooBig},
        {Projects::kProjectISO, &over, How::Range, 0, 1, ErrNone},
        {Projects::kProjectISO, &bigFolder, How::Folder, 0, 0, ErrFileTooBig},
        // No length follows from an offset this far below 0: no overflow.
        {Projects::kProjectISO, &small, How::Range, std::numeric_limits<std::int64_t>::min(), -1, ErrBadParameter},
        {Projects::kProjectISOUDF, &over, How::File, 0, 0, ErrFileTooBig},
        {Projects::kProjectISOUDF, &over, How::Range, 0, -1, ErrNone}, // a range meets the layout's limit
        {Projects::kProjectISOUDF, &bigFolder, How::Folder, 0, 0, ErrFileTooBig},
        {Projects::kProjectDVDVideo, &over, How::File, 0, 0, ErrFileTooBig},
        {Projects::kProjectDVDVideo, &bigFolder, How::Folder, 0, 0, ErrFileTooBig},
        {Projects::kProjectUDF, &over, How::File, 0, 0, ErrNone},
        {Projects::kProjectUDF, &bigFolder, How::Folder, 0, 0, ErrNone},
        {Projects::kProjectBluray, &over, How::File, 0, 0, ErrNone},
        {Projects::kProjectBluray, &bigFolder, How::Folder, 0, 0, ErrNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", how " << int(c.how) << ", offset " << c.offset
                                        << ", length " << c.length);
        auto project = Projects::CreateProjectByType(c.type, nullptr);
        ASSERT_TRUE(project);
        ASSERT_EQ(project->SetDefaultOptions(), 0);
        // Counted after the default options are set, so whatever the type itself puts into the
        // root belongs to the baseline and need not be zero.
        const std::uint64_t rootEntries = project->GetRoot()->GetSize();
        const KString name(u"f");
        int result = ErrNone;
        switch (c.how) {
        case How::File: result = project->AddFile(*c.source, KString(), name, 1); break;
        case How::Range: result = project->AddFileEx(*c.source, KString(), name, 1, c.offset, c.length); break;
        case How::Folder: result = project->AddDir(*c.source, KString(), KString(u"*"), 0x7F, true, 0); break;
        }
        EXPECT_EQ(result, c.expected);
        if (c.expected == ErrFileTooBig) {
            // A size check made only after folders were created would leave them behind and change
            // this count.
            EXPECT_EQ(project->GetRoot()->GetSize(), rootEntries);
        }
    }
}

TEST(ISOProjectRules, FactoryMakesTheDefaultDataProject)
{
    auto project = Projects::CreateProjectByType(Projects::kProjectISO, nullptr);
    ASSERT_TRUE(project);
    // The plain number is compared, not the constant, so renumbering the project types would be
    // noticed here; the option mask below is pinned in the same way.
    EXPECT_EQ(project->GetProjectType(), 2);
    EXPECT_EQ(project->GetSupportedOptions(), 0x1FFu);
    // Callers find these optional abilities by casting the project to the interface, so the
    // project must really derive from both.
    EXPECT_TRUE(dynamic_cast<Projects::ISupportMultisession*>(project.get()));
    EXPECT_TRUE(dynamic_cast<Projects::ISupportCompressEncrypt*>(project.get()));
    EXPECT_TRUE(project->IsMediumSupported(DrvLib::MediumType::BDRE));
    EXPECT_FALSE(project->IsMediumSupported(DrvLib::MediumType::HDDVDR));
}
