// Tollinda's window in this process over the real engine: a folder of
// about 3 GB spread over emulated blank CD-Rs, a new disc put in whenever
// the window asks for one, and every disc read back with outside tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/data/tollinda/qt/QtTollindaWindow.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtDiscDialogs.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"

using namespace Quorvex;
namespace fs = std::filesystem;

namespace {

// Sizes here are in binary units: 100 of these are 104857600 bytes, or 51200 blocks of 2048 bytes.
constexpr std::int64_t kSpanTestMiB = 1048576;
// A CD-R's user blocks.
constexpr std::int64_t kCdBlocks = 359999;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Tollinda's window as its program builds it, over the engine library.
class TollindaProgram {
public:
    // The presenter comes first because the window is built on it, and the dialogs, the service
    // set and the form runner get their parent only once the window exists. The library name is
    // set before the presenter receives the SDK.
    TollindaProgram(const std::vector<std::string>& words, const std::string& folder)
        : m_sdk(m_dispatcher), m_services(m_set.Services(ProgramTexts()))
    {
        m_sdk.SetDLLName(KESTROM_LIBRARY);
        m_sdk.SetBurningDevicesOnly(true);
        presenter = std::make_unique<Tollinda::Tfrm_Main>(m_sdk, m_services, m_forms, m_dialogs,
                                                          ParseDataToolArguments(words), folder);
        window = std::make_unique<QtTollindaWindow>(*presenter);
        m_dialogs.SetParent(window.get());
        m_set.SetMainWindow(window.get());
        m_forms = QtFormRunner(window.get());
    }

    // The public members are declared first, so left alone they would be destroyed last, after the
    // SDK and services the presenter was built with. The explicit resets turn that round: window,
    // presenter, SDK, then the dispatcher the SDK was given.
    ~TollindaProgram()
    {
        // Still visible only when the run did not close the window itself, for example after the
        // wait in the test timed out.
        if (window->isVisible())
            window->close();
        window.reset();
        presenter.reset();
        if (m_sdk.Active())
            m_sdk.SetActive(false);
        m_dispatcher->Close();
    }

    std::unique_ptr<Tollinda::Tfrm_Main> presenter;
    std::unique_ptr<QtTollindaWindow> window;

private:
    // Declaration order matters: the constructor's initializers pass m_dispatcher to m_sdk and
    // take m_services from m_set, so each source must stand before its user.
    std::shared_ptr<QtEventDispatcher> m_dispatcher = std::make_shared<QtEventDispatcher>();
    TQuorvexSDK m_sdk;
    QtFormServiceSet m_set;
    FormServices m_services;
    QtFormRunner m_forms;
    QtTollindaDialogs m_dialogs;
};

class TollindaSpanTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the settings are loaded and before the test builds the window, so that
        // settings, log and span lists land below the test folder, where the test reads them back.
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        m_dir.Write("drives.txt", "[E:]\nvendor = ACME\nproduct = CD WRITER\nwrites = CD-R\nmedium = CD-R\n"
                                  "state = blank\nbacking = disc.img\n");
        setenv("KORVANE_DRIVES", m_dir.File("drives.txt").c_str(), 1);
        TSettingsFile settings;
        settings.Load();
        // The span lists of the discs.
        settings.WriteString("Korvane", "LogFile", "1");
        ASSERT_TRUE(settings.Save());
    }

    // A sparse file whose first bytes name it, so a file on the wrong disc
    // or in the wrong place shows.
    void SparseFile(const std::string& name, std::int64_t size)
    {
        // The name may carry subfolders, as in "deep/er/3.bin".
        fs::create_directories((m_dir.Path() / "src" / name).parent_path());
        const std::string path = m_dir.Write("src/" + name, "file " + name + "\n");
        // Resizing works both ways. A large file grows with zeros after its name, "small.txt" is
        // cut from 15 bytes to the 10 of "file small", and a size of 0 leaves an empty file.
        fs::resize_file(path, static_cast<std::uintmax_t>(size));
        // The key keeps the leading "src/", for example "src/deep/2.bin", because the discs hold
        // the folder itself and their extracted paths start the same way.
        m_sources[fs::path(path).lexically_relative(m_dir.Path()).string()] = size;
    }

    // The user data of a raw CD image, as a 2048-byte sector image.
    std::string Cooked(const std::string& raw)
    {
        // Each raw sector has 2352 bytes, of which 16 to 2063 are the user data. The script goes
        // sector by sector, since a full disc is about 847 MB raw and need not sit in memory.
        std::string cooked = raw + ".iso";
        const CommandResult result = RunCommand("/usr/bin/python3 -c 'import sys\n"
                                                "src = open(sys.argv[1], \"rb\"); dst = open(sys.argv[2], \"wb\")\n"
                                                "while True:\n"
                                                "    s = src.read(2352)\n"
                                                "    if not s: break\n"
                                                "    dst.write(s[16:2064])' " +
                                                ShellQuote(raw) + " " + ShellQuote(cooked) + " 2>&1");
        // An ASSERT cannot stand in a function that returns a value, so a failed conversion is
        // only recorded here and the caller carries on with the path.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return cooked;
    }

    TempDir m_dir;
    // Source path below the test folder -> size.
    std::map<std::string, std::int64_t> m_sources;
};

} // namespace

