#include "engine/projects/ProjectFactory.h"

#include <array>
#include <atomic>
#include <new>

#include "engine/projects/iso/ISOProject.h"
#include "engine/projects/bluray/BlurayProject.h"
#include "engine/projects/dvd/DVDVideoProject.h"
#include "engine/projects/raw/RAWProject.h"
#include "engine/projects/udf/UDFProject.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"

namespace Projects {

namespace {

template <class Project>
std::unique_ptr<IProject> Make(CallBacks* callbacks)
{
    return std::make_unique<Project>(callbacks);
}

// The project classes of this layer by type code. A null entry is a type
// whose class is not built yet (or is registered from above): the factory
// answers "not implemented" for it. Adding a class is one line here.
constexpr std::array<ProjectMaker, kProjectTypeCount> kBuiltInMakers = {
    nullptr,               // audio: registered by the audio layer
    nullptr,               // CUE: registered by the audio layer
    &Make<ISOProject>,     // ISO
    nullptr,               // VCD: registered by the video layer
    nullptr,               // SVCD: registered by the video layer
    Make<DVDVideoProject>, // DVD-Video
    Make<UDFProject>,      // UDF
    Make<ISOUDFProject>,   // ISO+UDF
    Make<BlurayProject>,   // Blu-ray
    nullptr,               // mixed mode: registered by the audio layer
    Make<RAWProject>,      // RAW
};

std::array<std::atomic<ProjectMaker>, kProjectTypeCount>& RegisteredMakers()
{
    static std::array<std::atomic<ProjectMaker>, kProjectTypeCount> makers{};
    return makers;
}

ProjectMaker MakerFor(int type)
{
    if (ProjectMaker registered = RegisteredMakers()[type].load())
        return registered;
    return kBuiltInMakers[type];
}

} // namespace

std::unique_ptr<IProject> CreateProjectByType(int type, CallBacks* callbacks, int* error)
{
    int result = ErrBadParameter;
    std::unique_ptr<IProject> project;
    if (IsKnownProjectType(type)) {
        if (ProjectMaker maker = MakerFor(type)) {
            try {
                project = maker(callbacks);
                result = project ? ErrNone : ErrBadParameter;
            } catch (...) {
                // No memory (or a failing constructor): no project.
                CodeOfCaughtException("creating a project", ErrBadParameter);
                result = ErrBadParameter;
            }
        } else {
            result = ErrNotImplemented;
        }
    }
    if (error)
        *error = result;
    return project;
}

bool RegisterProjectMaker(int type, ProjectMaker maker)
{
    if (!IsKnownProjectType(type))
        return false;
    RegisteredMakers()[type].store(maker);
    return true;
}

} // namespace Projects
