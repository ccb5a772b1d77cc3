// What the import and verify steps share: finding the object a path names
// in a session, the bytes below it, and the drive's read speed.
#pragma once

#include <cstdint>

#include "engine/drive/MMDevice.h"
#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileTree.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/text/KPath.h"

namespace Projects {

// The object at a session path ("\" or empty: the root), or null.
inline FileSys::FSObject* FindSessionObject(FileSys::Directory& root, const KString& path)
{
    KPath normalised(path);
    normalised.Normalize();
    return root.FindByPath(normalised);
}

// Bytes of a file, or of every file below a folder.
inline std::uint64_t BytesBelow(FileSys::FSObject& object)
{
    if (FileSys::Directory* folder = object.AsDirectory())
        return FileSys::GetTreeDataSize(*folder, true);
    return object.GetSize();
}

// Reads at the drive's current speed, or its fastest when it names none.
inline void KeepReadSpeed(DrvLib::MMDevice& device)
{
    std::uint32_t speed = 0;
    if ((device.GetCurrentReadSpeed(speed) && speed != 0) || device.GetMaxReadSpeed(speed))
        device.SetReadSpeed(speed);
}

} // namespace Projects
