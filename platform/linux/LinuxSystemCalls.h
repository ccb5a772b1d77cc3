// The system calls of the kernel backend, in one replaceable table so that
// tests can stand in for the kernel. Calls report failure like the C library:
// -1 (or none) with errno set.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct LinuxSystemCalls {
    std::function<int(const char* path, int flags)> open;
    std::function<int(int fd)> close;
    std::function<int(int fd, unsigned long request, void* argument)> ioctl;
    std::function<int(const char* target, int flags)> umount2;
    // Target of a symbolic link.
    std::function<std::optional<std::string>(const std::string& path)> readLink;
    // Names in a folder, without "." and "..".
    std::function<std::optional<std::vector<std::string>>(const std::string& path)> listDirectory;
    // Whole content of a small file (sysfs attributes, mount table).
    std::function<std::optional<std::string>(const std::string& path)> readFile;

    // The real calls.
    static LinuxSystemCalls Native();
};

// Where the backend looks; tests point them into a temporary folder.
struct LinuxPaths {
    std::string sysClassBlock = "/sys/class/block";
    std::string devDirectory = "/dev";
    std::string mountInfo = "/proc/self/mountinfo";
};

} // namespace Platform
