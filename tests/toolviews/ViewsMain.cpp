// The windows' tests share one QApplication that lives on main's stack, so
// it goes before Qt's own statics do.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

QApplication* g_viewApplication = nullptr;

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    g_viewApplication = &application;
    return RUN_ALL_TESTS();
}
