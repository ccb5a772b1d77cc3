/*
 * Builds the file-manager entry and puts it on disk under the data folder. The helpers at the top
 * turn the tool's path into a shell script and a desktop file, each with its own quoting, and
 * Install writes both before it links the second menu's name to the script. Register is the way
 * in: it refuses unusable paths, and clears up through Remove when Install fails halfway. No state
 * is cached, so Registered looks at the disk on each call.
 */
#include "launcher/ShellExtension.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tools/framework/SettingsFile.h"

namespace Launcher {

namespace {

constexpr const char* kEntryName = "Burn with Korvane";
constexpr const char* kEntryIcon = "korvane-brasko";

// lstat looks at the link itself, so a script link whose handler is gone still counts as present.
bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A word for sh: in single quotes, each quote closed, escaped and reopened.
std::string ShellWord(const std::string& text)
{
    // Between single quotes sh takes every character literally except the quote, so it's becomes
    // 'it'\''s'.
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// A word of a desktop file's Exec key: quoted with '"', '`', '$' and '\'
// escaped, then the value's own escape of '\', and '%' doubled.
std::string ExecWord(const std::string& text)
{
    // Two passes, because a reader undoes two layers of escaping: /a$b is "/a\$b" after the first
    // and "/a\\$b" after the second.
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted)
        value += c == '\\' ? std::string("\\\\") : c == '%' ? std::string("%%") : std::string(1, c);
    return value;
}

bool HoldsControlCharacter(const std::string& text)
{
    // Taken as unsigned char, so the bytes of UTF-8 letters don't turn negative and pass for
    // values below 0x20.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The settings folder is found when the script runs, as the tools find it.
std::string HandlerScript(const std::string& tool)
{
    // The list is written under a name ending in the shell's process id and then renamed, so the
    // tool doesn't open a half-written one. The umask is set in a subshell and so covers the new
    // folders only, not the tool started by exec.
    return "#!/bin/sh\n"
           "# Korvane: the files and folders chosen in a file manager become one\n"
           "# compilation through the path list of the settings folder.\n"
           "case \"$XDG_CONFIG_HOME\" in\n"
           "/*) settings=$XDG_CONFIG_HOME ;;\n"
           "*) settings=$HOME/.config ;;\n"
           "esac\n"
           "settings=$settings/Korvane/Korvane\n"
           "(umask 077 && mkdir -p \"$settings\") || exit 1\n"
           "list=$settings/templist.tmp\n"
           "{\n"
           "    printf '\\357\\273\\277'\n"
           "    for path in \"$@\"; do\n"
           "        case $path in\n"
           "        /*) ;;\n"
           "        *) path=$PWD/$path ;;\n"
           "        esac\n"
           "        printf '%s\\n' \"$path\"\n"
           "    done\n"
           "} >\"$list.$$\" && mv -f \"$list.$$\" \"$list\" || exit 1\n"
           "exec " +
           ShellWord(tool) + " DATA \"$list\"\n";
}

std::string ServiceMenu(const std::string& handler)
{
    // The %F is added outside ExecWord, which would double its percent sign. It passes the whole
    // choice to one run of the handler.
    return std::string("[Desktop Entry]\n"
                       "Type=Service\n"
                       "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                       "MimeType=all/all;\n"
                       "Actions=burnWithKorvane;\n"
                       "\n"
                       "[Desktop Action burnWithKorvane]\n"
                       "Name=") +
           kEntryName + "\nIcon=" + kEntryIcon + "\nExec=" + ExecWord(handler) + " %F\n";
}

// Written whole or not at all, then made executable: file managers run only
// scripts and service menus of the user's folders that are.
bool WriteExecutable(const std::string& path, const std::string& content)
{
    return Quorvex::WriteFileAtomically(path, content) && chmod(path.c_str(), 0755) == 0;
}

} // namespace

ShellExtension::ShellExtension(std::string dataHome, std::string tool)
    : m_dataHome(std::move(dataHome)), m_tool(std::move(tool))
{
}

std::string ShellExtension::HandlerFile() const
{
    return m_dataHome + "/Korvane/burn-with-korvane";
}

std::string ShellExtension::ServiceMenuFile() const
{
    return m_dataHome + "/kio/servicemenus/korvane.desktop";
}

std::string ShellExtension::ScriptFile() const
{
    return m_dataHome + "/nautilus/scripts/" + kEntryName;
}

bool ShellExtension::Registered() const
{
    return Exists(ServiceMenuFile()) || Exists(ScriptFile());
}

bool ShellExtension::Register(bool on)
{
    if (!on) {
        Remove();
        return true;
    }
    // The data folder is checked too, since the handler's path below it goes into the Exec line.
    if (HoldsControlCharacter(m_tool) || HoldsControlCharacter(m_dataHome))
        return false;
    if (Install())
        return true;
    // Without this, a service menu written before a later step failed would make Registered answer
    // true.
    Remove();
    return false;
}

bool ShellExtension::Install() const
{
    // The handler comes first because the menu and the link both point to it.
    if (!WriteExecutable(HandlerFile(), HandlerScript(m_tool)) ||
        !WriteExecutable(ServiceMenuFile(), ServiceMenu(HandlerFile())))
        return false;
    // The GNOME family's script is the handler itself, under the entry's name.
    const std::string script = ScriptFile();
    if (!Quorvex::MakeFolder(script.substr(0, script.rfind('/'))))
        return false;
    // symlink fails when the name is taken, so an earlier link has to go first; a missing one does
    // no harm here.
    unlink(script.c_str());
    return symlink(HandlerFile().c_str(), script.c_str()) == 0;
}

void ShellExtension::Remove() const
{
    // Missing files are passed over, so this also clears a partial installation. The folders stay.
    for (const std::string& file : {ScriptFile(), ServiceMenuFile(), HandlerFile()})
        unlink(file.c_str());
}

std::string DataHomeFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return data && data[0] == '/' ? std::string(data) : Quorvex::HomeFolder() + "/.local/share";
}

} // namespace Launcher
