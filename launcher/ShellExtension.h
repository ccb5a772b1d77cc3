// The suite's entry in the file managers' context menus: a service menu for
// KDE's file managers and a script for the GNOME family's. Both run one
// handler script, which writes the chosen files and folders to the path list
// "templist.tmp" of the settings folder and starts the data disc tool with
// it, so one choice makes one compilation.
#pragma once

#include <string>

namespace Launcher {

class ShellExtension {
public:
    // dataHome: $XDG_DATA_HOME (see DataHomeFolder); tool: the program the
    // entry starts.
    ShellExtension(std::string dataHome, std::string tool);

    // The entry counts as installed when its service menu or script exists.
    bool Registered() const;
    // Installs or removes every file of the entry. Nothing is written for a
    // tool path no desktop file can hold (a line break); false then, or
    // when a file could not be written.
    bool Register(bool on);

    std::string HandlerFile() const;     // the script both menus run
    std::string ServiceMenuFile() const; // $XDG_DATA_HOME/kio/servicemenus
    std::string ScriptFile() const;      // $XDG_DATA_HOME/nautilus/scripts

private:
    bool Install() const;
    void Remove() const;

    std::string m_dataHome;
    std::string m_tool;
};

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not an absolute path.
std::string DataHomeFolder();

} // namespace Launcher
