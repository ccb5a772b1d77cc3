// Where the indexes of an audio track start, and its ISRC, found from the
// Q sub-channel one sector at a time. The searches step back in seconds
// and bisect, so a track costs a few dozen reads, not a scan.
#include "discformat/DiscAddress.h"
#include "engine/drive/disc/DiscQueries.h"

#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/commands/MmcRecords.h"
#include "engine/support/errors/EngineErrors.h"

#include <algorithm>

namespace DrvLib {
namespace {

constexpr uint8_t kReadCdNoMainData = 0x40;
constexpr uint8_t kSubchannelFormattedQ = 2;
constexpr uint32_t kQBytes = 16;
constexpr int kOutOfRangeLimit = 11;
constexpr uint32_t kIsrcSearchSectors = 100;
// First LBA past the CD address range (MSF 100:00:00).
constexpr int64_t kCdEndLba = DiscAddress::kWrapFrames - DiscAddress::kLbaZeroFrames;
// The count's backward search gives up after this many one-second steps
// (ten minutes: far longer than any pregap) or this many steps that met
// only out-of-range failures, so a drive that answers nonsense or fails
// every read cannot keep it going through the whole track.
constexpr int kMaxStepsBack = 600;
constexpr int kMaxOutOfRangeSteps = 10;

// Results of the searches, mapped for callers by MapSearchResult.
enum SearchResult : int {
    Found = 0,
    FirstAboveEnd = 1,
    TooManyOutOfRange = 2,
    NothingFound = 3,
    ReadFailed = 4,
    OtherTrack = 5,
};

int FromBcd(uint8_t v)
{
    return (v >> 4) * 10 + (v & 0x0F);
}

struct QPosition {
    int track = 0;
    int index = 0;
    int32_t sector = 0;
};

class QReader {
public:
    explicit QReader(MMDevice& device) : m_device(device) {}

    // The first position entry at or after `first`, before `end`.
    int Read(int32_t first, int32_t end, QPosition& position)
    {
        if (first > end)
            return FirstAboveEnd;
        int outOfRangeFailures = 0;
        for (int32_t sector = first; sector < end; ++sector) {
            ScsiBuffer q(kQBytes);
            if (!m_device.ReadCD(uint32_t(sector), 1, kReadCdNoMainData, kSubchannelFormattedQ, q)) {
                const uint8_t* sense = m_device.GetSenseData();
                const bool outOfRange = (sense[2] & 0x0F) == 0x05 && sense[12] == 0x21 && sense[13] == 0x00;
                if (!outOfRange)
                    return ReadFailed;
                if (++outOfRangeFailures >= kOutOfRangeLimit)
                    return TooManyOutOfRange;
                continue;
            }
            if ((q.Data()[0] & 0x0F) == 1) {
                position = {FromBcd(q.Data()[1]), FromBcd(q.Data()[2]), sector};
                return Found;
            }
        }
        return NothingFound;
    }

private:
    MMDevice& m_device;
};

struct TrackRange {
    int number;
    int32_t start;
    int32_t last; // last sector
};

int CountIndexes(QReader& reader, const TrackRange& track, int& count)
{
    QPosition found;
    int32_t from = track.last;
    // Each step reads only the second before the sectors already read: a
    // position found there again would only send the search further back.
    int32_t end = track.last + 1;
    for (int steps = 0, outOfRangeSteps = 0;; ++steps) {
        const int r = reader.Read(from, end, found);
        if (r == Found && found.track == track.number)
            break;
        if (r == ReadFailed)
            return OtherTrack;
        if (r == Found && found.track != track.number + 1)
            return OtherTrack;
        if (steps >= kMaxStepsBack || (r == TooManyOutOfRange && ++outOfRangeSteps > kMaxOutOfRangeSteps))
            return ReadFailed;
        end = from;
        from -= DiscAddress::kFramesPerSecond;
        if (from < track.start)
            return ReadFailed;
    }
    const int32_t windowStart = std::max(found.sector - 1, track.start);
    const int32_t windowEnd = std::min(windowStart + DiscAddress::kFramesPerSecond, track.last);
    int lastIndex = -1;
    for (int32_t sector = windowStart; sector <= windowEnd; ++sector) {
        QPosition p;
        const int r = reader.Read(sector, windowEnd + 1, p);
        if (r != Found)
            break;
        if (p.track != track.number)
            break;
        lastIndex = p.index;
        sector = p.sector;
    }
    if (lastIndex < 0)
        return ReadFailed;
    if (lastIndex < 1)
        return TooManyOutOfRange;
    count = lastIndex + 1;
    return Found;
}

class IndexFinder {
public:
    IndexFinder(QReader& reader, const TrackRange& track, std::vector<int32_t>& starts)
        : m_reader(reader), m_track(track), m_starts(starts)
    {
    }

    int FindPregap()
    {
        if (m_track.start == 0) {
            m_starts[0] = -150;
            return Found;
        }
        // Step back a second at a time until a sector of an earlier track shows.
        for (int k = 0; k < 200; ++k) {
            const int32_t windowEnd = m_track.start - 150 * k;
            const int32_t windowStart = windowEnd - 150;
            QPosition p;
            const int r = m_reader.Read(windowStart, windowEnd, p);
            if (r == ReadFailed)
                return OtherTrack;
            if (r == TooManyOutOfRange)
                return NothingFound;
            if (r != Found || p.track >= m_track.number)
                continue;
            // The pause starts after the last sector of the earlier track.
            int32_t lastEarlier = p.sector;
            for (int32_t sector = p.sector + 1; sector < windowEnd; ++sector) {
                QPosition q;
                const int rr = m_reader.Read(sector, windowEnd, q);
                if (rr == ReadFailed)
                    return OtherTrack;
                if (rr != Found)
                    break;
                if (q.track == m_track.number) {
                    m_starts[0] = q.sector;
                    return Found;
                }
                sector = lastEarlier = q.sector;
            }
            m_starts[0] = lastEarlier + 1;
            return Found;
        }
        return Found;
    }

