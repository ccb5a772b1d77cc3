// A mixed-mode CD: track 1 is a Mode 1 data track with an ISO 9660 file
// system (Joliet and Rock Ridge names as the options say), followed by up
// to 98 audio tracks. The tree's root holds two fixed folders: "data",
// whose contents become the data track, and "audio", whose entries "01",
// "02", ... are the audio tracks in order. Written disc-at-once through a
// cue sheet (CD-Text in the lead-in) or track by track.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/media/audioprojects/AudioTrackList.h"
#include "engine/projects/iso/DataProject.h"
#include "engine/projects/ISupportAudioProperties.h"
#include "engine/projects/iso/SupportISOInfo.h"

namespace Media {

class MixedModeProject : public Projects::DataProject,
                         public Projects::SupportISOInfoExImpl,
                         public Projects::ISupportAudioProperties {
public:
    static constexpr std::size_t kMaxAudioTracks = 98;

    explicit MixedModeProject(CallBacks* callbacks);
    ~MixedModeProject() override;

    // Empties the tree and makes the "audio" and "data" folders again.
    int Clear() override;
    int OnAddDir(FileSys::Directory* destination, const KString& sourceFolder, const KString& mask,
                 std::uint32_t attributeFilter, bool recursive, int savePathMode) override;
    int OnCreateDir(FileSys::Directory* parent, const KString& name) override;
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;
    int OnAddFileEx(FileSys::Directory* destination, const KString& sourcePath, const KString& name, int savePathMode,
                    std::int64_t offset, std::int64_t length) override;
    bool RenamesOntoSiblings(const FileSys::Directory& folder) const override { return &folder == m_audio; }

    int SetDefaultOptions() override;
    int GetProjectType() override { return Projects::kProjectMixedMode; }
    std::uint32_t GetSupportedOptions() override { return Projects::SupportedOptionsOf(Projects::kProjectMixedMode); }
    bool IsMediumSupported(DrvLib::MediumType medium) override { return medium.IsCD(); }
    std::uint64_t GetImageSize() override;
    int Prepare(DrvLib::MMDevice* device) override;

    int CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList,
                       const Projects::BurnParameters& parameters) override;
    int CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList,
                       const Projects::BurnParameters& parameters) override;
    std::unique_ptr<Projects::IVerifier> CreateVerifier() override;
    int RemoveObject(FileSys::Directory* parent, FileSys::Directory::iterator child) override;
    int MoveObject(FileSys::Directory* oldParent, FileSys::Directory::iterator child, FileSys::Directory* newParent,
                   const KString& newName) override;

    int SetAudioFileProperty(const Projects::AudioFileProperty& property) override;
    void SetWriteCDTextInUnicode(bool unicode) override { m_cdTextInUnicode = unicode; }
    bool GetWriteCDTextInUnicode() override { return m_cdTextInUnicode; }

    FileSys::Directory* AudioFolder() const { return m_audio; }
    FileSys::Directory* DataFolder() const { return m_data; }
    const std::vector<FileSys::File*>& Tracks() const { return m_tracks.Files(); }
    std::uint32_t DataSectors() const { return m_dataSectors; }

protected:
    void OnISOInfoChanging() override { SetPrepared(false); }
    std::optional<int> ISOLevelOfAddedFile(bool) const override { return m_isoInfo.level; }

private:
    bool IsFixedFolder(const FileSys::Directory* folder) const;
    bool DiscAtOnce();
    std::unique_ptr<Projects::ICacher> MakeCacher(std::uint64_t bytes);

    FileSys::Directory* m_audio = nullptr;
    FileSys::Directory* m_data = nullptr;
    AudioTrackList m_tracks;
    bool m_cdTextInUnicode = false;
    std::uint32_t m_dataSectors = 0;
    std::uint32_t m_audioSectors = 0;
};

// Installs the mixed-mode project in the project factory.
void RegisterMixedModeProject();

} // namespace Media
