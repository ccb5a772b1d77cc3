#pragma once

class ThreadedJob;

// What the job runner tells the engine object about a job.
class IThreadedJobCallback {
public:
    virtual ~IThreadedJobCallback() = default;

    // Returns only after the export that started the job has let go of the
    // engine mutex.
    virtual void JobStarted(ThreadedJob* job) = 0;
    // Forgets the running job and reports its end to the host.
    virtual void JobFinished(ThreadedJob* job) = 0;
};
