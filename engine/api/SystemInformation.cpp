/*
 * Writes one block to the engine log with the system's name, release and version and the count and
 * kind of its processors. The machine name from uname goes through ProcessorKindOf, which gives a
 * pair of numeric codes, and the two text functions turn those codes into the logged words.
 */
#include "engine/api/SystemInformation.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

#include "engine/support/logging/ILogger.h"

namespace RavIZA {

ProcessorKind ProcessorKindOf(const std::string& machine)
{
    if (machine == "x86_64" || machine == "amd64")
        return {9, 8664};
    if (machine == "ia64")
        return {6, 2200};
    if (machine == "i386")
        return {0, 386};
    if (machine == "i486")
        return {0, 486};
    if (machine == "i586" || machine == "i686")
        return {0, 586};
    // The -1 has no case in ProcessorArchitectureText, so a name outside the list, such as
    // "aarch64", is logged as unknown and not as IA32, whose code is 0.
    return {-1, 0};
}

const char* ProcessorArchitectureText(int architecture)
{
    switch (architecture) {
    case 0: return "IA32";
    case 6: return "IA64";
    case 9: return "AMD64";
    case 10: return "IA32onWIN64";
    default: return "Unknown architecture";
    }
}

const char* ProcessorTypeText(int type)
{
    switch (type) {
    case 386: return "368"; // the log has always spelt it so
    case 486: return "486";
    case 586: return "Pentium";
    case 2200: return "IA64";
    case 8664: return "AMD X8664";
    default: return "Unknown processor";
    }
}

void LogSystemInformation(ILogger& log)
{
    log.BeginBlock(u"System information");
    struct utsname names;
    if (::uname(&names) != 0) {
        log.LogLine(u"Error getting OS Version");
    } else {
        // The parts start at zero because sscanf leaves those it cannot match untouched:
        // "6.8.0-41-generic" gives 6, 8 and 0, while "6.8" still logs 6.8.0.
        int major = 0, minor = 0, patch = 0;
        std::sscanf(names.release, "%d.%d.%d", &major, &minor, &patch);
        log.LogF("%s %d.%d.%d(%d) %s", names.sysname, major, minor, patch, 0, names.version);
        const ProcessorKind kind = ProcessorKindOf(names.machine);
        const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
        log.LogF("Processor: %d CPU(s), architecture: %s, processor type: %s", static_cast<int>(processors),
                 ProcessorArchitectureText(kind.architecture), ProcessorTypeText(kind.type));
    }
    log.EndBlock();
}

} // namespace RavIZA
