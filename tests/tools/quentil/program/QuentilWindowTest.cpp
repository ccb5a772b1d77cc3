// Quentil's window in this process over the real engine: a build from the
// command line shown stage by stage, and its keys, texts and objects.
// Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tools/framework/compilation/qt/QtCompilationDialogRunner.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/image/quentil/qt/QtQuentilWindow.h"

using namespace Quorvex;
namespace fs = std::filesystem;

namespace {

// The macro has to be a string literal, because "/%1.png" is joined to it at compile time. mkpath
// also succeeds when the folder is already there. grab renders the widget itself, so no real
// screen is needed.
void Snap(QWidget& window, const char* name)
{
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    const QString file = QStringLiteral(KORVANE_SCREENSHOTS "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

// Quentil's window as its program builds it, over the engine library.
class QuentilWindow {
public:
    // The window needs the presenter, and the dialogs and forms need the window as their parent.
    // So the presenter is made first, the window second, and the two runners get their parent
    // last.
    QuentilWindow(const std::vector<std::string>& words, const std::string& folder)
        : m_sdk(m_dispatcher), m_services(m_set.Services(ProgramTexts()))
    {
        // Only names the engine library. This constructor does not activate the SDK itself, which
        // is why the destructor asks Active() before it switches it off.
        m_sdk.SetDLLName(KESTROM_LIBRARY);
        presenter = std::make_unique<Quentil::Tfrm_Main>(m_sdk, m_services, m_forms, m_dialogs,
                                                         Quentil::ParseArguments(words), folder);
        window = std::make_unique<Quentil::QtQuentilWindow>(*presenter);
        m_dialogs.SetParent(window.get());
        m_forms = QtFormRunner(window.get());
    }

    // The order matters: the window refers to the presenter, and the presenter was built on the
    // SDK, so they go in that sequence while the engine is still there. Left to the members' own
    // order, presenter and window would be destroyed last, after m_sdk, because they are declared
    // first.
    ~QuentilWindow()
    {
        window.reset();
        presenter.reset();
        if (m_sdk.Active())
            m_sdk.SetActive(false);
        m_dispatcher->Close();
    }

    // Searches the whole widget tree for both type and object name. EXPECT is used because ASSERT
    // cannot leave a function that returns a value; a wrong name is reported with its text.
    template <class Widget>
    Widget* Child(const char* name)
    {
        Widget* child = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    std::string Action() { return Child<QLabel>("pnl_Action")->text().toStdString(); }

    std::unique_ptr<Quentil::Tfrm_Main> presenter;
    std::unique_ptr<Quentil::QtQuentilWindow> window;

private:
    // Declaration order is initialisation order: the dispatcher must exist before the SDK that is
    // built on it, and m_set before the services taken from it.
    std::shared_ptr<QtEventDispatcher> m_dispatcher = std::make_shared<QtEventDispatcher>();
    TQuorvexSDK m_sdk;
    QtFormServiceSet m_set;
    FormServices m_services;
    QtFormRunner m_forms;
    QtCompilationDialogRunner m_dialogs{DataTool::Quentil};
};

// A test must build its QuentilWindow after SetUp, so that the settings folder is already
// redirected into the temporary directory.
class QuentilWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        fs::create_directories(m_dir.Path() / "src" / "photos");
        std::ofstream(m_dir.Path() / "src" / "readme.txt") << "read me\n";
        // 3 << 20 is 3145728 bytes, enough to tell an image with the photo from one with only its
        // structures. The name holds a blank on purpose.
        std::ofstream(m_dir.Path() / "src" / "photos" / "day one.jpg") << std::string(3 << 20, 'j');
    }

    TempDir m_dir;
};

} // namespace

TEST_F(QuentilWindowTest, CommandLineBuildShowsItsRunAndReturnsToTheCompilation)
{
    const std::string image = m_dir.File("made.iso");
    // The same words as on the program's command line: type, source, target. With -X absent, the
    // finished run stays on screen to be looked at.
    QuentilWindow quentil({"UDF", m_dir.File("src"), image}, m_dir.Path().string());
    quentil.window->show();
    // Handles window events while waiting, for up to a minute. The Advance button appearing is
    // taken as the end of the run, and without it nothing below would make sense.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quentil.Child<QPushButton>("btn_Advance")->isVisible(); }, 60000));
    Snap(*quentil.window, "quentil-after");
    EXPECT_EQ(quentil.Action(), "Process completed successfully");
    EXPECT_TRUE(quentil.Child<QWidget>("pnl_Process")->isVisible());
    EXPECT_FALSE(quentil.Child<QWidget>("pnl_Toolbar")->isVisible());
    // Waited for separately, with the default time limit, because the title may reach 100% a
    // little after the button shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quentil.window->windowTitle().startsWith(QStringLiteral("100% ")); }));
    EXPECT_EQ(quentil.Child<QComboBox>("cb_FS")->currentIndex(), 0);
    // The photo alone is 3145728 bytes, so a larger image must have room for its data and not just
    // for folders.
    EXPECT_GT(fs::file_size(image), 3u << 20);
    EXPECT_TRUE(quentil.window->isVisible()) << "without -X the window stays";

    // No wait follows the click, so its handler must have swapped the panels and reset the title
    // by the time it returns.
    QTest::mouseClick(quentil.Child<QPushButton>("btn_Advance"), Qt::LeftButton);
    EXPECT_FALSE(quentil.Child<QWidget>("pnl_Process")->isVisible());
    EXPECT_TRUE(quentil.Child<QWidget>("pnl_Toolbar")->isVisible());
    EXPECT_EQ(quentil.window->windowTitle(), QStringLiteral("Make ISO - Korvane"));
    Snap(*quentil.window, "quentil-editor");
}

TEST_F(QuentilWindowTest, WindowCarriesItsKeysTextsAndObjects)
{
    // No words means no build is started, and the window is checked without being shown. The
    // presenter's action texts are passed along to be checked with the window's own.
    QuentilWindow quentil({}, m_dir.Path().string());
    ExpectWindowTexts("Quentil", *quentil.window, {quentil.presenter->Actions().Texts(quentil.presenter->Services())});
}
