// A window program's run when nobody can answer it ("-X", or Qt's
// offscreen or minimal platform): its boxes answer without waiting, the
// window closes once the run ended, and the program ends with exit code 1
// and the reason as the log's last line.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/UnattendedRun.h"
#include "tools/framework/qt/forms/QtFormServices.h"

namespace Quorvex {

class QtUnattendedRun {
public:
    // Made after the application, with the program's words; inert for a run
    // someone watches.
    QtUnattendedRun(QtFormServiceSet& set, const std::vector<std::string>& words);
    // The boxes go back to the window; the reasons go to the log.
    ~QtUnattendedRun();
    QtUnattendedRun(const QtUnattendedRun&) = delete;
    QtUnattendedRun& operator=(const QtUnattendedRun&) = delete;

    bool Active() const { return m_run != nullptr; }
    // The window closed when the run ended.
    void Watch(QWidget& window) { m_window = &window; }
    // The program's exit code from the tool's own.
    int ExitCode(int toolCode)
    {
        m_exitCode = m_run ? m_run->ExitCode(toolCode) : toolCode;
        return m_exitCode;
    }

private:
    QtFormServiceSet& m_set;
    std::unique_ptr<UnattendedRun> m_run;
    QPointer<QWidget> m_window;
    int m_exitCode = 0;
};

} // namespace Quorvex
