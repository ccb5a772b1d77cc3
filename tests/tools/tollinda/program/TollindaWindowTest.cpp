// Tollinda's window and its discs dialog offscreen: the commands' keys,
// every name of the window's tables an object of the window, the disc
// count beside the editor, and the discs dialog's check list.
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

#include <map>

#include "tests/testkit/TempDir.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/data/tollinda/qt/QtTollindaWindow.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

using namespace Quorvex;

namespace {

void Snap(QWidget& window, const char* name)
{
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    const QString file = QStringLiteral(KORVANE_SCREENSHOTS "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

// The window without an engine: nothing here starts it.
class TollindaWindow {
public:
    explicit TollindaWindow(const std::string& folder) : m_sdk(m_dispatcher), m_services(m_set.Services(ProgramTexts()))
    {
        presenter = std::make_unique<Tollinda::Tfrm_Main>(m_sdk, m_services, m_forms, m_dialogs,
                                                          ParseDataToolArguments({}), folder);
        window = std::make_unique<QtTollindaWindow>(*presenter);
    }
    ~TollindaWindow()
    {
        window.reset();
        presenter.reset();
        m_dispatcher->Close();
    }

    std::unique_ptr<Tollinda::Tfrm_Main> presenter;
    std::unique_ptr<QtTollindaWindow> window;

private:
    std::shared_ptr<QtEventDispatcher> m_dispatcher = std::make_shared<QtEventDispatcher>();
    TQuorvexSDK m_sdk;
    QtFormServiceSet m_set;
    FormServices m_services;
    QtFormRunner m_forms;
    QtTollindaDialogs m_dialogs;
};

class TollindaWindowTest : public testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1); }
    TempDir m_dir;
};

} // namespace

TEST_F(TollindaWindowTest, CommandsHaveTheirKeysAndEveryTableNameIsAnObject)
{
    TollindaWindow tollinda(m_dir.Path());
    std::map<QString, QString> byKey;
    for (QAction* action : tollinda.window->findChildren<QAction*>())
        if (!action->shortcut().isEmpty())
            byKey[action->shortcut().toString(QKeySequence::PortableText)] = action->objectName();
    const std::map<QString, QString> expected = {
        {"Ctrl+B", "Burn1"},      {"Ctrl+N", "New1"},   {"Ctrl+O", "Open1"},
        {"Ctrl+S", "Save1"},      {"F10", "Options1"},  {"Alt+Backspace", "ReturntoWelcomeScreen1"},
        {"Ctrl+D", "AddFiles2"},  {"Ctrl+V", "Paste1"}, {"Ctrl+A", "SelectAll1"},
        {"Ins", "NewFolder1"},    {"F2", "Rename1"},    {"F4", "Properties1"},
        {"Del", "Remove1"},       {"F5", "Lorvico1"},   {"Ctrl+E", "EjectDisc1"},
        {"Ctrl+Del", "Ustavel1"}, {"F1", "Help2"}};
    EXPECT_EQ(byKey, expected);
    auto* check = tollinda.window->findChild<QAbstractButton*>(QStringLiteral("btn_Check"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->toolTip(), QStringLiteral("Check files before burn"));

    const FormServices& services = tollinda.presenter->Services();
    std::vector<std::string> missing = ApplyTexts(*tollinda.window, tollinda.presenter->Actions().Texts(services));
    const std::vector<std::string> fields = ApplyTexts(*tollinda.window, ApplyTranslation(services));
    missing.insert(missing.end(), fields.begin(), fields.end());
    // Text fields and list columns are no objects; the spanning tool has no
    // shut-down box of its own.
    std::erase_if(missing, [](const std::string& name) {
        return name.rfind("str_", 0) == 0 || name.rfind("lw_Files.Column", 0) == 0 || name == "lbl_Shutdown";
    });
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);

    tollinda.presenter->Shown();
    EXPECT_EQ(tollinda.window->windowTitle(), QStringLiteral("Span Disc - Korvane"));
    auto* required = tollinda.window->findChild<QLabel*>(QStringLiteral("lbl_Required"));
    ASSERT_NE(required, nullptr);
    EXPECT_EQ(required->text(), QStringLiteral("x1"));
    auto* disc = tollinda.window->findChild<QComboBox*>(QStringLiteral("cb_Disc"));
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->currentText(), QStringLiteral("DVD 4.7GB"));
    Snap(*tollinda.window, "tollinda-window");
}

TEST_F(TollindaWindowTest, DiscsDialogListsEveryDiscCheckedAndKeepsTheChosenOnes)
{
    FormServices services = [] {
        static QtFormServiceSet set;
        return set.Services(ProgramTexts());
    }();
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
        QTimer::singleShot(0, [&] {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lst_Discs"));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(list->item(i)->checkState(), Qt::Checked) << i;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Discs"));
            EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lbl_Tip"))->text(),
                      QStringLiteral("Select discs you want to burn:"));
            QStringList entries;
            for (QAction* action : list->actions())
                entries << action->text();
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
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(form.Accepted(), !c.cancel);
    }
}
