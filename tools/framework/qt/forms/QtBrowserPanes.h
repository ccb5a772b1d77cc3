// The panes of a browser window: the folder tree beside the list of one
// folder (four columns, sort arrow, multi-select), the status line with the
// totals, and the loading panel; it turns the user's clicks and keys into
// the presenter's handlers and keeps the window's sizes.
#pragma once

#include <QIcon>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "tools/framework/forms/BrowserPaneView.h"
#include "tools/framework/forms/BrowserWindowSettings.h"
#include "tools/framework/forms/FolderTree.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/SessionEntryList.h"
#include "tools/framework/forms/SessionFolders.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

class QLabel;
class QMainWindow;
class QWidget;
class QPoint;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quorvex {

// The user's separators for the list's numbers.
NumberFormat LocaleNumberFormat();
// The window's action of that object name, enabled or not; an action that
// does not exist counts as disabled.
void SetActionEnabled(QWidget& window, const std::string& name, bool enabled);
bool ActionEnabled(const QWidget& window, const std::string& name);

// What the panes report; each may be empty.
struct BrowserPaneHandlers {
    std::function<const std::vector<SessionEntry>&()> entries;
    std::function<void(const std::vector<std::string>& path)> treeChanged;
    std::function<void(int index, bool selected)> selectionChanged;
    std::function<void()> activated, backspace, treeEntered, listEntered;
    std::function<void(int column)> columnClicked;
    // The list's context menu was asked for at this point of the screen.
    std::function<void(const QPoint& global)> popup;
};

class QtBrowserPanes : public QObject {
public:
    // Builds the panes as the window's central widget and status bar.
    QtBrowserPanes(QMainWindow& window, BrowserPaneHandlers handlers);

    QMainWindow& Window() const { return m_window; }
    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidget* List() const { return m_list; }
    void SetTreeVisible(bool visible);
    void SetHeaderTexts(const FormServices& services);
    // Each root with its icon and the folders below it; the last root is
    // made current without reporting it.
    void SetTree(const std::vector<FolderNode>& roots, const QIcon& rootIcon);
    void SelectTreeNode(const std::vector<std::string>& path);
    void SetEntries(const std::vector<SessionEntry>& entries);
    void SetCurrentEntry(int index);
    void SetStatus(const std::string& text);
    void SetTotals(const std::string& text);
    void SetSortArrow(int column, bool descending);
    void ShowLoading(const std::string& text, bool shown);
    void SetBusy(bool busy);
    void ApplyWindowSettings(const BrowserWindowSettings& settings);
    BrowserWindowState WindowState() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::string> PathOf(QTreeWidgetItem* item) const;

    QMainWindow& m_window;
    BrowserPaneHandlers m_handlers;
    QSplitter* m_splitter;
    QTreeWidget* m_tree;
    QTreeWidget* m_list;
    QLabel *m_status, *m_totals, *m_loading;
    // The tree's width while it is hidden.
    int m_treeWidth = 180;
    bool m_filling = false;
};

// The panes' reports sent to the browser presenter's handlers of the same
// names; the list's context menu opens the window's pop-up menu of that
// name after the presenter has set its commands. The tree's Enter key is
// the tool's own.
template <class Presenter>
BrowserPaneHandlers PresenterPaneHandlers(QMainWindow& window, Presenter& presenter, const char* popupMenu)
{
    BrowserPaneHandlers handlers;
    handlers.entries = [&presenter]() -> const std::vector<SessionEntry>& { return presenter.List().Entries(); };
    handlers.treeChanged = [&presenter](const std::vector<std::string>& path) { presenter.TreeChanged(path); };
    handlers.selectionChanged = [&presenter](int index, bool selected) { presenter.SelectionChanged(index, selected); };
    handlers.activated = [&presenter] { presenter.ListActivated(); };
    handlers.backspace = [&presenter] { presenter.BackspacePressed(); };
    handlers.listEntered = [&presenter] { presenter.ListEntered(); };
    handlers.columnClicked = [&presenter](int column) { presenter.ColumnClicked(column); };
    handlers.popup = [&window, &presenter, popupMenu](const QPoint& at) {
        if (QMenu* menu = PopupMenu(window, popupMenu)) {
            presenter.PopupOpening();
            menu->exec(at);
        }
    };
    return handlers;
}

// A browser window's frame: its name "frm_Main", its sizes, and the
// toolbar of the action table's commands with icons of that size.
QToolBar* BuildBrowserFrame(QMainWindow& window, const ActionTable& actions, const char* toolbarName, int iconSize);
// The desktop's type names of files and folders.
FileTypeNamer DesktopFileTypes();

// Hands the built window to its browser presenter with the desktop's type
// names and number separators, and the File menu's opening; the presenter
// then starts.
template <class Presenter, class Window>
void AttachBrowserWindow(Window& window, Presenter& presenter)
{
    if (auto* fileMenu = window.template findChild<QMenu*>(QString::fromLatin1(SharedActions::kFileMenu)))
        QObject::connect(fileMenu, &QMenu::aboutToShow, &window, [&presenter] { presenter.FileMenuOpening(); });
    presenter.AttachView(window);
    presenter.SetFileTypes(DesktopFileTypes());
    presenter.SetNumberFormat(LocaleNumberFormat());
    presenter.Created();
}

// A browser window's view calls that its panes answer; View is the tool's
// view interface. The window hands in its panes once it has built them.
template <class View>
class QtBrowserPaneView : public View {
public:
    void SelectTreeNode(const std::vector<std::string>& path) override { Panes().SelectTreeNode(path); }
    void SetEntries(const std::vector<SessionEntry>& entries) override { Panes().SetEntries(entries); }
    void SetCurrentEntry(int index) override { Panes().SetCurrentEntry(index); }
    void SetStatus(const std::string& text) override { Panes().SetStatus(text); }
    void SetTotals(const std::string& text) override { Panes().SetTotals(text); }
    void SetEnabled(const std::string& name, bool enabled) override
    {
        SetActionEnabled(Panes().Window(), name, enabled);
    }
    bool Enabled(const std::string& name) const override { return ActionEnabled(Panes().Window(), name); }
    void SetSortArrow(int column, bool descending) override { Panes().SetSortArrow(column, descending); }
    void ShowLoading(const std::string& text, bool shown) override { Panes().ShowLoading(text, shown); }
    void SetBusy(bool busy) override { Panes().SetBusy(busy); }
    void ApplyWindowSettings(const BrowserWindowSettings& settings) override { Panes().ApplyWindowSettings(settings); }
    BrowserWindowState WindowState() const override { return Panes().WindowState(); }

protected:
    void SetPanes(QtBrowserPanes& panes) { m_panes = &panes; }
    QtBrowserPanes& Panes() const { return *m_panes; }

private:
    QtBrowserPanes* m_panes = nullptr;
};

} // namespace Quorvex
