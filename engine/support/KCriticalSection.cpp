/*
 * Wraps a pthread mutex whose locking behaviour is chosen once, at construction.
 */
#include "engine/support/KCriticalSection.h"

namespace {

int NativeKind(int kind)
{
    switch (kind) {
    case KCriticalSection::Recursive:
        return PTHREAD_MUTEX_RECURSIVE;
    case KCriticalSection::ErrorChecking:
        return PTHREAD_MUTEX_ERRORCHECK;
    // Any other kind ends up here; a thread that locks a normal mutex twice deadlocks on itself.
    default:
        return PTHREAD_MUTEX_NORMAL;
    }
}

} // namespace

KCriticalSection::KCriticalSection(int kind)
{
    pthread_mutexattr_init(&attributes_);
    pthread_mutexattr_settype(&attributes_, NativeKind(kind));
    pthread_mutex_init(&mutex_, &attributes_);
}

KCriticalSection::~KCriticalSection()
{
    pthread_mutex_destroy(&mutex_);
    pthread_mutexattr_destroy(&attributes_);
}

void KCriticalSection::Lock()
{
    pthread_mutex_lock(&mutex_);
}

void KCriticalSection::Unlock()
{
    pthread_mutex_unlock(&mutex_);
}

bool KCriticalSection::TryLock()
{
    // Never blocks. Every non-zero result counts as not acquired, and then Unlock must not be
    // called.
    return pthread_mutex_trylock(&mutex_) == 0;
}
