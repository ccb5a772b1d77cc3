#pragma once

#include <cstdint>
#include <memory>

#include "engine/drive/disc/MediumType.h"
#include "engine/filesys/FileTree.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/items/FileTimeEx.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/projects/ProjectType.h"

class CallBacks;
class TaskList;

namespace DrvLib {
class MMDevice;
}

namespace Projects {

// What the engine burns: a file tree (or a track list, an image, a cue
// sheet, a source disc) with its burning options, laid out for a device
// and turned into a list of write tasks.
//
// The tree edits of the exports resolve their paths in FileTree and then
// call one hook each (OnAddDir .. OnSetFileTimes); the FileTree defaults
// refuse with 20, so a type takes only the edits it overrides.
//
// Road of a burn: factory, SetDefaultOptions, option settings and tree
// edits, Prepare(device), CreateBurnTasks(device, list).
class IProject : public FileSys::FileTree {
public:
    // Options all "not set", file date flags clear; the type's defaults
    // come with SetDefaultOptions.
    explicit IProject(CallBacks* callbacks);
    ~IProject() override;

    virtual int SetDefaultOptions() = 0;
    // 0, or 808 for a type without the feature.
    virtual int SetIgnoreFileExist(bool flag) = 0;
    virtual int GetProjectType() = 0;
    virtual int SaveOptionsToFile(const KString& path);
    virtual int LoadOptionsFromFile(const KString& path);
    // OptionMaskBit values of the fields the type honours.
    virtual std::uint32_t GetSupportedOptions() = 0;
    // False makes a job fail with 22.
    virtual bool IsMediumSupported(DrvLib::MediumType medium) = 0;
    // Bytes of the prepared project; 0 before Prepare.
    virtual std::uint64_t GetImageSize() = 0;
    // Lays the project out for the device; 0 or an engine code.
    virtual int Prepare(DrvLib::MMDevice* device) = 0;
    // Replaces the caller's list by the job's write tasks and verifier; 0
    // or an engine code (the caller's list then stays as it was).
    virtual int CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList) = 0;
    // The medium an image file written from this project stands for.
    virtual std::uint8_t GetImageTargetKinds();

    // The record with the fields the type does not honour marked not set
    // (and AutoErase while a disc is continued). Virtual for test hosts.
    virtual void GetOptions(ProjectOptions& out);
    // Takes the fields that are set and honoured; 0.
    int ApplyOptions(const ProjectOptions& in);

    int SetFileTimeEx(const FileTimeEx& record);
    // Virtual for test hosts.
    virtual int GetFileTimeEx(FileTimeEx& out);

    CallBacks* GetCallBacks() const { return GetOwner(); }

protected:
    // The write settings of a whole-disc write from address 0, at the
    // drive's current speed. The switches are the project's own values, not
    // GetOptions': a type that hides Finalize from hosts still closes the
    // disc as its defaults say.
    BurnParameters MakeBurnParameters(DrvLib::MMDevice* device) const;

    ProjectOptions m_options;
    FileTimeEx m_fileTimes{};
};

} // namespace Projects
