// One QApplication for the process, made before the tests run; the engine
// finds it and shows its dialogs. A presenter that reaches for a control
// its window's template lacks fails the test that drove it.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>

namespace {

QtMessageHandler g_qtHandler = nullptr;

void FailOnMissingControl(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray text = message.toUtf8();
    if (std::strstr(text.constData(), "has no control") != nullptr)
        ADD_FAILURE() << text.constData();
    if (g_qtHandler)
        g_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    g_qtHandler = qInstallMessageHandler(FailOnMissingControl);
    return RUN_ALL_TESTS();
}
