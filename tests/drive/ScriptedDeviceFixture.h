// A drive E: on a scripted command channel, with an empty engine log.
#pragma once

#include <gtest/gtest.h>

#include "engine/support/KLogger.h"
#include "tests/drive/DriveTestLog.h"
#include "tests/testkit/ScriptedCommandChannel.h"

class ScriptedDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { GetLogger()->Clear(); }
    void TearDown() override { EXPECT_EQ(channel.Remaining(), 0u) << "commands of the script were not sent"; }

    ScriptedCommandChannel channel;
    TargetPhysicalDevice device{channel, MakeDescriptor("E:", "VENDOR  ", "PRODUCT MODEL   ")};
};

// Sense bytes as a drive returns them (fixed format).
inline std::vector<uint8_t> BigEndian16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
