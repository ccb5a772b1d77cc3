// A Blu-ray disc (BDMV or BDAV video, AVCHD on DVD, or data) with a UDF
// 2.50 or 2.60 file system and no ISO 9660 part. UDF 2.50 sessions go on
// BD-RE and on BD-R recorded in sequence; UDF 2.60 goes on a BD-R in
// pseudo-overwrite, where the new session's structures overwrite parts of
// the recorded ones and every extent is placed by the pseudo-overwrite
// allocator.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/FileSysImage2.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/projects/bluray/POWTrack.h"
#include "engine/projects/udf/UDFProject.h"

namespace Projects {

class BlurayProject : public UDFProject {
public:
    explicit BlurayProject(CallBacks* callbacks);
    ~BlurayProject() override;

    int Clear() override;
    int SetDefaultOptions() override;
    int SetIgnoreFileExist(bool flag) override;
    int GetProjectType() override { return kProjectBluray; }
    bool IsMediumSupported(DrvLib::MediumType medium) override;
    std::uint64_t GetImageSize() override;
    std::uint8_t GetImageTargetKinds() override;
    int Prepare(DrvLib::MMDevice* device) override;
    int ImportSession(const FileSys::Directory& sessionRoot) override;

    int OnCreateDir(FileSys::Directory* parent, const KString& name) override;
    int OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child) override;
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;
    int OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child) override;
    int MoveObject(FileSys::Directory* oldParent, FileSys::Directory::iterator child, FileSys::Directory* newParent,
                   const KString& newName) override;

    int CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) override;
    int CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) override;
    std::unique_ptr<IVerifier> CreateVerifier() override;
    void SortFiles(FileList& files) override;
    void CollectFiles(FileList& files, FileSys::Directory& directory) override;
    std::unique_ptr<FileSys::UDFLib::UDFBuilder> NewUDFBuilder(DrvLib::MediumType medium,
                                                               std::uint32_t reservedSectors) override;

    int SetUDFOptions(const UDFSettingsChange& change) override;

    // The plan of the last pseudo-overwrite layout and its session.
    const POWTrackLayout& GetTrackLayout() const { return m_tracks; }
    const FileSys::FileSysImage2& GetSessionImage() const { return *m_sessionImage; }
    const FileSys::UDFLib::UDFSessionInfo& GetNewSessionInfo() const { return m_newSession; }

protected:
    virtual int LayoutPOW(DrvLib::MMDevice& device);
    virtual int LayoutUDF250(DrvLib::MMDevice& device);
    FileSys::Directory& LayoutRoot() override;

private:
    void StartNewSession();
    void Log(const KString& text);
    // Counts, unique identifiers and write marks of the tree for the new
    // session: objects not on the disc get identifiers, and their folders
    // are written again.
    void UpdateSessionRecord();
    bool IsPOW() const { return StoredUDFOptions().Version == FileSys::UDFLib::kUDF260; }

    std::unique_ptr<FileSys::UDFLib::UDFSessionInfo> m_imported;
    FileSys::UDFLib::UDFSessionInfo m_newSession;
    POWTrackLayout m_tracks;
    std::unique_ptr<FileSys::FileSysImage2> m_sessionImage;
    std::uint32_t m_powSectors = 0;
    // The copy of the tree the last UDF 2.50 layout ran over; its files
    // are the ones the burn reads.
    std::unique_ptr<FileSys::FSObject> m_layoutRoot;
};

// Whether file a goes before file b on a Blu-ray disc: the files directly
// in BDMV, then each clip information file with its stream, then the rest,
// the backup folder last.
bool BlurayFileBefore(const FileSys::File& a, const FileSys::File& b);

} // namespace Projects
