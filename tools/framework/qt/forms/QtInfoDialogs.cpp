/*
 * Builds the disc information window, a tree of the disc above a two-column list, and the about
 * box. Both constructors create their widgets first and pass the view to the presenter with Attach
 * at the end, so that the setters find the widgets in place. Text and rows come in through the
 * setters, while clicks and keys go back as calls on the presenter. Filling the tree is a free
 * function, so it works on a tree widget outside these dialogs too.
 */
#include "tools/framework/qt/forms/QtInfoDialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quorvex {

namespace {

// Kinds without a case of their own fall through to the plain disc icon, so a new image value
// still gets a picture. The two file system kinds share one icon.
QIcon DiscIcon(const QStyle* style, int image)
{
    switch (image) {
    case diSession: return style->standardIcon(QStyle::SP_DirIcon);
    case diDataTrack: return style->standardIcon(QStyle::SP_FileIcon);
    case diAudioTrack: return style->standardIcon(QStyle::SP_MediaVolume);
    case diAudioDisc: return style->standardIcon(QStyle::SP_MediaPlay);
    case diBootable: return style->standardIcon(QStyle::SP_ComputerIcon);
    case diUDF:
    case diISO9660: return style->standardIcon(QStyle::SP_DirClosedIcon);
    case diCDTextName: return style->standardIcon(QStyle::SP_FileDialogInfoView);
    default: return style->standardIcon(QStyle::SP_DriveCDIcon);
    }
}

// Recurses to the full depth of the node tree. Constructing an item with a parent appends it there
// and gives the parent ownership, so children keep the order of node.children.
void AddChildren(QTreeWidgetItem* parent, const DiscTreeNode& node, const QStyle* style)
{
    for (const DiscTreeNode& child : node.children) {
        auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(child.text)});
        item->setIcon(0, DiscIcon(style, child.image));
        // The icon cannot be turned back into a kind, so the image value is kept with the item as
        // well.
        item->setData(0, Qt::UserRole, child.image);
        AddChildren(item, child, style);
    }
}

void Recolour(QWidget* widget, const QColor& colour)
{
    // The palette is a copy, so the change takes effect only once it is set back on the widget.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void Enlarge(QLabel* label, int points, bool bold)
{
    QFont font = label->font();
    // The increase is relative to the label's current font: a 9 point label enlarged by 6 becomes
    // 15 points.
    font.setPointSizeF(font.pointSizeF() + points);
    font.setBold(bold);
    label->setFont(font);
}

} // namespace

// ---- QtDiscInfoDialog

QtDiscInfoDialog::QtDiscInfoDialog(QWidget* parent, Tfrm_Lorvico& presenter) : QtModalView(parent)
{
    resize(420, 420);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tv_Disc"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(27);
    // At 96 or 144 dpi the icons are 16 pixels, at 192 dpi they are 32.
    const int iconSize = logicalDpiX() > 150 ? 32 : 16;
    m_tree->setIconSize(QSize(iconSize, iconSize));
    m_info = new QTreeWidget(this);
    m_info->setObjectName(QStringLiteral("lw_Info"));
    m_info->setColumnCount(2);
    m_info->setHeaderHidden(true);
    m_info->setRootIsDecorated(false);
    m_info->header()->resizeSection(0, 85);
    m_info->header()->setStretchLastSection(true);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("btn_Ok"));
    m_ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    // The tree and the list share the height 3 to 2; the button has stretch 0 and keeps its own
    // height.
    layout->addWidget(m_tree, 3);
    layout->addWidget(m_info, 2);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    // The lambda keeps a reference to the presenter, which must therefore live as long as the
    // button can be clicked.
    connect(m_ok, &QPushButton::clicked, this, [&presenter] { presenter.OkClicked(); });
    presenter.Attach(*this);
}

void QtDiscInfoDialog::SetOkText(const std::string& text)
{
    m_ok->setText(QString::fromStdString(text));
}

// Qt keeps override cursors on a stack for the whole application. Each call with true pushes one
// and each call with false pops one, so the calls must come in pairs; two with true need two with
// false before the normal cursor returns.
void QtDiscInfoDialog::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FillDiscTree(QTreeWidget& tree, const DiscTreeNode& root)
{
    tree.clear();
    // The root needs its own item, because AddChildren only creates what lies below the item it is
    // given.
    auto* item = new QTreeWidgetItem(&tree, {QString::fromStdString(root.text)});
    item->setIcon(0, DiscIcon(tree.style(), root.image));
    item->setData(0, Qt::UserRole, root.image);
    AddChildren(item, root, tree.style());
    // Expanding comes last, since it acts on the items present at that moment.
    tree.expandAll();
}

