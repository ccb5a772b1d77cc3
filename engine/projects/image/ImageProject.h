// An existing image file (ISO, UDF) burned unchanged as the one data track
// of a disc, always with the medium's track-at-once task. Its tree holds a
// single file "Image" whose source is the image; a job project of the
// image-burning exports, never the current project.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/FileSysImage.h"
#include "engine/projects/IProject.h"

namespace Projects {

class ImageProject : public IProject {
public:
    explicit ImageProject(CallBacks* callbacks);
    ~ImageProject() override;

    int Clear() override;
    // Replaces the image: 8, reported with the path, for a source that is
    // missing, no regular file or cannot be opened for reading.
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;

    int SetDefaultOptions() override;
    int SetIgnoreFileExist(bool) override;
    int GetProjectType() override { return kProjectNoType; }
    std::uint32_t GetSupportedOptions() override { return kImageProjectOptions; }
    // CD, DVD and BD media except a BD-R in random recording mode.
    bool IsMediumSupported(DrvLib::MediumType medium) override;
    std::uint64_t GetImageSize() override;
    int Prepare(DrvLib::MMDevice* device) override;
    int CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList) override;

    FileSys::File* GetImageFile() const { return m_imageFile; }

private:
    bool m_prepared = false;
    FileSys::FileSysImage m_image;
    FileSys::File* m_imageFile = nullptr;
};

std::unique_ptr<IProject> CreateImageProject(CallBacks* callbacks);

} // namespace Projects
