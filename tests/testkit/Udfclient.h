#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>

#include "tests/testkit/ExternalTool.h"

// udfclient makes each folder it copies with the folder's mode on the disc,
// then copies what the folder holds into it. The engine writes read-only
// folders, which only root may fill: any other user runs udfclient as root
// of a user namespace of its own, where those folders are still its own.
inline bool UdfclientNeedsNamespace()
{
    return geteuid() != 0;
}

// The command that runs udfclient on an image; its commands come on
// standard input.
inline std::string UdfclientCommand(const std::string& image)
{
    const std::string command = "udfclient -b 2048 " + ShellQuote(image);
    return UdfclientNeedsNamespace() ? "unshare --map-root-user " + command : command;
}

// Why udfclient cannot copy folders off a disc here; empty when it can.
inline std::string UdfclientCopyRefusal()
{
    static const bool allowed =
        !UdfclientNeedsNamespace() || RunCommand("unshare --map-root-user true >/dev/null 2>&1").exitCode == 0;
    return allowed ? std::string()
                   : "udfclient copies the disc's read-only folders only as root, and this system gives "
                     "no user namespace to run it in as root";
}

// The folder udfclient shows the volume in, named after the volume set;
// empty, and a failure, when its listing shows none.
inline std::string UdfclientVolume(const std::string& image)
{
    const CommandResult root = RunCommand("printf 'ls\\n' | udfclient -b 2048 " + ShellQuote(image) + " 2>&1");
    std::smatch volume;
    if (std::regex_search(root.output, volume, std::regex(R"(drwx\S*\s+\S+\s+\S+\s+\d+\s+(\S+))")))
        return volume[1].str();
    ADD_FAILURE() << "udfclient lists no volume\n" << root.output;
    return {};
}
