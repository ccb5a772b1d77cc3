/*
 * Turns a tool's action table into Qt menus, actions and toolbar buttons, and later finds those
 * objects again by the names it gave them. BuildActions has to run first: ApplyIconSet, ApplyTexts
 * and PopupMenu search the window by object name and keep no list of their own. Triggered commands
 * go back through the table, whose address the handlers hold, so the table must outlive them. The
 * sizing half works as a pair, with ResizeWithinScreen leaving two properties on the window that
 * SavedSize reads.
 */
#include "tools/framework/qt/forms/QtToolWindow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <algorithm>

#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Standard icons for the freedesktop names the tools use, for desktops
// without an icon theme.
QStyle::StandardPixmap FallbackIcon(const std::string& name, bool& found)
{
    static const std::map<std::string, QStyle::StandardPixmap> fallbacks = {
        {"media-optical-burn", QStyle::SP_DriveCDIcon},
        {"media-optical", QStyle::SP_DriveCDIcon},
        {"media-eject", QStyle::SP_ArrowUp},
        {"view-refresh", QStyle::SP_BrowserReload},
        {"edit-clear", QStyle::SP_DialogResetButton},
        {"document-new", QStyle::SP_FileIcon},
        {"document-open", QStyle::SP_DialogOpenButton},
        {"document-save", QStyle::SP_DialogSaveButton},
        {"preferences-system", QStyle::SP_ComputerIcon},
        {"go-home", QStyle::SP_DirHomeIcon},
        {"application-exit", QStyle::SP_DialogCloseButton},
        {"help-contents", QStyle::SP_DialogHelpButton},
        {"help-about", QStyle::SP_MessageBoxInformation},
        {"list-add", QStyle::SP_DialogOpenButton},
        {"edit-paste", QStyle::SP_DialogApplyButton},
        {"folder-new", QStyle::SP_FileDialogNewFolder},
        {"document-properties", QStyle::SP_FileDialogInfoView},
        {"edit-delete", QStyle::SP_TrashIcon},
    };
    // Callers must test found: the SP_CustomBase given for an unknown name only fills the return
    // value.
    const auto it = fallbacks.find(name);
    found = it != fallbacks.end();
    return found ? it->second : QStyle::SP_CustomBase;
}

} // namespace

QIcon ToolIcon(const std::string& name, IconSet set)
{
    // Rows without an icon name get a null icon, so they show text alone.
    if (name.empty())
        return {};
    bool found = false;
    const QStyle::StandardPixmap fallback = FallbackIcon(name, found);
    QIcon standard = found ? QApplication::style()->standardIcon(fallback) : QIcon();
    // Classic never asks the desktop theme. Alternative tries three steps: "edit-clear" is looked
    // up as "edit-clear-symbolic", then as "edit-clear", then comes the style's own icon. Standard
    // leaves out the first step.
    switch (set) {
    case IconSet::Classic: return standard;
    case IconSet::Alternative: return QIcon::fromTheme(Q(name + "-symbolic"), QIcon::fromTheme(Q(name), standard));
    case IconSet::Standard: break;
    }
    return QIcon::fromTheme(Q(name), standard);
}

