// Engine texts with placeholders ("%ls", "%d") reach the host filled: in
// the text of the code a call returned, and in the information text sent
// with it. Layout refusals tell the host why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/public/kestrom.h"
#include "engine/support/text/TextPlaceholders.h"
#include "tests/api/EngineJobKit.h"
#include "tests/testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::u16string WideAscii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string NarrowAscii(const std::u16string& text)
{
    return KString(text.c_str()).Utf8Str();
}

struct InfoTexts {
    std::mutex lock;
    std::vector<std::u16string> texts;
};
InfoTexts g_infoTexts;

void KeepInfoText(const char16_t* text, int32_t, void*)
{
    std::lock_guard<std::mutex> guard(g_infoTexts.lock);
    g_infoTexts.texts.emplace_back(text);
}

// What the host learns of a failure: the code, the code's text asked for
// afterwards, and the information texts sent meanwhile.
struct Reported {
    int code = 0;
    std::u16string text;
    std::vector<std::u16string> infoTexts;
};

class PlaceholderTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Initialize(0, 0), ErrNone);
        ASSERT_EQ(SetInfoTextEventCallback(KeepInfoText, 3, nullptr), ErrNone);
        ASSERT_EQ(CreateProject(2, -1), ErrNone);
    }
    void TearDown() override { DeInitialize(); }

    // Runs the call and collects what the host is told.
    static Reported Report(const std::function<int()>& call)
    {
        {
            std::lock_guard<std::mutex> guard(g_infoTexts.lock);
            g_infoTexts.texts.clear();
        }
        Reported reported;
        reported.code = call();
        char16_t buffer[1024];
        int32_t length = 1024;
        EXPECT_EQ(GetText(reported.code, buffer, &length), ErrNone);
        reported.text = buffer;
        // Information texts are queued for the event thread.
        WaitFor([] {
            std::lock_guard<std::mutex> guard(g_infoTexts.lock);
            return !g_infoTexts.texts.empty();
        });
        std::lock_guard<std::mutex> guard(g_infoTexts.lock);
        reported.infoTexts = g_infoTexts.texts;
        return reported;
    }

    static int MakeFolder(const std::u16string& parent, const std::u16string& name)
    {
        CreateDirRecord record{};
        record.Name = name.c_str();
        record.DestinationPath = parent.c_str();
        return CreateDir(record);
    }

    static int AddOne(const std::string& source)
    {
        const std::u16string path = WideAscii(source);
        AddFileRecord record{};
        record.SourceFilePath = path.c_str();
        record.DestinationPath = u"\\";
        record.FileName = u"";
        return AddFile(record);
    }

    static void SetLevel(int level)
    {
        ISOInfoEx info{};
        ASSERT_EQ(GetISOInfoEx(&info), ErrNone);
        info.Level = level;
        info.AllowManyDirectories = 0;
        ASSERT_EQ(SetISOInfoEx(info), ErrNone);
    }

    TempDir m_dir;
};

// A CUE sheet next to its data file, opened as the image device's disc.
int OpenCueImage(const TempDir& dir, const std::string& name, const std::string& sheet)
{
    dir.Write(name + ".bin", std::string(2352 * 300, '\0'));
    dir.Write(name + ".cue", "FILE \"" + name + ".bin\" BINARY\n" + sheet);
    const std::u16string bin = WideAscii((dir.Path() / (name + ".bin")).string());
    if (const int code = EnableImageDevice(1))
        return code;
    if (const int code = SetImageFilePath(bin.c_str()))
        return code;
    MediumInformation medium{};
    return DAGetMediumInformation(u"#:", &medium);
}

bool Contains(const std::u16string& text, const std::string& part)
{
    return NarrowAscii(text).find(part) != std::string::npos;
}

} // namespace

