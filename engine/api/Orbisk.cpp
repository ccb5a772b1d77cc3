#include "engine/api/Orbisk.h"

#include "engine/api/SystemInformation.h"
#include "engine/drive/jobs/ThreadedJob.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "engine/filesys/read/SessionDetection.h"
#include "engine/media/audioprojects/AudioProject.h"
#include "engine/media/audioprojects/MixedModeProject.h"
#include "engine/media/audioprojects/CUEProject.h"
#include "engine/media/tasks/DiscTrackTasks.h"
#include "engine/media/video/VCDProject.h"
#include "engine/projects/IProject.h"
#include "engine/support/logging/KLogger.h"

namespace RavIZA {

Orbisk::Orbisk(const TransportFactories& transports) : m_devices(&m_events, transports)
{
    // The audio and video projects' classes live above the project factory.
    Media::RegisterAudioProject();
    Media::RegisterMixedModeProject();
    Media::RegisterCUEProject();
    Projects::RegisterVCDProjectTypes();
}

Orbisk::~Orbisk()
{
    ShutDown();
    KLockGuard guard(m_lock);
    m_devices.ReleaseDriver();
}

int Orbisk::StartUp(int interfaceMode, bool imageDevice)
{
    KLockGuard guard(m_lock);
    if (m_initialised)
        return ErrNotAllowed;
    m_initialised = true;
    return Guarded([&] {
        KLogger* log = m_events.GetLogger();
        log->LogLine(u"Initializing");
        RavIZA::LogSystemInformation(*log);
        // Track information then names the file systems of data tracks.
        FileSys::RegisterSessionFileSystemDetector();
        m_devices.Initialize(imageDevice, this);
        if (!m_events.Start())
            return static_cast<int>(ErrGeneral);
        // With no transport the device list is simply empty.
        m_devices.Rescan(interfaceMode);
        return CreateProject(Projects::kProjectISO, -1);
    });
}

int Orbisk::ShutDown()
{
    {
        KLockGuard guard(m_lock);
        if (!m_initialised)
            return ErrNotAllowed;
        m_events.GetLogger()->LogLine(u"Shutting down");
        // The job thread calls back into this object and uses its devices
        // and project until its very end: stop it before anything goes.
        if (m_job)
            m_job->Abort();
    }
    WaitForJobEnd();
    // A disc stop still waiting from the last rip goes with the engine.
    Media::CancelPendingSpinDown();
    {
        KLockGuard guard(m_lock);
        DeleteProject();
    }
    // Joined with no engine lock held: a host callback running on the
    // event thread may be waiting for that lock in a nested call.
    m_events.Stop();
    m_events.ResetCallbacks();
    KLockGuard guard(m_lock);
    m_initialised = false;
    return ErrNone;
}

bool Orbisk::JobRunning()
{
    KLockGuard guard(m_lock);
    return m_job != nullptr;
}

bool Orbisk::OnEngineThread()
{
    if (m_events.OnEventThread())
        return true;
    KLockGuard guard(m_lock);
    return m_job && dynamic_cast<KThread*>(m_job) == KThread::Current();
}

int Orbisk::StartJob(std::unique_ptr<IThreadedJob> job, std::unique_ptr<Projects::IProject> jobProject)
{
    KLockGuard guard(m_lock);
    if (m_job)
        return ErrBusy;
    // The last job has ended (m_job is clear) but its thread may still be
    // returning: joined first, so its end cannot mark the new job ended.
    m_lastJob.reset();
    {
        std::lock_guard<std::mutex> ended(m_jobEndLock);
        m_jobActive = true;
    }
    m_jobProject = std::move(jobProject);
    m_job = job.get();
    // The job's thread waits in JobStarted for this call to let go of the
    // engine mutex, so nothing it does can race with the lines below.
    const int started = job->Start();
    if (started != ErrNone) {
        m_job = nullptr;
        m_jobProject.reset();
        ReleaseJobSession();
        std::lock_guard<std::mutex> ended(m_jobEndLock);
        m_jobActive = false;
        return started;
    }
    m_lastJob = std::move(job);
    return ErrNone;
}

int Orbisk::Abort()
{
    KLockGuard guard(m_lock);
    if (!m_job)
        return ErrNotAllowed;
    m_job->Abort();
    return ErrNone;
}

int Orbisk::SetVerify(bool verify)
{
    KLockGuard guard(m_lock);
    if (!m_job)
        return ErrNotAllowed;
    m_job->SetVerifyFlag(verify);
    return ErrNone;
}

int Orbisk::GetVerify(bool& verify)
{
    KLockGuard guard(m_lock);
    if (!m_job)
        return ErrNotAllowed;
    verify = m_job->GetVerifyFlag();
    return ErrNone;
}

void Orbisk::JobStarted(ThreadedJob*)
{
    KLockGuard guard(m_lock);
}

void Orbisk::JobFinished(ThreadedJob*)
{
    {
        KLockGuard guard(m_lock);
        m_job = nullptr;
        m_jobProject.reset();
        ReleaseJobSession();
        m_events.OnJobDone();
    }
    std::lock_guard<std::mutex> ended(m_jobEndLock);
    m_jobActive = false;
    m_jobEnded.notify_all();
}

void Orbisk::ReleaseJobSession()
{
    if (m_jobSession != FileSys::kNoHandle)
        m_sessions.CloseSession(m_jobSession);
    m_jobSession = FileSys::kNoHandle;
}

void Orbisk::WaitForJobEnd()
{
    std::unique_lock<std::mutex> ended(m_jobEndLock);
    m_jobEnded.wait(ended, [this] { return !m_jobActive; });
    ended.unlock();
    // Joined, so no code of the job runs once the engine has gone.
    KLockGuard guard(m_lock);
    if (!m_job)
        m_lastJob.reset();
}

DrvLib::MMDevice* Orbisk::CreateImageDevice(const KString& path)
{
    // The device manager calls this while opening a device, which the
    // engine only does under its own mutex: the project cannot change
    // meanwhile, and taking the mutex here would order it after the
    // device manager's lock.
    int projectType = DrvLib::kNoProject;
    DrvLib::MediumType target = DrvLib::MediumType::CDRW;
    if (m_project) {
        projectType = m_project->GetProjectType();
        target = DrvLib::MediumType(m_project->GetImageTargetKinds());
    }
    return DrvLib::CreateImageDeviceForProject(path, true, target, m_events.GetLogger(), projectType).release();
}

void Orbisk::SetErrorDeviceName(const KString& name)
{
    KLockGuard guard(m_lock);
    m_errorDeviceName = name;
}

KString Orbisk::TakeErrorDeviceName()
{
    KLockGuard guard(m_lock);
    KString name = m_errorDeviceName;
    m_errorDeviceName.Empty();
    return name;
}

} // namespace RavIZA
