/*
 * Settles the second session's start address, given or asked from the drive, and has the project
 * lay itself out there, returning failures as codes.
 */
#include "engine/projects/tasks/Prepare2ndSessionTask.h"

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/projects/iso/ISOProject.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

int Prepare2ndSessionTask::Run(DrvLib::MMDevice* device)
{
    if (!device)
        return ErrBadParameter;
    device->WaitForReady(10000, 5000);
    // Working on a copy leaves m_start at -1, so another run asks the drive again.
    std::int32_t start = m_start;
    if (start == -1) {
        const int result = DrvLib::GetNextWritableAddress(*device, start, m_logger);
        if (result != ErrNone)
            return result;
    }
    try {
        m_project.PrepareSecondSession(static_cast<std::uint32_t>(start));
    } catch (const KException& e) {
        return e.code;
    }
    return ErrNone;
}

} // namespace Projects
