/*
 * Builds the main window of the image burner and passes what the user does to the presenter. The
 * window keeps two pages in a stack, the image panel and the run panel, under one toolbar. Input
 * reaches the presenter through connected signals and an event filter, and the presenter answers
 * through the setters below, which just change widgets. A flag keeps the disc size box from
 * reporting the presenter's own changes as choices.
 */
#include "tools/image/draviko/qt/QtDravikoWindow.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/framework/qt/forms/QtWindowGeometry.h"
#include "tools/framework/qt/forms/QtWaitPanel.h"
#include "tools/image/draviko/DravikoPrepare.h"
#include "tools/image/draviko/qt/QtDravikoOptions.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// 0x00BBGGRR as the settings keep colours.
QColor ColorOf(unsigned value)
{
    // Red sits in the lowest byte: 0x00ABA601 gives red 0x01, green 0xA6 and blue 0xAB.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

} // namespace

void QtDravikoDialogs::Run(Tfrm_DravikoOptions& form)
{
    RunDialog<QtDravikoOptionsDialog>(m_parent, form);
}

void QtDravikoDialogs::Run(Tfrm_ImagePrepare& form)
{
    RunWaitPanel(m_parent, form, QStringLiteral("pnl_Scan"));
}

std::optional<unsigned> QtDravikoDialogs::ChooseColor(unsigned current)
{
    const QColor chosen = QColorDialog::getColor(ColorOf(current), m_parent);
    // A cancelled colour dialog returns an invalid colour, which becomes an empty result so the
    // caller can tell it from a choice.
    if (!chosen.isValid())
        return std::nullopt;
    // The inverse of ColorOf, so a colour survives the way through the dialog unchanged.
    return static_cast<unsigned>(chosen.red()) | static_cast<unsigned>(chosen.green()) << 8 |
           static_cast<unsigned>(chosen.blue()) << 16;
}

// The order matters: pages and toolbar come first, since the texts are put on widgets that already
// exist, and the presenter is attached last, when its calls find the widgets in place.
QtDravikoWindow::QtDravikoWindow(Draviko::Tfrm_Main& presenter)
    : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    setMinimumSize(408, 320);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(BuildImagePanel());
    m_panel = new QtRunPanel(m_pages);
    m_panel->OnCancel([this] { m_presenter.CancelClicked(); });
    m_panel->OnAdvance([this] { m_presenter.AdvanceClicked(); });
    m_pages->addWidget(m_panel);
    setCentralWidget(m_pages);
    BuildToolbar();
    const FormServices& services = presenter.Services();
    ApplyTexts(*this, presenter.Actions().Texts(services));
    ApplyTexts(*this, presenter.WindowTexts());
    const DravikoWindowSettings& settings = presenter.WindowSettings();
    // 880 by 680 stands in until a size has been stored. The size is set before maximizing, so
    // that the window has a normal size to return to.
    ResizeWithinScreen(*this, settings.width.value_or(880), settings.height.value_or(680));
    if (settings.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    presenter.Attach(*this);
}

void QtDravikoWindow::BuildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Main"));
    m_toolbar->setObjectName(QStringLiteral("pnl_Toolbar"));
    m_toolbar->setMovable(false);
    BuildActions(*this, m_toolbar, m_presenter.Actions());
    m_drive = new QComboBox(m_toolbar);
    m_drive->setObjectName(QStringLiteral("cb_Drive"));
    m_drive->setMinimumWidth(220);
    m_speed = new QComboBox(m_toolbar);
    m_speed->setObjectName(QStringLiteral("cb_WriteSpeed"));
    // The drive and speed boxes sit between the burn buttons and the recorder's.
    QAction* before = nullptr;
    // The search is by object name. If there is no such button, before stays null and insertWidget
    // appends both boxes at the end.
    for (QAction* action : m_toolbar->actions())
        if (QWidget* button = m_toolbar->widgetForAction(action);
            button && button->objectName() == QLatin1String("btn_Info")) {
            before = action;
            break;
        }
    m_toolbar->insertWidget(before, m_drive);
    m_toolbar->insertWidget(before, m_speed);
    // Connected while both boxes are still empty, so building them sends nothing to the presenter.
    connect(m_drive, &QComboBox::currentIndexChanged, this, [this](int index) { m_presenter.DriveChanged(index); });
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this] { m_presenter.WriteSpeedChosen(); });
}

