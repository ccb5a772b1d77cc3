// The compilation dialogs of one tool as modal windows over its main window.
#pragma once

#include "tools/framework/compilation/CompilationDialogs.h"
#include "tools/framework/compilation/OptionsDialog.h"

class QWidget;

namespace Quorvex {

class QtCompilationDialogRunner : public ICompilationDialogs {
public:
    explicit QtCompilationDialogRunner(DataTool tool, QWidget* parent = nullptr) : m_tool(tool), m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Run(Tfrm_Adding& form) override;
    void Run(Tfrm_Prepare& form) override;
    void Run(Tfrm_Options& form) override;

private:
    DataTool m_tool;
    QWidget* m_parent;
};

} // namespace Quorvex
