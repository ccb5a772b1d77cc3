// The two dialogs' windows offscreen: texts, the TV-system box, OK and
// Cancel reaching the presenters.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tests/velmora_dvd/VideoDvdFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/velmora/dvd/qt/QtVideoDvdDialogs.h"

namespace VelmoraDvdWindowTests {

using namespace Velmora;

// Clicks through the DVD mode and conversion dialogs and checks both the controls and the fields
// the presenters fill in. Each test builds its fakes and fields, then the presenter over them,
// then the window over the presenter. Child reports a missing control as a failure but still
// returns null, so pointers that are used again are asserted first. Time and conversion are fakes,
// moved on by the test itself.
template <typename Widget>
Widget* Child(QWidget& window, const char* name)
{
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST(VideoDvdWindows, ModeDialogEnablesTvSystemsAndOkSetsFields)
{
    FormFakes::Services fakes;
    Quorvex::TQuorvexSDK sdk;
    VideoDvdFields fields;
    // The field picks the box's item: 1 must show as "PAL (4:3)", and choosing item 2 later must
    // bring back 2.
    fields.pal = 1;
    Tfrm_DVD presenter(fakes.services, fields, sdk);
    QtDvdModeDialog dialog(nullptr, presenter);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "DVD-Video mode");
    auto* tvSystems = Child<QComboBox>(dialog, "cb_PAL");
    ASSERT_NE(tvSystems, nullptr);
    EXPECT_EQ(tvSystems->count(), 4);
    EXPECT_EQ(tvSystems->currentText(), "PAL (4:3)");
    EXPECT_TRUE(tvSystems->isEnabled());
    auto* asIs = Child<QRadioButton>(dialog, "chk_AsIS");
    ASSERT_NE(asIs, nullptr);
    EXPECT_EQ(asIs->text(), "Burn files without conversion");
    // The TV system matters only when converting, so this choice must disable the box and
    // chk_Convert must enable it again.
    QTest::mouseClick(asIs, Qt::LeftButton);
    EXPECT_FALSE(tvSystems->isEnabled());
    QTest::mouseClick(Child<QRadioButton>(dialog, "chk_Convert"), Qt::LeftButton);
    EXPECT_TRUE(tvSystems->isEnabled());
    tvSystems->setCurrentIndex(2);
    QTest::mouseClick(Child<QPushButton>(dialog, "btn_OK"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(fields.pal, 2);
    EXPECT_TRUE(fields.convertDvd);
    EXPECT_EQ(sdk.ProjectType(), Quorvex::ptVideoDVD);
}

TEST(VideoDvdWindows, ConversionDialogShowsTheRunAndCancels)
{
    TempDir dir;
    FormFakes::Services fakes;
    FormFakes::Log log;
    VideoDvdFields fields;
    // A single source gives the "[1/1]" in the window title.
    fields.sources = {dir.Write("clip.avi", "v")};
    VelmoraDvdFakes::FakeConverter converter;
    VelmoraDvdFakes::FakeRunner runner;
    Tfrm_Video presenter(fakes.services, fields, dir.Path().string() + "/out/", log, converter, runner);
    QtVideoDialog dialog(nullptr, presenter);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Fired by hand once the window is exposed, before the texts of the run are checked.
    fakes.timers.Fire(100);
    EXPECT_EQ(dialog.windowTitle(), "Converting... [1/1]");
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_File")->text(), "clip.avi");
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_TimeRemaining")->text(), "Time remaining:");
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_RemainingValue")->text(), "calculation...");
    // 50 out of 100 gives "50%", and 2048 / 1024 gives "2 KB".
    converter.progress({2048, 50, 100});
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_Percent")->text(), "50%");
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_FPS")->text(), "2 KB");
    auto* cancel = Child<QPushButton>(dialog, "btn_Close");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(fields.convertErr);
    // Cancel must stop the converter exactly once, though the window closes as well.
    EXPECT_EQ(converter.stops, 1);
}

} // namespace VelmoraDvdWindowTests
