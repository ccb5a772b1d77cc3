/*
 * Holds the pthread attributes that KThread::Start passes to pthread_create, beginning as joinable
 * with the ordinary policy. Setters check their argument before changing anything.
 */
#include "engine/support/threads/KThreadAttributes.h"

#include <cerrno>

KThreadAttributes::KThreadAttributes()
{
    pthread_attr_init(&m_attributes);
    pthread_attr_setdetachstate(&m_attributes, PTHREAD_CREATE_JOINABLE);
    pthread_attr_setschedpolicy(&m_attributes, SCHED_OTHER);
}

KThreadAttributes::~KThreadAttributes()
{
    pthread_attr_destroy(&m_attributes);
}

int KThreadAttributes::SetDetached(int value)
{
    if (value != 0 && value != 1)
        return EINVAL;
    return pthread_attr_setdetachstate(&m_attributes, value ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
}

int KThreadAttributes::SetPriority(int priority)
{
    if (priority < MinPriority || priority > MaxPriority)
        return EINVAL;
    // Kept only for GetPriority; the pthread attributes are not touched.
    m_priority = priority;
    return 0;
}

int KThreadAttributes::SetPolicy(int policy)
{
    if (policy != 0)
        return EINVAL;
    return pthread_attr_setschedpolicy(&m_attributes, SCHED_OTHER);
}

bool KThreadAttributes::IsDetached() const
{
    // Read back from the pthread object, so it reflects the last successful SetDetached;
    // KThread::Start uses it to decide how Join will wait.
    int state = PTHREAD_CREATE_JOINABLE;
    pthread_attr_getdetachstate(&m_attributes, &state);
    return state == PTHREAD_CREATE_DETACHED;
}
