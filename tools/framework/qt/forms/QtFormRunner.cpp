/*
 * Chooses the window for a form by overload. Three forms go to RunWaitPanel with an object name
 * for the panel, the others to RunDialog with the dialog class as template argument. The main
 * window is passed as parent each time, and it is null if the runner was made without one.
 */
#include "tools/framework/qt/forms/QtFormRunner.h"

#include <QHeaderView>

#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/StartupForms.h"
#include "tools/framework/qt/forms/QtDiscDialogs.h"
#include "tools/framework/qt/forms/QtInfoDialogs.h"
#include "tools/framework/qt/forms/QtItemDialogs.h"
#include "tools/framework/qt/forms/QtWaitPanel.h"

namespace Quorvex {

void QtFormRunner::Run(Tfrm_Init& form)
{
    RunWaitPanel(m_mainWindow, form, QStringLiteral("pnl_Scan"));
}

void QtFormRunner::Run(Tfrm_ReadDisc& form)
{
    RunWaitPanel(m_mainWindow, form, QStringLiteral("pnl_Scan"));
}

void QtFormRunner::Run(Tfrm_Erase& form)
{
    RunWaitPanel(m_mainWindow, form, QStringLiteral("pnl_Main"));
}

void QtFormRunner::Run(Tfrm_InitFix& form)
{
    // The template argument is what ties a form to its window; the dialog's constructor takes the
    // parent and this form.
    RunDialog<QtInitFixDialog>(m_mainWindow, form);
}

void QtFormRunner::Run(Tfrm_Insert& form)
{
    RunDialog<QtInsertDialog>(m_mainWindow, form);
}

void QtFormRunner::Run(Tfrm_Lorvico& form)
{
    RunDialog<QtDiscInfoDialog>(m_mainWindow, form);
}

void QtFormRunner::Run(Tfrm_About& form)
{
    RunDialog<QtAboutDialog>(m_mainWindow, form);
}

void QtFormRunner::Run(Tfrm_Add& form)
{
    RunDialog<QtAddDialog>(m_mainWindow, form);
}

void QtFormRunner::Run(Tfrm_Properties& form)
{
    RunDialog<QtPropertiesDialog>(m_mainWindow, form);
}

void QtFormRunner::Run(Tfrm_MultiProperties& form)
{
    RunDialog<QtMultiPropertiesDialog>(m_mainWindow, form);
}

void QtFormRunner::Run(Tfrm_Input& form)
{
    RunDialog<QtInputDialog>(m_mainWindow, form);
}

void ShowSortArrow(QHeaderView& header, int column, bool descending)
{
    header.setSortIndicatorShown(true);
    // A header has one sort indicator, so setting it here takes it off the former column. The
    // header emits sortIndicatorChanged on a change, which makes a view with sorting enabled sort.
    header.setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

} // namespace Quorvex