    int FindLaterIndexes(int highestIndex)
    {
        if (highestIndex < 2)
            return Found;
        if (m_track.start + 1 == m_track.last) {
            m_starts[size_t(highestIndex)] = m_track.last;
            return Found;
        }
        const int32_t middle = (m_track.start + m_track.last) / 2;
        QPosition p;
        const int r = m_reader.Read(middle, m_track.last + 1, p);
        if (r == ReadFailed)
            return OtherTrack;
        if (r == TooManyOutOfRange)
            return NothingFound;
        if (r == Found && p.track == m_track.number) {
            Bisect(p.sector, m_track.last, p.index, highestIndex);
            Bisect(m_track.start, middle, 1, p.index);
        } else {
            Bisect(m_track.start, middle, 1, highestIndex);
        }
        return m_failure;
    }

private:
    // Sector lo carries index a and sector hi index b: find where the
    // indexes between them start.
    void Bisect(int32_t lo, int32_t hi, int a, int b)
    {
        while (a < b && m_failure == Found) {
            if (lo + 1 >= hi) {
                m_starts[size_t(b)] = hi;
                return;
            }
            const int32_t middle = lo + (hi - lo) / 2;
            QPosition p;
            const int r = m_reader.Read(middle, hi, p);
            if (r == ReadFailed) {
                m_failure = OtherTrack;
                return;
            }
            if (r == TooManyOutOfRange) {
                m_failure = NothingFound;
                return;
            }
            if (r != Found || p.track != m_track.number || p.index < a || p.index > b) {
                hi = middle;
                continue;
            }
            if (p.index < b)
                Bisect(p.sector, hi, p.index, b);
            if (a < p.index) {
                hi = middle;
                b = p.index;
                continue;
            }
            return;
        }
    }

    QReader& m_reader;
    TrackRange m_track;
    std::vector<int32_t>& m_starts;
    int m_failure = Found;
};

int MapSearchResult(int r)
{
    switch (r) {
    case Found: return 0;
    case TooManyOutOfRange:
    case NothingFound:
    case ReadFailed: return 1;
    case OtherTrack: return ErrNotSupported;
    default: return ErrGeneral;
    }
}

// An audio track with sectors that starts inside the CD address range.
bool IsSearchableAudio(const TrackInformation& track)
{
    return track.dataForm == 0 && track.size > 0 && track.start >= 0 && track.start < kCdEndLba;
}

// The track's sectors, cut at the end of the CD address range: a drive may
// report any size.
TrackRange RangeOf(const TrackInformation& track)
{
    const int64_t end = std::min<int64_t>(int64_t(track.start) + track.size, kCdEndLba);
    return {track.trackNumber, track.start, static_cast<int32_t>(end - 1)};
}

} // namespace

int GetTrackIndexCount(MMDevice& device, const TrackInformation& track, int& count)
{
    if (auto* source = dynamic_cast<ITrackIndexSource*>(&device))
        return MapSearchResult(source->GetTrackIndexCount(track.trackNumber, count));
    if (!IsSearchableAudio(track))
        return MapSearchResult(TooManyOutOfRange);
    QReader reader(device);
    return MapSearchResult(CountIndexes(reader, RangeOf(track), count));
}

int QueryTrackIndexes(MMDevice& device, const TrackInformation& track, std::vector<int32_t>& indexes)
{
    indexes.clear();
    if (auto* source = dynamic_cast<ITrackIndexSource*>(&device)) {
        std::vector<uint32_t> positions;
        const int r = source->GetTrackIndexes(track.trackNumber, positions);
        indexes.assign(positions.begin(), positions.end());
        return MapSearchResult(r);
    }
    if (!IsSearchableAudio(track))
        return MapSearchResult(TooManyOutOfRange);
    QReader reader(device);
    const TrackRange range = RangeOf(track);
    int count = 0;
    if (const int r = CountIndexes(reader, range, count))
        return MapSearchResult(r);
    indexes.assign(size_t(count), range.start);
    if (count > 2)
        indexes.back() = range.last;
    IndexFinder finder(reader, range, indexes);
    if (const int r = finder.FindPregap())
        return MapSearchResult(r);
    return MapSearchResult(finder.FindLaterIndexes(count - 1));
}

int ReadTrackISRC(MMDevice& device, const TrackInformation& track, KString& isrc)
{
    for (uint32_t i = 0; i < kIsrcSearchSectors; ++i) {
        ScsiBuffer q(kQBytes);
        if (!device.ReadCD(uint32_t(track.start) + i, 1, kReadCdNoMainData, kSubchannelFormattedQ, q))
            return ErrNotSupported;
        if ((q.Data()[0] & 0x0F) == 3) {
            isrc = ISRCFromQFrame(q.Data());
            return IsValidISRC(isrc) ? 0 : 1;
        }
    }
    return 1;
}

} // namespace DrvLib
