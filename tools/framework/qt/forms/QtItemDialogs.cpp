/*
 * Builds the windows for adding files, for the properties of one or several entries and for
 * entering a line of text. The concrete dialogs create their widgets before they call Attach,
 * because from then on the presenter may use the setters. User actions travel the other way, as
 * presenter calls that often carry a row or list index. The two properties windows share a
 * template base that builds the common rows and leaves attaching to the derived class. In the add
 * dialog, a row number is the position in the entries last given to ShowFolder.
 */
#include "tools/framework/qt/forms/QtItemDialogs.h"
#include "tools/framework/qt/forms/QtFileIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace Quorvex {

namespace {

// fromStdString reads its input as UTF-8, so strings handed to these views must be in that
// encoding.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A read-only line edit without a frame looks like a label, but its text can still be selected,
// copied and scrolled when it is too long.
QLineEdit* ReadOnlyBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setFrame(false);
    return box;
}

// The desktop's icon for a path that need not exist: a folder, or the
// type its name says.
QIcon IconFor(const QString& path, bool folder, const QStyle* style)
{
    if (folder)
        return style->standardIcon(QStyle::SP_DirIcon);
    const QFileInfo info(path);
    // The icon provider looks at the real file, so it is asked only when there is one. For other
    // paths the choice rests on the name alone.
    if (info.exists())
        return QFileIconProvider().icon(info);
    return IconForName(path, false, style);
}

void FillList(QComboBox* list, const std::vector<std::string>& items)
{
    // Starting from an empty list keeps each position equal to the index in items, which is what
    // the presenter receives when the user picks one.
    list->clear();
    for (const std::string& item : items)
        list->addItem(Q(item));
}

// The rows both properties dialogs end with: priority, hidden, OK.
struct ChoiceRows {
    QLabel* priorityLabel;
    QComboBox* priority;
    QCheckBox* hidden;
    QPushButton* ok;
};

// Call this once per dialog and after the dialog's own rows: addRow appends to the end of the
// form, and the outer layout is installed on the dialog here. The priority label is still blank,
// as the callers set its text later. The widgets belong to the dialog; the returned struct only
// points to them.
ChoiceRows AddChoiceRows(QDialog* dialog, QFormLayout* form)
{
    ChoiceRows rows{new QLabel(dialog), new QComboBox(dialog), new QCheckBox(dialog), new QPushButton(dialog)};
    rows.priority->setObjectName(QStringLiteral("cb_Priority"));
    form->addRow(rows.priorityLabel, rows.priority);
    rows.hidden->setObjectName(QStringLiteral("chk_Hidden"));
    // The empty label keeps the checkbox in the field column. Added alone, it would span both
    // columns.
    form->addRow(QString(), rows.hidden);
    rows.ok->setObjectName(QStringLiteral("btn_OK"));
    rows.ok->setDefault(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(rows.ok, 0, Qt::AlignRight);
    return rows;
}

} // namespace

// ---- QtAddDialog

