#pragma once

#include <cstdint>

#include "engine/filesys/udf/ImageAllocator.h"
#include "engine/projects/bluray/POWTrack.h"

namespace Projects {

// Hands out the free space of a BD-R in pseudo-overwrite from its open
// tracks. Two streams of allocations never share a track: the metadata
// (aligned requests) and the file data (byte requests) each walk the track
// list with a cursor, and where one would run into the track the other
// stands on, the track is split on the next cluster boundary. The layout
// it changes is the plan the pseudo-overwrite job brings the disc to.
class BDRPOWImageAllocator : public FileSys::UDFLib::IImageAllocator {
public:
    // Splits an open first track at 320 and closes the last cluster of an
    // open last track. Throws KException 4 for an empty layout.
    explicit BDRPOWImageAllocator(POWTrackLayout& tracks);

    void Allocate(FileSys::UDFLib::AllocationDescriptors& out, std::uint64_t bytes) override;
    void AllocateAligned(FileSys::UDFLib::AllocationDescriptors& out, FileSys::UDFLib::AllocationKind kind,
                         std::uint64_t bytes, std::uint32_t alignment) override;
    void AllocateBytes(FileSys::UDFLib::AllocationDescriptors& out, std::uint64_t bytes) override;
    std::uint32_t LastSector() override;

private:
    // Moves the cursor to the next track it may use; KException 145 at the
    // end of the list.
    void MoveOn(std::size_t& cursor, std::size_t& other, bool data);
    // The cursor's track, moved on first when it cannot take data.
    POWTrack& Current(std::size_t& cursor, std::size_t& other, bool data);
    // A new track from the split point to the end of track `index`.
    void Split(std::size_t index, std::int32_t at);
    void AllocateMirror(FileSys::UDFLib::AllocationDescriptors& out, std::uint64_t bytes);
    // Extents from the cursor's track on until `bytes` are placed.
    void AllocateExtents(FileSys::UDFLib::AllocationDescriptors& out, std::uint64_t bytes, std::size_t& cursor,
                         std::size_t& other, bool data);

    POWTrackLayout& m_tracks;
    static constexpr std::size_t kBeforeFirst = static_cast<std::size_t>(-1);
    std::size_t m_dataCursor = 0;
    std::size_t m_structuresCursor = kBeforeFirst;
};

} // namespace Projects
