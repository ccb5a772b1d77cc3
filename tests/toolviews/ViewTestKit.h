// Shows the shared forms' windows offscreen: one QApplication for the
// process, clicks through QTest, and a screenshot of each window in the
// build folder's "screenshots" for people to look at (never compared).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <string>

#include "tests/tools/forms/FormTestKit.h"

// Made by the tests' main.
extern QApplication* g_viewApplication;

inline QApplication& ViewApplication()
{
    return *g_viewApplication;
}

// Shows the window, lets it paint and saves "<name>.png".
inline void ShowAndSnap(QWidget& window, const char* name)
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    const QString file = QStringLiteral(KORVANE_SCREENSHOTS "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

template <class Widget>
Widget* Child(QWidget& window, const char* name)
{
    Widget* child = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Forms over the fake engine and the fake services, in a widgets process.
class ViewTest : public FormTest {
protected:
    void SetUp() override
    {
        ViewApplication();
        FormTest::SetUp();
    }
};
