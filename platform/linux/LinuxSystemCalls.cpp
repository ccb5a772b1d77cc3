/*
 * Fills the call table with the real system calls. Plain calls are forwarded directly, while the
 * helpers for links, folders and files gather a whole value and return none when they cannot open
 * or read their source.
 */
#include "platform/linux/LinuxSystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace Platform {

namespace {

std::optional<std::string> NativeReadLink(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0)
        return std::nullopt;
    // readlink cuts a long target without an error, so a completely filled buffer may be
    // incomplete and is refused. It adds no terminator either, hence the explicit length below.
    if (static_cast<size_t>(length) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(buffer, static_cast<size_t>(length));
}

std::optional<std::vector<std::string>> NativeListDirectory(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::optional<std::string> NativeReadFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal arriving before any data was read is no failure; the read is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close can change errno, and the caller needs the error of the read.
            const int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}

} // namespace

LinuxSystemCalls LinuxSystemCalls::Native()
{
    LinuxSystemCalls calls;
    // O_CLOEXEC keeps the descriptor, and any exclusive claim on it, from passing to programs this
    // process executes.
    calls.open = [](const char* path, int flags) { return ::open(path, flags | O_CLOEXEC); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.ioctl = [](int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); };
    calls.umount2 = [](const char* target, int flags) { return ::umount2(target, flags); };
    calls.readLink = NativeReadLink;
    calls.listDirectory = NativeListDirectory;
    calls.readFile = NativeReadFile;
    return calls;
}

} // namespace Platform
