#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/FileSysImage.h"
#include "engine/projects/tasks/WriteTaskBase.h"
#include "engine/projects/bluray/POWTrack.h"

namespace FileSys {
class FileSysImage2;
}

namespace Projects {

// Writes a Blu-ray session laid out by the pseudo-overwrite allocator onto
// a BD-R: formats a blank disc for pseudo-overwrite, splits the disc's
// tracks where the plan has track ends, appends the new data at each
// track's next writable address and overwrites recorded clusters in place
// (the drive remaps them).
class POWJob : public WriteTaskBase {
public:
    struct SectorRange {
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };

    POWJob(const BurnParameters& parameters, const POWTrackLayout& planned, FileSys::FileSysImage2& image,
           std::uint32_t cacheSize, CallBacks* callbacks);
    ~POWJob() override;

    // Progress comes from the bytes written.
    std::uint64_t GetTotalBytes() override { return 0; }

    const std::vector<SectorRange>& AppendRanges() const { return m_appends; }
    const std::vector<SectorRange>& OverwriteRanges() const { return m_overwrites; }

protected:
    bool BuildsCacherWhenPrepared() const override { return true; }
    void PrepareDevice() override;
    bool Burn() override;

private:
    void SplitTracks();
    void PlanWrites();
    void BuildItems();
    void AddRangeItems(const SectorRange& range);
    // The next packet with sectors in it; false when the stream ended or
    // failed first (the result then set).
    bool NextPacket(CachePacket& packet);
    bool WriteAppends(std::uint64_t& bytes);
    bool WriteOverwrites(std::uint64_t& bytes);

    POWTrackLayout m_planned;
    FileSys::FileSysImage2& m_image;
    std::uint32_t m_cacheSize;
    // Runs of sectors the image holds: every item, and the written sectors
    // of the in-memory parts (sectors it never wrote stay as they are).
    std::vector<SectorRange> m_runs;
    std::vector<SectorRange> m_appends;
    std::vector<SectorRange> m_overwrites;
    FileSys::BurnItemList m_items;
    std::uint64_t m_totalBytes = 0;
};

// The task for a session the pseudo-overwrite allocator placed; the plan
// and the image belong to the project and must outlive the task.
std::unique_ptr<ITask> CreatePOWJob(const BurnParameters& parameters, const POWTrackLayout& planned,
                                    FileSys::FileSysImage2* image, std::uint32_t cacheSize, CallBacks* callbacks);

} // namespace Projects
