/*
 * Places metadata, file data and the metadata mirror in the free space of a track list that the
 * caller owns and that is edited in place. Aligned requests advance m_dataCursor and byte requests
 * advance m_structuresCursor, while the mirror is taken from the end of the list without a cursor.
 * The two cursor streams go through Current, which calls MoveOn when the track cannot be used, and
 * MoveOn may call Split. Split inserts into the list, so a track reference must be fetched again
 * after a call that may split.
 */
#include "engine/projects/bluray/BDRPOWImageAllocator.h"

#include <algorithm>

#include "discformat/SectorSizes.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

using FileSys::UDFLib::AllocationDescriptors;
using FileSys::UDFLib::AllocationKind;

constexpr std::int32_t kCluster = 32;
constexpr std::int32_t kFirstTrackSplit = 320;
// One 2048-byte sector short of 2^30, so an extent cut at this limit still ends on a sector
// boundary.
constexpr std::uint64_t kLargestExtent = 0x3FFFF800;
constexpr std::uint64_t kSectorBytes = DiscFormat::kDataSectorSize;

[[noreturn]] void Fail(const char* text)
{
    throw KException(ErrGeneral, KString(text));
}

std::int32_t RoundUpToCluster(std::int32_t lba)
{
    // LBA 325 gives 352, while 352 stays 352.
    return (lba + kCluster - 1) / kCluster * kCluster;
}

std::int32_t SectorsOf(std::uint64_t bytes)
{
    return static_cast<std::int32_t>((bytes + kSectorBytes - 1) / kSectorBytes);
}

} // namespace

BDRPOWImageAllocator::BDRPOWImageAllocator(POWTrackLayout& tracks) : m_tracks(tracks)
{
    if (m_tracks.empty())
        Fail("No tracks to write specified.");
    if (m_tracks.front().nextWritable == 0 && m_tracks.front().start == 0 && m_tracks.front().size > kFirstTrackSplit)
        Split(0, kFirstTrackSplit);
    POWTrack& last = m_tracks.back();
    if (last.IsUsable()) {
        // Start of the cluster that holds the last sector: an end of 1000 gives 992, and an end of
        // 1024 also gives 992. If the boundary is not beyond both the start and the write
        // position, there is no split and the whole last track is closed.
        const std::int32_t boundary = (last.End() - 1) / kCluster * kCluster;
        if (boundary > last.start && boundary > last.nextWritable)
            Split(m_tracks.size() - 1, boundary);
        // Fetched again because Split may have added a track, and the new one is the tail to
        // close.
        m_tracks.back().Close();
    }
}

void BDRPOWImageAllocator::Split(std::size_t index, std::int32_t at)
{
    POWTrack& track = m_tracks[index];
    if (at <= track.start || at >= track.End())
        Fail("Split lba shall be in track boundaries");
    if (at % kCluster != 0)
        Fail("Split lba shall be integral multiple of cluster size");
    // Built before track.size changes, since the length comes from the old end.
    POWTrack second{at, track.End() - at, -1, at};
    track.size = at - track.start;
    // The shortened track has no room left before its new end, so it is marked as having no
    // writable sector.
    if (track.nextWritable >= track.End())
        track.nextWritable = -1;
    m_tracks.insert(m_tracks.begin() + static_cast<std::ptrdiff_t>(index) + 1, second);
    // Cursors after the split track keep pointing at their own track.
    if (m_dataCursor != kBeforeFirst && m_dataCursor > index)
        ++m_dataCursor;
    if (m_structuresCursor != kBeforeFirst && m_structuresCursor > index)
        ++m_structuresCursor;
}

void BDRPOWImageAllocator::MoveOn(std::size_t& cursor, std::size_t& other, bool data)
{
    for (;;) {
        cursor = cursor == kBeforeFirst ? 0 : cursor + 1;
        if (cursor >= m_tracks.size())
            throw KException(ErrTooMuchData, KString("No usable track left"));
        POWTrack& track = m_tracks[cursor];
        if (!track.IsUsable())
            continue;
        if (cursor != other)
            return;
        // The other stream writes here: take the part after its next
        // cluster, when there is one worth having.
        const std::int32_t at = RoundUpToCluster(track.nextWritable);
        // Nothing is written here yet, so the split point would be the track's own start, which
        // Split refuses.
        if (at == track.start)
            continue;
        // With the other stream at 325 and the track ending at 370, only 18 sectors follow 352, so
        // the track is passed over. The aligned stream also closes it, which ends its use by the
        // byte stream.
        if (track.End() - at < kCluster) {
            if (data)
                track.Close();
            continue;
        }
        const std::size_t index = cursor;
        Split(index, at);
        cursor = index + 1;
        return;
    }
}

