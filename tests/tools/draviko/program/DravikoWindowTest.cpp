// Draviko's window in this process over the real engine on an emulated
// recorder: its keys, texts and objects, the image path, and an ISO chosen in the image view burned with
// the progress view showing the run. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/image/draviko/qt/QtDravikoOptions.h"
#include "tools/image/draviko/qt/QtDravikoWindow.h"

using namespace Quorvex;

namespace {

// Stands in for the message boxes: it answers Ok at once and keeps the text, so no box waits for a
// click that nobody makes. Kind and buttons are ignored.
class Answers : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageKind, MessageButtons) override
    {
        shown.push_back(text);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> shown;
};

// Draviko's window as its program builds it, over the engine library.
class DravikoWindow {
public:
    // The SDK and the services are ready as members before this body runs, and the presenter is
    // built on them. The window needs the presenter, and the dialogs and the form runner need the
    // window as their parent, which fixes the order of the steps.
    explicit DravikoWindow(const std::string& folder)
        : m_sdk(m_dispatcher), m_services{messages,       m_set.timers, m_set.workers, m_set.system,
                                          ProgramTexts(), {},           &m_set.files}
    {
        m_sdk.SetDLLName(KESTROM_LIBRARY);
        m_sdk.SetBurningDevicesOnly(true);
        presenter =
            std::make_unique<Draviko::Tfrm_Main>(m_sdk, m_services, m_forms, m_dialogs, DravikoArguments{}, folder);
        window = std::make_unique<QtDravikoWindow>(*presenter);
        m_dialogs.SetParent(window.get());
        m_forms = QtFormRunner(window.get());
    }
    // Takes things down in reverse order: the window refers to the presenter and goes first, then
    // the presenter, then the SDK is switched off, and the dispatcher closes last. The resets are
    // needed because both pointers are declared before the private members and would otherwise
    // outlive the SDK and the services.
    ~DravikoWindow()
    {
        if (window->isVisible())
            window->close();
        window.reset();
        presenter.reset();
        if (m_sdk.Active())
            m_sdk.SetActive(false);
        m_dispatcher->Close();
    }

    // Finds a child by object name and type. Asking for QWidget matches a control of whatever
    // class, which serves for checks such as isEnabled or isVisible.
    template <class Widget>
    Widget* Child(const char* name)
    {
        Widget* child = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    Answers messages;
    std::unique_ptr<Draviko::Tfrm_Main> presenter;
    std::unique_ptr<QtDravikoWindow> window;

private:
    // Members are initialized in the order they are declared, so the dispatcher must stay above
    // the SDK that takes it, and m_set above the services made from it.
    std::shared_ptr<QtEventDispatcher> m_dispatcher = std::make_shared<QtEventDispatcher>();
    TQuorvexSDK m_sdk;
    QtFormServiceSet m_set;
    FormServices m_services;
    QtFormRunner m_forms;
    QtDravikoDialogs m_dialogs;
};

void Snap(QWidget& window, const char* name)
{
    // The folder is created first, as save does not create it. KORVANE_SCREENSHOTS has to be a
    // string literal, since it is joined to the file name pattern at compile time.
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    window.grab().save(QStringLiteral(KORVANE_SCREENSHOTS "/%1.png").arg(QString::fromLatin1(name)));
}

class DravikoWindowTest : public testing::Test {
protected:
    // The window runs in this process, so the variables are set here, before a test body builds
    // its DravikoWindow. The stream is a temporary that closes at the end of its statement, so
    // drives.txt is complete by then.
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        std::ofstream(m_dir.File("drives.txt")) << "[E:]\nproduct = DVD WRITER\nwrites = DVD+R\nmedium = DVD+R\n"
                                                   "backing = disc.img\n";
        setenv("KORVANE_DRIVES", m_dir.File("drives.txt").c_str(), 1);
    }
    TempDir m_dir;
};

TEST_F(DravikoWindowTest, WindowCarriesItsKeysTextsAndObjects)
{
    DravikoWindow draviko(m_dir.Path().string());
    // The expected texts come from two tables of the presenter, those of its actions and those of
    // the window.
    ExpectWindowTexts(
        "Draviko", *draviko.window,
        {draviko.presenter->Actions().Texts(draviko.presenter->Services()), draviko.presenter->WindowTexts()});
}