QtAddDialog::QtAddDialog(QWidget* parent, Tfrm_Add& presenter) : QtModalView(parent), m_presenter(presenter)
{
    setMinimumSize(320, 240);
    resize(792, 573);
    setSizeGripEnabled(true);
    auto* crumbBar = new QWidget(this);
    crumbBar->setObjectName(QStringLiteral("bar_Breadcrumb"));
    m_crumbs = new QHBoxLayout(crumbBar);
    m_crumbs->setContentsMargins(0, 0, 0, 0);
    m_crumbs->setSpacing(0);
    m_model = new QStandardItemModel(this);
    // One model and one selection serve both views, so a selection survives the change between
    // list and details, and one connection is enough to follow it.
    m_selection = new QItemSelectionModel(m_model, this);
    m_list = new QListView(this);
    m_details = new QTreeView(this);
    m_details->setRootIsDecorated(false);
    m_details->setAllColumnsShowFocus(true);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_details)}) {
        // The model must be set before the selection, because setModel() gives the view a new
        // selection model of its own.
        view->setModel(m_model);
        view->setSelectionModel(m_selection);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection); // Ctrl+A selects all
        // selectedRows() reports a row only if all its columns are selected. The list shows just
        // the name column, so without whole-row selection a click there would not be counted.
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(view, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { m_presenter.EntryActivated(index.row()); });
    }
    m_views = new QStackedWidget(this);
    m_views->setObjectName(QStringLiteral("lw_Data"));
    m_views->addWidget(m_list);
    m_views->addWidget(m_details);
    m_viewStyle = new QComboBox(this);
    m_viewStyle->setObjectName(QStringLiteral("cb_View"));
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("btn_Add"));
    m_finish = new QPushButton(this);
    m_finish->setObjectName(QStringLiteral("btn_Finish"));
    m_filterBox = new QComboBox(this);
    m_filterBox->setObjectName(QStringLiteral("cb_Filter"));
    // Stays hidden until SetFilterItems brings at least one item.
    m_filterBox->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_filterBox);
    buttons->addWidget(m_viewStyle);
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_finish);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(crumbBar);
    layout->addWidget(m_views, 1);
    layout->addLayout(buttons);
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(m_add, &QPushButton::clicked, this, [this] { m_presenter.AddClicked(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { CloseForm(); });
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so SetViewStyle
    // and SetFilterItems do not call back into the presenter.
    connect(m_viewStyle, &QComboBox::activated, this, [this](int index) { m_presenter.ViewChanged(index); });
    connect(m_filterBox, &QComboBox::activated, this, [this](int index) { m_presenter.FilterChosen(index); });
    presenter.Attach(*this);
}

void QtAddDialog::SetButtonTexts(const std::string& add, const std::string& finish)
{
    m_add->setText(Q(add));
    m_finish->setText(Q(finish));
}

void QtAddDialog::SetFilterItems(const std::vector<std::string>& items, int selected)
{
    FillList(m_filterBox, items);
    // The index is set after filling, since clearing the list discards the earlier choice. With no
    // items the box is hidden.
    m_filterBox->setCurrentIndex(selected);
    m_filterBox->setVisible(!items.empty());
}

void QtAddDialog::SetViewItems(const std::vector<std::string>& items)
{
    FillList(m_viewStyle, items);
}

// The style doubles as the index in the view list, so the order given to SetViewItems must match
// the av values. Details switches to the tree view; icons and the remaining styles share the list
// view with different settings.
void QtAddDialog::SetViewStyle(int style)
{
    m_viewStyle->setCurrentIndex(style);
    if (style == avDetails) {
        m_views->setCurrentWidget(m_details);
        return;
    }
    m_list->setViewMode(style == avIcons ? QListView::IconMode : QListView::ListMode);
    // Flow and wrapping are set after the view mode, because setViewMode() may adjust them. Icons
    // run in rows from left to right, the other style in columns from top to bottom.
    m_list->setFlow(style == avIcons ? QListView::LeftToRight : QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setIconSize(style == avIcons ? QSize(32, 32) : QSize(16, 16));
    m_views->setCurrentWidget(m_list);
}

void QtAddDialog::SetSize(int width, int height)
{
    resize(width, height);
}

void QtAddDialog::ShowFolder(const std::vector<Breadcrumb>& crumbs, const std::vector<BrowserEntry>& entries)
{
    while (QLayoutItem* item = m_crumbs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        auto* step = new QToolButton;
        step->setObjectName(QStringLiteral("crumb_%1").arg(i));
        // The arrow marks only the steps between the first and the last. With four crumbs, those
        // at 1 and 2 get it; with two crumbs, neither does.
        step->setText(Q(crumbs[i].text) + (i + 1 < crumbs.size() && i > 0 ? QStringLiteral(" ›") : QString()));
        step->setAutoRaise(true);
        // The index is captured by value, so each button reports its own position after the loop
        // has moved on.
        connect(step, &QToolButton::clicked, this, [this, i] { m_presenter.BreadcrumbClicked(static_cast<int>(i)); });
        m_crumbs->addWidget(step);
    }
    m_crumbs->addStretch();

    // Makes SelectionChanged ignore signals raised while the rows are being replaced, when row
    // numbers fit neither the old entries nor the new. The presenter is thus not told from here
    // that the old selection is gone.
    m_filling = true;
    m_model->clear();
    // clear() removes the columns with their headers too, so the labels are set again each time,
    // as is the width of the name column below.
    m_model->setHorizontalHeaderLabels({tr("Name"), tr("Size"), tr("Type"), tr("Modified")});
    const QLocale locale;
    for (const BrowserEntry& entry : entries) {
        auto* name = new QStandardItem(IconFor(Q(entry.path), entry.folder, style()), Q(entry.name));
        // Folders show no size. Files show bytes in the locale's grouping, for example 1,234,567
        // in English.
        auto* size = new QStandardItem(entry.folder ? QString() : locale.toString(qulonglong(entry.size)));
        // MatchExtension decides by the name alone, so no file is opened and the path need not
        // exist.
        const QString type =
            entry.folder ? tr("Folder")
                         : QMimeDatabase().mimeTypeForFile(Q(entry.path), QMimeDatabase::MatchExtension).comment();
        // A time of 0 leaves the cell empty; otherwise it would read as a date around the start of
        // 1970.
        auto* modified = new QStandardItem(
            entry.modified ? locale.toString(QDateTime::fromSecsSinceEpoch(entry.modified), QLocale::ShortFormat)
                           : QString());
        // One row per entry, in the given order and unsorted. Activation and selection rely on
        // this, since they pass the row as the entry's index; sorting the view's model would break
        // that link.
        m_model->appendRow({name, size, new QStandardItem(type), modified});
    }
    m_details->header()->resizeSection(0, 300);
    m_filling = false;
}

void QtAddDialog::SelectionChanged()
{
    if (m_filling)
        return;
    std::vector<int> rows;
    // The rows come in the order of the selection's ranges, which need not be ascending.
    for (const QModelIndex& index : m_selection->selectedRows())
        rows.push_back(index.row());
    m_presenter.SelectionChanged(rows);
}

void QtAddDialog::SetAddEnabled(bool enabled)
{
    m_add->setEnabled(enabled);
}

// QDialog's accept() and reject() both end in done(), so the presenter hears of the closing on
// either path, and before the base class finishes the dialog.
void QtAddDialog::done(int result)
{
    m_presenter.Closing();
    QtModalForm::done(result);
}

// ---- QtPropertiesWindow

template <class View, class Presenter>
QtPropertiesWindow<View, Presenter>::QtPropertiesWindow(QWidget* parent, Presenter& presenter,
                                                        std::initializer_list<const char*> rows)
    : QtModalView<View>(parent), m_presenter(presenter)
{
    // Replaces the window flags, which hides a window that is already visible, so it belongs in
    // the constructor. The explicit this-> is needed because the base class depends on a template
    // parameter.
    this->setWindowFlags(Qt::Tool);
    m_picture = new QLabel(this);
    auto* name = ReadOnlyBox(this, "txt_Name");
    auto* form = new QFormLayout;
    // The picture stands where the name's caption would be. The name is therefore field 0 without
    // an entry in m_labels, and label i belongs to field i + 1.
    form->addRow(m_picture, name);
    m_fields.push_back(name);
    for (const char* box : rows) {
        auto* label = new QLabel(this);
        auto* field = ReadOnlyBox(this, box);
        form->addRow(label, field);
        m_labels.push_back(label);
        m_fields.push_back(field);
    }
    // Comes after the loop so that priority and hidden follow the read-only rows.
    const ChoiceRows choices = AddChoiceRows(this, form);
    m_priorityLabel = choices.priorityLabel;
    m_priority = choices.priority;
    m_hidden = choices.hidden;
    m_ok = choices.ok;
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { m_presenter.OkClicked(); });
}

template <class View, class Presenter>
void QtPropertiesWindow<View, Presenter>::SetPriorityItems(const std::vector<std::string>& items)
{
    FillList(m_priority, items);
}

template <class View, class Presenter>
void QtPropertiesWindow<View, Presenter>::SetPriority(int index)
{
    m_priority->setCurrentIndex(index);
}

template <class View, class Presenter>
int QtPropertiesWindow<View, Presenter>::Priority() const
{
    return m_priority->currentIndex();
}

template <class View, class Presenter>
bool QtPropertiesWindow<View, Presenter>::Hidden() const
{
    return m_hidden->isChecked();
}

template <class View, class Presenter>
void QtPropertiesWindow<View, Presenter>::keyPressEvent(QKeyEvent* event)
{
    // Escape counts as OK here, so the presenter gets the same call as from the button. Other keys
    // keep their usual meaning.
    if (event->key() == Qt::Key_Escape)
        m_presenter.OkClicked();
    else
        QtModalForm::keyPressEvent(event);
}

template <class View, class Presenter>
void QtPropertiesWindow<View, Presenter>::SetChoiceTexts(const std::vector<std::string>& labels,
                                                         const std::string& hidden, const std::string& ok)
{
    // Stops at the shorter of the two lists: extra texts are dropped, and labels without a text
    // stay as they are.
    for (std::size_t i = 0; i < labels.size() && i < m_labels.size(); ++i)
        m_labels[i]->setText(Q(labels[i]));
    m_hidden->setText(Q(hidden));
    m_ok->setText(Q(ok));
}

template <class View, class Presenter>
void QtPropertiesWindow<View, Presenter>::SetFieldTexts(const std::vector<std::string>& values)
{
    // Values are matched by position, the name first and then the rows in the order given to the
    // constructor.
    for (std::size_t i = 0; i < m_fields.size() && i < values.size(); ++i)
        m_fields[i]->setText(Q(values[i]));
}

// The template's members are defined only in this source file, so the pairs in use are
// instantiated here, after the definitions. A further view and presenter pair needs its own line.
template class QtPropertiesWindow<IPropertiesView, Tfrm_Properties>;
template class QtPropertiesWindow<IMultiPropertiesView, Tfrm_MultiProperties>;

// ---- QtPropertiesDialog

QtPropertiesDialog::QtPropertiesDialog(QWidget* parent, Tfrm_Properties& presenter)
    : QtPropertiesWindow(parent, presenter, {"txt_Type", "txt_Source", "txt_Size", "txt_Modified"})
{
    m_picture->setObjectName(QStringLiteral("img_Icon"));
    // The priority label takes the last of the labels' texts.
    m_labels.push_back(m_priorityLabel);
    presenter.Attach(*this);
    SetShownHandler([this] { m_presenter.Shown(); });
}

void QtPropertiesDialog::SetTexts(const std::vector<std::string>& labels, const std::string& hidden,
                                  const std::string& ok)
{
    // labels: type, source, size, modified, priority
    SetChoiceTexts(labels, hidden, ok);
}

void QtPropertiesDialog::SetFields(const std::string& name, const std::string& source, const std::string& size,
                                   const std::string& type, const std::string& modified)
{
    // The order changes here: the caller passes source, size and type, while the rows run type,
    // source, size.
    SetFieldTexts({name, type, source, size, modified});
}

void QtPropertiesDialog::SetHidden(bool hidden)
{
    m_hidden->setChecked(hidden);
}

void QtPropertiesDialog::SetIconFor(const std::string& path, bool folder)
{
    m_picture->setPixmap(IconFor(Q(path), folder, style()).pixmap(32, 32));
}

// ---- QtMultiPropertiesDialog

QtMultiPropertiesDialog::QtMultiPropertiesDialog(QWidget* parent, Tfrm_MultiProperties& presenter)
    : QtPropertiesWindow(parent, presenter, {"txt_Files", "txt_Folders", "txt_Size"})
{
    // Several entries have no single icon, so the open folder is set once and stays.
    m_picture->setPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(32, 32));
    presenter.Attach(*this);
}

