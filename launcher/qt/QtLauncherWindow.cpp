/*
 * Builds the launcher's main window and its two modal dialogs from Qt widgets, and leaves the
 * decisions to presenter objects. Clicks on entries and arrow keys go to the presenter, which can
 * drive the window back through overrides such as ShowView, SetIconSet and SetTexts. Object names
 * tie the parts together: actions and menus are found by name and entry buttons are matched to the
 * tool table by name, so a changed name breaks the link. The constructor depends on its order:
 * actions first, then panels, then icons, and Attach last.
 */
#include "launcher/qt/QtLauncherWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Launcher {

using Quorvex::DisplayText;

namespace {

// A row of the Icons view is 102 high and its buttons 102 - 8 = 94, so a change here resizes the
// buttons too.
constexpr int kIconsRowHeight = 102;
constexpr int kIconsButtonWidth = 96;

// The update dialog: a message, the new version, and whether to keep
// checking.
class QtUpdateDialog : public Quorvex::QtModalForm, public IUpdateView {
public:
    // The click handlers keep a reference to form, so the form must outlive the dialog;
    // ShowUpdateDialog declares it first for that reason.
    QtUpdateDialog(Tfrm_Update& form, QWidget* parent) : QtModalForm(parent)
    {
        setObjectName("frm_Update");
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        auto* picture = new QLabel;
        picture->setPixmap(Quorvex::ToolIcon("system-software-update").pixmap(32, 32));
        top->addWidget(picture, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        m_message = new QLabel;
        m_message->setObjectName("lbl_Message");
        m_media = new QLabel;
        m_media->setObjectName("lbl_Media");
        QFont bold = m_media->font();
        bold.setBold(true);
        m_media->setFont(bold);
        m_download = new QLabel;
        m_download->setObjectName("lbl_Download");
        m_download->setWordWrap(true);
        texts->addWidget(m_message);
        texts->addWidget(m_media);
        texts->addWidget(m_download);
        top->addLayout(texts, 1);
        layout->addLayout(top);
        auto* bottom = new QHBoxLayout;
        m_dontCheck = new QCheckBox;
        m_dontCheck->setObjectName("chk_Ask");
        bottom->addWidget(m_dontCheck, 1);
        m_yes = new QPushButton;
        m_yes->setObjectName("btn_OK");
        // The default button is the one Enter presses.
        m_yes->setDefault(true);
        m_no = new QPushButton;
        m_no->setObjectName("btn_Cancel");
        bottom->addWidget(m_yes);
        bottom->addWidget(m_no);
        layout->addLayout(bottom);
        connect(m_yes, &QPushButton::clicked, this, [&form] { form.OkClicked(); });
        connect(m_no, &QPushButton::clicked, this, [&form] { form.CancelClicked(); });
        // Attach comes last because from here on the form knows the view and may call the setters,
        // which use the labels and buttons made above without a null check.
        form.Attach(*this);
    }
    void SetCaption(const std::string& text) override { setWindowTitle(DisplayText(text)); }
    void SetMessage(const std::string& text) override { m_message->setText(DisplayText(text)); }
    void SetMedia(const std::string& text) override { m_media->setText(DisplayText(text)); }
    void SetDownload(const std::string& text) override { m_download->setText(DisplayText(text)); }
    void SetDontCheckText(const std::string& text) override { m_dontCheck->setText(DisplayText(text)); }
    void SetButtonTexts(const std::string& yes, const std::string& no) override
    {
        m_yes->setText(DisplayText(yes));
        m_no->setText(DisplayText(no));
    }
    bool DontCheckChecked() const override { return m_dontCheck->isChecked(); }
    void Close() override { CloseForm(); }

private:
    // Qt's parent links own these widgets once their layouts hang on the dialog, so nothing
    // deletes them here. They have no initial value: the constructor must have created them before
    // a setter runs.
    QLabel* m_message;
    QLabel* m_media;
    QLabel* m_download;
    QCheckBox* m_dontCheck;
    QPushButton* m_yes;
    QPushButton* m_no;
};

// The settings dialog: five switches and the context-menu entry.
class QtSettingsDialog : public Quorvex::QtModalForm, public ISettingsDialogView {
public:
    // As in the update dialog, the handlers refer to form, which must live longer than the dialog.
    QtSettingsDialog(Tfrm_Settings& form, QWidget* parent) : QtModalForm(parent)
    {
        setObjectName("frm_Settings");
        auto* layout = new QVBoxLayout(this);
        // The loop goes through the addresses of the members, so each new box lands in its own
        // field. The order of the list is the order of the boxes from top to bottom, and it must
        // run before the names are set below.
        for (QCheckBox** box : {&m_askSave, &m_closeWindow, &m_preventSleep, &m_optimalSpeed, &m_saveLog, &m_shell}) {
            *box = new QCheckBox;
            layout->addWidget(*box);
        }
        m_askSave->setObjectName("Asktosave1");
        m_closeWindow->setObjectName("Closemainwindow1");
        m_preventSleep->setObjectName("Prevent1");
        m_optimalSpeed->setObjectName("Useoptimalburnspeed1");
        m_saveLog->setObjectName("Savelog1");
        m_shell->setObjectName("Shell1");
        auto* buttons = new QDialogButtonBox;
        // The button box places OK and Cancel in the order usual on the platform; SetTexts later
        // replaces only their captions.
        m_ok = buttons->addButton(QDialogButtonBox::Ok);
        m_ok->setObjectName("btn_OK");
        m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
        m_cancel->setObjectName("btn_Cancel");
        layout->addWidget(buttons);
        connect(m_ok, &QPushButton::clicked, this, [&form] { form.OkClicked(); });
        connect(m_cancel, &QPushButton::clicked, this, [&form] { form.CancelClicked(); });
        form.Attach(*this);
    }
    void SetTexts(const SettingsDialogTexts& texts) override
    {
        setWindowTitle(DisplayText(texts.caption));
        m_askSave->setText(DisplayText(texts.askSave));
        m_closeWindow->setText(DisplayText(texts.closeWindow));
        m_preventSleep->setText(DisplayText(texts.preventSleep));
        m_optimalSpeed->setText(DisplayText(texts.optimalSpeed));
        m_saveLog->setText(DisplayText(texts.saveLog));
        m_shell->setText(DisplayText(texts.shell));
        m_ok->setText(DisplayText(texts.ok));
        m_cancel->setText(DisplayText(texts.cancel));
    }
    // Counterpart of State: a switch added to one must be added to the other, or its value is lost
    // between showing the dialog and reading it back.
    void SetState(const SettingsDialogState& state) override
    {
        m_askSave->setChecked(state.switches.askSave);
        m_closeWindow->setChecked(state.switches.closeWindow);
        m_preventSleep->setChecked(state.switches.preventSleep);
        m_optimalSpeed->setChecked(state.switches.optimalSpeed);
        m_saveLog->setChecked(state.switches.saveLog);
        m_shell->setChecked(state.shell);
    }
    SettingsDialogState State() const override
    {
        // The values are matched by position, not by name, and all of them are bools, so the
        // compiler would not notice two swapped switches. The inner braces fill the switches, the
        // last value is the context-menu entry.
        return {{m_askSave->isChecked(), m_closeWindow->isChecked(), m_preventSleep->isChecked(),
                 m_optimalSpeed->isChecked(), m_saveLog->isChecked()},
                m_shell->isChecked()};
    }
    void Close() override { CloseForm(); }

private:
    QCheckBox* m_askSave = nullptr;
    QCheckBox* m_closeWindow = nullptr;
    QCheckBox* m_preventSleep = nullptr;
    QCheckBox* m_optimalSpeed = nullptr;
    QCheckBox* m_saveLog = nullptr;
    QCheckBox* m_shell = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The desktop theme's icon, else a disc: every button shows a picture.
QIcon IconOrDisc(const std::string& name)
{
    QIcon icon = Quorvex::ToolIcon(name);
    return icon.isNull() ? Quorvex::ToolIcon("media-optical") : icon;
}

// An entry's picture in an icon set.
QIcon EntryIcon(const ToolEntry& entry, IconSet set)
{
    // The category's enum value is its position in kCategories.
    const std::string categoryIcon = kCategories[static_cast<std::size_t>(entry.category)].icon;
    // Classic takes the category's picture at once. Alternative tries the symbolic variant and,
    // when the theme has none, leaves the switch and goes on like Default. For an icon named "x"
    // the search runs "x-symbolic", "x", the category's icon, then the disc.
    switch (set) {
    case IconSet::Classic: return IconOrDisc(categoryIcon);
    case IconSet::Alternative: {
        QIcon symbolic = QIcon::fromTheme(QString::fromStdString(std::string(entry.icon) + "-symbolic"));
        if (!symbolic.isNull())
            return symbolic;
        break;
    }
    case IconSet::Default: break;
    }
    QIcon own = QIcon::fromTheme(entry.icon);
    return own.isNull() ? IconOrDisc(categoryIcon) : own;
}

} // namespace

bool StartProgramDetached(const std::string& path, const std::vector<std::string>& arguments)
{
    QStringList words;
    for (const std::string& word : arguments)
        words << QString::fromStdString(word);
    // The arguments stay separate words, so one with spaces reaches the tool whole. Being
    // detached, the tool keeps running when the launcher ends.
    return QProcess::startDetached(QString::fromStdString(path), words);
}

void UseInstalledIcons(const std::string& programFolder)
{
    // Two levels up from the program folder is the prefix: "/usr/lib/korvane" gives
    // "/usr/share/icons/hicolor/scalable/apps" once cleanPath has removed the "..".
    const QString icons =
        QDir::cleanPath(QString::fromStdString(programFolder) + "/../../share/icons/hicolor/scalable/apps");
    // The folder is added to the existing fallback paths, and the test keeps a second call from
    // adding it twice.
    QStringList paths = QIcon::fallbackSearchPaths();
    if (!paths.contains(icons))
        QIcon::setFallbackSearchPaths(paths << icons);
    // Without a desktop theme Qt looks no icon up by name at all; the
    // freedesktop base theme lets it reach the folder above.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
}

QtLauncherWindow::QtLauncherWindow(Tfrm_Main& presenter, Quorvex::FormServices& services, ShellExtension& shell)
    : m_presenter(presenter), m_services(services), m_shell(shell)
{
    setObjectName("frm_Main");
    setWindowTitle(Quorvex::kProductTitle);
    setMinimumSize(560, 480);
    // The actions and menus must exist before the lines below: Action and findChild return null
    // for a name not yet built, and the results are used unchecked.
    Quorvex::BuildActions(*this, nullptr, presenter.Actions());

    // An action group is exclusive by default, so checking one view's action unchecks the other
    // two. ShowView relies on this and only ever checks.
    auto* viewGroup = new QActionGroup(this);
    for (const char* name : {"Horizontal1", "Buttons1", "Categories1"}) {
        QAction* action = Action(name);
        action->setCheckable(true);
        viewGroup->addAction(action);
    }
    auto* iconGroup = new QActionGroup(this);
    for (const char* name : {"Default2", "Windows111", "Classicicons1"}) {
        QAction* action = Action(name);
        action->setCheckable(true);
        iconGroup->addAction(action);
    }
    Action("Default2")->setChecked(true);
    QAction* updates = Action("Checkforupdates1");
    updates->setCheckable(true);
    // The entry stays hidden until RevealCheckForUpdates, but its check mark already holds the
    // setting that CheckForUpdates returns.
    updates->setVisible(false);
    m_themeMenu = findChild<QMenu*>("Theme1");
    ArrangeMenus();
    m_themeGroup = new QActionGroup(this);

    m_panels = new QStackedWidget;
    m_iconsPanel = BuildIconsPanel();
    m_buttonsPanel = BuildButtonsPanel();
    m_categoriesPanel = BuildCategoriesPanel();
    m_panels->addWidget(m_iconsPanel);
    m_panels->addWidget(m_buttonsPanel);
    m_panels->addWidget(m_categoriesPanel);
    setCentralWidget(m_panels);
    // The first call of statusBar() creates the bar. It starts hidden, and ShowView shows it for
    // the Icons view alone.
    statusBar()->setObjectName("pnl_Hint");
    statusBar()->hide();
    // Lets the window itself take the keyboard focus, by Tab or click, so that keyReleaseEvent can
    // get the arrow keys.
    setFocusPolicy(Qt::StrongFocus);

    // Must follow the panels: it walks m_entryButtons, which BuildIconsPanel and
    // BuildCategoriesPanel fill.
    SetIconSet(IconSet::Default);
    const int designedWidth = 700, designedHeight = 520;
    resize(designedWidth, designedHeight);
    // Last of all, because the presenter may call any view method from here on. It is also told
    // the designed size, which the window has just been given.
    presenter.Attach(*this, designedWidth, designedHeight);
}

// The table builds each menu's submenus first; the File menu keeps them
// there, the View menu shows its views first, then icon sets and themes.
void QtLauncherWindow::ArrangeMenus()
{
    auto* file = findChild<QMenu*>("File1");
    // insertSeparator puts the line in front of the named action, so each of these entries begins
    // a new group.
    file->insertSeparator(Action("Openlog1"));
    file->insertSeparator(Action("Restoredefaults1"));
    file->insertSeparator(Action("Exit1"));
    auto* view = findChild<QMenu*>("View1");
    for (const char* name : {"Icons1", "Theme1"}) {
        auto* submenu = findChild<QMenu*>(name);
        // Removing the menu's action takes the submenu out of View1 without deleting it, so the
        // same object can be added again at the end. The result is the views, a line, Icons1, a
        // line, Theme1.
        view->removeAction(submenu->menuAction());
        view->addSeparator();
        view->addMenu(submenu);
    }
    auto* help = findChild<QMenu*>("Help1");
    help->insertSeparator(Action("Checkforupdates1"));
    help->insertSeparator(Action("About1"));
}

// Searches all descendants by object name. An unknown name gives null, which the callers in this
// class do not test, so the names they pass must match the action table exactly.
QAction* QtLauncherWindow::Action(const char* name) const
{
    return findChild<QAction*>(name);
}

QWidget* QtLauncherWindow::BuildIconsPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName("pnl_Classic");
    auto* grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(20);
    // The next free column of each row. A category is a row here, so the third entry of category 1
    // goes to row 1, column 2.
    std::array<int, kCategoryCount> column{};
    for (const ToolEntry& entry : kToolEntries) {
        const int row = static_cast<int>(entry.category);
        auto* button = new QToolButton;
        button->setObjectName(QString::fromStdString(IconsButton(entry)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(kIconsButtonWidth, kIconsRowHeight - 8);
        // Routes the button's events through eventFilter, which shows its hint in the status bar.
        button->installEventFilter(this);
        // The position comes from the element's address, so the loop variable must stay a
        // reference into kToolEntries; with a copy the subtraction would be meaningless.
        // StartEntry gets this index.
        const int index = static_cast<int>(&entry - kToolEntries.data());
        connect(button, &QToolButton::clicked, this, [this, index] { m_presenter.StartEntry(index); });
        grid->addWidget(button, row, column[static_cast<std::size_t>(row)]++);
        // Collected for SetIconSet and SetTexts, which handle the buttons of this view and of the
        // Categories view in one pass.
        m_entryButtons.push_back(button);
    }
    return panel;
}

QWidget* QtLauncherWindow::BuildButtonsPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName("pnl_Buttons");
    auto* outer = new QGridLayout(panel);
    auto* block = new QGridLayout;
    block->setVerticalSpacing(8);
    // The Icons grid turned on its side: a category is a column and its entries run downwards.
    // These buttons carry no picture and are not added to m_entryButtons.
    std::array<int, kCategoryCount> row{};
    for (const ToolEntry& entry : kToolEntries) {
        const int category = static_cast<int>(entry.category);
        auto* button = new QPushButton;
        button->setObjectName(QString::fromStdString(PlainButton(entry)));
        button->setMinimumSize(129, 36);
        const int index = static_cast<int>(&entry - kToolEntries.data());
        connect(button, &QPushButton::clicked, this, [this, index] { m_presenter.StartEntry(index); });
        block->addWidget(button, row[static_cast<std::size_t>(category)]++, category);
    }
    // Centring keeps the block at its natural size in the middle when the window grows.
    outer->addLayout(block, 0, 0, Qt::AlignCenter);
    return panel;
}

QWidget* QtLauncherWindow::BuildCategoriesPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName("pnl_Modern");
    auto* layout = new QHBoxLayout(panel);
    auto* column = new QVBoxLayout;
    m_pages = new QStackedWidget;
    // The pages must all exist before the entry loop below, which looks up each entry's page by
    // its category number.
    for (int i = 0; i < kCategoryCount; ++i) {
        const CategoryEntry& category = kCategories[static_cast<std::size_t>(i)];
        auto* button = new QToolButton;
        button->setObjectName(category.button);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(IconOrDisc(category.icon));
        button->setFixedWidth(160);
        // No button group joins these buttons; ShowCategory sets the check mark of each one.
        connect(button, &QToolButton::clicked, this, [this, i] { m_presenter.SelectCategory(i); });
        column->addWidget(button);
        m_categoryButtons[static_cast<std::size_t>(i)] = button;
        auto* page = new QWidget;
        page->setObjectName(category.page);
        new QVBoxLayout(page);
        m_pages->addWidget(page);
    }
    column->addStretch(1);
    for (const ToolEntry& entry : kToolEntries) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromStdString(CategoryButton(entry)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setMinimumHeight(72);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const int index = static_cast<int>(&entry - kToolEntries.data());
        connect(button, &QToolButton::clicked, this, [this, index] { m_presenter.StartEntry(index); });
        m_pages->widget(static_cast<int>(entry.category))->layout()->addWidget(button);
        m_entryButtons.push_back(button);
    }
    // Only now that each page has its buttons can the stretch go beneath them and hold them at the
    // top. The cast is sound because each page was given a QVBoxLayout above.
    for (int i = 0; i < kCategoryCount; ++i)
        static_cast<QVBoxLayout*>(m_pages->widget(i)->layout())->addStretch(1);
    layout->addLayout(column);
    layout->addWidget(m_pages, 1);
    return panel;
}

void QtLauncherWindow::ShowView(LauncherView view)
{
    switch (view) {
    case LauncherView::Icons:
        m_panels->setCurrentWidget(m_iconsPanel);
        statusBar()->show();
        Action("Horizontal1")->setChecked(true);
        break;
    case LauncherView::Buttons:
        m_panels->setCurrentWidget(m_buttonsPanel);
        statusBar()->hide();
        Action("Buttons1")->setChecked(true);
        break;
    case LauncherView::Categories:
        m_panels->setCurrentWidget(m_categoriesPanel);
        statusBar()->hide();
        Action("Categories1")->setChecked(true);
        break;
    }
}

// A negative index means no category: no button stays checked and the page area is hidden.
void QtLauncherWindow::ShowCategory(int index)
{
    for (int i = 0; i < kCategoryCount; ++i)
        m_categoryButtons[static_cast<std::size_t>(i)]->setChecked(i == index);
    m_pages->setVisible(index >= 0);
    if (index >= 0)
        m_pages->setCurrentIndex(index);
}

void QtLauncherWindow::SetSize(int width, int height)
{
    Quorvex::ResizeWithinScreen(*this, width, height);
}

void QtLauncherWindow::SetCheckForUpdates(bool checked)
{
    Action("Checkforupdates1")->setChecked(checked);
}

bool QtLauncherWindow::CheckForUpdates() const
{
    return Action("Checkforupdates1")->isChecked();
}

void QtLauncherWindow::RevealCheckForUpdates()
{
    Action("Checkforupdates1")->setVisible(true);
}

void QtLauncherWindow::SetIconSet(IconSet set)
{
    m_iconSet = set;
    // Keeps the menu in step when the set is chosen in code; the exclusive group unchecks the
    // other two.
    Action(set == IconSet::Classic       ? "Classicicons1"
           : set == IconSet::Alternative ? "Windows111"
                                         : "Default2")
        ->setChecked(true);
    // The larger pictures above 150 pixels per inch.
    const bool dense = screen() && screen()->logicalDotsPerInch() > 150;
    // At 96 pixels per inch Classic gets 32 and the other sets 36; at 192 they get 48 and 72.
    // Exactly 150, or a window without a screen, counts as not dense.
    const int size = set == IconSet::Classic ? (dense ? 48 : 32) : (dense ? 72 : 36);
    for (QToolButton* button : m_entryButtons) {
        // The object name is a four-character prefix followed by the entry's name. IconsButton and
        // CategoryButton must keep to that form, or the button gets no picture; a name under four
        // characters would make substr throw.
        const std::string name = button->objectName().toStdString().substr(4);
        for (const ToolEntry& entry : kToolEntries)
            if (name == entry.name) {
                button->setIcon(EntryIcon(entry, set));
                button->setIconSize(QSize(size, size));
            }
    }
}

void QtLauncherWindow::SetThemes(const std::vector<ThemeEntry>& themes)
{
    // Deleting an action also takes it out of the menu and the group. The list is cleared right
    // after, so no dangling pointer stays for CheckTheme.
    for (QAction* action : m_themeActions)
        delete action;
    m_themeActions.clear();
    for (std::size_t i = 0; i < themes.size(); ++i) {
        QAction* action = m_themeMenu->addAction(QString::fromStdString(themes[i].caption));
        action->setCheckable(true);
        m_themeGroup->addAction(action);
        // The handler keeps the position in themes, so ApplyTheme and CheckTheme count in the same
        // way.
        const int index = static_cast<int>(i);
        connect(action, &QAction::triggered, this, [this, index] { m_presenter.ApplyTheme(index); });
        m_themeActions.push_back(action);
        if (i == 0)
            m_themeMenu->addSeparator();
    }
}

// setChecked does not send triggered, so marking a theme here does not call ApplyTheme again. An
// index outside the list is ignored.
void QtLauncherWindow::CheckTheme(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_themeActions.size())
        m_themeActions[static_cast<std::size_t>(index)]->setChecked(true);
}

