// The dialog exports in a host without a window system: they answer at
// once, and neither they nor the engine library bring Qt into the process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/public/kestrom.h"
#include "tests/testkit/ExternalTool.h"

namespace {

// Checks that the dialog exports fail cleanly in a process without a window system. The list of
// files mapped into the process shows whether Qt or the dialogs library was loaded by those calls,
// and readelf shows whether the engine library names Qt among its dependencies.
bool QtLoaded()
{
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), {});
    return text.find("libQt6") != std::string::npos || text.find("libKestromDialogs") != std::string::npos;
}

} // namespace

TEST(DialogExportsInAConsoleHost, AnswerNotSupportedAtOnce)
{
    int32_t handle = 7;
    ASSERT_EQ(Initialize(0, 0), ErrNone);
    EXPECT_EQ(EraseDialog(nullptr), ErrNotSupported);
    EXPECT_EQ(EraseDialog(u"Caption"), ErrNotSupported);
    EXPECT_EQ(MultiDeviceDialog(), ErrNotSupported);
    EXPECT_EQ(BurnDialog(1, 1, 1, nullptr, nullptr), ErrNotSupported);
    EXPECT_EQ(TagsFromNetworkDialog(0, &handle), ErrNotSupported);
    // The refused call must leave the caller's value alone.
    EXPECT_EQ(handle, 7);
    // A null result pointer is reported ahead of the lack of dialogs.
    EXPECT_EQ(TagsFromNetworkDialog(0, nullptr), ErrNotAllowed);
    EXPECT_EQ(BurnDialog(0, 0, 0, nullptr, u"/tmp/a*b.iso"), ErrNotSupported) << "a host name may hold '*'";
    EXPECT_EQ(DeInitialize(), ErrNone);
    EXPECT_EQ(EraseDialog(nullptr), ErrBadRequest) << "no engine object after DeInitialize";
    EXPECT_FALSE(QtLoaded());
}

TEST(DialogExportsInAConsoleHost, TheEngineLibraryLinksNoQt)
{
    REQUIRE_TOOLS("readelf");
    const CommandResult dynamic = RunCommand(std::string("readelf -d ") + KESTROM_LIBRARY + " 2>&1");
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.output;
    // Makes sure readelf listed dependencies, as an empty listing would pass the next check for no
    // reason.
    EXPECT_NE(dynamic.output.find("NEEDED"), std::string::npos);
    EXPECT_EQ(dynamic.output.find("Qt"), std::string::npos) << dynamic.output;
}
