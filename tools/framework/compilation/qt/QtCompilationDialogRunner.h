// The compilation dialogs of one tool as modal windows over its main window.
#pragma once

#include "tools/framework/compilation/CompilationDialogs.h"
#include "tools/framework/compilation/OptionsDialog.h"
#include "tools/framework/qt/forms/QtModalForm.h"

namespace Quorvex {

class QtCompilationDialogRunner : public ICompilationDialogs, public QtDialogParent {
public:
    explicit QtCompilationDialogRunner(DataTool tool, QWidget* parent = nullptr) : QtDialogParent(parent), m_tool(tool)
    {
    }
    void Run(Tfrm_Adding& form) override;
    void Run(Tfrm_Prepare& form) override;
    void Run(Tfrm_Options& form) override;

private:
    DataTool m_tool;
};

} // namespace Quorvex
