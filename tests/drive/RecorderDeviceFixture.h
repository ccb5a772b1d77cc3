// A PhysicalDevice over a software recorder, for tests of the functions
// that reach a drive only through MMDevice operations.
#pragma once

#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/ScriptedCommandChannel.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

class RecorderDeviceTest : public ::testing::Test {
protected:
    // Loads a recorder with `kind`; a pressed or recorded disc takes its
    // sectors from `image` (2048 bytes each) when given.
    void Load(Platform::MediumKind kind, Platform::MediumState state = Platform::MediumState::Blank,
              const std::string& image = std::string(), uint32_t capacityBlocks = 4096, bool underrunProtection = true)
    {
        Platform::RecorderConfig config;
        config.loadedMedium = kind;
        config.initialState = state;
        config.capacityBlocks = capacityBlocks;
        config.underrunProtection = underrunProtection;
        config.writableMedia.push_back(Platform::MediumKind::BdR);
        config.writableMedia.push_back(Platform::MediumKind::BdRPseudoOverwrite);
        config.writableMedia.push_back(Platform::MediumKind::BdRe);
        if (!image.empty()) {
            config.backingFile = m_dir.File("disc.img");
            std::ofstream(config.backingFile, std::ios::binary) << image;
        }
        std::string error;
        m_recorder = Platform::SoftwareRecorder::Create(config, error);
        ASSERT_TRUE(m_recorder) << error;
        m_device = std::make_unique<TargetPhysicalDevice>(*m_recorder,
                                                          MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   ", "1.00"));
    }

    // Sector i of a test image holds the byte (i + j) & FFh at offset j.
    static std::string PatternImage(uint32_t sectors)
    {
        std::string image(size_t(sectors) * 2048, '\0');
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = char((i / 2048 + i % 2048) & 0xFF);
        return image;
    }

    TempDir m_dir;
    std::shared_ptr<Platform::SoftwareRecorder> m_recorder;
    std::unique_ptr<TargetPhysicalDevice> m_device;
};
