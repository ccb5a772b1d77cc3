/*
 * Carries out the window commands that need no engine: finding a theme file, opening the help and
 * starting the launcher. Each checks the file on disk before using it. A theme that cannot be used
 * gives an empty path without a message, while the other two show a warning.
 */
#include "tools/framework/forms/ToolFrameCommands.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Quorvex {

namespace {

// stat follows symbolic links, so a link to a regular file counts; a folder or a missing path does
// not.
bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string ThemeFileOf(const ToolPlaces& places, const std::string& name)
{
    // A name with a path in it would reach outside the themes folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    const std::string file = places.ThemeFile(name);
    return IsFile(file) ? file : std::string();
}

void OpenToolHelp(FormServices& services, const ToolPlaces& places)
{
    const std::string help = places.HelpFile();
    // The opener is tried only for an existing file, and both kinds of failure end in the same
    // warning.
    if (!IsFile(help) || !services.system.OpenWithDesktop(help))
        services.messages.Show(services.Translate("Trial", "Chm", "The compiled help (.chm) file could not be found.") +
                                   "\r" +
                                   services.Translate("Trial", "Reinstalled",
                                                      "The program must be reinstalled in order to access the help."),
                               MessageKind::Warning, MessageButtons::Ok);
}

void StartLauncher(FormServices& services, const ToolPlaces& places, const ProgramStarter& start)
{
    const std::string launcher = places.LauncherProgram();
    // An empty starter is tested before the call, because calling an empty std::function throws.
    if (access(launcher.c_str(), X_OK) != 0 || !start || !start(launcher))
        services.messages.Show(services.Translate("Messages", "Welcome", "Unable to launch the Welcome Screen."),
                               MessageKind::Warning, MessageButtons::Ok);
}

} // namespace Quorvex
