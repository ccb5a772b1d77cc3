/*
 * Holds the pthread attributes that KThread::Start passes to pthread_create, joinable and
 * SCHED_OTHER by default.
 */
#include "engine/support/KThreadAttributes.h"

#include <cerrno>

KThreadAttributes::KThreadAttributes()
{
    pthread_attr_init(&attributes_);
    pthread_attr_setdetachstate(&attributes_, PTHREAD_CREATE_JOINABLE);
    pthread_attr_setschedpolicy(&attributes_, SCHED_OTHER);
}

KThreadAttributes::~KThreadAttributes()
{
    pthread_attr_destroy(&attributes_);
}

int KThreadAttributes::SetDetached(int value)
{
    if (value != 0 && value != 1)
        return EINVAL;
    return pthread_attr_setdetachstate(&attributes_, value ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
}

int KThreadAttributes::SetPriority(int priority)
{
    if (priority < MinPriority || priority > MaxPriority)
        return EINVAL;
    // Only remembered here; the native attributes are not changed.
    priority_ = priority;
    return 0;
}

int KThreadAttributes::SetPolicy(int policy)
{
    // Policy 0 is the one accepted value and maps to SCHED_OTHER.
    if (policy != 0)
        return EINVAL;
    return pthread_attr_setschedpolicy(&attributes_, SCHED_OTHER);
}

bool KThreadAttributes::IsDetached() const
{
    // KThread::Start stores this answer, and Join then chooses between waiting for the finished
    // flag and pthread_join.
    int state = PTHREAD_CREATE_JOINABLE;
    pthread_attr_getdetachstate(&attributes_, &state);
    return state == PTHREAD_CREATE_DETACHED;
}