void QtDiscInfoDialog::SetTree(const DiscTreeNode& root)
{
    FillDiscTree(*m_tree, root);
}

void QtDiscInfoDialog::SetRows(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // The tree widget owns its rows: clear() deletes the old ones, and those created below belong
    // to it through their constructor.
    m_info->clear();
    for (const auto& [caption, value] : rows)
        new QTreeWidgetItem(m_info, {QString::fromStdString(caption), QString::fromStdString(value)});
}

// ---- QtAboutDialog

QtAboutDialog::QtAboutDialog(QWidget* parent, Tfrm_About& presenter) : QtModalView(parent), m_presenter(presenter)
{
    Recolour(this, QColor(23, 23, 23));
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnl_About"));
    // A plain child widget does not paint its Window colour by itself; without this the dark
    // background set below would not show.
    m_panel->setAutoFillBackground(true);
    QPalette dark = m_panel->palette();
    dark.setColor(QPalette::Window, QColor(28, 38, 62));
    m_panel->setPalette(dark);
    auto* picture = new QLabel(m_panel);
    // The picture is 64 pixels wide at 96 dpi and 96 pixels at 144 dpi.
    const int size = logicalDpiX() > 120 ? 96 : 64;
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(size, size));
    m_name = new QLabel(m_panel);
    m_name->setObjectName(QStringLiteral("lbl_Name"));
    Enlarge(m_name, 6, true);
    Recolour(m_name, Qt::white);
    m_version = new QLabel(m_panel);
    m_version->setObjectName(QStringLiteral("lbl_Version"));
    Enlarge(m_version, 3, true);
    Recolour(m_version, Qt::white);
    m_versionText = new QLabel(m_panel);
    m_versionText->setObjectName(QStringLiteral("lbl_VersionText"));
    Recolour(m_versionText, QColor(250, 250, 250));
    m_link = new QLabel(m_panel);
    m_link->setObjectName(QStringLiteral("lbl_Link"));
    m_link->setCursor(Qt::PointingHandCursor);
    QFont underlined = m_link->font();
    underlined.setUnderline(true);
    m_link->setFont(underlined);
    Recolour(m_link, QColor(132, 181, 234));
    auto* text = new QVBoxLayout;
    text->addWidget(m_name);
    text->addWidget(m_version);
    text->addWidget(m_versionText);
    // Leaves a gap one text line high above the link, measured in the font of the version text so
    // that it scales with it.
    text->addSpacing(m_versionText->fontMetrics().height());
    text->addWidget(m_link);
    text->addStretch();
    auto* row = new QHBoxLayout(m_panel);
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    for (QWidget* closer : {m_panel, static_cast<QWidget*>(picture), static_cast<QWidget*>(m_name),
                            static_cast<QWidget*>(m_versionText), static_cast<QWidget*>(m_link)})
        closer->installEventFilter(this);
    presenter.Attach(*this);
}

void QtAboutDialog::SetProductName(const std::string& text)
{
    m_name->setText(QString::fromStdString(text));
}

void QtAboutDialog::SetVersionNumber(const std::string& text)
{
    m_version->setText(QString::fromStdString(text));
}

void QtAboutDialog::SetVersionText(const std::string& text)
{
    m_versionText->setText(QString::fromStdString(text));
}

void QtAboutDialog::SetLink(const std::string& text)
{
    m_link->setText(QString::fromStdString(text));
}

// Whichever key arrives here closes the box by way of the presenter. The base handler is not
// called, so QDialog's own treatment of Enter and Escape does not run as well.
void QtAboutDialog::keyPressEvent(QKeyEvent*)
{
    m_presenter.Dismissed();
}

bool QtAboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the release counts as a click; other events, the press included, take the base class's
    // path.
    if (event->type() != QEvent::MouseButtonRelease)
        return QtModalForm::eventFilter(watched, event);
    if (watched == m_link)
        m_presenter.LinkClicked();
    else
        m_presenter.Dismissed();
    // The event ends here. If it went on, a release on the link could pass from the label to the
    // panel, which is watched too, and one click would count both as a link click and as a
    // dismissal.
    return true;
}

} // namespace Quorvex
