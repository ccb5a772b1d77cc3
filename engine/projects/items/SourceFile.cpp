/*
 * Takes a host file into a project's tree after checking that it can be burned. The checks run
 * from cheapest to most telling: existence, type, size, then a trial open. Only a file that passes
 * them all becomes a node, so a refusal leaves the tree unchanged.
 */
#include "engine/projects/items/SourceFile.h"

#include <sys/stat.h>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KFile.h"
#include "engine/support/files/KStat.h"
#include "engine/support/host/EngineText.h"

namespace Projects {

int AdoptSourceFile(CallBacks* callbacks, FileSys::Directory& parent, const KString& name, const KString& sourcePath,
                    const char16_t* refusal, FileSys::File*& added)
{
    // Cleared first, so each refusal leaves the caller with null instead of an old pointer.
    added = nullptr;
    auto refuse = [&](const char16_t* reason) {
        return ReportFailure(callbacks,
                             KException(ErrInvalidSourcePath, KString(refusal) + KString(u" \"") + sourcePath +
                                                                  KString(u"\": ") + KString(reason)));
    };
    struct stat status {};
    if (KStat(sourcePath, &status) != 0)
        return refuse(u"it cannot be found");
    if (!S_ISREG(status.st_mode))
        return refuse(u"it is not a regular file");
    // An image without a byte would burn as an empty disc, closed as done.
    if (status.st_size == 0)
        return refuse(u"it is empty");
    // Status can be read without the right to read the content, so only opening the file proves
    // it.
    KFile probe;
    if (!probe.OpenRegularForReading(sourcePath))
        return refuse(u"it cannot be read");
    const FileSys::FileTimes times(status.st_ctime, status.st_mtime, status.st_atime);
    auto file = FileSys::NewFile(sourcePath, times, 0, static_cast<std::uint64_t>(status.st_size));
    // The parent takes over the node; the caller gets a plain pointer, null when the adoption
    // fails.
    added = FileSys::AdoptChild(parent, name, std::move(file));
    return added ? ErrNone : ErrGeneral;
}

} // namespace Projects
