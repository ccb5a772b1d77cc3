// The desktop's file dialogs as the forms' service: answered by the test.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <string>
#include <utility>

#include "tests/testkit/TempDir.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tools/framework/qt/forms/QtFormServices.h"

using namespace Quorvex;

namespace {

// Answers the next file dialog with the name, or cancels it when empty;
// the dialog's window title and type box are kept.
struct DialogAnswer {
    explicit DialogAnswer(std::string answer = {}) : name(std::move(answer)) {}

    void Arm()
    {
        QTimer::singleShot(50, [this] {
            QFileDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QFileDialog*>(widget); shown && shown->isVisible())
                    dialog = shown;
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