void ShowRunPage(QMainWindow& window, QStackedWidget& pages, QToolBar& toolbar, bool shown)
{
    pages.setCurrentIndex(shown ? 1 : 0);
    // The menu bar's entries belong to their menus and not to the window, so the loop over the
    // window's direct children below does not reach them. That second loop is still needed,
    // because a disabled menu does not disable its commands' shortcuts. Leaving the run page
    // enables every one of these actions, whatever its state was before.
    for (QAction* menu : window.menuBar()->actions())
        menu->setEnabled(!shown);
    for (QAction* action : window.findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        action->setEnabled(!shown);
    toolbar.setVisible(!shown);
}

void ApplyIconSet(QWidget& window, const ActionTable& table, IconSet set)
{
    for (const ToolAction& row : table.Actions()) {
        const QIcon icon = ToolIcon(row.icon, set);
        // An action that was never built is passed over, and so is the button of a menu-only row,
        // for which BuildActions makes none.
        if (auto* action = window.findChild<QAction*>(Q(row.name)))
            action->setIcon(icon);
        if (!row.button.empty())
            if (auto* button = window.findChild<QToolButton*>(Q(row.button)))
                button->setIcon(icon);
    }
}

void BuildActions(QMainWindow& window, QToolBar* toolbar, const ActionTable& table)
{
    // Holds the menus made so far. A parent must stand before its submenus in the table: a submenu
    // whose parent is not in here yet lands on the menu bar, or nowhere if it is a pop-up.
    std::map<std::string, QMenu*> menus;
    for (const ToolMenu& entry : table.Menus()) {
        // The window owns each menu, even a submenu or a pop-up, which is how PopupMenu can find
        // one that was added nowhere.
        auto* menu = new QMenu(Q(entry.text.defaultText), &window);
        menu->setObjectName(Q(entry.name));
        if (!entry.parent.empty() && menus.count(entry.parent))
            menus[entry.parent]->addMenu(menu);
        else if (!entry.popup)
            window.menuBar()->addMenu(menu);
        menus[entry.name] = menu;
    }
    // The handlers keep this pointer and not a copy of the table, while the row's name is copied
    // into each of them.
    const ActionTable* rows = &table;
    for (const ToolAction& row : table.Actions()) {
        auto* action = new QAction(ToolIcon(row.icon), Q(row.text.defaultText), &window);
        action->setObjectName(Q(row.name));
        if (!row.shortcut.empty())
            action->setShortcut(QKeySequence::fromString(Q(row.shortcut), QKeySequence::PortableText));
        const std::string name = row.name;
        QObject::connect(action, &QAction::triggered, &window, [rows, name] { rows->Trigger(name); });
        // Looked up with find, since the map's index operator would insert a null menu for an
        // unknown name. A command without a menu is added to the window itself, because a shortcut
        // works only while its action sits on some widget.
        const auto menu = menus.find(row.menu);
        if (menu != menus.end())
            menu->second->addAction(action);
        else
            window.addAction(action);
        if (toolbar && !row.button.empty() && row.place != ActionPlace::MenuOnly) {
            auto* button = new QToolButton(toolbar);
            button->setObjectName(Q(row.button));
            button->setIcon(action->icon());
            button->setToolButtonStyle(row.place == ActionPlace::ToolbarWithText ? Qt::ToolButtonTextBesideIcon
                                                                                 : Qt::ToolButtonIconOnly);
            // An icon-only button keeps its text for the desktop's accessibility.
            button->setText(Q(row.text.defaultText));
            button->setToolTip(Q(std::string(row.hint.defaultText) + row.hint.suffix));
            // The button runs the handler directly and not through the action, so disabling the
            // action leaves the button working. ShowRunPage therefore has to hide the toolbar as
            // well.
            QObject::connect(button, &QToolButton::clicked, &window, [rows, name] { rows->Trigger(name); });
            toolbar->addWidget(button);
        }
    }
}

// Searches by the name BuildActions set, so menus of the menu bar are found too; null when no menu
// carries the name.
QMenu* PopupMenu(QMainWindow& window, const std::string& name)
{
    return window.findChild<QMenu*>(Q(name));
}

void AttachPopupMenu(QMainWindow& window, QAbstractScrollArea& list, const std::string& name)
{
    // Qt emits customContextMenuRequested only under this policy. The menu is looked up at each
    // click, so the list may be attached before BuildActions has run.
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&list, &QWidget::customContextMenuRequested, &window, [&window, &list, name](const QPoint& at) {
        if (QMenu* popup = PopupMenu(window, name))
            popup->exec(list.viewport()->mapToGlobal(at));
    });
}

namespace {

// The tab widget whose page the object is, or none.
QTabWidget* TabsOfPage(QObject* object)
{
    // QTabWidget keeps its pages in an inner stack, so the tab widget is the page's grandparent.
    // The indexOf test rejects other widgets at that depth, such as children of the tab bar.
    auto* page = qobject_cast<QWidget*>(object);
    QWidget* stack = page ? page->parentWidget() : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

} // namespace

std::vector<std::string> ApplyTexts(QObject& root, const std::map<std::string, std::string>& texts)
{
    std::vector<std::string> missing;
    for (const auto& [target, text] : texts) {
        // For "cb_Drive.Hint" the dot is found at 8 and the name becomes "cb_Drive".
        const std::size_t dot = target.find(".Hint");
        const bool hint = dot != std::string::npos;
        const QString name = Q(hint ? target.substr(0, dot) : target);
        // findChild looks only below root, so root's own name is compared separately.
        QObject* object = root.objectName() == name ? &root : root.findChild<QObject*>(name);
        if (!object) {
            missing.push_back(target);
            continue;
        }
        if (auto* widget = qobject_cast<QWidget*>(object); widget && hint) {
            widget->setToolTip(Q(text));
        } else if (auto* menu = qobject_cast<QMenu*>(object)) {
            menu->setTitle(Q(text));
        } else if (auto* action = qobject_cast<QAction*>(object)) {
            action->setText(Q(text));
        } else if (auto* label = qobject_cast<QLabel*>(object)) {
            label->setText(Q(text));
        } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            button->setText(Q(text));
        } else if (QTabWidget* tabs = TabsOfPage(object)) {
            // Tried last, so a page that is itself a label or a button gets its own text and not
            // its tab's. The cast holds because TabsOfPage found the object to be a widget.
            tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(object)), Q(text));
        } else {
            // The object exists, but it is of a kind that takes no text here; it is reported like
            // an absent one.
            missing.push_back(target);
        }
    }
    return missing;
}

