// What the import and verify steps share: finding the object a path names
// in a session, the bytes below it, the drive's read speed, and the task
// frame around them.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/drive/jobs/ITask.h"
#include "engine/drive/device/MMDevice.h"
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

// A job step over the file or folder a path names in an open session; it
// reads the disc and writes nothing to it.
class SessionSelectionTask : public ITask {
public:
    SessionSelectionTask(FileSys::Directory* sessionRoot, const KString& path)
        : m_sessionRoot(sessionRoot), m_path(path)
    {
    }
    bool HasWrittenToMedium() override { return false; }
    std::uint64_t GetTotalBytes() override { return 0; }
    void Abort() override { m_abort = true; }

protected:
    static constexpr std::uint32_t kReadyTimeoutMs = 5000;

    // The selected object with its byte total counted, or the code that
    // refuses the step: no disc, no session, nothing at the path.
    int Select(DrvLib::MMDevice* device, FileSys::FSObject*& object)
    {
        if (!device || !device->TestUnitReady(kReadyTimeoutMs))
            return ErrNoMedium;
        if (!m_sessionRoot)
            return ErrBadParameter;
        object = FindSessionObject(*m_sessionRoot, m_path);
        if (!object)
            return ErrInvalidSourcePath;
        m_total = static_cast<double>(BytesBelow(*object));
        return ErrNone;
    }
    bool IsSessionRoot(const FileSys::FSObject& object) const { return &object == m_sessionRoot; }

    FileSys::Directory* const m_sessionRoot;
    const KString m_path;
    std::atomic<bool> m_abort{false};
    double m_total = 0;
};

} // namespace Projects
