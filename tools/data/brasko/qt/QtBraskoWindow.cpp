/*
 * Joins the Brasko presenter to its window and shows or hides one box of the compilation editor.
 */
#include "tools/data/brasko/qt/QtBraskoWindow.h"

#include <QComboBox>

#include "tools/framework/compilation/qt/QtCompilationEditor.h"

namespace Quorvex {

QtBraskoWindow::QtBraskoWindow(Brasko::Tfrm_Main& presenter) : QtDataToolWindow(presenter)
{
    presenter.Attach(*this);
}

void QtBraskoWindow::SetBootTool(bool boot)
{
    // An editor without this box gives null, and nothing changes.
    if (auto* fileSystem = Editor().findChild<QComboBox*>(QStringLiteral("cb_FS")))
        fileSystem->setVisible(!boot);
}

} // namespace Quorvex
