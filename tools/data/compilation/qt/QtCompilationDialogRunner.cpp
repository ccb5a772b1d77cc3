#include "tools/data/compilation/qt/QtCompilationDialogRunner.h"

#include <QFileDialog>

#include "tools/data/compilation/qt/QtCompilationDialogs.h"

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

std::string QtCompilationDialogRunner::ChooseCompilationFile(bool save)
{
    const QString filter = QStringLiteral("Korvane compilation (*.vxcl)");
    const QString path = save ? QFileDialog::getSaveFileName(m_parent, QString(), QString(), filter)
                              : QFileDialog::getOpenFileName(m_parent, QString(), QString(), filter);
    return path.toStdString();
}

} // namespace Quorvex
