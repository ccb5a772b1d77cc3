#include "tools/framework/qt/forms/QtUnattendedRun.h"

#include <QApplication>
#include <QTimer>

#include <iostream>

#include "tools/framework/forms/ToolSettings.h"

namespace Quorvex {

QtUnattendedRun::QtUnattendedRun(QtFormServiceSet& set, const std::vector<std::string>& words) : m_set(set)
{
    if (!IsUnattendedRun(words, QGuiApplication::platformName().toStdString()))
        return;
    m_run = std::make_unique<UnattendedRun>(std::cerr, ToolPlaces{{}, set.system.AppDataFolder()}.LogFile());
    m_run->OnEnd([this] {
        // Queued, so the handler that showed the box ends first; a modal
        // form left open goes first, then the window with its own closing.
        QTimer::singleShot(0, [this] {
            for (int open = 0; open < 8; ++open) {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || !modal->close())
                    break;
            }
            if (m_window)
                m_window->close();
        });
    });
    set.boxes.SetRun(m_run.get());
    set.dialogs.SetRun(m_run.get());
}

QtUnattendedRun::~QtUnattendedRun()
{
    if (!m_run)
        return;
    m_set.boxes.SetRun(nullptr);
    m_set.dialogs.SetRun(nullptr);
    m_run->WriteReasonsToLog(m_exitCode != 0);
}

} // namespace Quorvex
