// Tollinda's window and its discs dialog offscreen: its keys, texts and
// objects, the disc count beside the editor, and the discs dialog's check
// list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/data/tollinda/qt/QtTollindaWindow.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"

using namespace Quorvex;

namespace {

// Renders the widget into a PNG named after the argument. The folder is created first because
// saving does not create it, and a picture that cannot be written fails the test.
void Snap(QWidget& window, const char* name)
{
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    const QString file = QStringLiteral(KORVANE_SCREENSHOTS "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

// The window without an engine: nothing here starts it.
class TollindaWindow {
public:
    // Built with an empty argument list, so no source or option comes from a command line. Unlike
    // the spanning test, no engine library is named here.
    explicit TollindaWindow(const std::string& folder) : m_sdk(m_dispatcher), m_services(m_set.Services(ProgramTexts()))
    {
        presenter = std::make_unique<Tollinda::Tfrm_Main>(m_sdk, m_services, m_forms, m_dialogs,
                                                          ParseDataToolArguments({}), folder);
        window = std::make_unique<QtTollindaWindow>(*presenter);
    }
    ~TollindaWindow()
    {
        // The window goes before the presenter it was built on, and both before the SDK and
        // services, which as later members would otherwise be destroyed ahead of them. The SDK
        // needs no deactivating, as nothing here activates it.
        window.reset();
        presenter.reset();
        m_dispatcher->Close();
    }

    std::unique_ptr<Tollinda::Tfrm_Main> presenter;
    std::unique_ptr<QtTollindaWindow> window;

private:
    // Must stay ahead of m_sdk, just as m_set must stay ahead of m_services: the constructor's
    // initializers use the earlier member to build the later one.
    std::shared_ptr<QtEventDispatcher> m_dispatcher = std::make_shared<QtEventDispatcher>();
    TQuorvexSDK m_sdk;
    QtFormServiceSet m_set;
    FormServices m_services;
    QtFormRunner m_forms;
    QtTollindaDialogs m_dialogs;
};

class TollindaWindowTest : public testing::Test {
protected:
    // Each test gets its own configuration folder, set before its window is built. The default
    // disc size expected below depends on no stored settings being found.
    void SetUp() override { setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1); }
    TempDir m_dir;
};

} // namespace

TEST_F(TollindaWindowTest, WindowCarriesItsKeysTextsAndObjects)
{
    TollindaWindow tollinda(m_dir.Path());
    const FormServices& services = tollinda.presenter->Services();
    // The expected texts are joined from two sources, the presenter's actions and the translation
    // list, both resolved through the services the presenter itself uses.
    ExpectWindowTexts("Tollinda", *tollinda.window,
                      {tollinda.presenter->Actions().Texts(services), ApplyTranslation(services)});
}

TEST_F(TollindaWindowTest, ShownWindowCountsTheDiscsOfTheChosenSize)
{
    TollindaWindow tollinda(m_dir.Path());
    // Called directly, since the test never shows the window. The title, the count and the disc
    // size are read only after this step.
    tollinda.presenter->Shown();
    EXPECT_EQ(tollinda.window->windowTitle(), QStringLiteral("Span Disc - Korvane"));
    auto* required = tollinda.window->findChild<QLabel*>(QStringLiteral("lbl_Required"));
    ASSERT_NE(required, nullptr);
    // No files were added, so this also fixes the lower end of the count: an empty compilation
    // still asks for one disc.
    EXPECT_EQ(required->text(), QStringLiteral("x1"));
    auto* disc = tollinda.window->findChild<QComboBox*>(QStringLiteral("cb_Disc"));
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->currentText(), QStringLiteral("DVD 4.7GB"));
    Snap(*tollinda.window, "tollinda-window");
}

TEST_F(TollindaWindowTest, DiscsDialogListsEveryDiscCheckedAndKeepsTheChosenOnes)
{
    // The service set is static so that it outlives the lambda and stays there for as long as the
    // services taken from it are used.
    FormServices services = [] {
        static QtFormServiceSet set;
        return set.Services(ProgramTexts());
    }();
    // Rows count from 0, both in uncheck and in the strings of chosen. Clearing row 1, which is
    // "Disc 2", leaves "0" and "2"; cancelling leaves nothing, although all three rows are still
    // checked.
    struct Case {
        std::vector<int> uncheck;
        bool cancel;
        std::vector<std::string> chosen;
    };
    for (const Case& c : {Case{{1}, false, {"0", "2"}}, Case{{}, true, {}}}) {
        std::vector<std::string> chosen;
        Tfrm_Discs form(
            services, {"Disc 1  [700 MB,  5 files]", "Disc 2  [10 MB,  1 files]", "Disc 3  [0 MB,  0 files]"}, chosen);
        QtDiscsDialog dialog(nullptr, form);
        // exec() below blocks until the dialog closes, so the checks are queued beforehand and run
        // once its event loop has started. The click or key press at the end is what lets exec()
        // return.
        QTimer::singleShot(0, [&] {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lst_Discs"));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 3);
            // Looked at before any row is cleared, as this is about the state the dialog opens in.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(list->item(i)->checkState(), Qt::Checked) << i;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Discs"));
            EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lbl_Tip"))->text(),
                      QStringLiteral("Select discs you want to burn:"));
            QStringList entries;
            for (QAction* action : list->actions())
                entries << action->text();
            // The list is compared as a whole, so the order of the two entries counts too.
            EXPECT_EQ(entries, (QStringList{"Select All", "Deselect All"}));
            for (int line : c.uncheck)
                list->item(line)->setCheckState(Qt::Unchecked);
            Snap(dialog, "tollinda-discs");
            if (c.cancel)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btn_OK")), Qt::LeftButton);
        });
        dialog.exec();
        // The result is read after the dialog has closed, once OK or Escape has settled it.
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(form.Accepted(), !c.cancel);
    }
}
