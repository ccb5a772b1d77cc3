/*
 * Builds the editor page of a disc compilation and turns clicks, keys, drops and combo choices
 * into calls on the CompilationEditor presenter, which drives the page back through the setters.
 * The page keeps no compilation data: a row is known only by its index in the list, so SetRows,
 * Select, Selection and the drag calls all rely on the same order. Setters that could set off
 * change signals are shielded by m_filling or a QSignalBlocker, so a refresh is not mistaken for a
 * user's action. The constructor attaches the page to the presenter as its last step, once the
 * widgets and connections exist.
 */
#include "tools/framework/compilation/qt/QtCompilationEditor.h"

#include <QClipboard>
#include <QColorDialog>
#include <QMouseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace Quorvex {

// The list: keys of the editor, files dropped from outside, rows dragged
// onto folder rows inside it.
class QtFileList : public QTreeWidget {
public:
    QtFileList(QWidget* parent, CompilationEditor& presenter) : QTreeWidget(parent), m_presenter(presenter)
    {
        setObjectName(QStringLiteral("lw_Files"));
        setRootIsDecorated(false);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DragDrop);
        setColumnCount(4);
        header()->setSectionsClickable(true);
        // Sorting by Qt would reorder the rows and break the match between a row's index and the
        // order handed to SetRows. A header click is reported through ColumnClicked instead.
        setSortingEnabled(false);
    }

protected:
    // These keys act only while the list has the focus, so Backspace or Delete in the disc name
    // box still edits text. The handled keys return before the base class sees them; the rest,
    // such as the arrows, fall through to QTreeWidget for navigation.
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: m_presenter.RowActivated(); return;
        case Qt::Key_Backspace: m_presenter.ParentClicked(); return;
        case Qt::Key_Delete: m_presenter.RemoveClicked(); return;
        case Qt::Key_Insert: m_presenter.NewFolderClicked(); return;
        case Qt::Key_F2: m_presenter.RenameClicked(); return;
        case Qt::Key_F4: m_presenter.PropertiesClicked(); return;
        default: break;
        }
        // Only the Ctrl bit is tested, so Ctrl+Shift+D counts too. The switch above ignores
        // modifiers altogether.
        if (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_D) {
            m_presenter.AddClicked();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // The source is this list only for a drag begun in it; a drag from another program has no
        // source widget and must carry URLs to be let in.
        if (event->source() == this || event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->source() != this) {
            if (event->mimeData()->hasUrls())
                event->acceptProposedAction();
            else
                event->ignore();
            return;
        }
        // The rows are all top-level items, so the row of the index under the pointer is the list
        // position the presenter expects. Over empty space the index is invalid and the move is
        // refused.
        const QModelIndex target = indexAt(event->position().toPoint());
        if (target.isValid() && m_presenter.DragAccepted(target.row()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent* event) override
    {
        if (event->source() == this) {
            const QModelIndex target = indexAt(event->position().toPoint());
            // Moving the entries is left to the presenter. With a move action reported back, the
            // item view would delete the dragged rows itself once the drag ended; the ignore
            // action prevents that.
            event->setDropAction(Qt::IgnoreAction);
            event->accept();
            if (target.isValid())
                m_presenter.DragDropped(target.row());
            return;
        }
        // Only local files can be added, so web links and other remote URLs are dropped. If none
        // are left, the presenter is not called at all.
        std::vector<std::string> paths;
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
        event->acceptProposedAction();
        if (!paths.empty())
            m_presenter.FilesDropped(paths);
    }

private:
    CompilationEditor& m_presenter;
};

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QPushButton* ToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setFlat(true);
    return button;
}

} // namespace