QWidget* QtDravikoWindow::BuildImagePanel()
{
    auto* panel = new QWidget(m_pages);
    panel->setObjectName(QStringLiteral("pnl_Project"));
    panel->setAcceptDrops(true);
    // The panel is a plain QWidget, so its drag and drop events are handled in eventFilter instead
    // of a subclass.
    panel->installEventFilter(this);
    auto* layout = new QVBoxLayout(panel);
    layout->addStretch();
    auto* path = new QLabel(QStringLiteral("Disc image path:"), panel);
    path->setObjectName(QStringLiteral("lbl_Path"));
    layout->addWidget(path);
    auto* row = new QHBoxLayout();
    m_image = new QLineEdit(panel);
    m_image->setObjectName(QStringLiteral("txt_Image"));
    m_image->setReadOnly(true);
    // The path is chosen through Browse or by dropping an image: the field
    // shows the window's colour, not that of a box to type in.
    QPalette shown = m_image->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    m_image->setPalette(shown);
    auto* browse = new QPushButton(QStringLiteral("Browse"), panel);
    browse->setObjectName(QStringLiteral("btn_Browse"));
    row->addWidget(m_image, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* capacity = new QHBoxLayout();
    m_wheel = new QProgressBar(panel);
    m_wheel->setObjectName(QStringLiteral("prg_Data"));
    m_wheel->setRange(0, 100);
    // A progress bar has no clicked signal; eventFilter takes the mouse release as the click.
    m_wheel->installEventFilter(this);
    m_discSize = new QComboBox(panel);
    m_discSize->setObjectName(QStringLiteral("cb_Disc"));
    auto* texts = new QVBoxLayout();
    m_total = new QLabel(panel);
    m_total->setObjectName(QStringLiteral("lbl_Total"));
    m_free = new QLabel(panel);
    m_free->setObjectName(QStringLiteral("lbl_Free"));
    texts->addWidget(m_total);
    texts->addWidget(m_free);
    capacity->addWidget(m_wheel, 1);
    capacity->addWidget(m_discSize);
    capacity->addLayout(texts);
    layout->addLayout(capacity);
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] { m_presenter.BrowseClicked(); });
    connect(m_discSize, &QComboBox::currentIndexChanged, this, [this] {
        // The signal also comes when code changes the index, so it is held back while SetDiscItems
        // or SelectDisc is at work.
        if (!m_filling)
            m_presenter.DiscSizeChosen();
    });
    return panel;
}

// Watches the image panel and the capacity bar. Returning true ends the event there, so the
// widget's own handler does not see it.
bool QtDravikoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_wheel && event->type() == QEvent::MouseButtonRelease) {
        m_presenter.WheelClicked();
        return true;
    }
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // A drag that is not accepted here brings no drop event later, so content without URLs is
        // turned away on entry.
        if (enter->mimeData()->hasUrls())
            enter->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        std::vector<std::string> paths;
        // URLs that are not local files are left out, so the presenter can get an empty list.
        for (const QUrl& url : static_cast<QDropEvent*>(event)->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
        m_presenter.FilesDropped(paths);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void QtDravikoWindow::WindowClosing()
{
    DravikoWindowState state;
    TakeWindowSize(*this, state);
    m_presenter.Closing(state);
}

void QtDravikoWindow::ShowProcessPanel(bool shown)
{
    ShowRunPage(*this, *m_pages, *m_toolbar, shown);
}

void QtDravikoWindow::SetImagePath(const std::string& path)
{
    m_image->setText(Q(path));
}

void QtDravikoWindow::SetDiscItems(const std::vector<std::string>& items)
{
    // Clearing a filled box and adding the first item both move the current index, to -1 and then
    // 0; the flag keeps these moves from reaching DiscSizeChosen.
    m_filling = true;
    m_discSize->clear();
    for (const std::string& item : items)
        m_discSize->addItem(Q(item));
    m_filling = false;
}

void QtDravikoWindow::SelectDisc(int index)
{
    m_filling = true;
    m_discSize->setCurrentIndex(index);
    m_filling = false;
}

int QtDravikoWindow::SelectedDisc() const
{
    // Gives -1 while the box is empty.
    return m_discSize->currentIndex();
}

void QtDravikoWindow::SetDiscBoxEnabled(bool enabled)
{
    m_discSize->setEnabled(enabled);
}

void QtDravikoWindow::SetCapacity(int percent, unsigned color, const std::string& hint)
{
    // The percentage has to lie in 0 to 100: a QProgressBar ignores a value outside its range and
    // would keep the old bar.
    m_wheel->setValue(percent);
    m_wheel->setToolTip(Q(hint));
    // The colour goes in as text: 0x00ABA601 becomes "#01a6ab".
    m_wheel->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(ColorOf(color).name()));
}

void QtDravikoWindow::SetTotal(const std::string& text)
{
    m_total->setText(Q(text));
}

void QtDravikoWindow::SetFree(const std::string& text)
{
    m_free->setText(Q(text));
}

IRunPanelView& QtDravikoWindow::RunPanelView()
{
    return *m_panel;
}

} // namespace Quorvex