POWTrack& BDRPOWImageAllocator::Current(std::size_t& cursor, std::size_t& other, bool data)
{
    if (cursor == kBeforeFirst || cursor >= m_tracks.size() || !m_tracks[cursor].IsUsable())
        MoveOn(cursor, other, data);
    return m_tracks[cursor];
}

void BDRPOWImageAllocator::Allocate(AllocationDescriptors& out, std::uint64_t bytes)
{
    AllocateAligned(out, AllocationKind::FileEntry, bytes, 1);
}

void BDRPOWImageAllocator::AllocateAligned(AllocationDescriptors& out, AllocationKind kind, std::uint64_t bytes,
                                           std::uint32_t alignment)
{
    out = AllocationDescriptors();
    if (kind == AllocationKind::MetadataMirrorData) {
        AllocateMirror(out, bytes);
        return;
    }
    const std::int32_t sectors = SectorsOf(bytes);
    for (;;) {
        POWTrack& track = Current(m_dataCursor, m_structuresCursor, true);
        // With alignment 32 and a next sector of 325, the remainder is 5 and 27 sectors are
        // skipped to reach 352.
        const std::int32_t misaligned = alignment > 1 ? track.nextWritable % static_cast<std::int32_t>(alignment) : 0;
        const std::int32_t skip = misaligned ? static_cast<std::int32_t>(alignment) - misaligned : 0;
        if (track.FreeSectors() < skip + sectors) {
            // Metadata stays contiguous: the rest of this track is left.
            track.Close();
            // The closed track makes Current move on in the next round; when no track fits, MoveOn
            // ends the loop by throwing.
            continue;
        }
        if (skip)
            track.Allocate(skip);
        break;
    }
    AllocateExtents(out, bytes, m_dataCursor, m_structuresCursor, true);
}

void BDRPOWImageAllocator::AllocateBytes(AllocationDescriptors& out, std::uint64_t bytes)
{
    out = AllocationDescriptors();
    AllocateExtents(out, bytes, m_structuresCursor, m_dataCursor, false);
}

void BDRPOWImageAllocator::AllocateExtents(AllocationDescriptors& out, std::uint64_t bytes, std::size_t& cursor,
                                           std::size_t& other, bool data)
{
    while (bytes > 0) {
        POWTrack& track = Current(cursor, other, data);
        if (!track.IsUsable())
            Fail("Could not allocate data in closed track");
        const std::uint64_t room = static_cast<std::uint64_t>(track.FreeSectors()) * kSectorBytes;
        // Room and limit are both whole sectors, so only the final extent can end inside one. With
        // two free sectors, 5000 bytes become 4096 here and 904 in the next track.
        const std::uint64_t length = std::min({bytes, room, kLargestExtent});
        const auto start = static_cast<std::uint32_t>(track.nextWritable);
        track.Allocate(SectorsOf(length));
        out.Append(static_cast<std::uint32_t>(length), start);
        bytes -= length;
    }
}

void BDRPOWImageAllocator::AllocateMirror(AllocationDescriptors& out, std::uint64_t bytes)
{
    if (bytes % kSectorBytes != 0)
        Fail("Metadata mirror extent shall be integral multiple of cluster size");
    const std::int32_t sectors = SectorsOf(bytes);
    for (std::size_t index = m_tracks.size(); index-- > 0;) {
        POWTrack& track = m_tracks[index];
        if (!track.IsUsable() || track.FreeSectors() < sectors)
            continue;
        // The mirror goes at the very end of the last track with room: 64 sectors in a track
        // ending at 992 start at 928. Split accepts only a multiple of 32 here.
        const std::int32_t at = track.End() - sectors;
        std::size_t target = index;
        if (at != track.nextWritable) {
            Split(index, at);
            target = index + 1;
        }
        // Looked up after the split, because the insertion may have moved the tracks.
        POWTrack& part = m_tracks[target];
        const auto start = static_cast<std::uint32_t>(part.nextWritable);
        part.Allocate(sectors);
        out.Append(static_cast<std::uint32_t>(bytes), start);
        return;
    }
    throw KException(ErrTooMuchData, KString("No track for the metadata mirror"));
}

std::uint32_t BDRPOWImageAllocator::LastSector()
{
    return static_cast<std::uint32_t>(m_tracks.back().End() - 1);
}

} // namespace Projects
