#include "engine/support/files/KStat.h"

#include <cerrno>
#include <unistd.h>

namespace {

// The UTF-8 form of a path; null (errno set) when it is empty or does not
// convert.
const char* ToHostPath(const KString& copy)
{
    const char* text = copy.AnsiStr();
    if (*text)
        return text;
    errno = ENOENT;
    return nullptr;
}

} // namespace

int KStat(const KString& path, struct stat* status)
{
    if (path.IsEmpty() || !status)
        return -1;
    const KString copy(path);
    const char* host = ToHostPath(copy);
    return host ? ::stat(host, status) : -1;
}

int KCreateDirectory(const KString& path)
{
    const KString copy(path);
    const char* host = ToHostPath(copy);
    return host ? ::mkdir(host, 0777) : -1;
}

int KRemoveFile(const KString& path)
{
    const KString copy(path);
    const char* host = ToHostPath(copy);
    return host ? ::unlink(host) : -1;
}
