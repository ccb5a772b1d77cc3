/*
 * Checks the in-memory file tree: how folders name, order, find, clone and give up their children,
 * and how an object fills the packed record for the host. Small helpers build a tree and read it
 * back as plain text, so most tests add children, act once and compare lists of names. A folder
 * owns its children; the pointers the helpers return are borrowed and end with the tree. The one
 * state shared between tests is the live counter of ProbeAttr, so tests compare it with its value
 * at their start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/filesys/DirectoryAllocAttr.h"
#include "engine/filesys/FSObject.h"
#include "engine/filesys/StreamDirectory.h"

using namespace FileSys;

namespace {

// Attributes are looked up by the address of their key, not by its text. Two keys with equal text
// must therefore act as two separate slots.
inline constexpr AttributeKey kProbeKey{"Probe"};
inline constexpr AttributeKey kOtherKey{"Probe"}; // same text, different kind

// Counts live instances so deletion by the tree is visible; a negative
// value makes copying fail.
struct ProbeAttr : IAttribute {
    explicit ProbeAttr(int value) : value(value) { ++live; }
    ~ProbeAttr() override { --live; }
    std::unique_ptr<IAttribute> Clone() const override
    {
        // Thrown before a new object exists, so a failed copy leaves the counter unchanged.
        if (value < 0)
            throw std::runtime_error("no copy");
        // Goes through the counting constructor. The implicit copy constructor would not raise the
        // counter, while the destructor would still lower it.
        return std::make_unique<ProbeAttr>(value);
    }
    int value;
    static inline int live = 0;
};

// Creation, modification and access get three neighbouring values, so a mixed-up field shows:
// Times(100) has modification 101 and access 102.
FileTimes Times(std::int64_t t)
{
    return FileTimes(t, t + 1, t + 2);
}

std::unique_ptr<Directory> Root()
{
    // The root has no name and no parent, which the path tests rely on.
    return NewDirectory(Times(0), 0);
}

File* AddFile(Directory& dir, const char16_t* name, std::uint64_t size = 0)
{
    // The folder takes ownership, and the result is a borrowed pointer. The source path is built
    // from the name asked for, before the tree may give the child another one.
    return AdoptChild(dir, name, NewFile(KString(u"/src/") + name, Times(100), 0x20, size));
}

Directory* AddDir(Directory& dir, const char16_t* name)
{
    return AdoptChild(dir, name, NewDirectory(Times(50), 0));
}

std::vector<std::u16string> Names(const Directory& dir)
{
    // The names are copied in the folder's own order, so the list stays valid after the tree
    // changes.
    std::vector<std::u16string> names;
    for (const FSObject* child : dir)
        names.emplace_back(child->GetName().WideStr());
    return names;
}

// Record fields are read as bytes: the packed record has no alignment.
std::u16string Text(const void* field, std::size_t units)
{
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), field, units * sizeof(char16_t));
    // Cuts at the first terminator. A full field has none, and then all the units are kept, which
    // is why callers pass the field's exact length.
    return text.substr(0, text.find(u'\0'));
}

} // namespace

// Names are told apart by case, as a Linux folder holds them; children
// sort case-insensitively first, so names differing only in case stand
// side by side.
TEST(FSObjectTest, ChildrenKeepCaseInsensitiveOrderAndClashesGetNewPrefix)
{
    auto root = Root();
    AddFile(*root, u"b");
    AddFile(*root, u"A");
    AddFile(*root, u"c");
    EXPECT_EQ(Names(*root), (std::vector<std::u16string>{u"A", u"b", u"c"}));

    // The first two names differ in case and may both stay. The third equals the first exactly and
    // becomes New_readme.txt.
    AddFile(*root, u"readme.txt");
    AddFile(*root, u"README.TXT");
    AddFile(*root, u"readme.txt");
    EXPECT_NE(root->Find(u"README.TXT"), root->end());
    EXPECT_NE(root->Find(u"New_readme.txt"), root->end());
    // A lookup is exact: this spelling matches neither of the two present.
    EXPECT_EQ(root->Find(u"Readme.txt"), root->end());
    // New_readme.txt sorts under n, before both readmes. The two that are equal without case then
    // stand capitals first.
    EXPECT_EQ(Names(*root),
              (std::vector<std::u16string>{u"A", u"b", u"c", u"New_readme.txt", u"README.TXT", u"readme.txt"}));
    // The renamed child must have its parent set as well.
    for (const FSObject* child : *root)
        EXPECT_EQ(child->GetParent(), root.get());
}

// A listing that arrives in reverse order, as tmpfs gives it: each child
// is known at once (clashes are renamed, lookups find it), the folder
// comes out in order, and 200,000 of them take well under a second where
// inserting each into its place took minutes.
TEST(FSObjectTest, ChildrenAddedInAnyOrderComeOutInOrder)
{
    auto root = Root();
    constexpr int kCount = 200000;
    for (int i = kCount - 1; i >= 0; --i) {
        char16_t name[16];
        // Adding 1000000 gives every name seven digits, so text order equals number order, and
        // seven digits with the terminator fit into 16 units.
        const std::string digits = std::to_string(1000000 + i);
        std::copy(digits.begin(), digits.end(), name);
        name[digits.size()] = 0;
        ASSERT_TRUE(AddFile(*root, name));
        // At this point 1100000 to 1199999 are present, added from the top down. The lookup and
        // both clashes hit a folder still being filled, once at its smallest name and once at its
        // largest.
        if (i == kCount / 2) {
            EXPECT_TRUE(root->HasChild(u"1100000"));
            ASSERT_TRUE(AddFile(*root, u"1100000"));
            ASSERT_TRUE(AddFile(*root, u"1199999"));
        }
    }
    // The two clashing files were renamed, not dropped, hence two more than the loop added.
    EXPECT_EQ(root->GetSize(), kCount + 2u);
    ASSERT_NE(root->Find(u"New_1100000"), root->end());
    EXPECT_EQ((*root->Find(u"1000007"))->GetName(), KString(u"1000007"));
    const std::vector<std::u16string> names = Names(*root);
    // The names were copied out of the folder, so this checks the order a caller sees, by the same
    // case-insensitive rule.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        return KString(a.c_str()).CompareNoCase(KString(b.c_str())) < 0;
    }));
}

TEST(FSObjectTest, IgnoreExistingChildIsAppendedUnchecked)
{
    auto root = Root();
    AddFile(*root, u"m");
    AddFile(*root, u"z");
    for (const char16_t* name : {u"a", u"M"}) {
        auto file = NewFile(u"", Times(0), 0, 0);
        // With this flag set, AddChild puts the child at the end without looking for its place or
        // for a clash.
        file->SetIgnoreFileExist(1);
        root->AddChild(name, std::move(file));
    }
    // In sorted order "a" would come first; here both stay where they were appended.
    EXPECT_EQ(Names(*root), (std::vector<std::u16string>{u"m", u"z", u"a", u"M"}));

    // After an unchecked append the last child no longer bounds the names:
    // a name present before it is still found and renamed.
    auto folder = Root();
    AddFile(*folder, u"a");
    AddFile(*folder, u"c");
    auto unchecked = NewFile(u"", Times(0), 0, 0);
    unchecked->SetIgnoreFileExist(1);
    // The order is now a, c, b. Comparing a new "c" with the last name alone would take it for a
    // new largest name and miss the clash.
    folder->AddChild(u"b", std::move(unchecked));
    EXPECT_TRUE(folder->HasChild(u"c"));
    AddFile(*folder, u"c");
    EXPECT_TRUE(folder->HasChild(u"New_c"));
}

TEST(FSObjectTest, FindByPathAndGetPath)
{
    auto root = Root();
    Directory* a = AddDir(*root, u"A");
    File* b = AddFile(*a, u"B");
    AddFile(*root, u"f");

    // An empty path means the folder itself. Any other path starts with a backslash, has no
    // trailing one and matches case. A path that goes on below a file finds nothing.
    struct Case {
        const char16_t* path;
        const FSObject* expected;
    } cases[] = {
        {u"", root.get()},    {u"\\", nullptr},        {u"\\A\\", nullptr},
        {u"\\A", a},          {u"\\a", nullptr},       {u"\\A\\B", b},
        {u"\\f\\x", nullptr}, {u"\\A\\B\\C", nullptr}, {u"\\missing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->FindByPath(c.path), c.expected) << std::string(KString(c.path).Utf8Str());

    EXPECT_EQ(std::u16string(root->GetPath().WideStr()), u"\\");
    // The nameless root contributes one backslash and each level adds another before its name, so
    // paths below the root start with two. Dropping the first unit gives the form FindByPath
    // takes.
    EXPECT_EQ(std::u16string(a->GetPath().WideStr()), u"\\\\A");
    EXPECT_EQ(std::u16string(b->GetPath().WideStr()), u"\\\\A\\B");
}

TEST(FSObjectTest, FileEntryFillsHostRecord)
{
    auto root = Root();
    Directory* x = AddDir(*root, u"X");
    Directory* y = AddDir(*x, u"Y");
    File* deep = AddFile(*y, u"deep.bin", 5000);
    deep->SetStartAddress(1234);
    deep->SetUserParam(77);
    File* top = AddFile(*root, u"top.bin", 1);

    FileEntry entry;
    // Filling the record with a pattern first makes any field the call fails to write stand out,
    // including terminators and reserved bytes.
    std::memset(&entry, 0xAB, sizeof(entry));
    deep->GetFileEntry(entry);
    EXPECT_EQ(Text(entry.FileName, 260), u"deep.bin");
    // The path names the containing folder only, without the file's own name.
    EXPECT_EQ(Text(entry.FilePath, 260), u"\\X\\Y");
    EXPECT_EQ(Text(entry.FileOrigin, 260), u"/src/deep.bin");
    // The plus sign makes a value of the field. The test macro takes its arguments by reference,
    // and a reference cannot bind to a field of a packed record.
    EXPECT_EQ(+entry.Address, 1234u);
    EXPECT_EQ(+entry.FileSize, 5000u);
    EXPECT_EQ(+entry.Attrib, 0x20u);
    EXPECT_EQ(+entry.UserParam, 77u);
    PackedDate modified;
    // AddFile uses Times(100), so the modification time is 101.
    modified = PackedDateFromTime(101);
    EXPECT_EQ(std::memcmp(&entry.DateTime, &modified, sizeof(modified)), 0);
    for (std::uint8_t byte : entry.Reserved)
        ASSERT_EQ(byte, 0);

    // The record is reused on purpose: the longer path from the call before must not show through.
    top->GetFileEntry(entry);
    EXPECT_EQ(Text(entry.FilePath, 260), u"");

    // A project folder has no location; a folder read from a disc has one.
    y->GetFileEntry(entry);
    EXPECT_EQ(+entry.Address, 0u);
    EXPECT_EQ(+entry.FileSize, 0u);
    EXPECT_EQ(+entry.Attrib & 0x10u, 0x10u);
    EXPECT_EQ(Text(entry.FileOrigin, 260), u"");
    // The folder takes over the attribute, and the record then takes address and size from it.
    y->SetAttribute(&kDirectoryAllocAttrKey, std::make_unique<DirectoryAllocAttr>(300, 4096));
    y->SetAttributes(0); // the record still reports a folder
    y->GetFileEntry(entry);
    EXPECT_EQ(+entry.Address, 300u);
    EXPECT_EQ(+entry.FileSize, 4096u);
    // The object's own bits are 0 now, so the 0x10 can only come from the code that fills the
    // record.
    EXPECT_EQ(+entry.Attrib, 0x10u);

    // A name longer than the field is cut and left without terminator.
    File* longName = AddFile(*root, std::u16string(300, u'n').c_str());
    longName->GetFileEntry(entry);
    EXPECT_EQ(Text(entry.FileName, 260), std::u16string(260, u'n'));
    EXPECT_EQ(Text(entry.FilePath, 1), u"");
}

TEST(FSObjectTest, FileEntryPathAndDatesMatchTheObject)
{
    // A named root, and folders deep enough that the path outgrows the field.
    auto root = Root();
    root->SetName(KString(u"R"));
    Directory* folder = root.get();
    // Three names of 100 units nested in each other make a path of more than 300 units, past the
    // 260 of the field.
    for (int i = 0; i < 3; ++i)
        folder = AddDir(*folder, std::u16string(100, char16_t(u'a' + i)).c_str());
    // The times cover three different values, two equal ones and all equal, each with a parent at
    // another depth.
    const struct {
        Directory* parent;
        FileTimes times;
    } cases[] = {
        {root.get(), FileTimes(100, 200, 300)},
        {root->GetDirectory(KString(std::u16string(100, u'a').c_str())), FileTimes(100, 200, 100)},
        {folder, FileTimes(5000, 5000, 5000)},
    };
    for (const auto& c : cases) {
        File* file = AdoptChild(*c.parent, u"f.bin", NewFile(KString(), c.times, 0x20, 1));
        FileEntry entry;
        std::memset(&entry, 0xAB, sizeof(entry));
        file->GetFileEntry(entry);
        // The expected path is the parent's path without its first backslash, cut to the field's
        // length below.
        const std::u16string path = c.parent->GetPath().Mid(1).WideStr();
        EXPECT_EQ(Text(entry.FilePath, 260), path.substr(0, 260));
        // The pairs hold copies of the date fields, which are then compared byte by byte with a
        // date converted afresh.
        for (const auto& [field, time] :
             {std::pair{entry.CreationTime, c.times.creation}, std::pair{entry.DateTime, c.times.modification},
              std::pair{entry.AccessTime, c.times.access}}) {
            const PackedDate expected = PackedDateFromTime(time);
            EXPECT_EQ(std::memcmp(&field, &expected, sizeof(expected)), 0) << time;
        }
    }
}

TEST(FSObjectTest, AttributeBitsAndAttributesOwnership)
{
    std::unique_ptr<Directory> dir = NewDirectory(Times(0), 0x2);
    // NewDirectory adds the folder bit 0x10 to the 0x2 it was given, while SetAttributes stores
    // just what it gets. The object remains a folder either way, as the next checks show.
    EXPECT_EQ(dir->GetAttributes(), 0x12u);
    EXPECT_TRUE(dir->SetAttributes(0x2));
    EXPECT_EQ(dir->GetAttributes(), 0x2u);
    EXPECT_EQ(dir->IsFile(), 0);
    EXPECT_EQ(dir->AsFile(), nullptr);

    const int before = ProbeAttr::live;
    {
        std::unique_ptr<File> file = NewFile(u"/x", Times(0), 0x1, 9);
        EXPECT_EQ(file->GetAttributes(), 0x1u);
        EXPECT_TRUE(file->SetAttribute(&kProbeKey, std::make_unique<ProbeAttr>(1)));
        // A taken slot is not overwritten: the first value stays.
        EXPECT_FALSE(file->SetAttribute(&kProbeKey, std::make_unique<ProbeAttr>(2))); // refused, destroyed
        // A null attribute is refused and does not occupy the slot, so the next line can still
        // fill it.
        EXPECT_FALSE(file->SetAttribute(&kOtherKey, nullptr));
        EXPECT_TRUE(file->SetAttribute(&kOtherKey, std::make_unique<ProbeAttr>(3)));
        EXPECT_EQ(static_cast<ProbeAttr*>(file->GetAttribute(&kProbeKey))->value, 1);
        EXPECT_EQ(static_cast<ProbeAttr*>(file->GetAttribute(&kOtherKey))->value, 3);
        EXPECT_TRUE(file->RemoveAttribute(&kOtherKey));
        EXPECT_FALSE(file->RemoveAttribute(&kOtherKey));
        // Three probes were made: the second went with its refusal, the third with its removal,
        // and the first is still held by the file.
        EXPECT_EQ(ProbeAttr::live, before + 1);
    }
    // Destroying the file destroys the attributes it holds.
    EXPECT_EQ(ProbeAttr::live, before);
}

TEST(FSObjectTest, CloneIsDeepAndClearEmpties)
{
    const int before = ProbeAttr::live;
    auto root = Root();
    root->SetUserParam(5);
    Directory* a = AddDir(*root, u"A");
    File* f = AddFile(*a, u"f", 10);
    f->SetStartAddress(99);
    f->SetAttribute(&kProbeKey, std::make_unique<ProbeAttr>(7));
    auto late = NewFile(u"", Times(0), 0, 0);
    late->SetIgnoreFileExist(1);
    // The original now lists f before 0first.
    a->AddChild(u"0first", std::move(late)); // appended out of order

    std::unique_ptr<FSObject> copy = root->Clone();
    Directory* copyRoot = copy->AsDirectory();
    ASSERT_NE(copyRoot, nullptr);
    EXPECT_EQ(copyRoot->GetName().GetLength(), 0);
    // A clone belongs to no folder, even when its source did.
    EXPECT_EQ(copyRoot->GetParent(), nullptr);
    Directory* copyA = copyRoot->GetDirectory(u"A");
    ASSERT_NE(copyA, nullptr);
    // The clone places children by name instead of copying the order it finds.
    EXPECT_EQ(Names(*copyA), (std::vector<std::u16string>{u"0first", u"f"})); // order restored
    File* copyF = copyA->GetFile(u"f");
    ASSERT_NE(copyF, nullptr);
    EXPECT_NE(copyF, f);
    EXPECT_EQ(copyF->GetSize(), 10u);
    EXPECT_EQ(copyF->GetStartAddress(), 99u);
    EXPECT_EQ(std::u16string(copyF->GetSourcePath().WideStr()), u"/src/f");
    EXPECT_EQ(copyF->GetTimes().access, 102);
    auto* copiedAttr = static_cast<ProbeAttr*>(copyF->GetAttribute(&kProbeKey));
    ASSERT_NE(copiedAttr, nullptr);
    // The attribute has to be a second object. A shared one would be deleted twice, once by each
    // tree.
    EXPECT_NE(copiedAttr, f->GetAttribute(&kProbeKey));
    // Kind 1 counts files and kind 0 folders; the last argument includes the levels below. The
    // files 0first and f lie inside A, so the root alone has none.
    EXPECT_EQ(CountChildren(*copyRoot, 1, true), 2u);
    EXPECT_EQ(CountChildren(*copyRoot, 0, true), 1u);
    EXPECT_EQ(CountChildren(*copyRoot, 1, false), 0u);

    // CopyAttributes keeps what the target already has.
    std::unique_ptr<File> target = NewFile(u"", Times(0), 0, 0);
    target->SetAttribute(&kProbeKey, std::make_unique<ProbeAttr>(8));
    CopyAttributes(*f, *target);
    // f carries 7 under the same key, and the target's own 8 must survive.
    EXPECT_EQ(static_cast<ProbeAttr*>(target->GetAttribute(&kProbeKey))->value, 8);

    // Three probes are alive here, held by the original, the clone and the target. Each holder is
    // emptied in turn before the count is checked; f and a dangle from this line on.
    root->Clear();
    EXPECT_EQ(root->GetSize(), 0u);
    copy.reset();
    target.reset();
    EXPECT_EQ(ProbeAttr::live, before);
}

TEST(FSObjectTest, ACloneThatFailsPartWayLeavesNothingBehind)
{
    const int before = ProbeAttr::live;
    auto root = Root();
    // This folder sorts before b, so its copy, probe included, is complete by the time the copy of
    // b throws.
    AddFile(*AddDir(*root, u"a"), u"copied")->SetAttribute(&kProbeKey, std::make_unique<ProbeAttr>(1));
    AddFile(*root, u"b")->SetAttribute(&kProbeKey, std::make_unique<ProbeAttr>(-1));
    EXPECT_THROW(root->Clone(), std::runtime_error);
    // A count of before + 3 would mean that the finished part of the clone leaked.
    EXPECT_EQ(ProbeAttr::live, before + 2); // only the originals
}

TEST(FSObjectTest, AddChildRefusesNothing)
{
    auto root = Root();
    // Null is reported as a failure: false from AddChild, a null pointer from AdoptChild, and the
    // folder stays empty.
    EXPECT_FALSE(root->AddChild(u"x", nullptr));
    EXPECT_EQ(AdoptChild(*root, u"y", std::unique_ptr<File>()), nullptr);
    EXPECT_EQ(root->GetSize(), 0u);
}

TEST(FSObjectTest, RemoveChildDetachesWithoutDeleting)
{
    auto root = Root();
    AddFile(*root, u"a");
    AddFile(*root, u"b");
    // Ownership passes to the caller through the returned pointer. The object keeps its name but
    // loses its parent.
    std::unique_ptr<FSObject> removed = root->RemoveChild(root->Find(u"a"));
    EXPECT_EQ(std::u16string(removed->GetName().WideStr()), u"a");
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(Names(*root), (std::vector<std::u16string>{u"b"}));
    EXPECT_EQ(root->GetFile(u"a"), nullptr);
    // b exists but is a file, so asking for it as a folder gives null.
    EXPECT_EQ(root->GetDirectory(u"b"), nullptr);
}

TEST(FSObjectTest, SortIsStableAndSafeWithAnyComparison)
{
    auto root = Root();
    const char16_t* names[] = {u"a1", u"b2", u"c1", u"d2", u"e1", u"f2", u"g1"};
    for (const char16_t* name : names)
        AddFile(*root, name);
    // By the last digit only: equal keys keep their order.
    root->Sort([](const FSObject* x, const FSObject* y) { return x->GetName().GetAt(1) < y->GetName().GetAt(1); });
    EXPECT_EQ(Names(*root), (std::vector<std::u16string>{u"a1", u"c1", u"e1", u"g1", u"b2", u"d2", u"f2"}));

    // A comparison that is not an order (as a host callback may be) leaves
    // every child in place exactly once.
    for (int i = 0; i < 200; ++i)
        AddFile(
            *root,
            (u"x" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'0' + i / 26))).c_str());
    const std::size_t count = root->GetSize();
    // Always answering true claims that x comes before y and y before x. The standard sort
    // functions require a consistent order, so Sort has to cope with such an answer itself.
    root->Sort([](const FSObject*, const FSObject*) { return true; });
    EXPECT_EQ(root->GetSize(), count);
    std::vector<std::u16string> sorted = Names(*root);
    std::sort(sorted.begin(), sorted.end());
    // An unchanged count together with no repeated name means no child was lost or doubled.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
}

TEST(FSObjectTest, NamedStreamsBecomeAStreamDirectory)
{
    // The entry with an empty name is the file's main content and must not become a child. The
    // other two are listed in reverse to show that the result is sorted.
    const std::vector<StreamInfo> listed = {{u"::$DATA", 100}, {u":b:$DATA", 20}, {u":a:$DATA", 10}};
    std::unique_ptr<StreamDirectory> streams = BuildStreamDirectory(u"/data/file.txt", listed);
    ASSERT_NE(streams, nullptr);
    EXPECT_EQ(Names(*streams), (std::vector<std::u16string>{u"a", u"b"}));
    File* a = streams->GetFile(u"a");
    // The source path keeps the stream's full listed name, while the child's name is only the part
    // between the colons.
    EXPECT_EQ(std::u16string(a->GetSourcePath().WideStr()), u"/data/file.txt:a:$DATA");
    EXPECT_EQ(a->GetSize(), 10u);
    EXPECT_EQ(streams->GetAttributes(), 0x10u);
    // With no named stream there is no folder at all, rather than an empty one.
    EXPECT_EQ(BuildStreamDirectory(u"/data/plain", {{u"::$DATA", 5}}), nullptr);

    // Attached by hand, the streams travel with a clone of the file.
    std::unique_ptr<File> file = NewFile(u"/data/file.txt", Times(0), 0, 100);
    // The file owns the streams from here on, and the local pointer is empty.
    ASSERT_TRUE(file->SetAttribute(&kStreamDirectoryKey, std::move(streams)));
    std::unique_ptr<FSObject> copy = file->Clone();
    // The cast fails if cloning yields some other attribute type, so it checks the copied object's
    // type as well as its presence.
    auto* copied = dynamic_cast<StreamDirectory*>(copy->GetAttribute(&kStreamDirectoryKey));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, file->GetAttribute(&kStreamDirectoryKey));
    EXPECT_EQ(Names(*copied), (std::vector<std::u16string>{u"a", u"b"}));

    // Files here have no named streams: attaching leaves the file as it is.
    EXPECT_EQ(ReadStreamDirectory(u"/data/file.txt"), nullptr);
    IAttribute* kept = file->GetAttribute(&kStreamDirectoryKey);
    AttachStreamDirectory(*file, u"/data/file.txt");
    // The same pointer as before: finding no streams neither removes nor replaces an attribute
    // already attached.
    EXPECT_EQ(file->GetAttribute(&kStreamDirectoryKey), kept);
}
