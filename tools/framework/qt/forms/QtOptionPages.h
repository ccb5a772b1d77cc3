// What the recording tools' options dialogs build alike: the read page's
// retry counts and the Default, OK and Cancel buttons under the pages.
#pragma once

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <initializer_list>

#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

// The hardware and software retry counts (1 to 5) with their labels; they
// are off while retrying is.
struct QtRetryCounts {
    static QtRetryCounts On(QWidget* page)
    {
        QtRetryCounts counts{NamedWidget<QComboBox>(page, "cb_Hardware"), NamedWidget<QComboBox>(page, "cb_Software"),
                             nullptr, nullptr};
        for (QComboBox* box : {counts.hardware, counts.software})
            box->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5")});
        counts.hardwareLabel = NamedWidget<QLabel>(page, "lbl_Hardware");
        counts.softwareLabel = NamedWidget<QLabel>(page, "lbl_Software");
        return counts;
    }
    void AddRows(QFormLayout& form) const
    {
        form.addRow(hardwareLabel, hardware);
        form.addRow(softwareLabel, software);
    }
    void SetEnabled(bool enabled) const
    {
        for (QWidget* widget : std::initializer_list<QWidget*>{hardware, software, hardwareLabel, softwareLabel})
            widget->setEnabled(enabled);
    }

    QComboBox* hardware;
    QComboBox* software;
    QLabel* hardwareLabel;
    QLabel* softwareLabel;
};

// A recording tool's options dialog for its view: the retry counts of its
// read page, and a close that waits for the presenter's handler to return.
template <class View>
class QtRetryOptionsDialog : public QDialog, public View {
public:
    void SetRetryCountsEnabled(bool enabled) override { m_counts.SetEnabled(enabled); }
    void Close() override { QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection); }

protected:
    explicit QtRetryOptionsDialog(QWidget* parent) : QDialog(parent) {}

    QtRetryCounts m_counts{};
};

// "btn_Default" at the left, "btn_OK" (the default button) and
// "btn_Cancel" at the right, each telling the presenter.
template <class Presenter>
void AddOptionButtons(QDialog& dialog, QBoxLayout& layout, Presenter& presenter)
{
    auto* defaults = NamedWidget<QPushButton>(&dialog, "btn_Default");
    const OkCancelRow buttons = AddOkCancel(dialog, presenter);
    buttons.row->insertWidget(0, defaults);
    layout.addLayout(buttons.row);
    QObject::connect(defaults, &QPushButton::clicked, &dialog, [&presenter] { presenter.DefaultClicked(); });
}

} // namespace Quorvex
