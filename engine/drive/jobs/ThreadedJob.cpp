#include "engine/drive/jobs/ThreadedJob.h"

#include "engine/support/errors/CaughtException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"
#include "engine/drive/jobs/IThreadedJobCallback.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/threads/KThreadAttributes.h"

#include <stdexcept>

namespace {

// A step or verifier that throws must not take the host process down with
// the job's thread: the exception becomes the step's result.
int RunStep(Projects::ITask& task, DrvLib::MMDevice* device, CallBacks* events)
{
    try {
        return task.Run(device);
    } catch (const KException& error) {
        return error.code != ErrNone ? ReportFailureWithValues(events, error) : ErrGeneral;
    } catch (...) {
        return CodeOfCaughtException("job step", ErrGeneral);
    }
}

bool RunVerifier(Projects::IVerifier& verifier, DrvLib::MMDevice* device)
{
    try {
        return verifier.Verify(device);
    } catch (...) {
        // A failing verifier fails the verification; its code has no place
        // to go but the log.
        CodeOfCaughtException("verifying", ErrGeneral);
        return false;
    }
}

} // namespace

std::unique_ptr<IThreadedJob> ThreadedJob::Create(IThreadedJobCallback* callback,
                                                  std::unique_ptr<DrvLib::MMDevice> device,
                                                  std::unique_ptr<TaskList> tasks, CallBacks* events)
{
    if (!tasks)
        throw std::runtime_error("Null task list object");
    if (!device)
        throw std::runtime_error("Null device object");
    return std::unique_ptr<IThreadedJob>(new ThreadedJob(callback, std::move(device), std::move(tasks), events));
}

ThreadedJob::ThreadedJob(IThreadedJobCallback* callback, std::unique_ptr<DrvLib::MMDevice> device,
                         std::unique_ptr<TaskList> tasks, CallBacks* events)
    : m_events(events), m_callback(callback), m_tasks(std::move(tasks)), m_device(std::move(device))
{
}

ThreadedJob::~ThreadedJob()
{
    // Before the members go: the thread may still be returning from Run.
    Join();
}

int ThreadedJob::Start()
{
    KThreadAttributes attributes;
    attributes.SetPolicy(0);
    attributes.SetPriority(KThreadAttributes::MaxPriority - 5);
    return KThread::Start(attributes) ? 0 : ErrGeneral;
}

bool ThreadedJob::Abort()
{
    m_abort.store(true);
    const std::size_t current = m_current.load();
    if (current >= m_tasks->GetTaskCount()) {
        if (Projects::IVerifier* verifier = m_tasks->GetVerifier())
            verifier->Abort();
    } else {
        m_tasks->GetTask(current)->Abort();
    }
    return false;
}

void ThreadedJob::SetVerifyFlag(bool verify)
{
    m_verify.store(verify);
}

bool ThreadedJob::GetVerifyFlag()
{
    return m_verify.load();
}

KString ThreadedJob::ErrorText(int code) const
{
    KString text;
    if (m_events)
        text = m_events->GetText(code);
    // An empty text would report the failure as success.
    if (text.IsEmpty()) {
        const char16_t* builtIn = BuiltInErrorText(code);
        text = builtIn ? builtIn : BuiltInErrorText(ErrGeneral);
    }
    return text;
}

KString ThreadedJob::RunSteps(bool& wroteMedium)
{
    const std::size_t count = m_tasks->GetTaskCount();
    for (std::size_t index = m_current.load(); index < count;) {
        Projects::ITask& task = *m_tasks->GetTask(index);
        const int result = RunStep(task, m_device.get(), m_events);
        if (task.HasWrittenToMedium())
            wroteMedium = true;
        if (result != 0)
            return ErrorText(result);
        ++index;
        if (m_abort.load()) {
            // Steps skipped by an abort are no success.
            return index < count ? ErrorText(ErrAbortedByUser) : KString();
        }
        m_current.store(index);
    }
    return KString();
}

void ThreadedJob::Run()
{
    m_device->BeginExclusiveUse(*m_tasks);
    if (m_callback)
        m_callback->JobStarted(this);
    m_verify.store(m_tasks->GetVerifyFlag());
    m_device->LockMedium(true);

    bool wroteMedium = false;
    const KString result = RunSteps(wroteMedium);
    // No step runs any more: an abort from now on is meant for the
    // verification.
    m_current.store(m_tasks->GetTaskCount());

    if (m_events)
        m_events->OnBurnDone(result);
    m_device->LockMedium(false);

    if (wroteMedium) {
        bool verified = true;
        Projects::IVerifier* verifier = m_tasks->GetVerifier();
        if (!m_abort.load() && m_verify.load() && verifier && !m_tasks->GetTestWriteFlag())
            verified = RunVerifier(*verifier, m_device.get());
        m_device->EndExclusiveUse(*m_tasks);
        // The user who stops a burn decides what happens to the disc next.
        if (verified && !m_abort.load() && m_tasks->GetEjectFlag())
            m_device->LoadMedium(true);
    }

    m_device.reset();
    if (m_callback)
        m_callback->JobFinished(this);
}
