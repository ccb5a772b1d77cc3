// The launcher's window: the Icons, Buttons and Categories views of the
// twenty tool entries, the menus from the action table, and the update and
// settings dialogs.
#pragma once

#include <QMainWindow>

#include <array>
#include <vector>

#include "launcher/LauncherMain.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

class QAction;
class QActionGroup;
class QStackedWidget;
class QToolButton;

namespace Launcher {

// Starts a tool program detached, with an argument vector (never a shell
// line); false when it could not be started.
bool StartProgramDetached(const std::string& path, const std::vector<std::string>& arguments);

// The tools' own icons where the installation put them
// (<prefix>/share/icons beside <prefix>/lib/korvane), found by name also
// when the desktop has no icon theme or the prefix is not among its folders.
void UseInstalledIcons(const std::string& programFolder);

class QtLauncherWindow : public QMainWindow, public ILauncherView {
public:
    QtLauncherWindow(Tfrm_Main& presenter, Quorvex::FormServices& services, ShellExtension& shell);

    void ShowView(LauncherView view) override;
    void ShowCategory(int index) override;
    int Width() const override { return Quorvex::SavedSize(*this).width(); }
    int Height() const override { return Quorvex::SavedSize(*this).height(); }
    void SetSize(int width, int height) override;
    void SetCheckForUpdates(bool checked) override;
    bool CheckForUpdates() const override;
    void RevealCheckForUpdates() override;
    void SetIconSet(IconSet set) override;
    void SetThemes(const std::vector<ThemeEntry>& themes) override;
    void CheckTheme(int index) override;
    bool ApplyStyleSheet(const std::string& file) override;
    void SetTexts(const std::map<std::string, std::string>& texts) override;
    void ShowUpdateDialog(const std::string& newVersion) override;
    void ShowSettingsDialog() override;
    void Close() override { close(); }

    // Object names that a text was meant for but no object carries.
    const std::vector<std::string>& UnmatchedTexts() const { return m_unmatched; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildIconsPanel();
    QWidget* BuildButtonsPanel();
    QWidget* BuildCategoriesPanel();
    QAction* Action(const char* name) const;
    void ArrangeMenus();

    Tfrm_Main& m_presenter;
    Quorvex::FormServices& m_services;
    ShellExtension& m_shell;
    QStackedWidget* m_panels = nullptr;
    QWidget* m_iconsPanel = nullptr;
    QWidget* m_buttonsPanel = nullptr;
    QWidget* m_categoriesPanel = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<QToolButton*, kCategoryCount> m_categoryButtons{};
    std::vector<QToolButton*> m_entryButtons; // Icons and Categories views
    QMenu* m_themeMenu = nullptr;
    QActionGroup* m_themeGroup = nullptr;
    std::vector<QAction*> m_themeActions;
    IconSet m_iconSet = IconSet::Default;
    bool m_shown = false;
    std::vector<std::string> m_unmatched;
};

} // namespace Launcher