// The path takes no typing and does not look as if it did.
TEST_F(DravikoWindowTest, ImagePathIsReadOnlyAndLooksIt)
{
    DravikoWindow draviko(m_dir.Path().string());
    const auto* path = draviko.Child<QLineEdit>("txt_Image");
    EXPECT_TRUE(path->isReadOnly());
    // Base is the colour behind the text of an edit field; when it equals the window's colour, the
    // field looks like a label.
    EXPECT_EQ(path->palette().color(QPalette::Base), path->palette().color(QPalette::Window));
}

TEST_F(DravikoWindowTest, ImageChosenInTheViewBurnsWithTheRunShowing)
{
    REQUIRE_TOOLS("genisoimage");
    std::filesystem::create_directories(m_dir.File("src"));
    WriteRandomFile(m_dir.File("src/data.bin"), 2000000, 8);
    ASSERT_EQ(
        RunCommand("genisoimage -quiet -o " + ShellQuote(m_dir.File("in.iso")) + " " + ShellQuote(m_dir.File("src")))
            .exitCode,
        0);
    DravikoWindow draviko(m_dir.Path().string());
    draviko.window->show();
    // qWaitFor keeps the event loop running, so the engine's events can arrive while the test
    // waits. Both conditions must hold within 20 seconds before an image is chosen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return draviko.Child<QWidget>("cb_WriteSpeed")->isEnabled() && draviko.presenter->Burner().Active(); },
        20000));
    draviko.presenter->SelectImage(m_dir.File("in.iso"));
    EXPECT_EQ(draviko.Child<QLineEdit>("txt_Image")->text().toStdString(), m_dir.File("in.iso"));
    // The path is in the field as soon as SelectImage returns, but the size may come later through
    // the event loop, so the label is read after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return draviko.presenter->ImageSize() > 0; }, 5000));
    EXPECT_NE(draviko.Child<QLabel>("lbl_Total")->text().indexOf(QStringLiteral("Total size: 2 MB")), -1)
        << draviko.Child<QLabel>("lbl_Total")->text().toStdString();
    Snap(*draviko.window, "draviko-image");
    draviko.presenter->BurnClicked();
    // Checked straight after the click, so the progress view has to be up before the run ends.
    // btn_Advance showing is then taken as the sign that the run is over.
    EXPECT_TRUE(draviko.Child<QWidget>("pnl_Process")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return draviko.Child<QPushButton>("btn_Advance")->isVisible(); }, 60000));
    EXPECT_EQ(draviko.Child<QLabel>("pnl_Action")->text(), QStringLiteral("Process completed successfully"));
    Snap(*draviko.window, "draviko-run");
    EXPECT_EQ(draviko.presenter->ExitCode(), 0);
    // The button leads back from the progress view to the project view, where another burn can be
    // set up.
    QTest::mouseClick(draviko.Child<QPushButton>("btn_Advance"), Qt::LeftButton);
    EXPECT_TRUE(draviko.Child<QWidget>("pnl_Project")->isVisible());
}

TEST_F(DravikoWindowTest, OptionsDialogShowsTheValuesAndDefaultResetsThem)
{
    DravikoWindow draviko(m_dir.Path().string());
    // Both values differ from what Default sets, no verify and one copy, so the click on Default
    // has something to change.
    DravikoOptions options;
    options.verify = true;
    options.copies = 4;
    Tfrm_DravikoOptions form(draviko.presenter->Services(), options);
    QtDravikoOptionsDialog dialog(draviko.window.get(), form);
    auto* verify = dialog.findChild<QCheckBox*>(QStringLiteral("chk_Verify"));
    ASSERT_NE(verify, nullptr);
    EXPECT_TRUE(verify->isChecked());
    EXPECT_EQ(verify->text(), QStringLiteral("Verify data on disc after burning"));
    EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("txt_Copies"))->value(), 4);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    // show returns at once, unlike exec, so the test can go on and click the buttons itself.
    dialog.show();
    Snap(dialog, "draviko-options");
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btn_Default")), Qt::LeftButton);
    EXPECT_FALSE(verify->isChecked());
    EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("txt_Copies"))->value(), 1);
    // OK carries the values of the controls into the options object handed to the form, so the
    // last two checks read that object and not the dialog.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btn_OK")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(options.copies, 1);
    EXPECT_FALSE(options.verify);
}

} // namespace

int main(int argc, char** argv)
{
    // GoogleTest takes its own flags out of argc and argv first, so Qt sees what is left.
    testing::InitGoogleTest(&argc, argv);
    // Qt picks its platform when QApplication is constructed, so the variable must be set before
    // that. A value from outside is kept, which lets the tests run on a real display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
