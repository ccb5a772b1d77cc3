// What the audio and mixed-mode CD burn tests share: the write methods each
// burn runs in, and the audio tracks read back against their sources.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/projects/options/ProjectOptions.h"
#include "platform/recorder/DiscModel.h"
#include "tests/media/AudioFixtures.h"

struct CdWriteMethod {
    const char* name;
    int writeMethod;
};

inline void PrintTo(const CdWriteMethod& method, std::ostream* os)
{
    *os << method.name;
}

inline constexpr CdWriteMethod kCdWriteMethods[] = {
    {"TrackAtOnce", Projects::WriteMethodTAO},
    {"SessionAtOnce", Projects::WriteMethodDAO},
    {"RawDiscAtOnce", Projects::WriteMethodDAO96},
};

inline std::string CdWriteMethodName(const ::testing::TestParamInfo<CdWriteMethod>& info)
{
    return info.param.name;
}

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each audio track from firstTrack on (0-based) holds its source as we
// decode it, padded with silence to its whole sectors; bin is the disc as
// BIN of 2,352-byte sectors.
inline void ExpectTracksHoldDecodedSources(const std::string& bin, const Platform::Disc& disc, std::size_t firstTrack,
                                           const std::vector<std::string>& sources)
{
    constexpr std::uint64_t kAudioSector = 2352;
    ASSERT_GE(disc.tracks.size(), firstTrack + sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& track = disc.tracks[firstTrack + i];
        const std::uint64_t bytes = track.size * kAudioSector;
        const std::uint64_t at = track.start * kAudioSector;
        ASSERT_GE(bin.size(), at + bytes) << "track " << firstTrack + i + 1;
        EXPECT_TRUE(bin.compare(at, bytes, DecodedPadded(sources[i], bytes)) == 0) << "track " << firstTrack + i + 1;
    }
}
