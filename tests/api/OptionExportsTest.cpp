// The option and tree-edit exports on the engine's own ISO and UDF
// projects: the checks at the boundary, and what reaches the project.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/support/public/kestrom.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/PackedField.h"

namespace {

// Sends records to the editing and option calls and checks which are refused, with which code, and
// what can be read back. The fixture starts the engine and opens an ISO project, which the tree
// edits work on. The options test later replaces it with other project kinds, since each kind
// accepts only some of the records. The last test asks about a folder on disk and runs without the
// fixture.
class OptionExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Initialize(0, 0), ErrNone);
        ASSERT_EQ(CreateProject(2, -1), ErrNone);
    }
    void TearDown() override { DeInitialize(); }

    // Turns each byte into one UTF-16 unit, which is right for ASCII paths only.
    static std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
};

} // namespace

// Each edit checks its paths and names before the project sees them.
TEST_F(OptionExportsTest, TreeEditsRefuseBadPathsNamesAndModes)
{
    TempDir files;
    const std::u16string source = Wide(files.Write("a.txt", "a"));
    const std::u16string folder = Wide(files.Path().string());
    const auto addFile = [&](const char16_t* from, const char16_t* to, int32_t savePath) {
        AddFileRecord record{};
        record.SourceFilePath = from;
        record.DestinationPath = to;
        record.FileName = u"";
        record.SavePath = savePath;
        return AddFile(record);
    };
    // Each of these calls has one thing wrong, so the code names the argument at fault. The last
    // one is good and leaves a.txt in the root for the removal at the end.
    EXPECT_EQ(addFile(u"/tmp/what?.txt", u"\\", 0), ErrInvalidSourcePath);
    EXPECT_EQ(addFile(source.c_str(), u"C:\\dir", 0), ErrInvalidDestinationPath);
    EXPECT_EQ(addFile(source.c_str(), u"\\", 3), ErrBadParameter);
    EXPECT_EQ(addFile(source.c_str(), u"\\", 0), ErrNone);

    AddFileExRecord range{};
    range.SourceFilePath = u"/no/such/file";
    range.DestinationPath = u"\\";
    range.FileName = u"part";
    range.Length = -1;
    // AddFileEx reports the missing source as ErrBadParameter, where AddFile gives
    // ErrInvalidSourcePath. The length of -1 is not what is refused: the next test passes it with
    // a source that gets through to the tree.
    EXPECT_EQ(AddFileEx(range), ErrBadParameter);

    const auto addDir = [&](uint32_t attributes) {
        AddDirRecord record{};
        record.SourceDirPath = folder.c_str();
        record.DestinationPath = u"\\sub";
        record.FileSpecification = u"*";
        record.FileAttributes = attributes;
        record.Recursive = 1;
        return AddDir(record);
    };
    CreateDirRecord sub{};
    // The folder is made before the addDir calls, which use it as their destination under its
    // trimmed name.
    sub.Name = u"sub  ";
    sub.DestinationPath = u"\\";
    EXPECT_EQ(CreateDir(sub), ErrNone); // trailing blanks dropped
    // Only the attributes differ between these three calls, so they alone decide: 0x08 and 0x40
    // are refused, 0x01 is accepted.
    EXPECT_EQ(addDir(0x08), ErrBadParameter);
    EXPECT_EQ(addDir(0x40), ErrBadParameter);
    EXPECT_EQ(addDir(0x01), ErrNone);

    const struct {
        const char16_t* name;
        int expected;
    } names[] = {{u"a\\b", ErrBadParameter}, {u"   ", ErrBadParameter}, {u".", ErrInvalidFileName}};
    for (const auto& name : names) {
        CreateDirRecord record{};
        record.Name = name.name;
        record.DestinationPath = u"\\";
        EXPECT_EQ(CreateDir(record), name.expected);
    }
    RemoveFileRecord remove{};
    remove.FileName = u"a.txt";
    remove.DestinationPath = u"\\";
    EXPECT_EQ(RemoveFile(remove), ErrNone);
    // The same record worked a moment ago; it fails now because the file has left the tree.
    EXPECT_EQ(RemoveFile(remove), ErrInvalidFileName); // the tree names a missing file like a bad one
}

