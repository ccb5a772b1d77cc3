// Video CD (type 3) and Super Video CD (type 4) projects: data projects
// whose content is a set of MPEG files. Each added file is scanned on a
// thread of its own and, when its format suits the disc, enters the tree
// as a sequence track (AVSEQnn in the sequence folder) or a segment item
// (ITEMnnnn in "SEGMENT"). The disc is one Mode 2 data track followed by
// one Mode 2 track per sequence, written track at once or disc at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/drive/jobs/IVerifier.h"
#include "engine/projects/iso/DataProject.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/threads/KCriticalSection.h"

namespace Projects {

// What a running scan and its project share: the stop flag and the end.
// The thread keeps its own reference, so a waiting project never touches
// the thread object, which deletes itself.
struct VCDScanState {
    std::atomic<char> stop = 0;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

class VCDProjectBase : public DataProject {
public:
    explicit VCDProjectBase(CallBacks* callbacks);
    // Stops a running scan and waits for it: the thread inserts into
    // this project's tree.
    ~VCDProjectBase() override;

    int Clear() override;
    // Starts the scan of an MPEG file: 0 started, 1 not the root or the
    // segment folder or a scan already running, 16 not readable.
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;
    int SetDefaultOptions() override;
    std::uint32_t GetSupportedOptions() override { return SupportedOptionsOf(GetProjectType()); }
    bool IsMediumSupported(DrvLib::MediumType medium) override;
    std::uint64_t GetImageSize() override;
    int Prepare(DrvLib::MMDevice* device) override;

    int CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) override;
    int CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) override;
    std::unique_ptr<IVerifier> CreateVerifier() override { return nullptr; }

    // Tree edits while a scan inserts into the tree wait for the project
    // lock.
    int OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child) override;
    int OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child) override;

    virtual int BuildImage();
    // 0, or 4 when a folder is missing afterwards.
    virtual int CreateDiscStructure();
    virtual bool IsVCD() const = 0;
    KString GetSequenceExtension() const;

    // Item numbers: 0..999 the sequence track at that position, 1000 and
    // up the segment item at n - 1000.
    FileSys::File* GetMpegItem(int n);
    // 0 removed (the later files renumbered), 1 no such item.
    int EraseMpegByIndex(int n);
    // The number of sequence tracks.
    int GetMpegCount();
    // 0, or 2 for an unknown item, target or key (keys 1..99, 101..104).
    int SetKeyHandler(int item, int key, int target);
    int SetTimeOutHandler(int item, int seconds, int target);
    // 0 once the running scan has ended, 1 when none runs.
    int StopMpegAction();
    bool IsScanning();

    // Called by the scan on its thread.
    void AddSequenceTrack(std::unique_ptr<FileSys::File> file, bool notify);
    void AddSegmentItem(std::unique_ptr<FileSys::File> file, bool notify);
    void OnAnalyserDone(const std::shared_ptr<VCDScanState>& scan);

    const std::vector<TAOTrack>& GetTrackList() const { return m_tracks; }
    std::uint32_t GetDiscLength() const { return m_discLength; }

    // The coded wait time of a time-out in seconds.
    static std::uint8_t CodeWaitTime(int seconds);

protected:
    // 1 for a medium that is not a CD, 326 for one that holds data (unless
    // AutoErase is set), or the drive's error.
    int CheckMedium(DrvLib::MMDevice& device);
    // What both burn methods start from: the medium's checks, then the cacher
    // the image's items are read through (null with error set to why).
    std::unique_ptr<ICacher> CreateBurnCacher(DrvLib::MMDevice* device, ProjectOptions& options, int& error);
    // The host's path operations wait while a scan inserts into the tree.
    void LockTree() const override { m_lock.Lock(); }
    void UnlockTree() const override { m_lock.Unlock(); }

private:
    FileSys::Directory* SequenceFolder();
    FileSys::Directory* SegmentFolder();
    void StopScanAndWait();
    // The new item's name, or empty when it could not be added.
    KString AddNumbered(FileSys::Directory& folder, std::unique_ptr<FileSys::File> file, bool segment);
    void NotifyAdded(const KString& source, const KString& name, std::int64_t size);

    mutable KCriticalSection m_lock{KCriticalSection::Recursive};
    std::uint32_t m_discLength = 0;
    std::shared_ptr<VCDScanState> m_scan; // null when no scan runs
    std::vector<TAOTrack> m_tracks;
};

class VCDProject : public VCDProjectBase {
public:
    using VCDProjectBase::VCDProjectBase;
    int GetProjectType() override { return kProjectVCD; }
    bool IsVCD() const override { return true; }
};

class SVCDProject : public VCDProjectBase {
public:
    using VCDProjectBase::VCDProjectBase;
    int GetProjectType() override { return kProjectSVCD; }
    bool IsVCD() const override { return false; }
};

std::unique_ptr<VCDProjectBase> CreateVCDProject(CallBacks* callbacks, bool isSVCD);
// SEND CUE SHEET entries of the disc: lead-in, each track's pause and
// start, lead-out.
DrvLib::CueSheet CreateVCDCueSheet(const std::vector<TAOTrack>& tracks);
// Registers the two types with the project factory.
void RegisterVCDProjectTypes();

} // namespace Projects
