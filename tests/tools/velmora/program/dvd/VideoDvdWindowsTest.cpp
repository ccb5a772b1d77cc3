// The two dialogs' windows offscreen: texts, the TV-system box, OK and
// Cancel reaching the presenters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tests/tools/velmora/program/dvd/VideoDvdFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/multimedia/velmora/dvd/qt/QtVideoDvdDialogs.h"

namespace VelmoraDvdWindowTests {

using namespace Velmora;

// Finds a child by its type and object name, so both are part of what these tests fix. A missing
// child is reported but null is still returned, because a fatal assertion cannot be used in a
// function that returns a value; callers that go on to use the pointer check it themselves.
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
    fields.pal = 1;
    // Declared before the dialog that refers to it, so the dialog is destroyed first.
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
    // A real mouse event on the button has to travel through the dialog to the presenter and back
    // to the box.
    QTest::mouseClick(asIs, Qt::LeftButton);
    EXPECT_FALSE(tvSystems->isEnabled());
    QTest::mouseClick(Child<QRadioButton>(dialog, "chk_Convert"), Qt::LeftButton);
    EXPECT_TRUE(tvSystems->isEnabled());
    // Differs from the 1 stored at the start, so the later check shows that OK reads the box and
    // not the old field.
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
    // The content does not matter, as the fake converter loads any source not listed as
    // unreadable.
    fields.sources = {dir.Write("clip.avi", "v")};
    VelmoraDvdFakes::FakeConverter converter;
    VelmoraDvdFakes::FakeRunner runner;
    Tfrm_Video presenter(fakes.services, fields, dir.Path().string() + "/out/", log, converter, runner);
    QtVideoDialog dialog(nullptr, presenter);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The timers are fakes, so the test fires them by hand before it looks at the texts of the
    // run.
    fakes.timers.Fire(100);
    EXPECT_EQ(dialog.windowTitle(), "Converting... [1/1]");
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_File")->text(), "clip.avi");
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_TimeRemaining")->text(), "Time remaining:");
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_RemainingValue")->text(), "calculation...");
    // The values are the bytes written, then the position and the total length: 50 of 100 shows as
    // 50%, and 2048 bytes as 2 KB.
    converter.progress({2048, 50, 100});
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_Percent")->text(), "50%");
    // Despite its object name, this label shows the written size.
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_FPS")->text(), "2 KB");
    auto* cancel = Child<QPushButton>(dialog, "btn_Close");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    // The fake converter sends no end notice when stopped, so the dialog has to close on the
    // cancel itself.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(fields.convertErr);
    EXPECT_EQ(converter.stops, 1);
}

// The factory's dialogs as the media disc tool runs them: modal, on the
// program's timers, workers and hand-off, with the services passed as a
// temporary.
TEST(VideoDvdWindows, FactoryDialogsRunModallyOnTheProgramsServices)
{
    // The factory is given no converter or runner, so the dialogs it makes run the real programs.
    REQUIRE_TOOLS("ffmpeg", "ffprobe", "dvdauthor");
    TempDir dir;
    const std::string clip = dir.File("clip.mp4");
    const CommandResult made =
        RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                   "sine=duration=1 -c:v mpeg4 -c:a aac -shortest " +
                   ShellQuote(clip) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    Quorvex::QtFormServiceSet set;
    Quorvex::TextLookup texts;
    const auto dialogs = MakeQtVideoDvdDialogs(nullptr, set.Services(texts), set.handOff);

    Quorvex::TQuorvexSDK sdk;
    VideoDvdFields fields;
    // ChooseMode blocks until the dialog closes, so the clicks are queued beforehand and run
    // inside the dialog's own event loop. The click on OK is what lets ChooseMode return.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(Child<QRadioButton>(*dialog, "chk_Convert"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(*dialog, "btn_OK"), Qt::LeftButton);
    });
    dialogs->ChooseMode(fields, sdk);
    EXPECT_TRUE(fields.convertDvd);
    EXPECT_EQ(sdk.ProjectType(), Quorvex::ptVideoDVD);

    FormFakes::Log log;
    fields.sources = {clip};
    const std::string folder = dir.Path().string() + "/DVDVIDEO/";
    // Blocks until the run is over; no click is needed, as the dialog closes by itself. The folder
    // was not made by the test, so the run has to create it.
    dialogs->ConvertAndAuthor(fields, folder, log);
    EXPECT_FALSE(fields.convertErr) << log.PlainText();
    EXPECT_NE(log.PlainText().find("dvd1.mpg... OK"), std::string::npos) << log.PlainText();
    // This file comes from dvdauthor, so it shows that the authoring step ran after the
    // conversion.
    EXPECT_TRUE(std::filesystem::exists(folder + "VIDEO_TS/VIDEO_TS.IFO"));
}

} // namespace VelmoraDvdWindowTests
