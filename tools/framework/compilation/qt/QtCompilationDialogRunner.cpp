#include "tools/framework/compilation/qt/QtCompilationDialogRunner.h"

#include "tools/framework/compilation/qt/QtCompilationDialogs.h"

namespace Quorvex {

void QtCompilationDialogRunner::Run(Tfrm_Adding& form)
{
    QtAddingDialog dialog(m_parent, form);
    dialog.exec();
}

void QtCompilationDialogRunner::Run(Tfrm_Prepare& form)
{
    QtPrepareDialog dialog(m_parent, form);
    dialog.exec();
}

void QtCompilationDialogRunner::Run(Tfrm_Options& form)
{
    QtOptionsDialog dialog(m_parent, form, m_tool);
    dialog.exec();
}

} // namespace Quorvex
