// A CD described by a CUE sheet: BIN files with data or audio tracks and
// audio files decoded at burn time, written disc-at-once from an MMC cue
// sheet built out of the sheet's tracks, indexes, gaps and codes.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/drive/disc/CueSheet.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/projects/IProject.h"

namespace DrvLib {
struct CueDocument;
struct CueFile;
} // namespace DrvLib

namespace Media {

class CUEProject : public Projects::IProject {
public:
    explicit CUEProject(CallBacks* callbacks);
    ~CUEProject() override;

    // Loads and checks the sheet: 0, 17 for a sheet the project cannot
    // burn, or the parser's code.
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;

    int SetDefaultOptions() override;
    int SetIgnoreFileExist(bool) override;
    int GetProjectType() override { return Projects::kProjectCue; }
    std::uint32_t GetSupportedOptions() override { return Projects::SupportedOptionsOf(Projects::kProjectCue); }
    bool IsMediumSupported(DrvLib::MediumType medium) override { return medium.IsCD(); }
    std::uint64_t GetImageSize() override { return m_imageBytes; }
    int Prepare(DrvLib::MMDevice* device) override;
    int CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList) override;

    const DrvLib::CueSheet& Sheet() const { return m_sheet; }
    std::uint32_t TotalSectors() const { return m_totalSectors; }

private:
    // Throws KException with the code of the first thing that fails.
    void BuildSheet();
    void BuildFile(const DrvLib::CueFile& file, std::uint32_t& address, std::uint8_t& track);

    bool m_defaultsApplied = false;
    std::unique_ptr<DrvLib::CueDocument> m_document;
    DrvLib::CueSheet m_sheet;
    FileSys::BurnItemList m_items;
    std::uint64_t m_imageBytes = 0;
    std::uint32_t m_totalSectors = 0;
    bool m_prepared = false;
};

// Installs the CUE project in the project factory.
void RegisterCUEProject();

} // namespace Media
