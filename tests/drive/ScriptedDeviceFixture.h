// A drive E: on a scripted command channel, with an empty engine log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/support/logging/KLogger.h"
#include "tests/drive/DriveTestLog.h"
#include "tests/testkit/ScriptedCommandChannel.h"

class ScriptedDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { GetLogger()->Clear(); }
    void TearDown() override { EXPECT_EQ(m_channel.Remaining(), 0u) << "commands of the script were not sent"; }

    ScriptedCommandChannel m_channel;
    TargetPhysicalDevice m_device{m_channel, MakeDescriptor("E:", "VENDOR  ", "PRODUCT MODEL   ")};
};

// A GET CONFIGURATION answer: 8-byte header, then one feature descriptor
// whose bytes from 4 on are `data` (byte 2 = current flag).
inline std::vector<uint8_t> FeatureAnswer(uint16_t feature, std::vector<uint8_t> data = {}, uint8_t flags = 0x01,
                                          uint16_t currentProfile = 0)
{
    std::vector<uint8_t> a(12 + data.size());
    Bytes::PutBE32(a.data(), static_cast<uint32_t>(a.size() - 4));
    Bytes::PutBE16(a.data() + 6, currentProfile);
    Bytes::PutBE16(a.data() + 8, feature);
    a[10] = flags;
    a[11] = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), a.begin() + 12);
    return a;
}

// The GET CONFIGURATION block for one feature and an allocation length.
inline std::vector<uint8_t> GetConfigurationCdb(uint16_t feature, uint16_t length)
{
    return {0x46, 0x02, uint8_t(feature >> 8), uint8_t(feature), 0, 0, 0, uint8_t(length >> 8), uint8_t(length), 0};
}

inline std::vector<uint8_t> ModeSenseCdb(uint8_t page, uint16_t length)
{
    return {0x5A, 0, page, 0, 0, 0, 0, uint8_t(length >> 8), uint8_t(length), 0};
}

inline std::vector<uint8_t> ModeSelectCdb(uint16_t length)
{
    return {0x55, 0x10, 0, 0, 0, 0, 0, uint8_t(length >> 8), uint8_t(length), 0};
}

// A 44-byte capabilities answer (header + page 2Ah) with big-endian fields.
inline std::vector<uint8_t> CapabilitiesAnswer(uint16_t maxRead, uint16_t curRead, uint16_t maxWrite, uint16_t curWrite,
                                               std::vector<std::pair<int, uint8_t>> pageBytes = {})
{
    std::vector<uint8_t> a(44);
    a[8] = 0x2A;
    a[9] = 0x22;
    Bytes::PutBE16(a.data() + 16, maxRead);
    Bytes::PutBE16(a.data() + 22, curRead);
    Bytes::PutBE16(a.data() + 26, maxWrite);
    Bytes::PutBE16(a.data() + 28, curWrite);
    for (auto [n, v] : pageBytes)
        a[8 + n] = v;
    return a;
}
