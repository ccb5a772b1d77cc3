#include "tests/platform/RecorderHarness.h"

#include <gtest/gtest.h>

using namespace RecorderTest;
using Platform::MediumKind;

// A pause that runs the buffer dry, with the BUFE bit of the write
// parameters page cleared (as hosts send it for media that do not use the
// page): CD and DVD-R lose the track, DVD+R and BD-R go on where they
// stopped.
TEST(RecorderBuffer, OnlyMediaThatUseTheWriteParametersPageNeedItsBufeBit) {
    struct Case {
        MediumKind kind;
        bool survives;
    };
    for (const Case c : {Case{MediumKind::CdR, false}, Case{MediumKind::DvdMinusR, false},
                         Case{MediumKind::DvdPlusR, true}, Case{MediumKind::DvdPlusRDualLayer, true},
                         Case{MediumKind::BdR, true}}) {
        SCOPED_TRACE(Platform::MediumKindName(c.kind));
        auto clock = std::make_shared<ManualClock>();
        auto config = Host::Config(c.kind);
        config.clock = clock;
        config.underrunProtection = true;
        config.bufferBytes = 64 * 2048;
        Host h = Host::Started(config);
        ASSERT_TRUE(h.EditWriteParameters([](uint8_t* page) { page[2] &= uint8_t(~0x40); }));
        const uint32_t start = h.NextWritable();
        auto data = Pattern(16, 1);
        ASSERT_TRUE(h.Write(start, 16, data));
        clock->Advance(std::chrono::seconds(1));
        EXPECT_EQ(h.Write(start + 16, 16, data), c.survives);
        if (!c.survives)
            EXPECT_EQ(h.Sense(), (SenseTriple{0x03, 0x0C, 0x09}));
        EXPECT_EQ(h.recorder->Counters().underruns, 1u);
    }
}
