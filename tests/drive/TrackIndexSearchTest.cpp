// Index searches on drives that report impossible tracks or fail every read.
#include "engine/drive/disc/DiscQueries.h"
#include "engine/support/logging/KLogger.h"
#include "tests/testkit/ScriptedCommandChannel.h"

#include <gtest/gtest.h>

using namespace DrvLib;

namespace {

// Fails every command with "logical block address out of range".
class OutOfRangeDrive : public Platform::IScsiTarget {
public:
    Platform::PassThroughResult Execute(const Platform::PassThroughRequest&) override
    {
        ++commands;
        Platform::PassThroughResult r;
        r.delivered = true;
        r.scsiStatus = 2;
        r.senseLength = 18;
        r.sense[0] = 0x70;
        r.sense[2] = 0x05;
        r.sense[7] = 10;
        r.sense[12] = 0x21;
        return r;
    }
    int commands = 0;
};

TEST(TrackIndexSearchTest, HostileTrackReportsEndQuickly)
{
    struct Case {
        int32_t start;
        uint32_t size;
        int maxCommands;
    };
    const Case cases[] = {
        {0x7F000000, 0x7F000000, 0}, // starts past the CD address range
        {-1, 100, 0},                // starts before it
        {0, 0x00100000, 200},        // far longer than a CD; every read fails
        {0, 0x7FFFFFFF, 200},
        {449000, 10000, 200}, // runs past the end of the address range
    };
    for (const Case& c : cases) {
        OutOfRangeDrive drive;
        TargetPhysicalDevice device(drive, MakeDescriptor("E:", "VENDOR  ", "PRODUCT MODEL   "));
        TrackInformation track;
        track.trackNumber = 1;
        track.start = c.start;
        track.size = c.size;
        int count = 0;
        std::vector<int32_t> indexes;
        EXPECT_EQ(GetTrackIndexCount(device, track, count), 1) << c.start << "+" << c.size;
        EXPECT_EQ(QueryTrackIndexes(device, track, indexes), 1) << c.start << "+" << c.size;
        EXPECT_LE(drive.commands, 2 * c.maxCommands) << c.start << "+" << c.size;
        GetLogger()->Clear();
    }
}

} // namespace
