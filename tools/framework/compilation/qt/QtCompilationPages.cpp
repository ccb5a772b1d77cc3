/*
 * Builds the central widget of a compilation tool's window and wires it to the presenter.
 * AddCompilationPages stacks the editor, either bare or on a host page with the tool's extra
 * widgets below it, ahead of the run panel, then routes the panel's buttons and typed disc names
 * to the presenter. RenameDiscEntries works on the finished editor and finds its disc box by
 * object name.
 */
#include "tools/framework/compilation/qt/QtCompilationPages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QMainWindow>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "tools/framework/compilation/CompilationToolForm.h"
#include "tools/framework/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/qt/forms/QtRunPanel.h"

namespace Quorvex {

CompilationPages AddCompilationPages(QMainWindow& window, CompilationToolForm& presenter,
                                     const std::function<void(QWidget& page, QVBoxLayout& layout)>& belowEditor)
{
    CompilationPages built{};
    built.pages = new QStackedWidget(&window);
    if (belowEditor) {
        auto* page = new QWidget(built.pages);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        built.editor = new QtCompilationEditor(page, presenter.Editor());
        layout->addWidget(built.editor, 1);
        belowEditor(*page, *layout);
        built.pages->addWidget(page);
    } else {
        built.editor = new QtCompilationEditor(built.pages, presenter.Editor());
        built.pages->addWidget(built.editor);
    }
    built.panel = new QtRunPanel(built.pages);
    built.pages->addWidget(built.panel);
    built.panel->OnCancel([&presenter] { presenter.CancelClicked(); });
    built.panel->OnAdvance([&presenter] { presenter.AdvanceClicked(); });
    window.setCentralWidget(built.pages);
    // textEdited fires for typing but not for setText, so a name set on the box from code is not
    // reported back to the presenter as an edit.
    if (auto* name = built.editor->findChild<QLineEdit*>(QStringLiteral("txt_DiscName")))
        QObject::connect(name, &QLineEdit::textEdited, &window,
                         [&presenter](const QString& text) { presenter.DiscNameEdited(text.toStdString()); });
    return built;
}

void RenameDiscEntries(QtCompilationEditor& editor, const std::vector<std::string>& names)
{
    auto* disc = editor.findChild<QComboBox*>(QStringLiteral("cb_Disc"));
    if (!disc)
        return;
    const QSignalBlocker block(disc);
    // Stops at the shorter of the two: three names for a box of five rename entries 0 to 2 and
    // leave 3 and 4 as they are.
    for (int i = 0; i < disc->count() && i < static_cast<int>(names.size()); ++i)
        disc->setItemText(i, QString::fromStdString(names[static_cast<std::size_t>(i)]));
}

} // namespace Quorvex