bool ApplyStyleSheetFile(QWidget& window, const std::string& file)
{
    QFile sheet(Q(file));
    // A failed open leaves the window's present sheet and the "theme" search path as they were.
    if (!sheet.open(QIODevice::ReadOnly))
        return false;
    // A sheet names its pictures as "theme:name.svg", beside the sheet.
    QDir::setSearchPaths(QStringLiteral("theme"), {QFileInfo(sheet).absolutePath()});
    // The search path must be set before this call, as Qt resolves the picture names while it
    // applies the sheet. The path holds for the whole application, so the last sheet loaded
    // decides it.
    window.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

namespace {

// Names of the two dynamic properties through which ResizeWithinScreen tells SavedSize what was
// asked for and what the window got.
constexpr const char* kAskedSize = "korvaneAskedSize";
constexpr const char* kGivenSize = "korvaneGivenSize";

// The desktop's title bar and borders; before the first show they are not
// known, so room for a title bar and borders is left.
QSize FrameAround(const QWidget& window)
{
    // Even a visible window can report no frame, for instance on a platform that draws none; the
    // estimate below then serves.
    if (window.isVisible()) {
        const QSize frame = window.frameGeometry().size() - window.size();
        if (frame.width() > 0 || frame.height() > 0)
            return frame;
    }
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {16, title + 16};
}

} // namespace

void ResizeWithinScreen(QWidget& window, int width, int height)
{
    const QSize asked(width, height);
    if (const QScreen* screen = window.screen() ? window.screen() : QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize frame = FrameAround(window);
        // Asked for 1200x900 on a free area of 1024x768 with a 16x40 frame, the window gets
        // 1008x728.
        window.resize(asked.boundedTo(area.size() - frame));
        // Measured from the window again, because its minimum or maximum size may have changed
        // what resize gave.
        const QSize outer = window.size() + frame;
        const QPoint at = window.pos();
        // QRect's right and bottom are the last pixel inside, hence the + 1. The inner max keeps
        // the upper bound from falling below the lower one when the window is larger than the
        // area, since std::clamp is undefined for such bounds.
        const QPoint inside(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
                            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
        if (inside != at)
            window.move(inside);
    } else {
        window.resize(asked);
    }
    window.setProperty(kAskedSize, asked);
    window.setProperty(kGivenSize, window.size());
}

QSize SavedSize(const QWidget& window)
{
    const QVariant asked = window.property(kAskedSize);
    // Asked 1200x900 and given 1008x728, a window still at 1008x728 yields 1200x900; once dragged
    // to 900x700 it yields 900x700. A window that never went through ResizeWithinScreen has no
    // such property and yields its own size.
    if (asked.isValid() && window.property(kGivenSize).toSize() == window.size())
        return asked.toSize();
    return window.size();
}

void FillComboBox(QComboBox& box, const std::vector<std::string>& items, int selected)
{
    // Blocks until the function returns, because clearing the box, adding the first entry and
    // selecting would each signal an index change. A caller that needs the handler's effect must
    // bring it about itself.
    const QSignalBlocker quiet(box);
    box.clear();
    for (const std::string& item : items)
        box.addItem(QString::fromStdString(item));
    // Needed even for -1, as Qt selects the first entry added to an empty box.
    box.setCurrentIndex(selected);
}

RecorderBar AddRecorderBar(QMainWindow& window, TToolMainForm& presenter, const char* toolbarName, int driveWidth,
                           bool speedBox)
{
    RecorderBar bar{window.addToolBar(QStringLiteral("Main")), nullptr, nullptr};
    bar.toolbar->setObjectName(QString::fromLatin1(toolbarName));
    bar.toolbar->setMovable(false);
    // Comes before the boxes are added, so the buttons stand to their left. Both this table and
    // the presenter must live as long as the window's handlers can run.
    BuildActions(window, bar.toolbar, presenter.Actions());
    bar.drive = NamedWidget<QComboBox>(bar.toolbar, "cb_Drive");
    bar.drive->setMinimumWidth(driveWidth);
    bar.toolbar->addWidget(bar.drive);
    QObject::connect(bar.drive, &QComboBox::currentIndexChanged, &window,
                     [&presenter](int index) { presenter.DriveChanged(index); });
    if (speedBox) {
        bar.speed = NamedWidget<QComboBox>(bar.toolbar, "cb_WriteSpeed");
        bar.toolbar->addWidget(bar.speed);
        QObject::connect(bar.speed, &QComboBox::currentIndexChanged, &window,
                         [&presenter] { presenter.WriteSpeedChosen(); });
    }
    return bar;
}

} // namespace Quorvex
