// Driving a modal engine dialog from a test: find it once it has started,
// click through it inside its own event loop, answer its boxes, and save a
// screenshot into the build folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

inline QDialog* OpenDialog()
{
    for (int i = 0; i < 1000; ++i) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            // Every dialog sets its caption once it has started.
            if (dialog && dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog) &&
                !dialog->windowTitle().isEmpty())
                return dialog;
        }
        QTest::qWait(10);
    }
    return nullptr;
}

// Drives the dialog the next call opens modally; `drive` runs inside its
// event loop.
inline void WhenOpen(std::function<void(QDialog&)> drive)
{
    QTimer::singleShot(0, [drive] {
        QDialog* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr) << "no dialog opened";
        drive(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog->done(0);
        }
    });
}

template <class Widget>
Widget* Control(QWidget& window, int id)
{
    auto* child = window.findChild<Widget*>(QStringLiteral("c%1").arg(id));
    EXPECT_NE(child, nullptr) << id;
    return child;
}

inline QString Status(QWidget& window, int id = 1002)
{
    QLabel* label = Control<QLabel>(window, id);
    return label ? label->text() : QString();
}

inline void Snap(QWidget& window, const char* name)
{
    QTest::qWait(20);
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    const QString file = QStringLiteral(KORVANE_SCREENSHOTS "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

// Answers the message box that opens next with its default button. A timer
// of its own looks for it, so it answers from whatever event loop runs.
inline void AcceptNextBox(QString* text = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            if (text)
                *text = box->text();
            box->accept();
        }
    });
    timer->start();
}