bool QtLauncherWindow::ApplyStyleSheet(const std::string& file)
{
    // An empty name means no style sheet: the present one is dropped, which counts as success.
    if (file.empty()) {
        setStyleSheet({});
        return true;
    }
    return Quorvex::ApplyStyleSheetFile(*this, file);
}

void QtLauncherWindow::SetTexts(const std::map<std::string, std::string>& texts)
{
    m_unmatched = Quorvex::ApplyTexts(*this, texts);
    // Copied after ApplyTexts, so that a tool tip it has just changed reaches the status tip as
    // well.
    for (QToolButton* button : m_entryButtons)
        button->setStatusTip(button->toolTip());
}

void QtLauncherWindow::ShowUpdateDialog(const std::string& newVersion)
{
    // The form is declared before the dialog and so destroyed after it, as the dialog's handlers
    // need. The function passed in carries the user's choice back to the menu's check mark.
    Tfrm_Update form(m_services, newVersion, [this](bool on) { SetCheckForUpdates(on); });
    QtUpdateDialog dialog(form, this);
    dialog.exec();
}

void QtLauncherWindow::ShowSettingsDialog()
{
    Tfrm_Settings form(m_services, m_presenter.Switches(), m_shell);
    QtSettingsDialog dialog(form, this);
    dialog.exec();
}

void QtLauncherWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window appears, but FirstShown must run once. The flag
    // is set before the call, so a show event that arrives during it does not start it again.
    if (!m_shown) {
        m_shown = true;
        m_presenter.FirstShown();
    }
}

void QtLauncherWindow::closeEvent(QCloseEvent* event)
{
    // The presenter hears of it first, while the window still has its size and settings to read.
    m_presenter.Closing();
    QMainWindow::closeEvent(event);
}

void QtLauncherWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        m_presenter.ArrowUp();
    else if (event->key() == Qt::Key_Down)
        m_presenter.ArrowDown();
    // The key is passed on as well, so handling the arrows here does not take them from the base
    // class.
    QMainWindow::keyReleaseEvent(event);
}

bool QtLauncherWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The Icons view's strip shows the hint of the button under the mouse.
    if (event->type() == QEvent::Enter)
        if (auto* button = qobject_cast<QToolButton*>(watched))
            statusBar()->showMessage(" " + button->toolTip());
    // The event is only watched, not used up, so the button still reacts to the mouse as usual.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace Launcher
