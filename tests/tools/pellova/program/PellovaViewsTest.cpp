// The copier's windows offscreen without an engine: its keys, texts and
// objects, the copy command and
// the disc panel follow the presenter, and the options dialog greys what
// does not apply.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tools/data/pellova/qt/QtPellovaWindow.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

using namespace Quorvex;

namespace {

class NoDialogs : public IPellovaDialogs {
public:
    void Run(Tfrm_CopyOptions&) override {}
};

class PellovaViews : public testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1); }

    TempDir m_dir;
    QtFormServiceSet m_set;
    FormServices m_services = m_set.Services(ProgramTexts());
};

} // namespace

TEST_F(PellovaViews, MainWindowCarriesItsKeysTextsAndObjects)
{
    TQuorvexSDK sdk;
    QtFormRunner forms;
    NoDialogs dialogs;
    Pellova::Tfrm_Main presenter(sdk, m_services, forms, dialogs, m_dir.Path().string());
    QtPellovaWindow window(presenter);
    ExpectWindowTexts("Pellova", window, {presenter.Actions().Texts(m_services), presenter.WindowTexts()});
}

TEST_F(PellovaViews, CopyCommandAndDiscPanelFollowThePresenter)
{
    TQuorvexSDK sdk;
    QtFormRunner forms;
    NoDialogs dialogs;
    Pellova::Tfrm_Main presenter(sdk, m_services, forms, dialogs, m_dir.Path().string());
    QtPellovaWindow window(presenter);
    // The menu's copy command follows the button: they are one action.
    window.SetCopyEnabled(false);
    EXPECT_FALSE(window.findChild<QAction*>(QStringLiteral("Copy1"))->isEnabled());
    window.SetDiscPanel({"DVD+R", "Complete disc", "4 MB", "COPYME"});
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lbl_Label_Backup"))->text(), QStringLiteral("COPYME"));
}

TEST_F(PellovaViews, OptionsDialogGreysTheReadModeAndRetryCountsWithTheirBoxes)
{
    DiscCopyOptions options;
    int copies = 1;
    Tfrm_CopyOptions presenter(m_services, options, copies, m_dir.File("temp"));
    QtCopyOptionsDialog dialog(nullptr, presenter);
    // The caption, the tab titles and the folder picker's title are set by
    // the dialog itself, not on a control of that name.
    EXPECT_EQ(ApplyTexts(dialog, Tfrm_CopyOptions::Texts(m_services)),
              (std::vector<std::string>{"dlg_Folder", "frm_Options"}));
    auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("pc_Options"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Burn"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Read"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    auto* direct = dialog.findChild<QCheckBox*>(QStringLiteral("chk_Direct"));
    auto* retry = dialog.findChild<QCheckBox*>(QStringLiteral("chk_Retry"));
    ASSERT_TRUE(direct && retry);
    EXPECT_TRUE(dialog.findChild<QComboBox*>(QStringLiteral("cb_Read"))->isEnabled());
    direct->setChecked(false);
    EXPECT_FALSE(dialog.findChild<QComboBox*>(QStringLiteral("cb_Read"))->isEnabled());
    retry->setChecked(false);
    EXPECT_FALSE(dialog.findChild<QComboBox*>(QStringLiteral("cb_Hardware"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("lbl_Software"))->isEnabled());
    EXPECT_EQ(dialog.Values().options.readMode, crRaw) << "a greyed list keeps its value";
}
