/*
 * Wraps one pthread mutex whose kind is fixed in the constructor; locking, unlocking and the
 * native handle used by condition waits all work on that same mutex.
 */
#include "engine/support/threads/KCriticalSection.h"

namespace {

int NativeKind(int kind)
{
    switch (kind) {
    case KCriticalSection::Recursive: return PTHREAD_MUTEX_RECURSIVE;
    case KCriticalSection::ErrorChecking: return PTHREAD_MUTEX_ERRORCHECK;
    // Normal and unknown kinds end here: an owner that locks again blocks itself forever.
    default: return PTHREAD_MUTEX_NORMAL;
    }
}

} // namespace

KCriticalSection::KCriticalSection(int kind)
{
    pthread_mutexattr_init(&m_attributes);
    pthread_mutexattr_settype(&m_attributes, NativeKind(kind));
    pthread_mutex_init(&m_mutex, &m_attributes);
}

KCriticalSection::~KCriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
    pthread_mutexattr_destroy(&m_attributes);
}

void KCriticalSection::Lock()
{
    pthread_mutex_lock(&m_mutex);
}

void KCriticalSection::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

bool KCriticalSection::TryLock()
{
    // A recursive mutex already held by the caller succeeds too and then needs one more Unlock.
    return pthread_mutex_trylock(&m_mutex) == 0;
}
