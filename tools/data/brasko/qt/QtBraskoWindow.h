// Brasko's main window: menus, the toolbar with the drive and speed boxes,
// the compilation editor, and the progress panel of a burn run.
#pragma once

#include "tools/data/brasko/BraskoMain.h"
#include "tools/framework/compilation/qt/QtCompilationDialogRunner.h"
#include "tools/framework/compilation/qt/QtDataToolWindow.h"

namespace Quorvex {

// The compilation dialogs as modal windows over the main window.
class QtBraskoDialogs : public QtCompilationDialogRunner {
public:
    explicit QtBraskoDialogs(QWidget* parent = nullptr) : QtCompilationDialogRunner(DataTool::Brasko, parent) {}
};

class QtBraskoWindow : public QtDataToolWindow, public IBraskoView {
public:
    explicit QtBraskoWindow(Brasko::Tfrm_Main& presenter);

    void SetBootTool(bool boot) override;
};

} // namespace Quorvex
