// Shows the shared forms' windows offscreen: one QApplication for the
// process, clicks through QTest, and a screenshot of each window in the
// build folder's "screenshots" for people to look at (never compared).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <fstream>
#include <initializer_list>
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

// An icon theme of plain 16x16 icons with these names in folder, the
// application's theme while it lives.
class TestIconTheme {
public:
    TestIconTheme(const std::string& folder, std::initializer_list<const char*> names)
        : m_paths(QIcon::themeSearchPaths()), m_name(QIcon::themeName())
    {
        const std::string theme = folder + "/korvane-test";
        QDir().mkpath(QString::fromStdString(theme + "/16x16/actions"));
        std::ofstream(theme + "/index.theme") << "[Icon Theme]\nName=korvane-test\nDirectories=16x16/actions\n\n"
                                                 "[16x16/actions]\nSize=16\nType=Fixed\n";
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        for (const char* name : names)
            pixmap.save(QString::fromStdString(theme + "/16x16/actions/" + name + ".png"));
        QIcon::setThemeSearchPaths({QString::fromStdString(folder)});
        QIcon::setThemeName(QStringLiteral("korvane-test"));
    }
    ~TestIconTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }
    TestIconTheme(const TestIconTheme&) = delete;
    TestIconTheme& operator=(const TestIconTheme&) = delete;

private:
    QStringList m_paths;
    QString m_name;
};

// Forms over the fake engine and the fake services, in a widgets process.
class ViewTest : public FormTest {
protected:
    void SetUp() override
    {
        ViewApplication();
        FormTest::SetUp();
    }
};
