// The CDDB disc id the engine computes for an audio CD in a software
// recorder equals the FreeDB id libdiscid computes for the same TOC.
#include <gtest/gtest.h>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/media/cddb/TagProviders.h"
#include "tests/media/CDTextDiscKit.h"

namespace {

// libdiscid's FreeDB id for tracks starting at `starts` and the lead-out.
std::string LibdiscidId(const std::vector<std::uint32_t>& starts, std::uint32_t leadOut)
{
    std::string offsets;
    for (const std::uint32_t s : starts)
        offsets += std::to_string(s + 150) + ",";
    const CommandResult run =
        RunCommand("/usr/bin/python3 -c 'import libdiscid; print(libdiscid.put(1, " + std::to_string(starts.size()) +
                   ", " + std::to_string(leadOut + 150) + ", [" + offsets + "]).freedb_id)' 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output.substr(0, run.output.find('\n'));
}

} // namespace

TEST(FreedbDiscId, EqualsLibdiscidForTheSameTableOfContents)
{
    if (RunCommand("/usr/bin/python3 -c 'import libdiscid' 2>/dev/null").exitCode != 0)
        KORVANE_SKIP_UNLESS_CI("python3-libdiscid is not installed");
    const struct {
        std::vector<std::uint32_t> lengths;
        std::uint32_t firstStart;
    } discs[] = {
        {{300, 300}, 0},
        {{16789, 16544, 17668, 18999}, 0},
        {{21000, 23573, 19000, 75}, 0},
        {{20000, 20012}, 33}, // a first track not on a whole second
        {{20000, 20027}, 33}, // ... whose lead-out second is rounded down apart from it
        {{13000, 14021, 9999, 15342, 17001, 12000, 11111, 16000, 15000, 14999, 18000, 9000, 21000, 7501, 30000}, 0},
    };
    for (const auto& d : discs) {
        TempDir dir;
        CDTextDisc disc(dir, {}, d.lengths, d.firstStart);
        auto device = disc.Open();
        ASSERT_TRUE(device);
        std::vector<std::uint32_t> starts;
        std::uint32_t at = d.firstStart;
        for (const std::uint32_t length : d.lengths) {
            starts.push_back(at);
            at += length;
        }
        KString id;
        ASSERT_EQ(DrvLib::ComputeFreedbDiscId(*device, id), 0);
        EXPECT_EQ(std::string(id.Utf8Str()), LibdiscidId(starts, at))
            << d.lengths.size() << " tracks from " << d.firstStart;

        // The match parameter the lookup sends describes the same disc.
        std::vector<std::int32_t> addresses;
        ASSERT_EQ(DrvLib::ReadTrackStartAddresses(*device, addresses), 0);
        const auto param = Media::CDTOCMatchParam::FromTrackStarts(addresses);
        ASSERT_TRUE(param);
        ASSERT_EQ(param->frameOffsets.size(), starts.size());
        EXPECT_EQ(param->frameOffsets.front(), std::int32_t(starts.front() + 150));
        EXPECT_EQ(param->leadOutOffset, std::int32_t(at + 150));
    }
}
