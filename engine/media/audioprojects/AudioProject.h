// An audio CD (CD-DA) built from audio files: each added file is the next
// track, decoded at burn time into CD audio, with CD-Text, MCN/ISRC, pauses
// and index points set by the host; written disc-at-once (CD-Text in the
// lead-in) or track by track.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/FileSysImage.h"
#include "engine/media/audioprojects/AudioTrackList.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/IProject.h"
#include "engine/projects/ISupportAudioProperties.h"

namespace Media {

class AudioProject : public Projects::IProject, public Projects::ISupportAudioProperties {
public:
    static constexpr int kMaxTracks = 99;

    explicit AudioProject(CallBacks* callbacks) : IProject(callbacks) {}
    ~AudioProject() override;

    int Clear() override;
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;
    int OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child) override;

    int SetDefaultOptions() override;
    int SetIgnoreFileExist(bool) override;
    int GetProjectType() override { return Projects::kProjectAudio; }
    std::uint32_t GetSupportedOptions() override { return Projects::SupportedOptionsOf(Projects::kProjectAudio); }
    bool IsMediumSupported(DrvLib::MediumType medium) override { return medium.IsCD(); }
    std::uint64_t GetImageSize() override;
    int Prepare(DrvLib::MMDevice* device) override;
    int CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList) override;

    int SetAudioFileProperty(const Projects::AudioFileProperty& property) override;
    void SetWriteCDTextInUnicode(bool unicode) override { m_cdTextInUnicode = unicode; }
    bool GetWriteCDTextInUnicode() override { return m_cdTextInUnicode; }

    const std::vector<FileSys::File*>& Tracks() const { return m_tracks.Files(); }

private:
    bool DiscAtOnce();
    int CreateDAOTasks(TaskList& list, const Projects::BurnParameters& parameters);
    int CreateTAOTasks(TaskList& list, const Projects::BurnParameters& parameters);

    bool m_defaultsApplied = false;
    bool m_ready = false;
    std::uint32_t m_totalSectors = 0;
    FileSys::BurnItemList m_items;
    AudioTrackList m_tracks;
    bool m_cdTextInUnicode = false;
};

// The options an audio or CUE sheet CD starts with: disc-at-once, closed,
// ejected, with the drive's power calibration and underrun protection.
void ApplyCdDiscAtOnceDefaults(Projects::ProjectOptions& options);

// Installs the audio project in the project factory.
void RegisterAudioProject();

} // namespace Media
