/*
 * Keeps one process-wide folder string behind a mutex, which both accessors hold while touching
 * it.
 */
#include "engine/support/files/EngineTempFolder.h"

#include <utility>

#include "engine/support/threads/KLockGuard.h"
#include "engine/support/threads/KMutex.h"

namespace {

KMutex& FolderLock()
{
    static KMutex lock;
    return lock;
}

KString& Folder()
{
    static KString folder;
    return folder;
}

} // namespace

KString GetEngineTempFolder()
{
    KLockGuard guard(FolderLock());
    return Folder();
}

void SetEngineTempFolder(const KString& folder)
{
    // Copying before locking leaves only the move under the lock.
    KString copy(folder);
    KLockGuard guard(FolderLock());
    Folder() = std::move(copy);
}
