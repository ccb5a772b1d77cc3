// Jobs that read a disc: an image of it, and extracting or reading back a
// file or folder of a session the host opened.
#include "engine/api/Orbisk.h"

#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/jobs/ThreadedJob.h"
#include "engine/projects/image/ImageCreateTask.h"
#include "engine/projects/tasks/SessionFileTasks.h"
#include "engine/support/files/HostPath.h"

namespace RavIZA {

std::unique_ptr<DrvLib::MMDevice> Orbisk::OpenSourceDevice(const KString* deviceName)
{
    return deviceName ? OpenNamedDevice(*deviceName) : m_devices.OpenReadDevice();
}

// On failure the opened device is closed on return and the reason is left in code. A drive that is
// not ready also has its name kept through FailOn; a device that could not be opened has no name
// to keep.
std::unique_ptr<DrvLib::MMDevice> Orbisk::OpenReadySourceDevice(const KString* deviceName, int& code)
{
    std::unique_ptr<DrvLib::MMDevice> device = OpenSourceDevice(deviceName);
    code = ErrNone;
    if (!device)
        code = ErrNotAllowed;
    else if (!device->TestUnitReady(kReadyTimeoutMs))
        code = FailOn(*device, ErrNoMedium);
    return code == ErrNone ? std::move(device) : nullptr;
}

// Call it under the engine mutex, with the task's session root looked up in the same call: the
// reference taken here is what keeps that tree alive afterwards.
int Orbisk::StartSessionJob(std::unique_ptr<DrvLib::MMDevice> device, int session,
                            std::unique_ptr<Projects::ITask> task)
{
    auto tasks = std::make_unique<TaskList>(false, true, &m_events);
    tasks->AddTask(std::move(task));
    // The session stays open while the job reads it.
    const auto handle = static_cast<FileSys::TreeHandle>(session);
    // The extra reference lets the host close its handle while the job still reads the tree.
    // m_jobSession remembers it so that it can be let go when the job ends; a handle the table
    // refuses is not remembered.
    if (m_sessions.AddRef(handle))
        m_jobSession = handle;
    // Device and task list pass to the job, which therefore keeps the drive open after this call
    // has returned.
    return StartJob(ThreadedJob::Create(this, std::move(device), std::move(tasks), &m_events));
}

int Orbisk::ImportFile(const KString* deviceName, int session, const KString& source, const KString& destination,
                       const KString& password)
{
    return CallWhenIdle([&] {
        // Without a name the read device is used, and that is accepted just when exactly one burn
        // device is selected; a named device skips the test.
        if (!deviceName && m_devices.GetBurnDeviceCount() != 1)
            return static_cast<int>(ErrNotAllowed);
        std::unique_ptr<DrvLib::MMDevice> device = OpenSourceDevice(deviceName);
        if (!device)
            return static_cast<int>(ErrNotAllowed);
        // Checked before the job is built, so a bad destination is reported by the call itself.
        if (!CheckPath(destination, false))
            return static_cast<int>(ErrInvalidPath);
        Projects::ImportFileRequest request;
        // Looked up with the mutex held until StartSessionJob has added its reference, so the
        // session cannot be closed in between.
        request.sessionRoot = m_sessions.SessionRoot(static_cast<FileSys::TreeHandle>(session));
        request.sourcePath = source;
        request.destinationFolder = destination;
        request.password = password;
        return StartSessionJob(std::move(device), session, Projects::CreateImportFileTask(request, &m_events));
    });
}

int Orbisk::VerifyFile(const KString* deviceName, int session, const KString& path)
{
    return CallWhenIdle([&] {
        if (m_devices.GetBurnDeviceCount() != 1)
            return static_cast<int>(ErrNotAllowed);
        std::unique_ptr<DrvLib::MMDevice> device = OpenSourceDevice(deviceName);
        if (!device)
            return static_cast<int>(ErrNotAllowed);
        Projects::VerifyFileRequest request;
        // As in ImportFile, the root is covered by the reference that StartSessionJob takes before
        // the job starts.
        request.sessionRoot = m_sessions.SessionRoot(static_cast<FileSys::TreeHandle>(session));
        request.path = path;
        return StartSessionJob(std::move(device), session, Projects::CreateVerifyFileTask(request, &m_events));
    });
}

int Orbisk::CreateImage(const KString* deviceName, const ImageCreateParameters& parameters, int jobFlags)
{
    return CallWhenIdle([&] {
        int code = ErrNone;
        std::unique_ptr<DrvLib::MMDevice> device = OpenReadySourceDevice(deviceName, code);
        // The helper has already set code to the reason: 1 for no device, 23 for no disc.
        if (!device)
            return code;
        auto tasks = std::make_unique<TaskList>(true, true, &m_events);
        tasks->AddTask(Projects::CreateImageCreateTask(parameters, &m_events, jobFlags));
        // Starts the job directly rather than through StartSessionJob: an image is made from the
        // disc, not from a session the host opened, so there is no handle to hold.
        return StartJob(ThreadedJob::Create(this, std::move(device), std::move(tasks), &m_events));
    });
}

} // namespace RavIZA