// The three add exports check the source, then the destination's form,
// then the save mode, each with its own code for a bad source; what they
// let through the tree checks again against the compilation and the disk.
TEST_F(OptionExportsTest, AddExportsRefuseBadArgumentsInOrder)
{
    TempDir files;
    const std::u16string file = Wide(files.Write("a.txt", "a"));
    const std::u16string folder = Wide(files.Path().string());
    const std::u16string missing = Wide(files.File("missing"));
    const std::u16string fileAsFolder = file + u"/"; // exists once its separator is dropped
    // A plain enum, so the trace below can print it as a number: 0 for AddFile, 1 for AddFileEx, 2
    // for AddDir.
    enum Export { kFile, kFileEx, kDir };
    // The rows come in threes. The first three have a bad source, destination and save mode at
    // once, and the source's code wins. The next three have a good source, so the destination's
    // code shows. Then only the save mode is wrong. The last three pass these checks and are
    // refused by the tree. A new row must keep its earlier arguments valid for the check it aims
    // at.
    const struct {
        Export call;
        const std::u16string* source;
        const char16_t* destination;
        int32_t savePath;
        int expected;
    } cases[] = {
        {kFile, &missing, u"C:\\dir", 3, ErrInvalidSourcePath},
        {kFileEx, &missing, u"C:\\dir", 3, ErrBadParameter},
        {kDir, &missing, u"C:\\dir", 3, ErrInvalidSourcePath},
        {kFile, &file, u"C:\\dir", 3, ErrInvalidDestinationPath},
        {kFileEx, &file, u"dir", 3, ErrInvalidDestinationPath},
        {kDir, &folder, u"\\a\\\\b", 3, ErrInvalidDestinationPath},
        {kFile, &file, u"\\", -1, ErrBadParameter},
        {kFileEx, &file, u"\\", 3, ErrBadParameter},
        {kDir, &folder, u"\\", 3, ErrBadParameter},
        {kFile, &file, u"\\nowhere", 0, ErrInvalidDestinationPath},
        {kFile, &fileAsFolder, u"\\", 0, ErrInvalidSourcePath},
        {kFileEx, &fileAsFolder, u"\\", 0, ErrInvalidSourcePath},
    };
    for (const auto& c : cases) {
        // The row number is the distance from the start of the array, which works because c is a
        // reference to the element and not a copy.
        SCOPED_TRACE(testing::Message() << "export " << c.call << ", row " << (&c - cases));
        int result = -1;
        if (c.call == kFile) {
            AddFileRecord record{};
            record.SourceFilePath = c.source->c_str();
            record.DestinationPath = c.destination;
            record.FileName = u"";
            record.SavePath = c.savePath;
            result = AddFile(record);
        } else if (c.call == kFileEx) {
            AddFileExRecord record{};
            record.SourceFilePath = c.source->c_str();
            record.DestinationPath = c.destination;
            record.FileName = u"";
            record.SavePath = c.savePath;
            record.Length = -1;
            result = AddFileEx(record);
        } else {
            AddDirRecord record{};
            record.SourceDirPath = c.source->c_str();
            record.DestinationPath = c.destination;
            record.FileSpecification = u"*";
            record.FileAttributes = 0x7F;
            record.SavePath = c.savePath;
            result = AddDir(record);
        }
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(OptionExportsTest, OptionRecordsReachTheProjectsThatHonourThem)
{
    BootInfoEx boot{};
    // A boot record that loads no sectors is refused; the same record with 4 sectors is accepted
    // below.
    boot.SectorCount = 0;
    EXPECT_EQ(SetBootInfoEx(boot), ErrBadParameter);
    boot.SectorCount = 4;
    boot.PlatformID = 2;
    boot.Emulation = 4;
    EXPECT_EQ(SetBootInfoEx(boot), ErrNone);
    BootInfoEx back{};
    EXPECT_EQ(GetBootInfoEx(&back), ErrNone);
    // The plus sign makes a plain value of the field. EXPECT_EQ takes its arguments by reference,
    // and a reference cannot be bound to a misaligned field of a packed record.
    EXPECT_EQ(+back.PlatformID, 2);
    EXPECT_EQ(+back.Emulation, 4);
    EXPECT_EQ(+back.SectorCount, 4);

    CompressEncryptInfo packing{};
    packing.Compression = 255;
    packing.Encryption = 1;
    packing.Password = "";
    EXPECT_EQ(SetCompressEncrypt(packing), ErrEmptyPassword);
    // Any byte but 0 and 255 turns encryption on, and needs a password too.
    packing.Encryption = 2;
    packing.Password = nullptr;
    EXPECT_EQ(SetCompressEncrypt(packing), ErrEmptyPassword);
    packing.Encryption = 1;
    packing.Password = "secret";
    EXPECT_EQ(SetCompressEncrypt(packing), ErrNone);
    CompressEncryptInfo read{};
    // Starts as a non-null pointer to show that the call clears it: the settings can be read back,
    // but the password is not handed out.
    read.Password = "x";
    EXPECT_EQ(GetCompressEncrypt(&read), ErrNone);
    EXPECT_EQ(read.Encryption, 1);
    EXPECT_EQ(+read.Password, nullptr);

    UDFOptions udf{};
    EXPECT_EQ(SetUDFOptions(udf), ErrNotAllowedForBurner); // an ISO project
    DVDVideoOptions video{};
    EXPECT_EQ(SetDVDVideoOptions(video), ErrNotAllowedForBurner);
    EXPECT_EQ(GetISOInfoEx(nullptr), ErrBadParameter);

    ASSERT_EQ(CreateProject(6, -1), ErrNone);
    // The ISO project accepted this very record, so the refusal comes from the kind of project and
    // not from the values.
    EXPECT_EQ(SetBootInfoEx(boot), ErrNotAllowedForBurner);
    // The version is written in hex digits: 0x250 stands for UDF 2.50.
    udf.Version = 0x250;
    udf.PartitionType = 0;
    EXPECT_EQ(SetUDFOptions(udf), ErrNone);
    UDFOptions udfBack{};
    EXPECT_EQ(GetUDFOptions(&udfBack), ErrNone);
    EXPECT_EQ(FieldValue(udfBack.Version), 0x250);
    UDFOptionsEx shortRecord{};
    // The record states its own size, and one that claims only 40 bytes is refused.
    shortRecord.Size = 40;
    EXPECT_EQ(SetUDFOptionsEx(&shortRecord), ErrBadParameter);

    // The DVD-Video project takes its record by value and gives it back
    // with a zeroed tail; a flag of 255 is left as it was.
    ASSERT_EQ(CreateProject(5, -1), ErrNone);
    EXPECT_EQ(GetDVDVideoOptions(nullptr), ErrBadParameter);
    video.Padding = 1;
    // Reads back as 1 below although 255 was sent: the project's own setting was already on and
    // 255 did not touch it.
    video.ForceUppercase = 255;
    EXPECT_EQ(SetDVDVideoOptions(video), ErrNone);
    DVDVideoOptions videoBack{};
    // Filled with a non-zero pattern so that the zero found afterwards must have been written by
    // the call.
    std::memset(videoBack.Reserved, 0x55, sizeof videoBack.Reserved);
    EXPECT_EQ(GetDVDVideoOptions(&videoBack), ErrNone);
    EXPECT_EQ(videoBack.Padding, 1);
    EXPECT_EQ(videoBack.ForceUppercase, 1);
    EXPECT_EQ(videoBack.Reserved[0], 0);
    EXPECT_EQ(SetBootInfoEx(boot), ErrNotAllowedForBurner);
}

// Needs no engine object.
TEST(VideoTsFolderExport, AnswersWithoutAnEngine)
{
    TempDir folder;
    folder.Write("VIDEO_TS.IFO", "i");
    const std::string path = folder.Path().string();
    const std::u16string wide(path.begin(), path.end());
    // The answer is 1 or 0 and not an error code, so a null path simply counts as not valid.
    EXPECT_EQ(IsValidVideoTsFolder(wide.c_str()), 1);
    EXPECT_EQ(IsValidVideoTsFolder(nullptr), 0);
    // One foreign file is enough to turn the same folder from valid to not valid, so what lies
    // beside the IFO file counts too.
    folder.Write("menu.txt", "m");
    EXPECT_EQ(IsValidVideoTsFolder(wide.c_str()), 0);
}
