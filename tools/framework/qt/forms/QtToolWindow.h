// The Qt half of the main-window skeleton: menus, toolbar buttons, pop-up
// menus and shortcuts built from a tool's action table, the translated
// texts put on the window's objects by name, themes, and a window size
// that fits the screen.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QString>

#include <map>
#include <string>
#include <vector>

#include "tools/framework/forms/ToolActions.h"

class QAbstractScrollArea;
class QComboBox;
class QMainWindow;
class QStackedWidget;
class QToolBar;
class QWidget;

namespace Quorvex {

class TToolMainForm;

// The desktop theme's icon of that freedesktop name, else a Qt standard
// icon of the same meaning, else none.
QIcon ToolIcon(const std::string& name, IconSet set = IconSet::Standard);

// The run's page (1) or the tool's own (0); every command and its key is
// off and the toolbar hidden while a run shows.
void ShowRunPage(QMainWindow& window, QStackedWidget& pages, QToolBar& toolbar, bool shown);

// Adds the table's menus to the window's menu bar (pop-up menus are made
// but not added: PopupMenu finds them), each command to its menu with its
// shortcut, and its toolbar button to the toolbar. Every object carries
// its table name; triggering one runs the table's handler.
void BuildActions(QMainWindow& window, QToolBar* toolbar, const ActionTable& table);

// Redraws the table's actions and toolbar buttons below the window in
// the icon set.
void ApplyIconSet(QWidget& window, const ActionTable& table, IconSet set);

// A pop-up menu of the table, or none.
QMenu* PopupMenu(QMainWindow& window, const std::string& name);
// The table's pop-up menu of that name where the list is right-clicked.
void AttachPopupMenu(QMainWindow& window, QAbstractScrollArea& list, const std::string& name);

// Sets each text on the object of that name below root: a menu's title,
// an action's, a label's or a button's text, a tab page's tab; "name.Hint"
// sets its tool tip.
// Gives back the names that no object carries.
std::vector<std::string> ApplyTexts(QObject& root, const std::map<std::string, std::string>& texts);

// Loads a Qt style sheet file onto the window; false when it cannot be read.
bool ApplyStyleSheetFile(QWidget& window, const std::string& file);

// A new child widget carrying its object name.
template <class Widget>
Widget* NamedWidget(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A made widget given its object name.
template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Replaces a drop-down list's entries and selects one (-1: none) without
// telling the list's handlers.
void FillComboBox(QComboBox& box, const std::vector<std::string>& items, int selected);

// A recording tool's main toolbar: the action table's buttons, then the
// drive box ("cb_Drive") and, with a speed box, the write-speed box
// ("cb_WriteSpeed"). Choosing in a box tells the presenter; FillComboBox
// refills one without telling it.
struct RecorderBar {
    QToolBar* toolbar;
    QComboBox* drive;
    QComboBox* speed; // none without a speed box
};
RecorderBar AddRecorderBar(QMainWindow& window, TToolMainForm& presenter, const char* toolbarName, int driveWidth,
                           bool speedBox);

// Resizes the window, but never beyond the screen's free area: the window
// with the desktop's frame around it fits that area and lies inside it.
void ResizeWithinScreen(QWidget& window, int width, int height);
// The size to keep in the settings: the size ResizeWithinScreen was asked
// for while the window still has the size it gave, else the window's own.
// A run on a smaller (or offscreen) screen then leaves the stored size as
// the user made it.
QSize SavedSize(const QWidget& window);

} // namespace Quorvex
