// How the windows sit on a desktop: the Dark theme's check boxes and scroll
// bars stand out from their background, and a restored size fits the
// screen without shrinking the size kept for the next start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "tests/toolviews/ViewTestKit.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace DesktopFitTests {

using namespace Quorvex;

namespace {

double Luminance(QColor colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of the widget has with the colour.
double StrongestContrast(QWidget& widget, QColor against)
{
    const QImage image = widget.grab().toImage();
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, Contrast(image.pixelColor(x, y), against));
    return strongest;
}

} // namespace

TEST(DarkTheme, CheckBoxesAndScrollBarsStandOutFromTheirBackground)
{
    ViewApplication();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* empty = new QCheckBox(&window);
    auto* ticked = new QCheckBox(&window);
    ticked->setChecked(true);
    auto* bar = new QScrollBar(Qt::Vertical, &window);
    bar->setRange(0, 100);
    bar->setPageStep(20);
    bar->setFixedHeight(200);
    layout->addWidget(empty);
    layout->addWidget(ticked);
    layout->addWidget(bar);
    ASSERT_TRUE(ApplyStyleSheetFile(window, KORVANE_SOURCE_DIR "/tools/themes/Dark.qss"));
    ShowAndSnap(window, "dark-theme-boxes");

    const QColor background = window.grab().toImage().pixelColor(window.width() - 1, window.height() - 1);
    // 3:1, what a control's outline needs against what surrounds it.
    EXPECT_GE(StrongestContrast(*empty, background), 3.0) << "an empty check box";
    EXPECT_GE(StrongestContrast(*ticked, background), 3.0) << "a ticked check box";
    // The handle is seen, but is no bright white patch on a dark window.
    const QImage barImage = bar->grab().toImage();
    double brightest = 0;
    for (int y = 0; y < barImage.height(); ++y)
        brightest = std::max(brightest, Luminance(barImage.pixelColor(barImage.width() / 2, y)));
    EXPECT_LT(brightest, 0.5);
    EXPECT_GE(StrongestContrast(*bar, background), 1.8);
}

TEST(RestoredSize, FitsTheScreenFrameIncludedAndKeepsTheSizeAskedFor)
{
    ViewApplication();
    QMainWindow window;
    const QRect area = window.screen()->availableGeometry();
    window.move(area.left() + 40, area.bottom() - 100);
    ResizeWithinScreen(window, area.width() + 400, area.height() + 400);
    EXPECT_LT(window.width(), area.width());
    EXPECT_LT(window.height(), area.height());
    EXPECT_TRUE(area.contains(QRect(window.pos(), window.size()))) << "moved up onto the screen";
    // Stored as asked while the window keeps the size it was given, so a run
    // on a smaller screen does not shrink the next start's window.
    EXPECT_EQ(SavedSize(window), QSize(area.width() + 400, area.height() + 400));
    window.resize(300, 200);
    EXPECT_EQ(SavedSize(window), QSize(300, 200)) << "a size the user chose";

    QMainWindow small;
    ResizeWithinScreen(small, 320, 240);
    EXPECT_EQ(small.size(), QSize(320, 240));
    EXPECT_EQ(SavedSize(small), QSize(320, 240));
}

} // namespace DesktopFitTests
