/*
 * Holds the state every project type shares, burning options and file date flags, and turns it
 * into write parameters. The date record is copied in and out whole, without checks.
 * MakeBurnParameters reads the stored options directly, and a switch still at 255 (not set)
 * becomes 0 there.
 */
#include "engine/projects/IProject.h"

#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"

namespace Projects {

IProject::IProject(CallBacks* callbacks) : FileSys::FileTree(callbacks)
{
    m_fileTimes.UseCreationTime = 0;
    m_fileTimes.UseModificationTime = 0;
    m_fileTimes.UseAccessTime = 0;
    m_fileTimes.Enabled = 0;
}

IProject::~IProject() = default;

std::uint8_t IProject::GetImageTargetKinds()
{
    return DrvLib::MediumType::CDRW;
}

int IProject::SetFileTimeEx(const FileTimeEx& record)
{
    m_fileTimes = record;
    return 0;
}

int IProject::GetFileTimeEx(FileTimeEx& out)
{
    out = m_fileTimes;
    return 0;
}

BurnParameters IProject::MakeBurnParameters(DrvLib::MMDevice* device) const
{
    BurnParameters parameters;
    parameters.TestWrite = IsOn(m_options.TestBurn) ? 1 : 0;
    parameters.Finalize = IsOn(m_options.Finalize) ? 1 : 0;
    parameters.UnderrunProtection = IsOn(m_options.UnderrunProtection) ? 1 : 0;
    parameters.PerformOPC = IsOn(m_options.PerformOPC) ? 1 : 0;
    std::uint32_t speed = 0;
    // Without a device, or when the speed query fails, the fastest speed is requested instead.
    parameters.WriteSpeed =
        device && device->GetCurrentWriteSpeed(speed) ? static_cast<std::int32_t>(speed) : kFastestWriteSpeed;
    parameters.StartAddress = 0;
    parameters.LastTask = 1;
    parameters.LastAddress = -1;
    return parameters;
}

} // namespace Projects
