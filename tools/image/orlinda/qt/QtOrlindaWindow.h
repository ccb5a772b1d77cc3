// Orlinda's main window: the toolbar, the folder tree beside the list of
// one folder, the status line, and the modal dialogs it opens.
#pragma once

#include <QMainWindow>

#include "tools/image/orlinda/OrlindaMain.h"

class QToolBar;

namespace Quorvex {

class QtBrowserPanes;

class QtOrlindaDialogs : public IOrlindaDialogs {
public:
    explicit QtOrlindaDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    void RunExtract(Tfrm_ExtractAudio& form) override;
    void RunVerify(Tfrm_Verify& form) override;
    void RunChecksum(Tfrm_Checksum& form) override;
    void RunProperties(Tfrm_EntryProperties& form) override;

private:
    QWidget* m_parent;
};

class QtOrlindaWindow : public QMainWindow, public IOrlindaView {
public:
    explicit QtOrlindaWindow(Tfrm_OrlindaMain& presenter);

    void SetCaption(const std::string& text) override;
    void SetDriveItems(const std::vector<std::string>&, int) override {}
    void SetSpeedItems(const std::vector<std::string>&, int) override {}
    int SelectedSpeed() const override { return 0; }
    void ApplyTheme(const std::string& styleSheetFile) override;
    void ApplyIcons(IconSet set) override;
    void Close() override;

    void SetTree(const std::vector<FolderNode>& roots, bool audio) override;
    void SelectTreeNode(const std::vector<std::string>& path) override;
    void SetEntries(const std::vector<SessionEntry>& entries) override;
    void SetCurrentEntry(int index) override;
    void SetStatus(const std::string& text) override;
    void SetTotals(const std::string& text) override;
    void SetEnabled(const std::string& name, bool enabled) override;
    bool Enabled(const std::string& name) const override;
    void SetSortArrow(int column, bool descending) override;
    void ShowLoading(const std::string& text, bool shown) override;
    void SetBusy(bool busy) override;
    void ApplyWindowSettings(const OrlindaWindowSettings& settings) override;
    OrlindaWindowState WindowState() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyTranslation();

    Tfrm_OrlindaMain& m_presenter;
    QToolBar* m_toolbar;
    QtBrowserPanes* m_panes;
    bool m_shownOnce = false;
};

} // namespace Quorvex