void QtMultiPropertiesDialog::SetTexts(const std::vector<std::string>& labels, const std::string& priority,
                                       const std::string& hidden, const std::string& ok)
{
    SetChoiceTexts(labels, hidden, ok);
    // Here the priority label is not part of m_labels, which holds only files, folders and size,
    // so its text is set separately.
    m_priorityLabel->setText(Q(priority));
}

void QtMultiPropertiesDialog::SetFields(const std::string& name, const std::string& files, const std::string& folders,
                                        const std::string& size)
{
    SetFieldTexts({name, files, folders, size});
}

// ---- QtInputDialog

QtInputDialog::QtInputDialog(QWidget* parent, Tfrm_Input& presenter) : QtModalView(parent), m_presenter(presenter)
{
    m_label = NamedWidget<QLabel>(this, "Label1");
    m_edit = NamedWidget<QLineEdit>(this, "Edit1");
    // The buttons come wired to the presenter, but their row must still be placed in the layout
    // below.
    const OkCancelRow buttons = AddOkCancel(*this, presenter);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons.row);
    presenter.Attach(*this);
}

void QtInputDialog::SetLabel(const std::string& text)
{
    m_label->setText(Q(text));
}

void QtInputDialog::SetText(const std::string& text)
{
    m_edit->setText(Q(text));
    // With everything selected, typing replaces the suggested text at once.
    m_edit->selectAll();
}

std::string QtInputDialog::Text() const
{
    return m_edit->text().toStdString();
}

void QtInputDialog::SetButtonTexts(const std::string& ok, const std::string& cancel)
{
    m_ok->setText(Q(ok));
    m_cancel->setText(Q(cancel));
}

void QtInputDialog::reject()
{
    // Escape and the close button count as Cancel. The base reject() is not called, so the window
    // does not close from here by itself; that is left to the presenter.
    m_presenter.CancelClicked();
}

} // namespace Quorvex
