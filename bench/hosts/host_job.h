/* The end of an engine job as a bench host waits for it: the job-done and
 * burn-done events set two flags, and the host polls the first. Include
 * after host_library.h. */
#ifndef KORVANE_BENCH_HOST_JOB_H
#define KORVANE_BENCH_HOST_JOB_H

#include <stdatomic.h>

#include "host_library.h"

static atomic_int hostJobDone;
static atomic_int hostJobFailed;

static void HostOnJobDone(void* userData)
{
    (void)userData;
    atomic_store(&hostJobDone, 1);
}

static void HostOnBurnDone(const char16_t* errorText, void* userData)
{
    (void)userData;
    if (errorText && errorText[0])
        atomic_store(&hostJobFailed, 1);
}

/* Registers both events for the next job; 0 when the library took them. */
static inline int HostWatchJob(KestromFn_SetJobDoneEventCallback setJobDone,
                               KestromFn_SetBurnDoneEventCallback setBurnDone)
{
    atomic_store(&hostJobDone, 0);
    atomic_store(&hostJobFailed, 0);
    return setJobDone(HostOnJobDone, NULL) != 0 || setBurnDone(HostOnBurnDone, NULL) != 0;
}

/* Waits until the job has ended: 0 when it ended without an error text. */
static inline int HostWaitForJob(void)
{
    while (!atomic_load(&hostJobDone))
        HostSleep(2);
    return atomic_load(&hostJobFailed);
}

#endif
