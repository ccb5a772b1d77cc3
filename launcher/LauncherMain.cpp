/*
 * Runs the launcher's main window and its settings dialog behind view interfaces. Construction
 * registers the menu commands; Attach then supplies the view, fills in the themes and texts, and
 * applies the stored settings. User actions arrive as calls that change the form's state and pass
 * the change on to the view. That state goes back to the settings file when a tool is started and
 * when the window closes. Most calls use the view without a check, so Attach must come first.
 */
#include "launcher/LauncherMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/DiscInfoForms.h"

namespace Launcher {

using namespace Quorvex;

namespace {

bool IsFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts; a folder or a missing path
    // does not.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string WithoutExtension(const std::string& name)
{
    // Only the last dot counts: "dark.blue.qss" becomes "dark.blue".
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has. The characters are taken as unsigned because tolower is undefined for negative values
    // other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

constexpr const char* kWindowsTheme = "Windows";
constexpr const char* kViewMenu = "View1";
constexpr const char* kIconsMenu = "Icons1";
constexpr const char* kThemeMenu = "Theme1";

} // namespace

std::vector<std::string> TerminalCommand(const std::string& searchPath)
{
    // The system's chosen terminal first; each of the others takes the
    // program to run after its own word.
    static const std::pair<const char*, const char*> kTerminals[] = {
        {"x-terminal-emulator", "-e"}, {"xdg-terminal-exec", ""}, {"konsole", "-e"},
        {"gnome-terminal", "--"},      {"xfce4-terminal", "-x"},  {"xterm", "-e"},
    };
    // The list of terminals is the outer loop, so its order outranks the order of the folders:
    // konsole in the last folder is chosen before xterm in the first.
    for (const auto& [name, word] : kTerminals) {
        // For "/a:/b" the pieces start at 0 and 3; the end is then 5, the next start 6, and the
        // loop stops. An empty path gives one empty piece, which is skipped below.
        for (std::size_t start = 0; start <= searchPath.size();) {
            std::size_t end = searchPath.find(':', start);
            if (end == std::string::npos)
                end = searchPath.size();
            const std::string folder = searchPath.substr(start, end - start);
            const std::string path = folder + "/" + name;
            if (!folder.empty() && IsFile(path) && access(path.c_str(), X_OK) == 0)
                return *word ? std::vector<std::string>{path, word} : std::vector<std::string>{path};
            start = end + 1;
        }
    }
    return {};
}

// An entry has one button in each of the three views; the prefixes of this and the next two
// functions keep their names apart. Attach files the texts under these names, so the view's
// buttons must carry them.
std::string IconsButton(const ToolEntry& entry)
{
    return std::string("lbl_") + entry.name;
}

std::string PlainButton(const ToolEntry& entry)
{
    return std::string("btn_") + entry.name;
}

std::string CategoryButton(const ToolEntry& entry)
{
    return std::string("cat_") + entry.name;
}

std::string EntryCaption(const ToolEntry& entry, EntryPlace place, const FormServices& services)
{
    // This caption is fixed and not translated. The icon and button views get the short form,
    // other places the full one.
    if (std::string(entry.name) == "BDMVAVCHD1")
        return place == EntryPlace::Icons || place == EntryPlace::Buttons ? "BDMV" : "BDMV/AVCHD";
    return entry.caption.Translated(services);
}

std::string EntryDescription(const ToolEntry& entry, EntryPlace place, const FormServices& services)
{
    // The icon view uses the same section and key as the table but passes a different built-in
    // text, "Write" instead of "Burn".
    if (std::string(entry.name) == "Zephrane1" && place == EntryPlace::Icons)
        return services.Translate(entry.description.section, entry.description.key,
                                  "Write ISO image to multiple recorders.");
    return entry.description.Translated(services);
}

Tfrm_Main::Tfrm_Main(FormServices& services, IFormRunner& forms, ToolPlaces places, ProgramStarter starter,
                     std::shared_ptr<IHttpFetch> fetch, std::string updateAddress)
    : m_services(services), m_forms(forms), m_places(std::move(places)), m_start(std::move(starter)),
      m_update(
          services,
          [this](const std::string& version) {
              // The updater is built before a view is attached, so the view is looked up when the
              // callback runs, not when it is created.
              if (m_view)
                  m_view->ShowUpdateDialog(version);
          },
          std::move(fetch), std::move(updateAddress))
{
    // The commands capture this, as the update callback does, so the form must stay at its address
    // for as long as they can be called.
    BuildActions();
}

// Adds the menus first and then the commands, which name their menu by its string. Those strings
// have to match exactly, which is why the repeated ones are constants. Nothing here needs the
// view; the handlers reach it later.
void Tfrm_Main::BuildActions()
{
    m_actions.AddMenu({"File1", {"v3.0", "File", "File"}});
    for (const CategoryEntry& category : kCategories)
        m_actions.AddMenu({std::string(category.page) + "Menu", category.caption, false, "File1"});
    m_actions.AddMenu({kViewMenu, {"v3.0", "View", "View"}});
    m_actions.AddMenu({kIconsMenu, {"Strings", "Icons", "Icons"}, false, kViewMenu});
    m_actions.AddMenu({kThemeMenu, {"v14.0", "Theme", "Theme"}, false, kViewMenu});
    m_actions.AddMenu({"Help1", {"Menus", "Help", "Help"}});

    for (int i = 0; i < kEntryCount; ++i) {
        const ToolEntry& entry = kToolEntries[static_cast<std::size_t>(i)];
        // Copy1 has category Data, which is 0, so it finds the page "sb_Data" and goes into the
        // submenu "sb_DataMenu" made above.
        const std::string menu = std::string(kCategories[static_cast<std::size_t>(entry.category)].page) + "Menu";
        TextKey caption = entry.caption;
        if (std::string(entry.name) == "BDMVAVCHD1")
            caption = {"", "", "BDMV/AVCHD"};
        // The index is captured by value, so each command keeps its own entry after the loop has
        // moved on.
        m_actions.Add({entry.name, menu, caption, "", entry.icon, ActionPlace::MenuOnly, [this, i] { StartEntry(i); }});
    }
    m_actions.Add(
        {"Openlog1", "File1", {"v15.5", "OpenLog", "View log"}, "", "text-x-generic", ActionPlace::MenuOnly, [this] {
             OpenLog();
         }});
    m_actions.Add({"Settings1",
                   "File1",
                   {"v3.0", "Settings", "Settings"},
                   "",
                   "preferences-system",
                   ActionPlace::MenuOnly,
                   [this] {
                       if (m_view)
                           m_view->ShowSettingsDialog();
                   }});
    m_actions.Add({"Restoredefaults1",
                   "File1",
                   {"v3.1.3", "Restore", "Restore default settings"},
                   "",
                   "edit-undo",
                   ActionPlace::MenuOnly,
                   [this] { RestoreDefaults(); }});
    m_actions.Add({"Exit1", "File1", {"Menus", "Exit", "Exit"}, "", "application-exit", ActionPlace::MenuOnly, [this] {
                       if (m_view)
                           m_view->Close();
                   }});
    // This command selects the view with icons, although its caption is the same text as that of
    // the submenu for the icon sets.
    m_actions.Add({"Horizontal1", kViewMenu, {"Strings", "Icons", "Icons"}, "", "", ActionPlace::MenuOnly, [this] {
                       SelectView(LauncherView::Icons);
                   }});
    m_actions.Add({"Buttons1", kViewMenu, {"v8.0", "Buttons", "Buttons"}, "", "", ActionPlace::MenuOnly, [this] {
                       SelectView(LauncherView::Buttons);
                   }});
    m_actions.Add(
        {"Categories1", kViewMenu, {"v10.1", "Categories", "Categories"}, "", "", ActionPlace::MenuOnly, [this] {
             SelectView(LauncherView::Categories);
         }});
    m_actions.Add({"Default2", kIconsMenu, {"v2.3.3", "Default", "Default"}, "", "", ActionPlace::MenuOnly, [this] {
                       SelectIconSet(IconSet::Default);
                   }});
    m_actions.Add({"Windows111", kIconsMenu, {"", "", "Windows 11"}, "", "", ActionPlace::MenuOnly, [this] {
                       SelectIconSet(IconSet::Alternative);
                   }});
    m_actions.Add(
        {"Classicicons1", kIconsMenu, {"v10.1", "Classic", "Classic icons"}, "", "", ActionPlace::MenuOnly, [this] {
             SelectIconSet(IconSet::Classic);
         }});
    m_actions.Add({"Help2", "Help1", {"Menus", "Help", "Help"}, "F1", "help-contents", ActionPlace::MenuOnly, [this] {
                       OpenHelp();
                   }});
    // This entry has no handler here. FirstShown and SaveSettings ask the view for its state when
    // they need it.
    m_actions.Add({"Checkforupdates1",
                   "Help1",
                   {"Settings", "CheckUpdates", "Check for updates"},
                   "",
                   "",
                   ActionPlace::MenuOnly,
                   nullptr});
    m_actions.Add(
        {"About1", "Help1", {"Welcome Hints", "About", "About"}, "", "help-about", ActionPlace::MenuOnly, [this] {
             // The dialog lives only for this call, so Run has to be finished with it when it
             // returns.
             Tfrm_About about(m_services);
             m_forms.Run(about);
         }});
}

void Tfrm_Main::FindThemes()
{
    // The first theme has no file, which ApplyTheme takes as the request to clear the style sheet.
    // Its place at index 0 is relied on by Attach, LoadSettings and RestoreDefaults.
    m_themes = {{kWindowsTheme, ""}};
    std::vector<std::string> names;
    // A themes folder that cannot be opened is no error; the list then holds just the first theme.
    if (DIR* folder = opendir(m_places.ThemesFolder().c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            // The length test leaves out a file called just ".qss", whose caption would be empty.
            if (name.size() > 4 && name.ends_with(".qss") && IsFile(m_places.ThemesFolder() + "/" + name))
                names.push_back(name);
        }
        closedir(folder);
    }
    // Listing order differs between file systems; users expect an order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        m_themes.push_back({WithoutExtension(name), m_places.ThemesFolder() + "/" + name});
}

// Connects the form to its view. The order matters: LoadSettings runs last because it looks up the
// stored theme in m_themes and falls back on the designed size, both of which are set before it.
void Tfrm_Main::Attach(ILauncherView& view, int designedWidth, int designedHeight)
{
    m_view = &view;
    FindThemes();
    view.SetThemes(m_themes);
    view.CheckTheme(0);
    m_designedWidth = designedWidth;
    m_designedHeight = designedHeight;
    // The map starts with the texts of the menu commands and gains those of the buttons, keyed by
    // object name, so that the view receives them in a single call.
    auto texts = m_actions.Texts(m_services);
    for (const CategoryEntry& category : kCategories)
        texts[category.button] = category.caption.Translated(m_services);
    for (const ToolEntry& entry : kToolEntries) {
        const std::string name = entry.name;
        texts[IconsButton(entry)] = EntryCaption(entry, EntryPlace::Icons, m_services);
        texts[IconsButton(entry) + ".Hint"] = EntryDescription(entry, EntryPlace::Icons, m_services);
        texts[PlainButton(entry)] = EntryCaption(entry, EntryPlace::Buttons, m_services);
        // A button of the categories view shows caption and description together, as two lines of
        // one text.
        texts[CategoryButton(entry)] = EntryCaption(entry, EntryPlace::Categories, m_services) + "\n" +
                                       EntryDescription(entry, EntryPlace::Categories, m_services);
    }
    view.SetTexts(texts);
    LoadSettings();
}

void Tfrm_Main::LoadSettings()
{
    // A path given by the services takes precedence over the usual place; SaveSettings chooses in
    // the same way, so both use the same file.
    TSettingsFile file(m_services.settingsPath.empty() ? m_places.SettingsFile() : m_services.settingsPath);
    MakeFolder(m_places.SettingsFolder());
    file.Load();
    const LauncherSettings settings = ReadLauncherSettings(file);
    m_view->SetCheckForUpdates(settings.autoUpdate);
    // These values are assigned by position and must follow the order of the members of
    // LauncherSwitches. SaveSettings writes them back by name.
    m_switches = {settings.confirm, settings.autoClose, settings.sleep, settings.optimal, settings.saveLog};
    m_view->SetSize(settings.width.value_or(m_designedWidth), settings.height.value_or(m_designedHeight));
    // The stored numbers are 0 for buttons, 1 for categories and 2 for icons, and must agree with
    // those SaveSettings writes.
    switch (settings.view) {
    case 0: SelectView(LauncherView::Buttons); break;
    case 1:
        SelectCategory(settings.category.value_or(0));
        // A stored number outside the table selects nothing but is remembered. If 7 is read,
        // m_category becomes -1 and m_hiddenCategory 7, and SaveSettings writes 7 back unless a
        // valid category was chosen in between.
        if (m_category < 0)
            m_hiddenCategory = settings.category;
        SelectView(LauncherView::Categories);
        break;
    case 2: SelectView(LauncherView::Icons); break;
    default: break; // the designed layout stays
    }
    // The search starts at 1 because index 0 is what Attach has already checked. A name that
    // matches no theme in the folder leaves that state as it is.
    if (!settings.theme.empty())
        for (std::size_t i = 1; i < m_themes.size(); ++i)
            if (SameNoCase(m_themes[i].caption, settings.theme)) {
                ApplyTheme(static_cast<int>(i));
                break;
            }
    if (settings.icons == 1)
        SelectIconSet(IconSet::Classic);
    else if (settings.icons == 2)
        SelectIconSet(IconSet::Alternative);
}

void Tfrm_Main::SaveSettings()
{
    // Size and update state are read from the view, so there is nothing to save before one is
    // attached.
    if (!m_view)
        return;
    TSettingsFile file(m_services.settingsPath.empty() ? m_places.SettingsFile() : m_services.settingsPath);
    MakeFolder(m_places.SettingsFolder());
    // The file is read before it is changed, so the launcher's values are put over what it already
    // holds.
    file.Load();
    LauncherSettings settings;
    settings.autoUpdate = m_view->CheckForUpdates();
    settings.autoClose = m_switches.closeWindow;
    settings.confirm = m_switches.askSave;
    settings.sleep = m_switches.preventSleep;
    settings.optimal = m_switches.optimalSpeed;
    settings.height = m_view->Height();
    settings.width = m_view->Width();
    settings.saveLog = m_switches.saveLog;
    settings.icons = static_cast<int>(m_iconSet);
    settings.theme = m_themeName;
    // A view other than categories and icons is stored as 0, the number of the button view.
    settings.view = m_shownView == LauncherView::Categories ? 1 : m_shownView == LauncherView::Icons ? 2 : 0;
    // A category chosen from the table goes first; otherwise the number LoadSettings could not use
    // is kept, or none if there was none.
    if (m_category >= 0)
        settings.category = m_category;
    else
        settings.category = m_hiddenCategory;
    WriteLauncherSettings(file, settings);
    file.Save();
}

// Needs an attached view with its settings loaded, since the update check is given the state of
// the view's check mark.
void Tfrm_Main::FirstShown()
{
    m_view->RevealCheckForUpdates();
    m_update.FirstShown(m_view->CheckForUpdates());
}

void Tfrm_Main::Closing()
{
    SaveSettings();
}

void Tfrm_Main::StartEntry(int index)
{
    // An index outside the table is ignored, so no entry is read beyond the array.
    if (index < 0 || index >= kEntryCount)
        return;
    const ToolEntry& entry = kToolEntries[static_cast<std::size_t>(index)];
    StartTool(entry);
}

void Tfrm_Main::StartTool(const ToolEntry& entry)
{
    // Saving comes before the checks below, so the file is up to date by the time the tool runs,
    // and also when the start is given up.
    SaveSettings();
    const std::string program = entry.program;
    const std::string path = m_places.programFolder + "/" + program;
    // A missing program ends the call before the close at the bottom, so the window stays open
    // behind the message.
    if (!IsFile(path)) {
        m_services.messages.Show(
            m_services.Translate("Trial", "NotFound", "The application file could not be found:") + "  " + program +
                "." + "\r" +
                m_services.Translate("Trial", "Reinstalled1",
                                     "The program must be reinstalled in order to access the file."),
            MessageKind::Warning, MessageButtons::Ok);
        return;
    }
    std::vector<std::string> arguments;
    // An empty word adds no parameter at all, rather than an empty one.
    if (*entry.word)
        arguments.push_back(entry.word);
    if (entry.console) {
        // Without a terminal a console program has nowhere to show itself.
        const char* search = std::getenv("PATH");
        // getenv returns null when the variable is not set. The empty string used instead yields
        // no terminal, which leads to the message below.
        std::vector<std::string> terminal = TerminalCommand(search ? search : "");
        if (terminal.empty()) {
            m_services.messages.Show("No terminal program was found to run " + program + " in.", MessageKind::Warning,
                                     MessageButtons::Ok);
            return;
        }
        const std::string terminalProgram = terminal.front();
        // The terminal itself becomes the program and the rest its parameters: {"/usr/bin/xterm",
        // "-e"} turns into a start of "/usr/bin/xterm" with "-e", the tool's path and then the
        // tool's word, if it has one. The tool's path must come after the terminal's own word.
        terminal.erase(terminal.begin());
        terminal.push_back(path);
        terminal.insert(terminal.end(), arguments.begin(), arguments.end());
        m_start(terminalProgram, terminal);
    } else {
        m_start(path, arguments);
    }
    // The window closes only after a start was requested; the earlier returns skip this.
    if (m_switches.closeWindow && m_view)
        m_view->Close();
}

void Tfrm_Main::SelectView(LauncherView view)
{
    // The view is remembered here as well because the arrow keys and SaveSettings depend on which
    // one is shown.
    m_shownView = view;
    m_view->ShowView(view);
}

void Tfrm_Main::SelectCategory(int index)
{
    // Any index outside 0 to 3 becomes -1, which stands for no category and is passed on to the
    // view as such.
    m_category = index >= 0 && index < kCategoryCount ? index : -1;
    // A valid choice replaces an unusable number kept from the settings, so that number is not
    // written back later.
    if (m_category >= 0)
        m_hiddenCategory.reset();
    m_view->ShowCategory(m_category);
}

void Tfrm_Main::ArrowUp()
{
    // At the first category, or with none selected, nothing happens; the selection does not wrap
    // round.
    if (m_shownView == LauncherView::Categories && m_category > 0)
        SelectCategory(m_category - 1);
}

void Tfrm_Main::ArrowDown()
{
    // The lower limit matters here: without it, the key would turn "no category", -1, into
    // category 0.
    if (m_shownView == LauncherView::Categories && m_category >= 0 && m_category < kCategoryCount - 1)
        SelectCategory(m_category + 1);
}

// Checks the menu item, then applies the theme. The name to be stored changes only when the view
// accepts the style sheet, so after a failure SaveSettings still writes the name of the last theme
// that worked.
void Tfrm_Main::ApplyTheme(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_themes.size())
        return;
    m_view->CheckTheme(index);
    const ThemeEntry& theme = m_themes[static_cast<std::size_t>(index)];
    // The first theme clears both the style sheet and the stored name; LoadSettings takes an empty
    // name as no theme to look for.
    if (theme.file.empty()) {
        m_view->ApplyStyleSheet({});
        m_themeName.clear();
        return;
    }
    // A file gone since the menu was built changes nothing but the check.
    if (IsFile(theme.file) && m_view->ApplyStyleSheet(theme.file))
        m_themeName = StoredThemeName(theme.caption);
}

void Tfrm_Main::SelectIconSet(IconSet set)
{
    m_iconSet = set;
    m_view->SetIconSet(set);
}

void Tfrm_Main::RestoreDefaults()
{
    // The result is not checked, as there may be no file yet. The values set below reach the disk
    // with the next SaveSettings, when a tool is started or the window closes.
    unlink(m_places.SettingsFile().c_str());
    m_view->SetSize(m_designedWidth, m_designedHeight);
    SelectView(LauncherView::Icons);
    SelectIconSet(IconSet::Default);
    m_view->SetCheckForUpdates(true);
    // A freshly constructed LauncherSwitches holds the default values, so they are defined in one
    // place only.
    m_switches = LauncherSwitches{};
    ApplyTheme(0);
}

void Tfrm_Main::OpenLog()
{
    // A log that does not exist and one the desktop cannot open lead to the same message; the file
    // is tested first, so the desktop is not asked to open a missing one.
    const std::string log = m_places.LogFile();
    if (!IsFile(log) || !m_services.system.OpenWithDesktop(log))
        m_services.messages.Show(m_services.Translate("v15.5", "NoLog", "Log file could not be found."),
                                 MessageKind::Error, MessageButtons::Ok);
}

void Tfrm_Main::OpenHelp()
{
    // The path is tested before the desktop is asked, and both failures share one message made of
    // two translated parts.
    const std::string help = m_places.HelpFile();
    if (!IsFile(help) || !m_services.system.OpenWithDesktop(help))
        m_services.messages.Show(
            m_services.Translate("Trial", "Chm", "The compiled help (.chm) file could not be found.") + "\r" +
                m_services.Translate("Trial", "Reinstalled",
                                     "The program must be reinstalled in order to access the help."),
            MessageKind::Warning, MessageButtons::Ok);
}

// The switches are held by reference and changed in place by OkClicked, so the caller's object
// must outlive the dialog.
Tfrm_Settings::Tfrm_Settings(FormServices& services, LauncherSwitches& switches, ShellExtension& shell)
    : m_services(services), m_switches(switches), m_shell(shell)
{
}

void Tfrm_Settings::Attach(ISettingsDialogView& view)
{
    m_view = &view;
    // The state at opening is remembered so that OkClicked can tell whether the user changed it.
    m_shellWasRegistered = m_shell.Registered();
    const auto T = [this](const char* section, const char* key, const char* text) {
        return m_services.Translate(section, key, text);
    };
    // The texts are passed by position, so their order must match the members of the structure
    // SetTexts takes.
    view.SetTexts({T("v3.0", "Settings", "Settings"), T("v9.5", "Confirm", "Ask to save compilation before exit"),
                   T("Settings", "CloseWindow", "Close main window after project is launched"),
                   T("v10.5", "Sleep", "Prevent entering sleep mode"),
                   T("v17.7", "OptimalSpeed", "Use optimal burn speed"), T("v15.1", "SaveLog", "Save log file"),
                   T("v11.1", "Shell", "Add Korvane to context menu"), T("Buttons", "OK", "OK"),
                   T("Buttons", "Cancel", "Cancel")});
    view.SetState({m_switches, m_shellWasRegistered});
}

void Tfrm_Settings::OkClicked()
{
    const SettingsDialogState state = m_view->State();
    // The shell extension is touched only when the check mark differs from the state at opening;
    // confirming other changes does not register it anew.
    if (state.shell != m_shellWasRegistered)
        m_shell.Register(state.shell);
    // This is the one place where the dialog writes the caller's switches. Until then the edits
    // exist only in the view, so CancelClicked needs to undo nothing.
    m_switches = state.switches;
    m_view->Close();
}

void Tfrm_Settings::CancelClicked()
{
    m_view->Close();
}

} // namespace Launcher
