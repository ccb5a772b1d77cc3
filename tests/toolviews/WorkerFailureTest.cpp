// A throw out of a worker's work reaches the user as an error on the GUI
// thread and the work's end handler still runs; the program goes on.
#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/toolviews/ViewTestKit.h"
#include "tools/framework/qt/forms/QtFormServices.h"

using namespace Quorvex;

TEST(WorkerFailureTest, AThrowIsReportedOnTheGuiThreadAndTheEndHandlerRuns)
{
    ViewApplication();
    const QThread* gui = QThread::currentThread();
    struct Case {
        const char* name;
        std::function<void()> work;
        const char* reported; // part of the text, empty for none
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::out_of_range("basic_string::erase"); }, "basic_string::erase"},
        {"anything else", [] { throw 42; }, "unknown error"},
        {"no throw", [] {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> reports;
        bool reportedOnGui = true, ended = false;
        QtWorkers workers(nullptr, [&](const std::string& text) {
            reportedOnGui = reportedOnGui && QThread::currentThread() == gui;
            reports.push_back(text);
        });
        const std::unique_ptr<IWorker> worker = workers.Start(c.work, [&] { ended = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000)) << c.name;
        if (*c.reported) {
            ASSERT_EQ(reports.size(), 1u) << c.name;
            EXPECT_NE(reports[0].find(c.reported), std::string::npos) << reports[0];
            EXPECT_TRUE(reportedOnGui) << c.name;
        } else {
            EXPECT_TRUE(reports.empty()) << c.name;
        }
    }
}
