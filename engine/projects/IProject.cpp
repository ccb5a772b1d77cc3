#include "engine/projects/IProject.h"

#include "engine/drive/TaskList.h"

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

} // namespace Projects
