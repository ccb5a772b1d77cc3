#pragma once

#include <memory>

#include "engine/projects/IProject.h"

class CallBacks;

namespace Projects {

using ProjectMaker = std::unique_ptr<IProject> (*)(CallBacks* callbacks);

// A new project of the type code with "not set" options, or null: error
// (when given) becomes 2 for a code outside 0..10 or no memory, 19 for a
// type whose project class is not in the engine. Never throws.
std::unique_ptr<IProject> CreateProjectByType(int type, CallBacks* callbacks, int* error = nullptr);

// Installs the maker of a type whose class lives in a layer above this one
// (audio and video projects); a null maker removes it. False for a code
// outside 0..10.
bool RegisterProjectMaker(int type, ProjectMaker maker);

// The maker of a project class built from the callbacks alone.
template <class Project>
std::unique_ptr<IProject> MakeProject(CallBacks* callbacks)
{
    return std::make_unique<Project>(callbacks);
}

} // namespace Projects
