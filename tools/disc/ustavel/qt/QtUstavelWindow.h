// Ustavel's window: drive and speed boxes, the quick and full erase choices
// with their notes, eject after erase, Erase and Close.
#pragma once

#include "tools/disc/ustavel/UstavelMain.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace Quorvex {

class QtUstavelWindow : public QtRecorderView<IUstavelView> {
public:
    explicit QtUstavelWindow(Ustavel::Tfrm_Main& presenter);

    void Close() override { close(); }
    bool QuickChecked() const override;
    void SetQuickChecked(bool quick) override;
    bool EjectChecked() const override;
    void FocusClose() override;

protected:
    void FirstShown() override { m_presenter.Shown(); }

private:
    Ustavel::Tfrm_Main& m_presenter;
    QRadioButton* m_quick;
    QRadioButton* m_format;
    QCheckBox* m_eject;
    QPushButton* m_close;
};

} // namespace Quorvex
