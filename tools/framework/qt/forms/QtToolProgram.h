// What a window program of the suite sets up around its window: the
// application, the texts of the program folder's language file, the Qt
// services, the engine wrapper with its events on the GUI thread and the
// shared forms' runner; and, at its end, the engine let go.
#pragma once

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "tools/framework/SuitePrograms.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtUnattendedRun.h"

namespace Quorvex {

class TToolMainForm;

// A window program without the engine: its application, texts, services and
// forms, and a run nobody can answer that ends by itself.
class QtWindowProgram {
public:
    QtWindowProgram(int& argc, char** argv, const SuiteProgram& program);
    QtWindowProgram(const QtWindowProgram&) = delete;
    QtWindowProgram& operator=(const QtWindowProgram&) = delete;

    // Starts another program of the suite, detached.
    static bool StartProgram(const std::string& path);

    // Makes the window the owner of the message boxes and shared forms,
    // shows it and runs the event loop; the loop's exit code.
    int Run(QWidget& window);
    // What the program ends with, from the loop's code and the tool's.
    int ExitCode(int loopCode, int toolCode) { return unattended.ExitCode(loopCode != 0 ? loopCode : toolCode); }

    const SuiteProgram& program;
    QApplication application;
    const std::string programFolder;
    // The command line without the program and Qt's own options.
    const std::vector<std::string> words;
    QtFormServiceSet set;
    QtUnattendedRun unattended;
    FormServices services;
    QtFormRunner forms;
};

// A window program over the engine.
class QtToolProgram : public QtWindowProgram {
public:
    QtToolProgram(int& argc, char** argv, const SuiteProgram& program);
    ~QtToolProgram();

    // Gives the presenter the program starter, and the task-bar entry and
    // keep-awake lock the program has.
    void Attach(TToolMainForm& presenter);

    // Runs the presenter's window with the dialogs it opens standing over
    // it; the program's exit code, the tool's own where the loop ends well.
    template <class Window, class Presenter, class... Dialogs>
    int RunWindow(Presenter& presenter, Dialogs&... dialogs)
    {
        Attach(presenter);
        Window window(presenter);
        (dialogs.SetParent(&window), ...);
        const int result = Run(window);
        return ExitCode(result, presenter.ExitCode());
    }

private:
    std::shared_ptr<QtEventDispatcher> m_dispatcher;

public:
    TQuorvexSDK sdk;
};

// The usual window program: its dialogs, the presenter made with them, with
// what each parser reads from the command line, and its window.
template <class Window, class Presenter, class Dialogs, class... Parsers>
int RunToolWindow(int& argc, char** argv, const SuiteProgram& which, const Parsers&... parse)
{
    QtToolProgram program(argc, argv, which);
    Dialogs dialogs;
    Presenter presenter(program.sdk, program.services, program.forms, dialogs, parse(program.words)...,
                        program.programFolder);
    return program.RunWindow<Window>(presenter, dialogs);
}

} // namespace Quorvex