// Every failure the engine reports with a code whose text has placeholders,
// raised the way a host meets it: the code's text and the information text
// name the value, and no placeholder is left.
TEST_F(PlaceholderTextsTest, FailureTextsAreFilledWithTheirValues)
{
    const std::string missing = (m_dir.Path() / "no-such-folder" / "file.xml").string();
    struct Case {
        int code;
        const char* how;
        std::function<int()> raise;
        std::string value; // what the filled text names
    } const cases[] = {
        {ErrCannotOpenFile, "options file that is not there",
         [&] { return SetOptionsFromFile(WideAscii(missing).c_str()); }, missing},
        {ErrCannotOpenFile, "log saved into a missing folder",
         [&] { return SaveLogToFile(WideAscii(missing).c_str()); }, missing},
        {ErrCreateFile, "options saved into a missing folder",
         [&] { return SaveOptionsToFile(WideAscii(missing).c_str()); }, missing},
        {ErrCueInvalidField, "CUE sheet skipping a track number",
         [&] {
             return OpenCueImage(m_dir, "skip",
                                 " TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                 " TRACK 03 AUDIO\n  INDEX 01 00:02:00\n");
         },
         "03"},
        {ErrCueInvalidCommand, "CUE sheet with 90 seconds",
         [&] { return OpenCueImage(m_dir, "msf", " TRACK 01 AUDIO\n  INDEX 01 00:90:00\n"); }, "INDEX"},
        {ErrCueInvalidCommand, "CUE sheet with an unknown command",
         [&] { return OpenCueImage(m_dir, "command", "TRAKC 01 AUDIO\n"); }, "TRAKC"},
        {ErrCueInvalidCommand, "CUE sheet burned as a CUE project",
         [&] {
             m_dir.Write("project.bin", std::string(2352 * 300, '\0'));
             EXPECT_EQ(CreateProject(1, -1), ErrNone);
             return AddOne(m_dir.Write("project.cue", "FILE \"project.bin\" BINARY\n TRACK 01 AUDIO\n"
                                                      "  FLAGS DCP LOUD\n  INDEX 01 00:00:00\n"));
         },
         "LOUD"},
        {ErrTooManyDirectories, "more folders than the path table numbers",
         [&] {
             // Folders numbered past 65,535 may not hold folders: the root
             // is 1, "zz" after 65,536 others is 65,538.
             SetLevel(2);
             for (int i = 0; i < 65536; ++i)
                 EXPECT_EQ(MakeFolder(u"\\", WideAscii("d" + std::to_string(i))), ErrNone);
             EXPECT_EQ(MakeFolder(u"\\", u"zz"), ErrNone);
             EXPECT_EQ(MakeFolder(u"\\zz", u"inner"), ErrNone);
             return Prepare();
         },
         "65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The drive, not an image a case before left broken.
        ASSERT_EQ(EnableImageDevice(0), ErrNone);
        ASSERT_EQ(CreateProject(2, -1), ErrNone);
        const Reported reported = Report(c.raise);
        ASSERT_EQ(reported.code, c.code);
        EXPECT_FALSE(HasPlaceholder(reported.text.c_str())) << NarrowAscii(reported.text);
        EXPECT_TRUE(Contains(reported.text, c.value)) << NarrowAscii(reported.text);
        ASSERT_FALSE(reported.infoTexts.empty());
        bool named = false;
        for (const std::u16string& info : reported.infoTexts) {
            EXPECT_FALSE(HasPlaceholder(info.c_str())) << NarrowAscii(info);
            named = named || Contains(info, c.value);
        }
        EXPECT_TRUE(named) << NarrowAscii(reported.infoTexts.front());
    }
}

// The layout refusals of an ISO session give the host the reason the log
// has, naming the object; a path too long has its own code.
TEST_F(PlaceholderTextsTest, LayoutRefusalsSendTheirReason)
{
    const std::string big = (m_dir.Path() / "big.bin").string();
    {
        std::ofstream file(big, std::ios::binary);
    }
    fs::resize_file(big, (std::uint64_t(1) << 31) + 1);
    struct Case {
        int code;
        const char* how;
        std::function<int()> raise;
        std::string reason;
    } const cases[] = {
        {ErrNestingTooDeep, "nine folder levels",
         [] {
             std::u16string parent = u"";
             for (int i = 0; i < 9; ++i) {
                 EXPECT_EQ(MakeFolder(parent.empty() ? u"\\" : parent, u"n"), ErrNone);
                 parent += u"\\n";
             }
             return Prepare();
         },
         "ISO 9660 allows 8 folder levels"},
        {ErrPathTooLong, "a path of more than 255 bytes",
         [] {
             // Eight levels of long names: more than 255 bytes even where
             // the names are cut to 31 characters.
             const std::u16string name(50, u'p');
             std::u16string parent = u"\\";
             for (int i = 0; i < 8; ++i) {
                 EXPECT_EQ(MakeFolder(parent, name), ErrNone);
                 parent += (i == 0 ? u"" : u"\\") + name;
             }
             return Prepare();
         },
         "ISO 9660 paths are limited to 255 bytes"},
        {ErrFileTooBig, "a file of 2 GiB at level 2", [&] { return AddOne(big); }, big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_EQ(CreateProject(2, -1), ErrNone);
        SetLevel(c.code == ErrPathTooLong ? 3 : 2);
        const Reported reported = Report(c.raise);
        ASSERT_EQ(reported.code, c.code);
        EXPECT_EQ(reported.text, std::u16string(BuiltInErrorText(c.code)));
        ASSERT_EQ(reported.infoTexts.size(), 1u);
        EXPECT_TRUE(Contains(reported.infoTexts[0], c.reason)) << NarrowAscii(reported.infoTexts[0]);
    }
}

// A host that ends the engine right after a refused Prepare still has the
// reason: it is delivered before DeInitialize returns. Repeated, as the
// event thread may or may not have run before the shutdown.
TEST_F(PlaceholderTextsTest, ARefusedPrepareTellsItsReasonBeforeTheEngineGoes)
{
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) {
            ASSERT_EQ(Initialize(0, 0), ErrNone);
            ASSERT_EQ(SetInfoTextEventCallback(KeepInfoText, 3, nullptr), ErrNone);
        }
        ASSERT_EQ(CreateProject(2, -1), ErrNone);
        SetLevel(2);
        std::u16string parent = u"\\";
        for (int i = 0; i < 9; ++i) {
            ASSERT_EQ(MakeFolder(parent, u"n"), ErrNone);
            parent += parent.size() == 1 ? u"n" : u"\\n";
        }
        {
            std::lock_guard<std::mutex> guard(g_infoTexts.lock);
            g_infoTexts.texts.clear();
        }
        ASSERT_EQ(DAPrepare(u"E:"), ErrNestingTooDeep);
        ASSERT_EQ(DeInitialize(), ErrNone);
        std::lock_guard<std::mutex> guard(g_infoTexts.lock);
        EXPECT_TRUE(std::any_of(g_infoTexts.texts.begin(), g_infoTexts.texts.end(), [](const std::u16string& text) {
            return Contains(text, "ISO 9660 allows 8 folder levels");
        }));
    }
}

// Every code of the text table whose text has placeholders is handed to the
// host only through the filling helpers: each place in the engine that names
// such a code fills it on the same statement, or the engine never raises it.
TEST(PlaceholderTextsSources, EveryPlaceholderCodeIsRaisedThroughTheFillingHelpers)
{
    const std::string root = KORVANE_SOURCE_DIR;
    std::ifstream header(root + "/engine/support/errors/EngineErrors.h");
    ASSERT_TRUE(header.is_open());
    const std::regex enumerator(R"(^\s+((?:Err|Msg)\w+) = (-?\d+),)");
    struct Named {
        int code;
        std::regex word;
    };
    std::map<std::string, Named> withPlaceholders;
    for (std::string line; std::getline(header, line);) {
        std::smatch match;
        if (std::regex_search(line, match, enumerator)) {
            const int code = std::stoi(match[2]);
            if (const char16_t* text = BuiltInErrorText(code); text && HasPlaceholder(text))
                withPlaceholders.emplace(match[1], Named{code, std::regex("\\b" + match[1].str() + "\\b")});
        }
    }
    ASSERT_EQ(withPlaceholders.size(), 20u);

    // The helpers that fill a code's text, and the statements that hand a
    // value to one (a project option file's code, filled by its caller).
    const std::regex filling(R"(ReportFilledText|FilledEngineText|KException::WithValues|Fail\(\w+, )");
    const std::set<std::string> filledByCaller = {"engine/projects/options/ProjectOptionsFile.cpp",
                                                  "engine/support/logging/KLogger.cpp"};
    std::map<std::string, int> uses;
    for (const auto& entry : fs::recursive_directory_iterator(root + "/engine")) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
            continue;
        const std::string relative = path.substr(root.size() + 1);
        if (relative.rfind("engine/support/errors/EngineErrors", 0) == 0)
            continue;
        std::ifstream source(path);
        std::stringstream whole;
        whole << source.rdbuf();
        // Statements end at ';', '{' or '}'; comments are left out.
        std::string code;
        for (std::string line; std::getline(whole, line);)
            code += line.substr(0, line.find("//")) + "\n";
        std::string statement;
        for (const char c : code) {
            statement += c;
            if (c != ';' && c != '{' && c != '}')
                continue;
            for (const auto& [name, named] : withPlaceholders) {
                if (statement.find(name) == std::string::npos || !std::regex_search(statement, named.word))
                    continue;
                ++uses[name];
                const bool declaration = statement.find("constexpr") != std::string::npos;
                EXPECT_TRUE(declaration || std::regex_search(statement, filling) || filledByCaller.count(relative))
                    << name << " (" << named.code << ") is raised without its values in " << relative << ":\n"
                    << statement;
            }
            statement.clear();
        }
    }
    // The codes the engine raises today; the others are not raised at all.
    for (const char* raised : {"ErrCannotOpenFile", "ErrCreateFile", "ErrTooManyDirectories", "ErrCueInvalidField",
                               "ErrCueInvalidCommand", "MsgStartingWrite", "MsgStartingErase", "MsgFormatting"})
        EXPECT_GT(uses[raised], 0) << raised;
}
