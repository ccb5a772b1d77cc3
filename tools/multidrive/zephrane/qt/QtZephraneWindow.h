// Zephrane's window: the toolbar, the image path with its two boxes, the
// list of recorders with their status, and the cancel panel of a burn.
#pragma once

#include "tools/multidrive/zephrane/ZephraneMain.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;

namespace Zephrane {

class QtZephraneWindow : public Quorvex::QtMainView<IZephraneView> {
public:
    explicit QtZephraneWindow(Zephrane::Tfrm_Main& presenter);

    void SetTexts(const std::map<std::string, std::string>& texts) override;
    void AddRow(const std::string& caption) override;
    int RowCount() const override;
    bool RowChecked(int row) const override;
    void SetRowStatus(int row, const std::string& text, bool failed) override;
    std::string ImagePath() const override;
    void SetImagePath(const std::string& path) override;
    bool EjectAfterBurn() const override;
    void SetEjectAfterBurn(bool on) override;
    bool UseAspi() const override;
    void SetUseAspi(bool on) override;
    void EnableControls(bool enabled, bool cancelEnabled) override;
    void ShowScanning(const std::string& text) override;
    void EndScanning() override;
    void Close() override { close(); }
    // Names of the last texts that found no object.
    const std::vector<std::string>& UnmatchedTexts() const { return m_unmatched; }

protected:
    void FirstShown() override { m_presenter.Shown(); }
    bool CloseAllowed() override { return m_presenter.CloseQuery(); }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Zephrane::Tfrm_Main& m_presenter;
    QToolBar* m_toolbar;
    QWidget* m_top;
    QLineEdit* m_image;
    QCheckBox* m_eject;
    QCheckBox* m_aspi;
    QTreeWidget* m_devices;
    QWidget* m_cancelPanel;
    QWidget* m_cancel;
    QLabel* m_scan;
    std::vector<std::string> m_unmatched;
};

} // namespace Zephrane
