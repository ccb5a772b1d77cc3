#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <sys/wait.h>

// Runs a program nobody here wrote (through the shell) and keeps what it
// printed, so tests can compare listings and not only exit codes.
struct CommandResult {
    int exitCode = -1;
    std::string output; // standard output, and standard error where the command merges it
};

inline CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool HaveProgram(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1").exitCode == 0;
}

// The CI run sets CI: there every outside program a test names must be
// installed, so a missing one fails instead of skipping.
inline bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

// An outside tool: a program on the path, or a Python module.
inline bool HaveTool(const std::string& name)
{
    if (name == "pycdlib")
        return RunCommand("/usr/bin/python3 -c 'import pycdlib' >/dev/null 2>&1").exitCode == 0;
    return HaveProgram(name);
}

// The first of the tools that is not installed; empty when all are.
inline std::string FirstMissingTool(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!HaveTool(name))
            return name;
    return {};
}

// Ends the test for a reason the machine gives: a failure under CI, a skip
// with the reason elsewhere. A macro, since it must return from the test.
#define KORVANE_SKIP_UNLESS_CI(reason)                                                                                 \
    do {                                                                                                               \
        if (UnderCi())                                                                                                 \
            GTEST_FAIL() << (reason) << " (required when CI is set)";                                                  \
        GTEST_SKIP() << (reason);                                                                                      \
    } while (0)

// Ends the test unless every named tool is installed, naming the first
// missing one. Use it in the test body itself.
#define REQUIRE_TOOLS(...)                                                                                             \
    do {                                                                                                               \
        const std::string m_missingTool = FirstMissingTool({__VA_ARGS__});                                             \
        if (!m_missingTool.empty())                                                                                    \
            KORVANE_SKIP_UNLESS_CI(m_missingTool + " is not installed");                                               \
    } while (0)

// For one check inside a larger test: true when nothing stands in its way
// (no reason is given); otherwise a failure under CI, elsewhere a note with
// the reason, and false.
inline bool CheckCanRun(const std::string& reasonNot)
{
    if (reasonNot.empty())
        return true;
    if (UnderCi())
        ADD_FAILURE() << reasonNot << " (required when CI is set)";
    else
        std::printf("[  NOTE    ] check skipped: %s\n", reasonNot.c_str());
    return false;
}

// For one check inside a larger test: true when the tool is installed;
// otherwise a failure under CI, elsewhere a note naming the tool, and false.
inline bool ToolForCheck(const std::string& name)
{
    return CheckCanRun(HaveTool(name) ? std::string() : name + " is not installed");
}

// Quotes a host path for the shell.
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