QtCompilationEditor::QtCompilationEditor(QWidget* parent, CompilationEditor& presenter)
    : QWidget(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("pnl_Project"));
    auto* add = ToolButton(this, "btn_Add", QStyle::SP_FileDialogNewFolder);
    add->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    auto* paste = ToolButton(this, "btn_Paste", QStyle::SP_DialogApplyButton);
    auto* newFolder = ToolButton(this, "btn_NewFolder", QStyle::SP_FileDialogNewFolder);
    m_properties = ToolButton(this, "btn_Properties", QStyle::SP_FileDialogInfoView);
    m_remove = ToolButton(this, "btn_Remove", QStyle::SP_TrashIcon);
    // Both buttons start disabled and change only through SetPropertiesEnabled and
    // SetRemoveEnabled.
    m_properties->setEnabled(false);
    m_remove->setEnabled(false);
    auto* toolbar = new QHBoxLayout;
    for (QPushButton* button : {add, paste, newFolder, m_properties, m_remove})
        toolbar->addWidget(button);
    toolbar->addStretch();

    m_discName = new QLineEdit(this);
    m_discName->setObjectName(QStringLiteral("txt_DiscName"));
    m_discName->setAlignment(Qt::AlignCenter);
    m_discName->setMaximumWidth(200);
    m_path = new QComboBox(this);
    m_path->setObjectName(QStringLiteral("cb_Path"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(m_discName);
    boxes->addWidget(m_path, 1);

    m_list = new QtFileList(this, presenter);
    // The note is a child of the viewport and belongs to no layout, so it floats over the rows.
    // Its size comes from SetTexts and its position from ShowNote.
    m_note = new QLabel(m_list->viewport());
    m_note->setObjectName(QStringLiteral("lbl_Note"));
    m_note->setCursor(Qt::PointingHandCursor);
    m_note->setStyleSheet(QStringLiteral("color: grey; text-decoration: underline;"));

    m_wheel = new QProgressBar(this);
    m_wheel->setObjectName(QStringLiteral("prg_Data"));
    m_wheel->setRange(0, 100);
    m_disc = new QComboBox(this);
    m_disc->setObjectName(QStringLiteral("cb_Disc"));
    for (const char* item : {"CD", "DVD", "DVD DL", "Blu-ray", "Blu-ray DL", "Blu-ray XL", "Blu-ray XL"})
        m_disc->addItem(QString::fromLatin1(item));
    // The start choice is made before the combo is connected, so it does not reach the presenter
    // as a MediumChosen call.
    m_disc->setCurrentIndex(1);
    m_fileSystem = new QComboBox(this);
    m_fileSystem->setObjectName(QStringLiteral("cb_FS"));
    m_fileSystem->addItems({QStringLiteral("UDF"), QStringLiteral("ISO"), QStringLiteral("ISO+UDF")});
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lbl_Total"));
    m_free = new QLabel(this);
    m_free->setObjectName(QStringLiteral("lbl_Free"));
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("lbl_Current"));
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(m_wheel);
    sizes->addWidget(m_disc);
    sizes->addWidget(m_fileSystem);
    sizes->addWidget(m_total, 1);
    sizes->addWidget(m_free);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addLayout(boxes);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_current);
    layout->addLayout(sizes);

    connect(add, &QPushButton::clicked, this, [this] { m_presenter.AddClicked(); });
    connect(paste, &QPushButton::clicked, this, [this] { m_presenter.Paste(ClipboardFiles()); });
    // Labels and progress bars have no clicked signal, so eventFilter watches these two for mouse
    // releases.
    m_note->installEventFilter(this);
    m_wheel->installEventFilter(this);
    connect(m_discName, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_presenter.DiscNameEdited(text.toStdString()); });
    connect(newFolder, &QPushButton::clicked, this, [this] { m_presenter.NewFolderClicked(); });
    connect(m_properties, &QPushButton::clicked, this, [this] { m_presenter.PropertiesClicked(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { m_presenter.RemoveClicked(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { m_presenter.RowActivated(); });
    // Filling or selecting from code fires this signal as well; m_filling keeps those changes from
    // going back to the presenter as the user's.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            m_presenter.SelectionChanged();
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_presenter.ColumnClicked(column); });
    // The activated signal comes only from a user's choice, even when the same entry is picked
    // again, and not from setCurrentIndex.
    connect(m_path, &QComboBox::activated, this, [this](int index) { m_presenter.PathChosen(index); });
    // Shared by both combos: whichever one changes, the presenter gets the pair of current
    // indexes.
    auto medium = [this] {
        if (!m_filling)
            m_presenter.MediumChosen(m_disc->currentIndex(), m_fileSystem->currentIndex());
    };
    connect(m_disc, &QComboBox::currentIndexChanged, this, medium);
    connect(m_fileSystem, &QComboBox::currentIndexChanged, this, medium);
    // Must stay last, since the presenter may call any setter from here on and those use the
    // widgets created above.
    presenter.Attach(*this);
}

// Makes the note act like the add button and the wheel open the colour choice. Returning true ends
// the handling of that release; every other event goes on to the base class.
bool QtCompilationEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_note) {
            m_presenter.AddClicked();
            return true;
        }
        if (watched == m_wheel) {
            m_presenter.DiscColorClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool QtCompilationEditor::DiscNameFocused() const
{
    return m_discName->hasFocus();
}

void QtCompilationEditor::PasteIntoDiscName()
{
    m_discName->paste();
}

void QtCompilationEditor::SelectDiscNameText()
{
    m_discName->selectAll();
}

// Yields an empty list when the clipboard holds no data or no local files, and the caller passes
// that on to Paste as it is.
std::vector<std::string> QtCompilationEditor::ClipboardFiles() const
{
    std::vector<std::string> paths;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

// Colours travel as one number with red in the lowest byte, then green, then blue. For example,
// 0xFF8000 splits into red 0, green 128 and blue 255. Cancelling the dialog gives an invalid
// colour, which is returned as an empty optional.
std::optional<std::uint32_t> QtCompilationEditor::ChooseColor(std::uint32_t current)
{
    const QColor initial(static_cast<int>(current & 0xFF), static_cast<int>((current >> 8) & 0xFF),
                         static_cast<int>((current >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(initial, this);
    if (!chosen.isValid())
        return std::nullopt;
    return Rgb(static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
               static_cast<std::uint8_t>(chosen.blue()));
}

// A key ending in ".Hint" sets the tooltip of the button whose object name comes before the dot:
// "btn_Add.Hint" is cut to "btn_Add" and looked up among the children. The object names set in the
// constructor are therefore part of the contract. Keys that match nothing are skipped.
void QtCompilationEditor::SetTexts(const std::map<std::string, std::string>& texts)
{
    for (const auto& [target, text] : texts) {
        const std::size_t dot = target.find(".Hint");
        if (dot != std::string::npos) {
            if (auto* button = findChild<QPushButton*>(Q(target.substr(0, dot))))
                button->setToolTip(Q(text));
        } else if (target == "lbl_Note") {
            m_note->setText(Q(text));
            // With no layout to size it, the label must be fitted to its new text here; ShowNote
            // uses the resulting width and height for centring.
            m_note->adjustSize();
        }
    }
}

void QtCompilationEditor::SetColumnCaptions(const std::vector<std::string>& captions)
{
    QStringList labels;
    for (const std::string& caption : captions)
        labels << Q(caption);
    m_list->setHeaderLabels(labels);
    // The four columns fit the window's default width, "Modified" included.
    const int widths[] = {300, 120, 180, 150};
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[i]);
}

// Rebuilds the whole list, so the old selection is lost and the presenter is not told; it has to
// restore it with Select if wanted. The order of rows becomes the index used in later calls.
void QtCompilationEditor::SetRows(const std::vector<EditorRow>& rows)
{
    m_filling = true;
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    for (const EditorRow& row : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, Q(row.caption));
        item->setText(1, Q(row.sub[0]));
        item->setText(2, Q(row.sub[1]));
        item->setText(3, Q(row.sub[2]));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(0, style()->standardIcon(row.folderIcon ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        items.push_back(item);
    }
    // The list takes ownership of the items. Adding them in one call spares the view an update for
    // each row.
    m_list->addTopLevelItems(items);
    m_filling = false;
}

// Walks the list from top to bottom, so the indexes come out in ascending order whatever order the
// rows were clicked in.
std::vector<int> QtCompilationEditor::Selection() const
{
    std::vector<int> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

// Replaces the selection without reporting it. An index outside the list, such as -1 for no focus,
// yields no item and is passed over.
void QtCompilationEditor::Select(const std::vector<int>& rows, int focused)
{
    m_filling = true;
    m_list->clearSelection();
    for (int row : rows)
        if (QTreeWidgetItem* item = m_list->topLevelItem(row))
            item->setSelected(true);
    if (QTreeWidgetItem* item = m_list->topLevelItem(focused)) {
        // NoUpdate moves only the keyboard focus; the default would select this row alone and undo
        // the selection made above.
        m_list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        m_list->scrollToItem(item);
    }
    m_filling = false;
}

void QtCompilationEditor::SetPathItems(const std::vector<std::string>& items, int selected)
{
    const QSignalBlocker block(m_path);
    m_path->clear();
    for (const std::string& item : items)
        m_path->addItem(Q(item));
    m_path->setCurrentIndex(selected);
}

void QtCompilationEditor::SetDiscName(const std::string& text)
{
    const QSignalBlocker block(m_discName);
    m_discName->setText(Q(text));
}

void QtCompilationEditor::SetSortArrow(int column, bool ascending)
{
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void QtCompilationEditor::SetSummary(const std::string& text)
{
    m_current->setText(Q(text));
}

void QtCompilationEditor::SetRemoveEnabled(bool enabled)
{
    m_remove->setEnabled(enabled);
}

void QtCompilationEditor::SetPropertiesEnabled(bool enabled)
{
    m_properties->setEnabled(enabled);
}

// Centres by halving the spare space: a viewport 700 wide and a note 200 wide put it at x = 250.
// The texts must have been set before, as the note's size comes from them.
void QtCompilationEditor::ShowNote(bool shown)
{
    m_note->setVisible(shown);
    m_note->move((m_list->viewport()->width() - m_note->width()) / 2,
                 (m_list->viewport()->height() - m_note->height()) / 2);
}

void QtCompilationEditor::SetSizeDisplay(int percent, std::uint32_t color, const std::string& hint,
                                         const std::string& total, const std::string& free)
{
    // QProgressBar ignores a value outside its range and keeps the old one, so percent has to lie
    // between 0 and 100.
    m_wheel->setValue(percent);
    m_wheel->setToolTip(Q(hint));
    // Same byte order as in ChooseColor, with red lowest. The highlight role is what styles
    // commonly use for the filled part of the bar.
    const QColor done(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                      static_cast<int>((color >> 16) & 0xFF));
    QPalette palette = m_wheel->palette();
    palette.setColor(QPalette::Highlight, done);
    m_wheel->setPalette(palette);
    m_total->setText(Q(total));
    m_free->setText(Q(free));
}

// Goes by the extension alone and never opens the file, so the name need not exist on disk.
// Folders take the fixed directory type, whatever their name. The database object is static and
// shared by all calls.
std::string QtCompilationEditor::TypeName(const std::string& fileName, bool folder) const
{
    static const QMimeDatabase types;
    const QMimeType type = folder ? types.mimeTypeForName(QStringLiteral("inode/directory"))
                                  : types.mimeTypeForFile(Q(fileName), QMimeDatabase::MatchExtension);
    return type.comment().toStdString();
}

void QtCompilationEditor::ShowMediumChoice(int discIndex, int fileSystemIndex, bool fileSystemEnabled)
{
    // currentIndexChanged also fires for changes made in code. Unblocked, setting the disc first
    // would call MediumChosen with the new disc and the old file system.
    const QSignalBlocker blockDisc(m_disc);
    const QSignalBlocker blockFileSystem(m_fileSystem);
    m_disc->setCurrentIndex(discIndex);
    m_fileSystem->setCurrentIndex(fileSystemIndex);
    m_fileSystem->setEnabled(fileSystemEnabled);
}

} // namespace Quorvex
