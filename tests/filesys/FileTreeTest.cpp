/*
 * Drives the path-based operations of FileTree on a small tree and pins down their numeric codes.
 * Adding, creating, removing and renaming first check names, source and destination; when these
 * pass, a hook runs, m_project records it in calls, and the hook's result becomes the result of
 * the operation. The tests therefore look at the code and at calls together, to tell a refusal or
 * a no-op from a request that got through. Successful file removals are also reported to m_events.
 * Sector and byte totals are checked on a plain FileTree without the fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/filesys/FileTree.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/FakeProject.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WideText.h"

using namespace FileSys;

namespace {

// A tree \Docs\data.bin, \Docs\Sub, \x\a.txt, \y\b.txt, \top.txt.
class FileTreeTest : public ::testing::Test {
protected:
    // The address of m_events goes into m_project here, so m_events has to stay declared first:
    // members are built in declaration order and destroyed in reverse.
    FileTreeTest() : m_project(&m_events)
    {
        Directory* root = m_project.GetRoot();
        m_docs = AdoptChild(*root, u"Docs", NewDirectory(FileTimes(), 0));
        m_dataBin = AdoptChild(*m_docs, u"data.bin", NewFile(u"/home/me/data.bin", FileTimes(), 0, 10));
        m_docs->AddChild(u"Sub", NewDirectory(FileTimes(), 0));
        Directory* x = AdoptChild(*root, u"x", NewDirectory(FileTimes(), 0));
        x->AddChild(u"a.txt", NewFile(u"/a", FileTimes(), 0, 1));
        Directory* y = AdoptChild(*root, u"y", NewDirectory(FileTimes(), 0));
        y->AddChild(u"b.txt", NewFile(u"/b", FileTimes(), 0, 1));
        root->AddChild(u"top.txt", NewFile(u"/t", FileTimes(), 0, 1));
    }

    // Needs at least one recorded call, since back() on an empty list is undefined. The reference
    // points into calls and ends with the next clear().
    const std::string& LastHook() const { return m_project.calls.back().hook; }

    FakeCallBacks m_events;
    FakeProject m_project;
    // Borrowed pointers to nodes the tree owns; tests compare them with the object or directory a
    // hook received.
    Directory* m_docs;
    File* m_dataBin;
    TempDir m_temp;
};

} // namespace

TEST_F(FileTreeTest, DefaultHooksRefuseWith20)
{
    // No callbacks and no overridden hooks: the arguments below pass the checks, so 20 is the
    // answer of the default hook itself.
    FileTree tree(nullptr);
    EXPECT_EQ(tree.CreateDir(u"new", u""), 20);
    EXPECT_EQ(tree.SetFileAttr(u"", 0), 20);
    EXPECT_EQ(tree.AddDir(u"/tmp", u"", u"*.*", 0, true, 0), 20);
    EXPECT_EQ(tree.GetRoot()->GetAttributes() & 0x10u, 0x10u);
}

TEST_F(FileTreeTest, AddFileChecksDestinationSourceAndName)
{
    const KString source(m_temp.Write("song.mp3", "abc").c_str());
    EXPECT_EQ(m_project.AddFile(source, u"\\Docs", u"", 1), 0);
    EXPECT_EQ(LastHook(), "OnAddFile");
    EXPECT_EQ(m_project.calls.back().directory, m_docs);
    EXPECT_EQ(U(m_project.calls.back().text2), u"song.mp3"); // the source's own name

    // The count is taken before four refusals and compared after them, which proves that none
    // reached a hook. The codes separate a bad name (10), a missing source (8) and a destination
    // that is absent or is a file (9).
    const std::size_t hooks = m_project.calls.size();
    EXPECT_EQ(m_project.AddFile(source, u"\\Docs", u"..", 0), 10);
    EXPECT_EQ(m_project.AddFile(KString(m_temp.File("missing").c_str()), u"\\Docs", u"m", 0), 8);
    EXPECT_EQ(m_project.AddFile(source, u"\\Docs\\data.bin", u"n", 0), 9);
    EXPECT_EQ(m_project.AddFile(source, u"\\Nowhere", u"n", 0), 9);
    EXPECT_EQ(m_project.calls.size(), hooks);

    // An empty destination means the root. The two extra numbers must arrive at the hook
    // unchanged, -1 included.
    EXPECT_EQ(m_project.AddFileEx(source, u"", u"part", 0, 5, -1), 0);
    EXPECT_EQ(LastHook(), "OnAddFileEx");
    EXPECT_EQ(m_project.calls.back().value1, 5);
    EXPECT_EQ(m_project.calls.back().value2, -1);
}

TEST_F(FileTreeTest, CreateDirAndDirExists)
{
    EXPECT_EQ(m_project.CreateDir(u"Docs", u""), 0); // exists
    EXPECT_TRUE(m_project.calls.empty());
    EXPECT_EQ(m_project.CreateDir(u"DOCS", u""), 0); // another name, as on the host
    EXPECT_EQ(LastHook(), "OnCreateDir");
    // Without this clear, the record left by DOCS would satisfy the last hook check below even if
    // creating New had not reached its hook.
    m_project.calls.clear();
    EXPECT_EQ(m_project.CreateDir(u".", u""), 10);
    EXPECT_EQ(m_project.CreateDir(u"n", u"\\missing"), 9);
    EXPECT_EQ(m_project.CreateDir(u"New", u"\\Docs"), 0);
    EXPECT_EQ(LastHook(), "OnCreateDir");

    // Success is 11 here, not 0; a file in the folder's place gives the same 9 as a missing path.
    EXPECT_EQ(m_project.DirExists(u"\\Docs"), 11);
    EXPECT_EQ(m_project.DirExists(u""), 11);
    EXPECT_EQ(m_project.DirExists(u"\\Docs\\data.bin"), 9);
    EXPECT_EQ(m_project.DirExists(u"\\none"), 9);
}

TEST_F(FileTreeTest, RemoveFileAnnouncesTheRealPath)
{
    // Code 10 covers a name that is absent or belongs to a folder, while 9 means the containing
    // folder was not found.
    EXPECT_EQ(m_project.RemoveFile(u"\\Docs", u"Sub"), 10); // a folder
    EXPECT_EQ(m_project.RemoveFile(u"\\Docs", u"none"), 10);
    EXPECT_EQ(m_project.RemoveFile(u"\\none", u"data.bin"), 9);
    EXPECT_TRUE(m_events.removedFiles.empty());

    EXPECT_EQ(m_project.RemoveFile(u"\\Docs", u"data.bin"), 0);
    EXPECT_EQ(m_project.calls.back().object, m_dataBin);
    ASSERT_EQ(m_events.removedFiles.size(), 1u);
    EXPECT_EQ(U(m_events.removedFiles[0].fullPath), u"\\Docs\\data.bin");
    EXPECT_EQ(U(m_events.removedFiles[0].folderPath), u"\\Docs");
    EXPECT_EQ(U(m_events.removedFiles[0].sourcePath), u"/home/me/data.bin");

    // For a file in the root the folder path is empty, and the joined path must still have exactly
    // one leading separator.
    EXPECT_EQ(m_project.RemoveFile(u"", u"top.txt"), 0);
    EXPECT_EQ(U(m_events.removedFiles[1].fullPath), u"\\top.txt");

    // A refused removal is not announced.
    m_project.hookResult = 20;
    // The recording hook left data.bin in the tree, so the lookup succeeds again and 20 can come
    // only from hookResult; a failed lookup would give 10.
    EXPECT_EQ(m_project.RemoveFile(u"\\Docs", u"data.bin"), 20);
    EXPECT_EQ(m_events.removedFiles.size(), 2u);
}

TEST_F(FileTreeTest, RemoveDirLeavesTheKindToTheHook)
{
    // A file path is accepted and its File object handed on, so a real OnRemoveDir has to check
    // the kind itself. Unlike RemoveFile, a missing last name gives 9, not 10.
    EXPECT_EQ(m_project.RemoveDir(u"\\Docs\\data.bin"), 0);
    EXPECT_EQ(LastHook(), "OnRemoveDir");
    EXPECT_EQ(m_project.calls.back().object, m_dataBin);
    EXPECT_EQ(m_project.RemoveDir(u"\\Docs\\none"), 9);
    EXPECT_EQ(m_project.RemoveDir(u"\\none\\x"), 9);
}

TEST_F(FileTreeTest, RenameCodes)
{
    // One row per rename. kind is 1 for a file and 0 for a folder, and a mismatch with the object
    // found gives 8. A target without a folder part stays beside the source, so \Docs\Sub to
    // data.bin collides with \Docs\data.bin and gives 12. The hook column separates the unchanged
    // name, which returns 0 without a call, from a real rename, which also returns 0.
    struct Case {
        const char16_t* from;
        const char16_t* to;
        int kind;
        int expected;
        bool hook;
    } cases[] = {
        {u"\\x\\a.txt", u"\\x\\a.txt", 1, 0, false}, // unchanged
        {u"\\x\\a.txt", u"A.TXT", 1, 0, true},       // case differs
        {u"\\x\\a.txt", u"\\y\\b.txt", 1, 12, false},
        {u"\\x\\a.txt", u"\\y\\B.TXT", 1, 0, true}, // another name, as on the host
        {u"\\x\\a.txt", u"\\z\\b.txt", 1, 9, false},
        {u"\\x\\a.txt", u"\\y\\c.txt", 1, 0, true},
        {u"\\x\\a.txt", u"a?.txt", 1, 9, false},
        {u"\\x\\a.txt", u"   ", 1, 2, false},
        {u"\\x\\a.txt", u"..", 1, 10, false},
        {u"\\x\\none", u"n", 1, 8, false},
        {u"\\x\\a.txt", u"n", 0, 8, false}, // a file renamed as a folder
        {u"\\none\\a.txt", u"n", 1, 8, false},
        {u"\\Docs", u"Papers", 0, 0, true},
        {u"\\Docs\\Sub", u"data.bin", 0, 12, false}, // onto a sibling
        {u"\\top.txt", u"\\Docs\\Top.txt", 1, 0, true},
    };
    for (const Case& c : cases) {
        // Cleared for each row so that a call from the row before cannot count. Rows can reuse one
        // source because the recorded renames do not move it.
        m_project.calls.clear();
        EXPECT_EQ(m_project.Rename(c.from, c.to, c.kind), c.expected)
            << KString(c.from).Utf8Str() << " -> " << KString(c.to).Utf8Str();
        EXPECT_EQ(!m_project.calls.empty(), c.hook) << KString(c.to).Utf8Str();
    }

    m_project.calls.clear();
    EXPECT_EQ(m_project.RenameFile(u"\\x\\a.txt", u"\\y\\c.txt"), 0);
    EXPECT_EQ(LastHook(), "OnRenameFile");
    // The hook receives the target already split: the folder object and the bare new name.
    EXPECT_EQ(m_project.calls.back().target, m_project.GetRoot()->GetDirectory(u"y"));
    EXPECT_EQ(U(m_project.calls.back().text1), u"c.txt");
    EXPECT_EQ(m_project.RenameDir(u"\\Docs\\Sub", u"Other"), 0);
    EXPECT_EQ(LastHook(), "OnRenameDir");
}

TEST_F(FileTreeTest, ObjectOperationsAndEntries)
{
    EXPECT_EQ(m_project.SetFileUserParam(u"\\Docs\\data.bin\\", 42), 0); // normalised
    EXPECT_EQ(m_dataBin->GetUserParam(), 42u);
    EXPECT_EQ(m_project.SetFileUserParam(u"\\none", 1), 8);
    EXPECT_EQ(m_project.SetFileAttr(u"", 0x2), 0);
    EXPECT_EQ(m_project.calls.back().object, m_project.GetRoot());
    EXPECT_EQ(m_project.SetFileTimes(u"\\none", FileTimes()), 8);

    FileEntry entry;
    EXPECT_EQ(m_project.GetFileEntry(u"\\\\Docs\\data.bin", entry), 0);
    // The unary plus passes a promoted copy, so gtest, which takes its arguments by reference,
    // does not bind to the entry's field itself.
    EXPECT_EQ(+entry.FileSize, 10u);
    EXPECT_EQ(+entry.UserParam, 42u);
    EXPECT_EQ(m_project.GetFileEntry(u"\\none", entry), 8);

    // Clear empties the root, so m_docs and m_dataBin should not be used past this point.
    EXPECT_EQ(m_project.Clear(), 0);
    EXPECT_EQ(m_project.GetRoot()->GetSize(), 0u);
    auto other = NewDirectory(FileTimes(), 0);
    // Taken before the move, because other is null afterwards and the test needs the address to
    // recognise the new root.
    Directory* otherRoot = other.get();
    EXPECT_TRUE(m_project.SetRoot(std::move(other)));
    EXPECT_EQ(m_project.GetRoot(), otherRoot);
    // A null root is refused and the current one stays in place.
    EXPECT_FALSE(m_project.SetRoot(nullptr));
    EXPECT_EQ(m_project.GetRoot(), otherRoot);
}

TEST(FileTreeSizes, SectorsAndDataSize)
{
    FileTree tree(nullptr);
    Directory* root = tree.GetRoot();
    root->AddChild(u"a", NewFile(u"/a", FileTimes(), 0, 0));
    root->AddChild(u"b", NewFile(u"/b", FileTimes(), 0, 1));
    root->AddChild(u"c", NewFile(u"/c", FileTimes(), 0, 2048));
    Directory* sub = AdoptChild(*root, u"sub", NewDirectory(FileTimes(), 0));
    sub->AddChild(u"d", NewFile(u"/d", FileTimes(), 0, 2049));
    sub->AddChild(u"nosource", NewFile(u"", FileTimes(), 0, 999999));
    // b and c take one sector each and d, one byte over a sector, takes two. The 999999 bytes of
    // nosource would add 489 sectors, so they are clearly left out.
    EXPECT_EQ(CountFileSectors(*root), 5u);
    // Without recursion only the root's files count: 0 + 1 + 2048. The recursive sum adds d and
    // also nosource, whose size counts here although it has no source path.
    EXPECT_EQ(GetTreeDataSize(*root, false), 2049u);
    EXPECT_EQ(GetTreeDataSize(*root, true), 2049u + 2049u + 999999u);
}
