// The disc and capability queries of one drive answering every command with
// arbitrary data. Byte 0 picks the query, byte 1 the track or session it
// asks about; the rest is what the drive answers (see ArbitraryDriveChannel).
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/DriveSpeed.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"
#include "tests/testkit/ArbitraryDriveChannel.h"
#include "tests/testkit/LeapingClock.h"
#include "tests/testkit/ScriptedCommandChannel.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace DrvLib;

namespace {

using Query = std::function<void(MMDevice&, uint16_t)>;

// Gives the queries that need a filled TrackInformation their argument. Its commands go out on the
// same device before those of the query under test. The outcome of the call is ignored, so a query
// may also be handed a track that was filled only in part or not at all.
TrackInformation TrackOf(MMDevice& device, uint16_t number)
{
    TrackInformation track;
    QueryTrackInformation(device, number, track, kQueryDataForm);
    return track;
}

// The table is built on the first call and shared by later inputs. An entry's position is part of
// the input format: with 36 entries, a first byte of 40 picks index 4, the track count. Adding,
// removing or moving an entry therefore changes what stored inputs run. The results are dropped,
// since the entries exist to run the parsing code, not to check values.
const std::vector<Query>& Queries()
{
    static const std::vector<Query> queries = {
        [](MMDevice& d, uint16_t) {
            MediumInformation i;
            QueryMediumInformation(d, i);
        },
        [](MMDevice& d, uint16_t) {
            MediumInformation i;
            GetExtendedMediumType(d, i);
        },
        [](MMDevice& d, uint16_t) {
            MediumInformation i;
            ReadMediumManufacturer(d, i);
        },
        [](MMDevice& d, uint16_t) { GetSessionCount(d); },
        [](MMDevice& d, uint16_t) { GetTrackCount(d); },
        [](MMDevice& d, uint16_t n) {
            SessionInformation i;
            QuerySessionInformation(d, n, i);
        },
        [](MMDevice& d, uint16_t n) {
            TrackInformation i;
            QueryTrackInformation(d, n, i, kQueryEverything);
        },
        [](MMDevice& d, uint16_t n) {
            // Only a pointer reaches the callee, not the size, so it must keep within
            // kTrackInformationBytes whatever length the drive announces.
            uint8_t b[kTrackInformationBytes];
            ReadTrackInfo(d, n, b);
        },
        [](MMDevice& d, uint16_t n) {
            uint8_t b[kTrackInformationBytes];
            TrackInfoFromTOC(d, n, b);
        },
        [](MMDevice& d, uint16_t n) {
            uint8_t mode;
            GetTrackDataMode(d, n, mode);
        },
        [](MMDevice& d, uint16_t n) {
            std::vector<int32_t> i;
            QueryTrackIndexes(d, TrackOf(d, n), i);
        },
        [](MMDevice& d, uint16_t n) {
            int count;
            GetTrackIndexCount(d, TrackOf(d, n), count);
        },
        [](MMDevice& d, uint16_t n) {
            KString isrc;
            ReadTrackISRC(d, TrackOf(d, n), isrc);
        },
        [](MMDevice& d, uint16_t) {
            KString id;
            ComputeFreedbDiscId(d, id);
        },
        [](MMDevice& d, uint16_t) { GetMediumCapacity(d); },
        [](MMDevice& d, uint16_t) { GetUsedBlocks(d); },
        [](MMDevice& d, uint16_t) { GetFreeBlocks(d); },
        [](MMDevice& d, uint16_t) {
            uint32_t b;
            GetRecordedSize(d, b);
        },
        [](MMDevice& d, uint16_t) {
            uint32_t b;
            ReadISOVolumeSize(d, b);
        },
        [](MMDevice& d, uint16_t) {
            int32_t a;
            GetNextWritableAddress(d, a, GetLogger());
        },
        [](MMDevice& d, uint16_t) { IsMediumBlank(d); },
        [](MMDevice& d, uint16_t) {
            bool b;
            IsDiscNotBlank(d, &b);
        },
        [](MMDevice& d, uint16_t) { IsDeviceBusy(d); },
        [](MMDevice& d, uint16_t) {
            MSF a;
            GetLastSessionLeadIn(d, a);
        },
        [](MMDevice& d, uint16_t) {
            MSF a;
            GetLastPossibleLeadOut(d, a);
        },
        [](MMDevice& d, uint16_t) {
            std::vector<int32_t> s;
            ReadTrackStartAddresses(d, s);
        },
        [](MMDevice& d, uint16_t) { d.GetMediumType(); },
        [](MMDevice& d, uint16_t) {
            CapabilitiesRecord r;
            d.GetCDDVDCapabilities(r);
        },
        [](MMDevice& d, uint16_t n) {
            uint64_t m;
            // The mask keeps the shift below 64, as shifting a 64-bit value by its full width is
            // undefined. A number of 0 passes all 64 bits, 63 passes only the lowest, and 64
            // passes all again.
            d.GetCapabilities(m, ~uint64_t(0) >> (n & 63));
        },
        [](MMDevice& d, uint16_t) {
            WriteCapabilities w;
            d.GetWriteCapabilities(w);
        },
        [](MMDevice& d, uint16_t) {
            uint32_t k;
            // Both speeds are asked of one device object, so the second query runs on whatever
            // state the first left behind.
            d.GetMaxWriteSpeed(k);
            d.GetMaxReadSpeed(k);
        },
        [](MMDevice& d, uint16_t) {
            uint32_t k;
            d.GetCurrentReadSpeed(k);
            d.GetCurrentWriteSpeed(k);
        },
        [](MMDevice& d, uint16_t) {
            SpeedList s;
            d.GetReadSpeeds(s);
        },
        [](MMDevice& d, uint16_t) {
            SpeedList s;
            d.GetWriteSpeeds(s);
        },
        [](MMDevice& d, uint16_t) { d.IsPOWActive(); },
        [](MMDevice& d, uint16_t) {
            uint32_t b, l;
            uint8_t t;
            d.GetFormatCapacity(b, &l, &t);
        },
    };
    return queries;
}

// A query that sends this many commands is caught in a loop the drive steers.
constexpr std::size_t kRunawayCommands = 100000;

// Puts a ceiling on the commands one input may cause, then leaves the answering to the base class.
class BoundedChannel : public ArbitraryDriveChannel {
public:
    using ArbitraryDriveChannel::ArbitraryDriveChannel;
    Platform::PassThroughResult Execute(const Platform::PassThroughRequest& request) override
    {
        // Aborting, rather than throwing a KException, matters here: the entry point catches those
        // as ordinary drive errors, and the endless loop would go unnoticed.
        if (Commands() >= kRunawayCommands) {
            std::fprintf(stderr, "a query sent %zu commands\n", Commands());
            std::abort();
        }
        return ArbitraryDriveChannel::Execute(request);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Waits for a drive to become ready pass in no real time.
    static LeapingClock clock;
    // Declared after the clock, so it is destroyed first and never refers to a clock that is gone.
    // Being static, both stay in place from one input to the next.
    static KClockScope clockScope(clock);
    if (size < 2)
        return 0;
    const auto& queries = Queries();
    const Query& query = queries[data[0] % queries.size()];
    // One byte is widened, so the queries see numbers from 0 to 255, including ones that no disc
    // has.
    const uint16_t number = data[1];
    // An input of exactly two bytes is accepted and leaves the drive with no data to answer from.
    // The channel is new for each input and must outlive the device built on it.
    BoundedChannel channel(data + 2, size - 2);
    TargetPhysicalDevice device(channel, MakeDescriptor("E:", "VENDOR  ", "PRODUCT MODEL   "));
    try {
        // Only KException counts as a normal outcome; any other exception leaves the entry point
        // and ends the run as a finding.
        query(device, number);
    } catch (const KException&) {
        // a failed command reported as the drive's error
    }
    // The logger outlives the input, so it is emptied after success and failure alike; otherwise
    // its entries could pile up over a long run.
    GetLogger()->Clear();
    return 0;
}
