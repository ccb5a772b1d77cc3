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

// "btn_Default" at the left, "btn_OK" (the default button) and
// "btn_Cancel" at the right, each telling the presenter.
template <class Presenter>
void AddOptionButtons(QDialog& dialog, QBoxLayout& layout, Presenter& presenter)
{
    auto* buttons = new QHBoxLayout();
    auto* defaults = NamedWidget<QPushButton>(&dialog, "btn_Default");
    auto* ok = NamedWidget<QPushButton>(&dialog, "btn_OK");
    auto* cancel = NamedWidget<QPushButton>(&dialog, "btn_Cancel");
    ok->setDefault(true);
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout.addLayout(buttons);
    QObject::connect(defaults, &QPushButton::clicked, &dialog, [&presenter] { presenter.DefaultClicked(); });
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&presenter] { presenter.OkClicked(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&presenter] { presenter.CancelClicked(); });
}

} // namespace Quorvex
