// Runs the shared forms as modal Qt windows over the main window.
#pragma once

#include "tools/framework/forms/FormRunner.h"

class QHeaderView;
class QWidget;

namespace Quorvex {

class QtFormRunner : public IFormRunner {
public:
    explicit QtFormRunner(QWidget* mainWindow = nullptr) : m_mainWindow(mainWindow) {}

    void Run(Tfrm_Init& form) override;
    void Run(Tfrm_InitFix& form) override;
    void Run(Tfrm_ReadDisc& form) override;
    void Run(Tfrm_Insert& form) override;
    void Run(Tfrm_Erase& form) override;
    void Run(Tfrm_Lorvico& form) override;
    void Run(Tfrm_About& form) override;
    void Run(Tfrm_Add& form) override;
    void Run(Tfrm_Properties& form) override;
    void Run(Tfrm_MultiProperties& form) override;
    void Run(Tfrm_Input& form) override;

private:
    QWidget* m_mainWindow;
};

// The sort arrow of a report list's header: on one column only, pointing
// down when descending.
void ShowSortArrow(QHeaderView& header, int column, bool descending);

} // namespace Quorvex
