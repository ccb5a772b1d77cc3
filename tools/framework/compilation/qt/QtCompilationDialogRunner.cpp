/*
 * Opens each compilation dialog over the stored parent by pairing a presenter with its window
 * class; the options window also takes the tool, which selects its pages.
 */
#include "tools/framework/compilation/qt/QtCompilationDialogRunner.h"

#include "tools/framework/compilation/qt/QtCompilationDialogs.h"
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
    RunDialog<QtOptionsDialog>(m_parent, form, m_tool);
}

} // namespace Quorvex
