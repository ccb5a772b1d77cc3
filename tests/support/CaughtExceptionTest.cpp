#include "engine/support/errors/CaughtException.h"

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"
#include "tests/drive/DriveTestLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::int32_t CodeOf(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return CodeOfCaughtException("the step under test", ErrUnknown);
    }
    ADD_FAILURE() << "nothing was thrown";
    return ErrNone;
}

TEST(CaughtExceptionTest, EngineFailuresKeepTheirCodeAndOthersGiveTheSitesCodeWithALogLine)
{
    struct Case {
        std::function<void()> thrower;
        std::int32_t code;
        std::string logLine; // empty: nothing logged
    };
    const std::vector<Case> cases = {
        {[] { throw KException(ErrTooMuchData); }, ErrTooMuchData, ""},
        {[] { throw KException(ErrNone); }, ErrNone, ""},
        {[] { throw std::runtime_error("disk on fire"); }, ErrUnknown,
         "the step under test: unexpected exception: disk on fire"},
        {[] { throw 42; }, ErrUnknown, "the step under test: unexpected exception of unknown type"},
    };
    for (const Case& c : cases) {
        GetLogger()->Clear();
        EXPECT_EQ(CodeOf(c.thrower), c.code) << c.logLine;
        const std::vector<std::string> lines = EngineLogLines();
        if (c.logLine.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string>{c.logLine});
    }
}

} // namespace
