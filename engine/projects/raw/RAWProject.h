// A disc whose sectors the host describes index by index (track records
// of SetRAWStructure) and supplies, from one data file or through its
// RAW-data callback. A CD is written disc-at-once: through a cue sheet
// when the host gives user data and sub-headers only, raw with
// sub-channel when it gives sync, headers or EDC/ECC of its own. A DVD or
// BD (and a CD written track-at-once) takes one Mode 1 data track.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/FileSysImage.h"
#include "engine/projects/IProject.h"
#include "engine/support/public/kestrom.h"

namespace Projects {

class ICacher;
class WriteTaskBase;
struct BurnParameters;

class RAWProject : public IProject {
public:
    explicit RAWProject(CallBacks* callbacks);
    ~RAWProject() override;

    // Checks the records, stores them in place of the old list and
    // completes it with the lead-in, track 1's pause and the lead-out the
    // host left out; 2 for a count below 1 or any record out of the rules.
    int SetRAWStructure(const RAWTrack* tracks, std::int32_t count);
    const std::vector<RAWTrack>& Tracks() const { return m_tracks; }

    int Clear() override;
    // The data file the records' offsets point into; 8, reported with
    // the path, for a source that is missing, no regular file or unreadable.
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;

    int SetDefaultOptions() override;
    int SetIgnoreFileExist(bool) override;
    int GetProjectType() override { return kProjectRaw; }
    std::uint32_t GetSupportedOptions() override { return SupportedOptionsOf(kProjectRaw); }
    bool IsMediumSupported(DrvLib::MediumType medium) override;
    std::uint64_t GetImageSize() override;
    int Prepare(DrvLib::MMDevice* device) override;
    int CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList) override;

    bool NeedsRawWriting() const { return m_rawDao96; }
    std::uint32_t TotalSectors() const { return m_totalSectors; }

private:
    // The source of a record's sectors: the data file at its offset, or
    // the host's callback.
    std::unique_ptr<IBurnItem> SourceItem(const RAWTrack& track, std::uint32_t sectorSize);
    // The one Mode 1 track of a track-at-once write; 1 when the layout is
    // more than that.
    int PrepareSingleDataTrack();
    int PrepareDiscAtOnce();
    std::unique_ptr<WriteTaskBase> CreateDiscAtOnceTask(std::unique_ptr<ICacher> cacher,
                                                        const BurnParameters& parameters, int writeMethod);

    std::vector<RAWTrack> m_tracks;
    FileSys::File* m_dataFile = nullptr;
    bool m_rawDao96 = false;
    bool m_singleTrack = false;
    FileSys::FileSysImage m_image;
    std::uint32_t m_totalSectors = 0;
    std::uint64_t m_totalBytes = 0;
    bool m_prepared = false;
};

} // namespace Projects
