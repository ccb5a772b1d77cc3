// The desktop's file dialogs as the forms' service: answered by the test.
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tools/framework/qt/forms/QtFormServices.h"

using namespace Quorvex;

namespace {

// The file dialog on screen, or none yet.
QFileDialog* ShownFileDialog()
{
    QFileDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QFileDialog*>(widget); shown && shown->isVisible())
            dialog = shown;
    return dialog;
}

// Answers the next file dialog with the name, or cancels it when empty;
// the dialog's window title and type box are kept.
struct DialogAnswer {
    explicit DialogAnswer(std::string answer = {}) : name(std::move(answer)) {}

    void Arm()
    {
        QTimer::singleShot(50, [this] {
            QFileDialog* dialog = ShownFileDialog();
            if (!dialog)
                return Arm();
            seen = true;
            title = dialog->windowTitle().toStdString();
            filters = dialog->nameFilters();
            if (name.empty()) {
                dialog->reject();
            } else {
                // The name box is what the user types; the folder view may
                // still be loading.
                auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!box)
                    return dialog->reject();
                box->setText(QString::fromStdString(name));
                static_cast<QDialog*>(dialog)->accept();
            }
        });
    }

    std::string name;
    bool seen = false;
    std::string title;
    QStringList filters;
};

// Once the dialog lists all the folder's entries: whether its frame lies on
// the screen and the name and size columns show every entry uncut and in
// sight; then it cancels the dialog.
struct ColumnsProbe {
    explicit ColumnsProbe(int entries) : rows(entries) {}

    void Arm()
    {
        QTimer::singleShot(50, [this] {
            QFileDialog* dialog = ShownFileDialog();
            auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            if (!view || view->model()->rowCount(view->rootIndex()) < rows || ++ticks < 3)
                return Arm();
            Measure(*dialog, *view);
            dialog->reject();
        });
    }

    void Measure(const QFileDialog& dialog, const QTreeView& view)
    {
        onScreen = dialog.screen()->availableGeometry().contains(dialog.frameGeometry());
        const QHeaderView& header = *view.header();
        inSight = header.sectionViewportPosition(1) + header.sectionSize(1) <= view.viewport()->width();
        for (int row = 0; row < rows; ++row)
            for (int column : {0, 1}) {
                const QString text = view.model()->index(row, column, view.rootIndex()).data().toString();
                const int icon = column == 0 ? view.iconSize().width() : 0;
                if (header.sectionSize(column) < view.fontMetrics().horizontalAdvance(text) + icon)
                    cut.push_back(text.toStdString());
            }
    }

    int rows;
    int ticks = 0;
    bool onScreen = false;
    bool inSight = false;
    std::vector<std::string> cut;
};

} // namespace

TEST(QtFileDialogsTest, SaveAddsTheTypesExtensionAndCancelGivesNothing)
{
    ViewApplication();
    TempDir dir;
    QWidget window;
    QtFileDialogs dialogs(&window);
    const FileRequest request{"Save compilation", {{"Korvane compilation", {"*.vxcl"}}}, dir.Path().string(), {}};

    DialogAnswer save{dir.File("backup")};
    save.Arm();
    EXPECT_EQ(dialogs.SaveFile(request), dir.File("backup.vxcl"));
    EXPECT_TRUE(save.seen);
    EXPECT_EQ(save.title, "Save compilation");
    EXPECT_EQ(save.filters, QStringList{QStringLiteral("Korvane compilation (*.vxcl)")});

    DialogAnswer cancel;
    cancel.Arm();
    EXPECT_EQ(dialogs.OpenFile(request), "");
    EXPECT_TRUE(cancel.seen);
}

// At desktop scales of 1 and 1.5, each run in a process of its own (the
// scale is read once at start) with no column widths kept from before.
TEST(QtFileDialogsTest, NamesAndSizesAreShownUncutOnTheScreen)
{
    if (!std::getenv("QT_SCALE_FACTOR")) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        for (const char* scale : {"1", "1.5"}) {
            TempDir config;
            const CommandResult run =
                RunCommand(std::string("QT_SCALE_FACTOR=") + scale +
                           " XDG_CONFIG_HOME=" + ShellQuote(config.Path().string()) + " " + ShellQuote(self) +
                           " --gtest_filter=QtFileDialogsTest.NamesAndSizesAreShownUncutOnTheScreen 2>&1");
            EXPECT_EQ(run.exitCode, 0) << "scale " << scale << "\n" << run.output;
        }
        return;
    }
    ViewApplication();
    TempDir dir;
    dir.Write("Holiday compilation 2026.vxcl", std::string(123456, 'c'));
    dir.Write("Music Collection Volume Twelve (Remastered).iso", std::string(2'500'000, 'i'));
    dir.Write("notes.txt", "n");
    QtFileDialogs dialogs;
    ColumnsProbe probe(3);
    probe.Arm();
    EXPECT_EQ(dialogs.OpenFile({"Open", {}, dir.Path().string(), {}}), "");
    EXPECT_TRUE(probe.onScreen);
    EXPECT_TRUE(probe.inSight);
    EXPECT_EQ(probe.cut, std::vector<std::string>{});
}
