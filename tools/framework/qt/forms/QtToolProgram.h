// What a window program of the suite sets up around its window: the
// application, the texts of the program folder's language file, the Qt
// services, the engine wrapper with its events on the GUI thread and the
// shared forms' runner; and, at its end, the engine let go.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtUnattendedRun.h"

namespace Quorvex {

class QtToolProgram {
public:
    QtToolProgram(int& argc, char** argv, bool burningDevicesOnly);
    ~QtToolProgram();
    QtToolProgram(const QtToolProgram&) = delete;
    QtToolProgram& operator=(const QtToolProgram&) = delete;

    // Starts another program of the suite, detached.
    static bool StartProgram(const std::string& path);

    // Makes the window the owner of the message boxes and shared forms,
    // shows it and runs the event loop; the loop's exit code.
    int Run(QWidget& window);
    // What the program ends with, from the loop's code and the tool's.
    int ExitCode(int loopCode, int toolCode) { return unattended.ExitCode(loopCode != 0 ? loopCode : toolCode); }

    QApplication application;
    const std::string programFolder;
    QtFormServiceSet set;
    QtUnattendedRun unattended;

private:
    std::shared_ptr<QtEventDispatcher> m_dispatcher;

public:
    TQuorvexSDK sdk;
    FormServices services;
    QtFormRunner forms;
};

} // namespace Quorvex
