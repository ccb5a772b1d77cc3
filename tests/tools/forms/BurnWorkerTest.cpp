// The engine's burn on a worker: a job the engine refuses to start has no
// end event of its own, so the tool hears the refusal from the worker.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/tools/FakeEngineKit.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnWorker.h"

namespace BurnWorkerTests {

using namespace Quorvex;

class BurnWorker : public FakeEngineTest {
protected:
    // The error the worker reported, none when the job started.
    std::optional<std::string> RunBurn(std::int32_t engineAnswer)
    {
        Activate();
        SetResult("Burn", engineAnswer);
        std::optional<std::string> heard;
        auto worker = StartBurnWorker(m_fakes.services, *m_sdk, [&heard](const std::string& error) { heard = error; });
        EXPECT_NE(worker, nullptr);
        EXPECT_EQ(m_fakes.workers.started, 1);
        return heard;
    }
    FormFakes::Services m_fakes;
};

TEST_F(BurnWorker, AJobThatStartedLeavesItsEndToTheEngine)
{
    EXPECT_EQ(RunBurn(0), std::nullopt);
}

TEST_F(BurnWorker, AJobTheEngineRefusedReportsTheEnginesError)
{
    const std::optional<std::string> heard = RunBurn(7);
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(*heard, Utf16ToUtf8(m_sdk->LastErrorText()));
    EXPECT_NE(Last(Calls(), "Burn"), "");
}

} // namespace BurnWorkerTests
