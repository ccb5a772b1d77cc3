/*
 * Records a planned session onto a BD-R in two passes: new data goes to each track's next writable
 * address, then changed sectors are merged into clusters already recorded. PrepareDevice formats a
 * blank disc, splits its tracks to match the plan, works out both sets of ranges and turns them
 * into one list of burn items for the cacher. Burn drains that stream, whose packets carry no
 * addresses, so it must walk the ranges in the order the items were built.
 */
#include "engine/projects/bluray/POWJob.h"

#include <algorithm>
#include <cstring>

#include "discformat/SectorSizes.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/device/MediumFormatter.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/filesys/FileSysImage2.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/threads/KThread.h"

namespace Projects {

namespace {

constexpr std::uint32_t kCluster = 32;
constexpr int kPacketWaitMs = 50;

[[noreturn]] void Fail(const char* text)
{
    throw KException(ErrGeneral, KString(text));
}

// Gives whole clusters of 32 sectors: 0 stays 0, 32 stays 32 and 33 becomes 64.
std::uint32_t RoundUpToCluster(std::uint32_t sectors)
{
    return (sectors + kCluster - 1) / kCluster * kCluster;
}

// The recorded part of a disc track.
POWJob::SectorRange RecordedPart(const POWTrack& track)
{
    const auto start = static_cast<std::uint32_t>(track.start);
    // Without a next writable address the whole track counts as recorded; otherwise a start of
    // 1000 and a next writable address of 1064 give {1000, 64}.
    if (track.nextWritable < 0 || track.IsFull())
        return {start, static_cast<std::uint32_t>(track.size)};
    return {start, static_cast<std::uint32_t>(track.nextWritable - track.start)};
}

} // namespace

POWJob::POWJob(const BurnParameters& parameters, const POWTrackLayout& planned, FileSys::FileSysImage2& image,
               std::uint32_t cacheSize, CallBacks* callbacks)
    : WriteTaskBase(nullptr, parameters, callbacks), m_planned(planned), m_image(image), m_cacheSize(cacheSize)
{
}

POWJob::~POWJob() = default;

std::unique_ptr<ITask> CreatePOWJob(const BurnParameters& parameters, const POWTrackLayout& planned,
                                    FileSys::FileSysImage2* image, std::uint32_t cacheSize, CallBacks* callbacks)
{
    if (!image)
        Fail("No image to write");
    return std::make_unique<POWJob>(parameters, planned, *image, cacheSize, callbacks);
}

void POWJob::PrepareDevice()
{
    bool notBlank = false;
    if (const int code = DrvLib::IsDiscNotBlank(*m_device, &notBlank))
        throw KException(code);
    if (!notBlank) {
        DrvLib::MediumFormatter formatter(m_callbacks, &m_abort);
        if (const int code = formatter.FormatBDR(*m_device, static_cast<std::uint32_t>(m_parameters.WriteSpeed),
                                                 m_medium, DrvLib::BDRSrmPow))
            throw KException(code);
    }
    // The plan compares tracks pair by pair, so the splits come first; the items are then cut from
    // the ranges the plan yields.
    SplitTracks();
    PlanWrites();
    BuildItems();
    m_cacher = CreateDataProjectCacher(m_cacheSize, m_totalBytes, m_items, m_callbacks);
    m_cacherStart = 0;
}

// Walks planned and disc tracks together and reserves a track wherever a planned end falls inside
// a disc track. With one disc track of 1000 sectors from 0 and planned ends 320 and 1000, it
// reserves up to 320 and leaves {320, 680}, whose end matches the second planned track.
void POWJob::SplitTracks()
{
    POWTrackLayout disc;
    if (const int code = ReadTrackLayout(m_device, &disc))
        throw KException(code);
    if (disc.size() > m_planned.size())
        Fail("New tracks count shall be greater or equal to old tracks count.");
    std::size_t cursor = 0;
    for (const POWTrack& planned : m_planned) {
        if (cursor >= disc.size())
            Fail("Invalid track layout");
        POWTrack& current = disc[cursor];
        const std::int32_t end = planned.End();
        if (end == current.End()) {
            ++cursor;
            continue;
        }
        if (end <= current.start || end - 1 >= current.End() - 1)
            Fail("Invalid track layout");
        if (!m_device->ReserveTrack(static_cast<std::uint32_t>(end), true))
            throw KException(LogSenseFailure("ReserveTrack failed: "));
        // The rest of the disc track is the next one to compare.
        POWTrack rest{end, current.End() - end, -1, -1};
        // current refers into disc and the insert may move the elements, so its last use has to
        // come before that.
        current.size = end - current.start;
        disc.insert(disc.begin() + static_cast<std::ptrdiff_t>(cursor) + 1, rest);
        ++cursor;
    }
}

void POWJob::PlanWrites()
{
    POWTrackLayout disc;
    // Read again because the splits changed the disc, and the rest tracks made in SplitTracks
    // carry no next writable address to plan from.
    if (const int code = ReadTrackLayout(m_device, &disc))
        throw KException(code);
    if (disc.size() != m_planned.size())
        Fail("The disc's tracks differ from the planned ones");
    m_appends.clear();
    m_overwrites.clear();
    for (std::size_t i = 0; i < disc.size(); ++i) {
        const POWTrack& track = disc[i];
        const std::int32_t n = track.nextWritable;
        const std::int32_t p = m_planned[i].nextWritable;
        if (n < 0 || n == p)
            continue;
        if (p >= 0 && n > p)
            Fail("A track holds more than the plan");
        // A planned address of -1 means the append runs to the track's end. With n = 64, p = 100
        // and an end of 1000, 36 sectors are wanted and rounded to 64; an end of 120 would cap
        // them at 56.
        const std::uint32_t wanted = static_cast<std::uint32_t>((p < 0 ? track.End() : p) - n);
        const std::uint32_t room = static_cast<std::uint32_t>(track.End() - n);
        m_appends.push_back({static_cast<std::uint32_t>(n), std::min(RoundUpToCluster(wanted), room)});
    }

    // What the image holds, as runs of sectors.
    m_runs.clear();
    for (const auto& part : m_image.GetParts()) {
        if (const auto* sectors = dynamic_cast<const FileSys::FileSysImage2::SectorsPart*>(part.get())) {
            const std::uint32_t size = sectors->GetSize();
            for (std::uint32_t i = 0; i < size;) {
                if (!sectors->sectors.Read(i)) {
                    ++i;
                    continue;
                }
                // With sectors 0, 1, 2 and 5 written in a part that starts at 100, the runs are
                // {100, 3} and {105, 1}.
                std::uint32_t j = i;
                while (j < size && sectors->sectors.Read(j))
                    ++j;
                m_runs.push_back({part->start + i, j - i});
                i = j;
            }
        } else if (part->GetSize() > 0) {
            m_runs.push_back({part->start, part->GetSize()});
        }
    }
    for (const SectorRange& run : m_runs)
        for (const POWTrack& track : disc) {
            // Only the overlap with what was recorded before this job's writes is overwritten;
            // sectors past it are left to the appends. A run {90, 20} against a recorded part {0,
            // 100} gives {90, 10}.
            const SectorRange recorded = RecordedPart(track);
            const std::uint32_t from = std::max(run.start, recorded.start);
            const std::uint32_t to = std::min(run.start + run.count, recorded.start + recorded.count);
            if (from < to)
                m_overwrites.push_back({from, to - from});
        }
}

// Covers the range without gap or overlap, since the writer only counts sectors. next is the first
// address not covered yet and only moves forward, so m_runs must already be sorted by start. A
// range {64, 64} with a run {64, 36} becomes an item of 36 sectors and a pregap item of 28.
void POWJob::AddRangeItems(const SectorRange& range)
{
    std::uint32_t next = range.start;
    const std::uint32_t end = range.start + range.count;
    const auto& parts = m_image.GetParts();
    for (const SectorRange& run : m_runs) {
        const std::uint32_t from = std::max(run.start, next);
        const std::uint32_t to = std::min(run.start + run.count, end);
        if (from >= to)
            continue;
        if (from > next)
            m_items.Add(CreatePregapItem(from - next, DiscFormat::kDataSectorSize));
        const std::size_t part = m_image.FindPart(from);
        m_items.Add(parts[part]->CreateItem(from, to - from));
        next = to;
    }
    if (end > next)
        m_items.Add(CreatePregapItem(end - next, DiscFormat::kDataSectorSize));
}

void POWJob::BuildItems()
{
    m_items.Clear();
    std::sort(m_runs.begin(), m_runs.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    m_totalBytes = 0;
    // Appends come before overwrites, as in Burn; changing the order in one place alone would put
    // data at the wrong addresses.
    for (const auto* ranges : {&m_appends, &m_overwrites})
        for (const SectorRange& range : *ranges) {
            AddRangeItems(range);
            m_totalBytes += std::uint64_t(range.count) * DiscFormat::kDataSectorSize;
        }
}

bool POWJob::NextPacket(CachePacket& packet)
{
    for (;;) {
        if (IsAborted())
            return false;
        if (m_cacher->HasError()) {
            SetResult(m_cacher->GetErrorCode());
            return false;
        }
        // The flag has to be taken before the packet. Read afterwards, it could turn true just
        // after an empty answer, and the last packets would be mistaken for a stream that ended
        // early.
        const bool finished = m_cacher->IsFinished();
        packet = m_cacher->GetPacket();
        if (packet.sectorCount > 0)
            return true;
        if (finished) {
            LogLine(KString(u"POWJob: the session ended before its last range"));
            SetResult(ErrGeneral);
            return false;
        }
        m_cacher->WaitForPacket(kPacketWaitMs);
    }
}

bool POWJob::WriteAppends(std::uint64_t& bytes)
{
    for (const SectorRange& range : m_appends) {
        m_currentAddress = range.start;
        std::uint32_t left = range.count;
        while (left > 0) {
            CachePacket packet;
            if (!NextPacket(packet))
                return false;
            // One packet may hold the end of a range and the start of the next. With 10 sectors
            // left and 32 in the packet, 10 are written and 22 stay in the ring for the next
            // range.
            const std::uint32_t sectors = std::min({kCluster, left, packet.sectorCount});
            if (!WriteSectors(packet, sectors, true))
                return false;
            m_writtenToMedium = true;
            bytes += std::uint64_t(sectors) * DiscFormat::kDataSectorSize;
            // Released only after the write, because the packet's data lies in the ring itself and
            // the producer may refill that space at once.
            m_cacher->ReleasePacket(CachePacket{packet.data, sectors, packet.sectorSize});
            left -= sectors;
            UpdateProgress(bytes);
        }
    }
    return true;
}

bool POWJob::WriteOverwrites(std::uint64_t& bytes)
{
    std::vector<std::uint8_t> cluster(kCluster * DiscFormat::kDataSectorSize);
    for (const SectorRange& range : m_overwrites) {
        std::uint32_t a = range.start;
        const std::uint32_t end = range.start + range.count;
        while (a < end) {
            CachePacket packet;
            if (!NextPacket(packet))
                return false;
            // Address 70 lies in the cluster at 64, six sectors in, so at most 26 new sectors fit.
            // If the packet holds fewer, the next round reads and rewrites the same cluster.
            const std::uint32_t g = a / kCluster * kCluster;
            // The cluster is written whole: the sectors around the new ones
            // are what the disc holds, so a failed read must stop here.
            DrvLib::ScsiBuffer buffer(cluster.data(), static_cast<std::uint32_t>(cluster.size()));
            if (!m_device->Read10(g, static_cast<std::uint16_t>(kCluster), buffer)) {
                SetResult(LogSenseFailure("Read10 of a cluster to overwrite failed: "));
                return false;
            }
            const std::uint32_t d = std::min({g + kCluster - a, end - a, packet.sectorCount});
            std::memcpy(cluster.data() + std::size_t(a - g) * DiscFormat::kDataSectorSize, packet.data,
                        std::size_t(d) * DiscFormat::kDataSectorSize);
            m_currentAddress = g;
            const CachePacket whole{cluster.data(), kCluster, DiscFormat::kDataSectorSize};
            if (!WriteSectors(whole, kCluster, true))
                return false;
            m_writtenToMedium = true;
            // Counts only the new sectors, not the 32 written, so the sum agrees with
            // m_totalBytes.
            bytes += std::uint64_t(d) * DiscFormat::kDataSectorSize;
            m_cacher->ReleasePacket(CachePacket{packet.data, d, packet.sectorSize});
            a += d;
            UpdateProgress(bytes);
        }
    }
    return true;
}

bool POWJob::Burn()
{
    LogLine(KString(u"POWJob::Burn()"));
    std::uint64_t bytes = 0;
    if (WriteAppends(bytes))
        WriteOverwrites(bytes);
    // Nothing to close on a disc in pseudo-overwrite.
    return false;
}

} // namespace Projects
