/*
 * Builds the Qt side of the spanning burner: a modal checklist dialog and a main window that adds
 * one label to the shared data-tool window. Both are passive views. Their constructors create
 * named widgets and then hand the view to its presenter through Attach; from then on the presenter
 * works it through the setters, and clicks go back as presenter calls. Object names tie the two
 * sides together, because translated texts arrive as pairs of name and text.
 */
#include "tools/data/tollinda/qt/QtTollindaWindow.h"
#include "tools/framework/qt/forms/QtModalForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void QtTollindaDialogs::SetParent(QWidget* parent)
{
    // The parent is kept twice, here for the discs dialog and in the runner for the shared
    // dialogs, so both have to change together.
    m_parent = parent;
    m_compilation.SetParent(parent);
}

void QtTollindaDialogs::Run(Tfrm_Discs& form)
{
    RunDialog<QtDiscsDialog>(m_parent, form);
}

QtDiscsDialog::QtDiscsDialog(QWidget* parent, Tfrm_Discs& presenter) : QtModalView(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Discs"));
    resize(294, 255);
    auto* layout = new QVBoxLayout(this);
    auto* tip = new QLabel(this);
    tip->setObjectName(QStringLiteral("lbl_Tip"));
    layout->addWidget(tip);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lst_Discs"));
    // The list's own actions form its right-click menu, so the two added below need no menu
    // object.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* selectAll = new QAction(QStringLiteral("Select All"), m_list);
    selectAll->setObjectName(QStringLiteral("SelectAll1"));
    selectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    // The shortcut works while the list has the focus, so Ctrl+A elsewhere in the dialog is left
    // alone.
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto* deselect = new QAction(QStringLiteral("Deselect All"), m_list);
    deselect->setObjectName(QStringLiteral("Deselect1"));
    deselect->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    deselect->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(selectAll);
    m_list->addAction(deselect);
    layout->addWidget(m_list, 1);
    const OkCancelRow buttons = AddOkCancel(*this, presenter);
    buttons.ok->setText(QStringLiteral("OK"));
    buttons.cancel->setText(QStringLiteral("Cancel"));
    layout->addLayout(buttons.row);
    connect(selectAll, &QAction::triggered, this, [this] { m_presenter.SelectAllClicked(); });
    connect(deselect, &QAction::triggered, this, [this] { m_presenter.DeselectAllClicked(); });
    // Attach comes after the widgets are built, because the presenter may call the setters at once
    // and they use m_list without a check.
    presenter.Attach(*this);
    SetShownHandler([this] { m_presenter.Shown(); });
}

void QtDiscsDialog::SetTexts(const std::vector<std::pair<std::string, std::string>>& texts)
{
    for (const auto& [name, text] : texts) {
        const QString objectName = QString::fromStdString(name);
        // A name is tried as a label, then as a button, then as an action; one that matches none
        // is passed over.
        if (auto* label = findChild<QLabel*>(objectName))
            label->setText(Q(text));
        else if (auto* button = findChild<QPushButton*>(objectName))
            button->setText(Q(text));
        else if (auto* action = findChild<QAction*>(objectName))
            action->setText(Q(text));
    }
}

void QtDiscsDialog::SetLines(const std::vector<std::string>& lines)
{
    m_list->clear();
    for (const std::string& line : lines) {
        auto* item = new QListWidgetItem(Q(line), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box is drawn only once an item has a check state; the flag alone shows none.
        item->setCheckState(Qt::Unchecked);
    }
}

void QtDiscsDialog::SetChecked(int line, bool checked)
{
    // A row outside the list gives a null item: it is ignored here and reads as unchecked in
    // Checked.
    if (QListWidgetItem* item = m_list->item(line))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool QtDiscsDialog::Checked(int line) const
{
    const QListWidgetItem* item = m_list->item(line);
    return item && item->checkState() == Qt::Checked;
}

void QtDiscsDialog::reject()
{
    // Escape and the close box cancel.
    m_presenter.CancelClicked();
}

QtTollindaWindow::QtTollindaWindow(Tollinda::Tfrm_Main& presenter)
    : QtDataToolWindow(presenter, [](QWidget& page, QVBoxLayout& layout) {
          auto* required = new QLabel(QStringLiteral("x1"), &page);
          required->setObjectName(QStringLiteral("lbl_Required"));
          QFont requiredFont = required->font();
          requiredFont.setBold(true);
          required->setFont(requiredFont);
          // Clear of the window's corner, in line with the size panel's margin.
          required->setContentsMargins(0, 0, 12, 6);
          layout.addWidget(required, 0, Qt::AlignRight);
      })
{
    // The lambda above is passed before this window's own members exist, so it only names the
    // label. The pointer is looked up here, ahead of Attach, since SetRequired uses it unchecked.
    m_required = findChild<QLabel*>(QStringLiteral("lbl_Required"));
    presenter.Attach(*this);
}

void QtTollindaWindow::SetRequired(const std::string& text)
{
    m_required->setText(Q(text));
}

} // namespace Quorvex
