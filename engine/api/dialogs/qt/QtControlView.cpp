/*
 * Builds the widgets of one dialog template in a grid and lets a presenter read and change them by
 * control number, with UTF-16 strings instead of Qt types. The constructor hands each control to
 * Add, which creates the widget, wires its signals and enters it in m_controls. The getters and
 * setters look the widget up through Control and cast it to the kinds they support, so a wrong
 * kind or unknown number changes nothing and reads as a default. User actions go the other way,
 * from a Qt signal to a handler that gets the control's number.
 */
#include "engine/api/dialogs/qt/QtControlView.h"

#include <QAbstractButton>
#include <QDebug>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

namespace KestromDialogsQt {

namespace {

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

std::u16string U(const QString& text)
{
    return text.toStdU16String();
}

// A combo box that says when it is about to drop down, so the dialog can
// fill it from the drive first.
class DropDownBox : public QComboBox {
public:
    DropDownBox(std::function<void()> droppingDown, QWidget* parent)
        : QComboBox(parent), m_droppingDown(std::move(droppingDown))
    {
    }
    void showPopup() override
    {
        // The callback must come before the base call: the popup shows the entries the box holds
        // at that moment, so entries filled in later would miss this opening.
        if (m_droppingDown)
            m_droppingDown();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_droppingDown;
};

} // namespace

// The layout is read only during construction; afterwards just its number is kept, for the warning
// in Control. The handlers are stored before Add runs, and the connected lambdas reach them
// through this.
QtControlView::QtControlView(const DialogTemplate& layout, Handlers handlers, QWidget* parent)
    : QWidget(parent), m_handlers(std::move(handlers)), m_template(layout.number)
{
    auto* grid = new QGridLayout(this);
    for (const ControlSpec& spec : layout.controls)
        Add(spec, *grid);
}

// Creates one widget as a child of this view, so Qt deletes it with the view. A new ControlKind
// needs its own case in the switch, because widget starts as null and is used without a test after
// it.
void QtControlView::Add(const ControlSpec& spec, QGridLayout& grid)
{
    const int id = spec.id;
    const QString caption = QString::fromUtf16(spec.caption);
    QWidget* widget = nullptr;
    switch (spec.kind) {
    case ControlKind::Label:
    case ControlKind::Static: widget = new QLabel(caption, this); break;
    case ControlKind::Button: {
        auto* button = new QPushButton(caption, this);
        connect(button, &QPushButton::clicked, this, [this, id] { m_handlers.clicked(id); });
        widget = button;
        break;
    }
    case ControlKind::Check: {
        auto* check = new QCheckBox(caption, this);
        // setChecked does not emit clicked, so a presenter that calls SetChecked gets no call
        // back. The id is captured by value because the lambda outlives this call.
        connect(check, &QCheckBox::clicked, this, [this, id] { m_handlers.clicked(id); });
        widget = check;
        break;
    }
    case ControlKind::Combo: {
        auto* box = new DropDownBox(
            [this, id] {
                // This handler may be left empty; the other two are called without a test and have
                // to be set.
                if (m_handlers.droppedDown)
                    m_handlers.droppedDown(id);
            },
            this);
        // activated reports a choice by the user, even of the entry that is already current, and
        // stays silent on setCurrentIndex. That is why this lambda does not look at m_quiet while
        // the one for lists does.
        connect(box, &QComboBox::activated, this, [this, id] { m_handlers.selectionChanged(id); });
        widget = box;
        break;
    }
    case ControlKind::List: {
        auto* list = new QListWidget(this);
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        // itemSelectionChanged also fires when code changes the selection. SetItems and SelectRows
        // therefore raise m_quiet around their work, or the presenter would be called back in the
        // middle of its own update.
        connect(list, &QListWidget::itemSelectionChanged, this, [this, id] {
            if (!m_quiet)
                m_handlers.selectionChanged(id);
        });
        widget = list;
        break;
    }
    case ControlKind::Table: {
        auto* table = new QTreeWidget(this);
        table->setRootIsDecorated(false);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        widget = table;
        break;
    }
    case ControlKind::Progress: {
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        widget = bar;
        break;
    }
    case ControlKind::Slider: widget = new QSlider(Qt::Horizontal, this); break;
    case ControlKind::Edit: widget = new QLineEdit(this); break;
    case ControlKind::Password: {
        auto* edit = new QLineEdit(this);
        edit->setEchoMode(QLineEdit::Password);
        widget = edit;
        break;
    }
    case ControlKind::Spin: widget = new QSpinBox(this); break;
    case ControlKind::Sheet:
        // The tab widget starts without tabs; the dialog window fetches it through Sheet and adds
        // the settings pages.
        m_sheet = new QTabWidget(this);
        widget = m_sheet;
        break;
    }
    // Several captions of a template can share number 0, so they stay out of the map. They are
    // still placed in the grid, and Localize still finds them as child widgets. Control 1000 gets
    // the object name c1000.
    if (id != 0) {
        widget->setObjectName(QStringLiteral("c%1").arg(id));
        m_controls[id] = widget;
    }
    grid.addWidget(widget, spec.row, spec.column, 1, spec.columnSpan);
}

void QtControlView::Localize(const std::function<std::u16string(const std::u16string&)>& localized)
{
    // findChildren searches all levels, so the captions of settings pages are included once the
    // pages hang below the sheet. Tab titles and list entries are neither labels nor buttons and
    // are not touched. The result overwrites the key, so a second pass would start from the
    // localized text.
    for (QLabel* label : findChildren<QLabel*>())
        label->setText(Q(localized(U(label->text()))));
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->setText(Q(localized(U(button->text()))));
}

QWidget* QtControlView::Control(int id) const
{
    const auto found = m_controls.find(id);
    if (found != m_controls.end())
        return found->second;
    // A presenter asking for a control its template lacks would otherwise
    // be skipped in silence; the window tests fail on this line.
    qWarning("Kestrom dialog template %d has no control %d", m_template, id);
    return nullptr;
}

void QtControlView::SetText(int id, const std::u16string& text)
{
    // qobject_cast of null gives null, so a missing control falls through all three tests.
    // QAbstractButton covers both push buttons and check boxes.
    QWidget* control = Control(id);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(Q(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(Q(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(Q(text));
}

std::u16string QtControlView::Text(int id)
{
    QWidget* control = Control(id);
    if (auto* label = qobject_cast<QLabel*>(control))
        return U(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return U(button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return U(edit->text());
    return {};
}

void QtControlView::SetChecked(int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id)))
        button->setChecked(checked);
}

bool QtControlView::Checked(int id)
{
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    // A push button that is not checkable reads as false, just like a missing control.
    return button && button->isChecked();
}

void QtControlView::SetEnabled(int id, bool enabled)
{
    if (QWidget* control = Control(id))
        control->setEnabled(enabled);
}

bool QtControlView::Enabled(int id)
{
    QWidget* control = Control(id);
    // isEnabled is also false while a parent widget is disabled, so the answer can differ from the
    // last SetEnabled.
    return control && control->isEnabled();
}

void QtControlView::SetVisible(int id, bool visible)
{
    if (QWidget* control = Control(id))
        control->setVisible(visible);
}

void QtControlView::SetItems(int id, const std::vector<std::u16string>& items)
{
    // Clearing a list drops its selection, which would otherwise reach the presenter as a
    // selection made by the user. The old choice goes with the old entries, so Select or
    // SelectRows has to follow this call, not precede it.
    m_quiet = true;
    if (auto* box = qobject_cast<QComboBox*>(Control(id))) {
        box->clear();
        for (const auto& item : items)
            box->addItem(Q(item));
    } else if (auto* list = qobject_cast<QListWidget*>(Control(id))) {
        list->clear();
        for (const auto& item : items)
            list->addItem(Q(item));
    }
    m_quiet = false;
}

// Works on combo boxes and tables; list boxes take SelectRows instead. A negative index means no
// entry: -1 goes to the combo box as it is, while a table gets a null item.
void QtControlView::Select(int id, int index)
{
    m_quiet = true;
    if (auto* box = qobject_cast<QComboBox*>(Control(id)))
        box->setCurrentIndex(index);
    else if (auto* table = qobject_cast<QTreeWidget*>(Control(id)))
        table->setCurrentItem(index >= 0 ? table->topLevelItem(index) : nullptr);
    m_quiet = false;
}

int QtControlView::Selected(int id)
{
    if (auto* box = qobject_cast<QComboBox*>(Control(id)))
        return box->currentIndex();
    if (auto* table = qobject_cast<QTreeWidget*>(Control(id))) {
        // The table allows a single selected row, so the front item is the whole answer. Its
        // position among the top-level items is the index that SetRows and Select use.
        const auto chosen = table->selectedItems();
        return chosen.isEmpty() ? -1 : table->indexOfTopLevelItem(chosen.front());
    }
    return -1;
}

void QtControlView::SelectRows(int id, const std::vector<int>& rows)
{
    auto* list = qobject_cast<QListWidget*>(Control(id));
    if (!list)
        return;
    m_quiet = true;
    // Clearing first makes the result exactly the given rows, not an addition to the old ones.
    // Rows outside the list give a null item and are skipped: {0, 2, 9} on a list of five leaves 0
    // and 2 selected.
    list->clearSelection();
    for (const int row : rows)
        if (QListWidgetItem* item = list->item(row))
            item->setSelected(true);
    m_quiet = false;
}

std::vector<int> QtControlView::SelectedRows(int id)
{
    // The rows come out in ascending order, whatever order SelectRows was given.
    std::vector<int> rows;
    if (auto* list = qobject_cast<QListWidget*>(Control(id)))
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                rows.push_back(i);
    return rows;
}

void QtControlView::SetColumns(int id, const std::vector<std::pair<std::u16string, int>>& columns)
{
    auto* table = qobject_cast<QTreeWidget*>(Control(id));
    if (!table)
        return;
    QStringList titles;
    for (const auto& column : columns)
        titles << Q(column.first);
    // The header labels come first because they create the columns that the widths below are
    // applied to. The second part of each pair is the width in pixels.
    table->setHeaderLabels(titles);
    for (std::size_t i = 0; i < columns.size(); ++i)
        table->setColumnWidth(static_cast<int>(i), columns[i].second);
}

void QtControlView::SetRows(int id, const std::vector<std::vector<std::u16string>>& rows)
{
    auto* table = qobject_cast<QTreeWidget*>(Control(id));
    if (!table)
        return;
    // clear removes the rows but keeps the header, so SetColumns need not be repeated. The
    // selection is lost with the old rows.
    table->clear();
    for (const auto& row : rows) {
        QStringList cells;
        for (const auto& cell : row)
            cells << Q(cell);
        // The table takes ownership of the item. Rows are appended in order, so the position in
        // the vector is the index for Select.
        table->addTopLevelItem(new QTreeWidgetItem(cells));
    }
}

void QtControlView::SetRange(int id, int low, int high)
{
    QWidget* control = Control(id);
    if (auto* bar = qobject_cast<QProgressBar*>(control))
        bar->setRange(low, high);
    else if (auto* slider = qobject_cast<QSlider*>(control))
        slider->setRange(low, high);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setRange(low, high);
}

// Set the range before the value. With a range of 0 to 10, a value of 12 moves a slider or spin
// box to 10, but a progress bar ignores it and keeps its old value.
void QtControlView::SetValue(int id, int value)
{
    QWidget* control = Control(id);
    if (auto* bar = qobject_cast<QProgressBar*>(control))
        bar->setValue(value);
    else if (auto* slider = qobject_cast<QSlider*>(control))
        slider->setValue(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(value);
}

int QtControlView::Value(int id)
{
    QWidget* control = Control(id);
    if (auto* bar = qobject_cast<QProgressBar*>(control))
        return bar->value();
    if (auto* slider = qobject_cast<QSlider*>(control))
        return slider->value();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return spin->value();
    // Zero also stands for a missing control or one without a number, so it cannot be told from a
    // real value of 0.
    return 0;
}

} // namespace KestromDialogsQt
