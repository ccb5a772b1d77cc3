// A copy of the disc in a source drive onto the disc in the burn drive:
// the source's sessions and tracks read sector by sector and written with
// the same layout, disc-at-once for CDs and track by track for DVD and BD.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/FileSysImage.h"
#include "engine/projects/IProject.h"
#include "engine/support/public/kestrom.h"

namespace DrvLib {
class IReadErrorsCallBacks;
class MMDevice;
} // namespace DrvLib

namespace Projects {

class IDiscCopyBuilder {
public:
    // The write tasks of the whole copy; throws KException when the media
    // cannot be paired or the source cannot be read.
    virtual std::unique_ptr<TaskList> Build(DrvLib::MMDevice& target, DrvLib::MMDevice& source,
                                            const DiscCopyParameters& parameters, bool sourceClosed,
                                            std::vector<std::unique_ptr<FileSys::BurnItemList>>& itemLists,
                                            DrvLib::IReadErrorsCallBacks* readErrors, CallBacks* callbacks) = 0;
    virtual ~IDiscCopyBuilder() = default;
};

// The builder for the media pair and write method; throws KException 1 for
// a source that is neither CD, DVD nor BD.
std::unique_ptr<IDiscCopyBuilder> CreateDiscCopyBuilder(DrvLib::MMDevice& source, DrvLib::MMDevice& target,
                                                        int writeMethod);

// Whether a DVD or BD source of the type may be copied onto the target type.
bool IsCopyTargetCompatible(DrvLib::MediumType source, DrvLib::MediumType target, bool singleSession);

class DiscCopyProject : public IProject {
public:
    DiscCopyProject(std::unique_ptr<DrvLib::MMDevice> source, const DiscCopyParameters& parameters,
                    CallBacks* callbacks);
    ~DiscCopyProject() override;

    int SetDefaultOptions() override;
    int SetIgnoreFileExist(bool) override;
    int GetProjectType() override { return kProjectNoType; }
    std::uint32_t GetSupportedOptions() override { return kDiscCopyProjectOptions; }
    bool IsMediumSupported(DrvLib::MediumType medium) override;
    std::uint64_t GetImageSize() override { return 0; }
    int Prepare(DrvLib::MMDevice* target) override;
    int CreateBurnTasks(DrvLib::MMDevice* target, std::unique_ptr<TaskList>& taskList) override;

private:
    class ReadErrorGuard;

    std::unique_ptr<DrvLib::MMDevice> m_source;
    std::unique_ptr<ReadErrorGuard> m_readErrors;
    DiscCopyParameters m_parameters;
    std::vector<std::unique_ptr<FileSys::BurnItemList>> m_itemLists;
};

} // namespace Projects
