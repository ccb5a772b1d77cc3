/*
 * Opens the dialog that belongs to the form's type, with m_parent as its parent window.
 */
#include "tools/data/compilation/qt/QtCompilationDialogRunner.h"

#include "tools/data/compilation/qt/QtCompilationDialogs.h"
#include "tools/framework/qt/forms/QtModalForm.h"

namespace Quorvex {

void QtCompilationDialogRunner::Run(Tfrm_Adding& form)
{
    RunDialog<QtAddingDialog>(m_parent, form);
}

void QtCompilationDialogRunner::Run(Tfrm_Prepare& form)
{
    RunDialog<QtPrepareDialog>(m_parent, form);
}

void QtCompilationDialogRunner::Run(Tfrm_Options& form)
{
    // The options dialog also takes the tool it is shown for.
    RunDialog<QtOptionsDialog>(m_parent, form, m_tool);
}

} // namespace Quorvex
