#pragma once

#include <cstdint>

#include "engine/filesys/FileTree.h"
#include "engine/projects/FileTimeEx.h"
#include "engine/projects/ProjectOptions.h"

class CallBacks;

namespace Projects {

// Project type codes.
enum ProjectType : int {
    kProjectAudio = 0,
    kProjectCue = 1,
    kProjectISO = 2,
    kProjectVCD = 3,
    kProjectSVCD = 4,
    kProjectDVDVideo = 5,
    kProjectUDF = 6,
    kProjectISOUDF = 7,
    kProjectBluray = 8,
    kProjectMixedMode = 9,
    kProjectRaw = 10,
};

// The base of every project: a file tree whose hooks the project type
// overrides, plus what the lower layers ask of a project. The projects
// layer completes it; lower layers only call through these operations.
class IProject : public FileSys::FileTree {
public:
    explicit IProject(CallBacks* callbacks) : FileSys::FileTree(callbacks) {}

    virtual int GetProjectType() = 0;
    // The medium type (MediumType value) an image device made for this
    // project emulates.
    virtual std::uint8_t GetImageTargetKinds() = 0;
    // The options record with the fields the type does not honour marked
    // not set (eject, verify and test-write flags are read by the job).
    virtual void GetOptions(ProjectOptions& out) = 0;
    // Copies the project-wide file date record out; 0.
    virtual int GetFileTimeEx(FileTimeEx& out) = 0;
};

} // namespace Projects
