// What every tool's main window does alike, as a presenter the tool's own
// main presenter derives from: the settings and theme at creation, the
// start-up, the drive change with the disc read and the write-speed list,
// eject, refresh, disc information, help, return to the launcher, about
// and exit, and the action table those commands sit in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/MainFormContract.h"
#include "tools/framework/forms/ToolActions.h"
#include "tools/framework/forms/ToolFrameCommands.h"
#include "tools/framework/forms/ToolSettings.h"
#include "tools/framework/forms/WriteSpeedList.h"

namespace Quorvex {

class IFormRunner;

// What the shared part of a main window shows; a tool's view interface
// derives from it.
class IToolMainView : public ICaptionedView {
public:
    virtual void SetDriveItems(const std::vector<std::string>& items, int selected) = 0;
    virtual void SetSpeedItems(const std::vector<std::string>& items, int selected) = 0;
    virtual int SelectedSpeed() const = 0;
    // Applies a style sheet file to the window.
    virtual void ApplyTheme(const std::string& styleSheetFile) = 0;
    // Draws the action table's icons in the set the "Icons" key chose.
    virtual void ApplyIcons(IconSet) {}
    // Closes the window; its closing handlers follow.
    virtual void Close() = 0;
};

class TToolMainForm : public TMainFormContract {
public:
    TToolMainForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, std::string programFolder);

    const ToolPlaces& Places() const { return m_places; }
    ActionTable& Actions() { return m_actions; }
    const ActionTable& Actions() const { return m_actions; }
    const CommonToolSettings& Common() const { return m_common; }
    const SpeedList& Speeds() const { return m_speeds; }
    void SetProgramStarter(ProgramStarter starter) { m_startProgram = std::move(starter); }
    // The desktop's task-bar entry and keep-awake lock for the program's
    // window; until then both are inert, as in tests.
    void SetDesktop(std::unique_ptr<ITaskbarList> taskbar, std::unique_ptr<IKeepAwake> keepAwake);
    void SetTaskbar(std::unique_ptr<ITaskbarList> taskbar);
    TWin7TaskProgressBar& Taskbar() { return *m_taskbar; }
    void SetKeepAwake(std::unique_ptr<IKeepAwake> keepAwake);

    // Creation: makes the settings folder, reads the shared keys and loads
    // the theme they name.
    void AttachMainView(IToolMainView& view) { m_mainView = &view; }
    void LoadSettings();
    // A theme that is missing is ignored.
    void LoadTheme(const std::string& name);

    // The start-up form; on failure its dialog, then the window closes and
    // the result is false. A tool that reads no disc at start says so.
    bool StartUp(bool readDisc = true);

    // The drive box: selects the burn device, reads the disc, lets the tool
    // show it, then fills the write-speed box.
    virtual void DriveChanged(int index);
    void WriteSpeedChosen();
    // True when the drive holds a readable disc.
    bool ReadDisc();

    // The question before erasing the selected drive's disc; true on OK.
    bool AskToEraseDisc();

    void EjectClicked();
    void RefreshClicked();
    void DiscInfoClicked();
    void HelpClicked();
    void ReturnToLauncherClicked();
    void AboutClicked();
    void ExitClicked();

    // What a command-line run ends the program with: non-zero when its job
    // did not complete.
    int ExitCode() const { return m_exitCode; }
    void SetExitCode(int code) { m_exitCode = code; }
    // A command-line job that cannot start: its error box, exit code 1, and
    // with "-X" the window closes, so a script is never left waiting.
    void RefuseCommandLineRun(const std::string& text, bool exitAfterRun);
    // The error that names a path of the command line that is not there.
    std::string MissingPathText(const std::string& path) const;

protected:
    // The shared commands' rows, bound to the handlers above: Return and
    // Exit in the File menu, Disc Info, Eject and Refresh in the Recorder
    // menu, Help and About in the Help menu. The tool adds its own rows
    // before and between them (AddMenu, Add) and binds Erase itself.
    void AddFileMenuEnd();
    void AddRecorderMenu();
    void AddHelpMenu();
    // The compact tools' windows have no menu bar: Return (Alt+Backspace)
    // and Help (F1) as keys only.
    void AddReturnAndHelpKeys();

    std::string T(const char* section, const char* key, const char* text) const;
    // The disc-information window on the disc last read.
    void ShowDiscInformation();
    IFormRunner& Forms() { return m_forms; }
    IToolMainView* MainView() { return m_mainView; }

    // The tool's display of the disc after it was read.
    virtual void ShowDisc() {}
    // The write-speed box for the disc just read (the fixed list without a
    // disc), its entry chosen by ChosenSpeedEntry.
    void FillSpeedBox();
    // The list when the drive has no disc; the CD speeds unless the tool
    // lists by its disc size.
    virtual SpeedList SpeedsWithoutDisc() { return NoDiscSpeedList(); }
    // The entry the box selects after it was filled.
    virtual int ChosenSpeedEntry(const SpeedList&) { return 0; }
    // Every burn at the recorder's lowest speed.
    virtual bool AlwaysLowestSpeed() const { return false; }

    // The window's task-bar entry and the lock that keeps the system awake
    // while a job runs.
    std::unique_ptr<TWin7TaskProgressBar> m_taskbar = std::make_unique<TWin7TaskProgressBar>(0, nullptr);
    std::unique_ptr<TSystemCritical> m_awake = std::make_unique<TSystemCritical>(nullptr);

private:
    // The Return and Help rows, in a menu or (empty) as keys only.
    ToolAction ReturnRow(const std::string& menu);
    ToolAction HelpRow(const std::string& menu);

    IFormRunner& m_forms;
    ToolPlaces m_places;
    ActionTable m_actions;
    CommonToolSettings m_common;
    IToolMainView* m_mainView = nullptr;
    SpeedList m_speeds;
    ProgramStarter m_startProgram;
    int m_exitCode = 0;
};

} // namespace Quorvex
