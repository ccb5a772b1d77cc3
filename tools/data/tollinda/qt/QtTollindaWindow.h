// Tollinda's main window: menus, the toolbar with the drive and speed
// boxes, the compilation editor with the disc count, and the progress
// panel of a run; and the discs dialog.
#pragma once

#include "tools/framework/compilation/qt/QtCompilationDialogRunner.h"
#include "tools/framework/compilation/qt/QtDataToolWindow.h"
#include "tools/data/tollinda/DiscsDialog.h"
#include "tools/data/tollinda/TollindaMain.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QLabel;
class QListWidget;

namespace Quorvex {

class QtDiscsDialog : public QtModalView<IDiscsView> {
public:
    QtDiscsDialog(QWidget* parent, Tfrm_Discs& presenter);

    void SetTexts(const std::vector<std::pair<std::string, std::string>>& texts) override;
    void SetLines(const std::vector<std::string>& lines) override;
    void SetChecked(int line, bool checked) override;
    bool Checked(int line) const override;

protected:
    void reject() override;

private:
    Tfrm_Discs& m_presenter;
    QListWidget* m_list;
};

// The spanning tool's dialogs as modal windows over the main window.
class QtTollindaDialogs : public ITollindaDialogs {
public:
    explicit QtTollindaDialogs(QWidget* parent = nullptr) : m_compilation(DataTool::Tollinda, parent), m_parent(parent)
    {
    }
    void SetParent(QWidget* parent);
    void Run(Tfrm_Adding& form) override { m_compilation.Run(form); }
    void Run(Tfrm_Prepare& form) override { m_compilation.Run(form); }
    void Run(Tfrm_Options& form) override { m_compilation.Run(form); }
    void Run(Tfrm_Discs& form) override;

private:
    QtCompilationDialogRunner m_compilation;
    QWidget* m_parent;
};

class QtTollindaWindow : public QtDataToolWindow, public ITollindaView {
public:
    explicit QtTollindaWindow(Tollinda::Tfrm_Main& presenter);

    void SetRequired(const std::string& text) override;

private:
    QLabel* m_required;
};

} // namespace Quorvex