// The sources come to 2800 MiB and a disc has about 703 MiB of user data, so no disc can take more
// than seven of the large files. The test fixes the result at five discs; a change to the number
// or size of files also touches the 5s, the 4 and the name disc5.img below.
TEST_F(TollindaSpanTest, AFolderOfThreeGigabytesGoesOverCdRsDiscByDisc)
{
    REQUIRE_TOOLS("isoinfo", "7z", "cmp");
    // Spreads the files over three folder levels: ten at the top (1, 4, ... 28), nine in "deep"
    // and nine in "deep/er", so the division has to carry paths as well as sizes.
    for (int i = 1; i <= 28; ++i)
        SparseFile((i % 3 == 0   ? "deep/er/"
                    : i % 3 == 1 ? ""
                                 : "deep/") +
                       std::to_string(i) + ".bin",
                   100 * kSpanTestMiB);
    SparseFile("small.txt", 10);
    SparseFile("deep/empty.dat", 0);

    TollindaProgram tollinda({"DATA", m_dir.File("src"), "E", "-B", "Span%disc%", "-X"}, m_dir.Path());
    // The window asks for a disc after each one: the written disc leaves
    // the open tray and a blank one goes in.
    int discsTaken = 0;
    QTimer answer;
    // A modal dialog runs its own event loop, in which this timer still fires. Each tick that
    // finds no insert dialog, or one whose OK is disabled, does nothing and leaves it to the next.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!dynamic_cast<QtInsertDialog*>(modal))
            return;
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("btn_OK"));
        if (!ok || !ok->isEnabled())
            return;
        ++discsTaken;
        const std::string kept = m_dir.File("disc" + std::to_string(discsTaken) + ".img");
        // The image and its state file must be gone before the click, because the click lets the
        // run go on to the next disc. Discs 1 to 4 are kept this way, each under its number.
        fs::rename(m_dir.File("disc.img"), kept);
        fs::rename(m_dir.File("disc.img.state"), kept + ".state");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    answer.start(100);
    tollinda.window->show();
    // Waiting here runs the event loop that drives both the burn and the timer above. The limit is
    // 500 seconds for all discs together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tollinda.window->isVisible(); }, 500000)) << "-X closes after the run";
    answer.stop();
    const std::string log = ReadWhole(m_dir.File("config/Korvane/Korvane/log.txt"));
    EXPECT_EQ(tollinda.presenter->ExitCode(), 0) << log;
    // These two counts stop the test when wrong, since everything below relies on images numbered
    // 1 to 5.
    ASSERT_EQ(tollinda.presenter->Copies(), 5) << log;
    ASSERT_EQ(discsTaken, 4) << "a new disc for each disc after the first\n" << log;
    // No dialog follows the last disc, so the timer never moved it away and it gets its number
    // here.
    fs::rename(m_dir.File("disc.img"), m_dir.File("disc5.img"));
    for (int disc = 1; disc <= 5; ++disc)
        EXPECT_NE(log.find("Disc #" + std::to_string(disc) + " of 5"), std::string::npos) << log;

    // Filled across all discs, so that a file met a second time shows up whichever disc it was on
    // before.
    std::map<std::string, int> discOf;
    for (int disc = 1; disc <= 5; ++disc) {
        SCOPED_TRACE("disc " + std::to_string(disc));
        const std::string raw = m_dir.File("disc" + std::to_string(disc) + ".img");
        EXPECT_LE(static_cast<std::int64_t>(fs::file_size(raw)) / 2352, kCdBlocks) << "within the disc";
        const std::string image = Cooked(raw);
        // Raw image, cooked image and extracted files are each deleted once used; otherwise five
        // discs' worth of all three would pile up in the test folder.
        fs::remove(raw);
        const CommandResult volume = RunCommand("isoinfo -d -i " + ShellQuote(image) + " 2>&1");
        EXPECT_NE(volume.output.find("Volume id: SPAN" + std::to_string(disc)), std::string::npos) << volume.output;
        const std::string out = m_dir.File("out" + std::to_string(disc));
        const CommandResult extract = RunCommand("7z x -y -o" + ShellQuote(out) + " " + ShellQuote(image) + " 2>&1");
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
        fs::remove(image);
        std::set<std::string> onDisc;
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            // Folders are left out on purpose: "deep" may appear on several discs, while a file
            // may appear on just one.
            if (!entry.is_regular_file())
                continue;
            const std::string relative = entry.path().lexically_relative(out).string();
            // Stored as the full path of the source, not of the extracted copy, because that is
            // the form the span list is compared in.
            onDisc.insert(m_dir.File(relative));
            EXPECT_EQ(discOf.count(relative), 0u) << relative << " is on two discs";
            discOf[relative] = disc;
            ASSERT_EQ(m_sources.count(relative), 1u) << relative << " is not a source";
            const CommandResult same =
                RunCommand("cmp " + ShellQuote(m_dir.File(relative)) + " " + ShellQuote(entry.path().string()));
            EXPECT_EQ(same.exitCode, 0) << relative << same.output;
        }
        fs::remove_all(out);
        // The disc's span list names exactly the files it holds.
        std::istringstream list(ReadWhole(m_dir.File("config/Korvane/Korvane/Disc" + std::to_string(disc) + ".txt")));
        std::set<std::string> listed;
        // Lines may end in CR LF, so a trailing CR is dropped. The check for an empty line comes
        // first because back() needs at least one character.
        for (std::string line; std::getline(list, line);)
            if (!line.empty())
                listed.insert(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
        EXPECT_EQ(listed, onDisc);
    }
    // Every entry was already checked to be a source, so equal sizes mean that none is missing.
    EXPECT_EQ(discOf.size(), m_sources.size()) << "every source is on a disc";
}
