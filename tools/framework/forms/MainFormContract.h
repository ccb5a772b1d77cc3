// What every tool's main window offers the shared forms: the engine
// wrapper, the drive list, the start-up and disc facts, the run log and,
// for the compilation tools, the folder shown and its selection. A tool's
// main presenter derives from it; the shared forms see only this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/RunLog.h"

namespace Quorvex {

class TQuorvexSDK;
class IFormRunner;

// The "name", "priority" and "hidden" attributes of an entry of the
// compilation; the compilation document implements it.
class ICompilationNode {
public:
    virtual ~ICompilationNode() = default;
    virtual int ChildCount() const = 0;
    virtual ICompilationNode& Child(int index) = 0;
    virtual std::string Attribute(std::string_view name) const = 0;
    virtual void SetAttribute(std::string_view name, std::string_view value) = 0;
};

// The medium families of IsItDVD.
enum DiscFamily : int { dfCDOrNone = 1, dfDVD = 2, dfBlurayOrHDDVD = 3 };

// The code in InitMessage when no drive was found.
inline constexpr const char* kNoDriveMessage = "452";

class TMainFormContract {
public:
    TMainFormContract(TQuorvexSDK& burner, FormServices& services);
    virtual ~TMainFormContract() = default;
    TMainFormContract(const TMainFormContract&) = delete;
    TMainFormContract& operator=(const TMainFormContract&) = delete;

    TQuorvexSDK& Burner() { return m_burner; }
    FormServices& Services() { return m_services; }
    const FormServices& Services() const { return m_services; }

    // cb_Drive: "E: VENDOR PRODUCT" per drive; item index + 1 is the
    // wrapper's device index.
    std::vector<std::string>& DriveItems() { return m_driveItems; }
    int SelectedDrive() const { return m_selectedDrive; }
    void SetSelectedDrive(int index) { m_selectedDrive = index; }
    // The letter of the selected drive, 0 when none is selected.
    char SelectedDriveLetter() const;
    // The letter of a drive of the list, 0 for an index outside it.
    char DriveLetter(int index) const;

    // Empty after a good start, else the failure text or kNoDriveMessage.
    const std::string& InitMessage() const { return m_initMessage; }
    void SetInitMessage(std::string text) { m_initMessage = std::move(text); }

    bool NoDisc() const { return m_noDisc; }
    void SetNoDisc(bool value) { m_noDisc = value; }
    int IsItDVD() const { return m_isItDVD; }
    void SetIsItDVD(int value) { m_isItDVD = value; }
    int Speed() const { return m_speed; }
    void SetSpeed(int kbPerSec) { m_speed = kbPerSec; }
    bool ModalOK() const { return m_modalOK; }
    void SetModalOK(bool value) { m_modalOK = value; }

    // The run log; AddToLog only on the GUI thread, never raises.
    void AttachLog(ILogView* log) { m_log = log; }
    void AddToLog(const std::string& line, std::uint32_t color = LogColor::Default);
    // "log.txt" in the settings folder, replaced with the whole log when the
    // SaveLog option is on (or always); failures are ignored.
    void SaveLogFile(bool always = false);
    // Writes the whole log now, whatever the SaveLog option says.
    void WriteLogFile();
    std::string LogFilePath() const;

    // The medium name of the burn device's last medium query; both DVD-RW
    // modes read "DVD-RW" whatever the engine calls them.
    virtual std::string DiscType() const;

    // Dismounts (with eject: locks, dismounts and ejects) a drive's volume.
    bool DismountVolume(char drive, bool eject);
    // Powers the machine off (never while KORVANE_NO_SHUTDOWN is set);
    // callers have saved their log already.
    bool ShutDownWindows();

    // The start-up after the window is first shown: the start-up form, then
    // on failure the failure dialog (false: the tool closes), else the
    // first drive is selected and (unless readDisc is false) its disc read.
    bool RunStartup(IFormRunner& forms, bool readDisc = true);
    // Selects a drive of the list (-1 none) and makes it the burn device.
    virtual void SelectDrive(int index);

    // ---- Compilation tools
    // Adds every path of the list to the compilation.
    virtual void AddFiles(const std::vector<std::string>& paths);
    // The folder whose entries the file list shows; none when the tool has
    // no compilation.
    virtual ICompilationNode* GlobalNode() { return nullptr; }
    // The caption of the file list's selected item, empty when none.
    virtual std::string SelectedFileCaption() const { return {}; }
    bool SelHidden() const { return m_selHidden; }
    void SetSelHidden(bool value) { m_selHidden = value; }
    int SelPriority() const { return m_selPriority; }
    void SetSelPriority(int value) { m_selPriority = value; }

private:
    TQuorvexSDK& m_burner;
    FormServices& m_services;
    std::vector<std::string> m_driveItems;
    int m_selectedDrive = -1;
    std::string m_initMessage;
    bool m_noDisc = true;
    int m_isItDVD = dfCDOrNone;
    int m_speed = 0;
    bool m_modalOK = false;
    ILogView* m_log = nullptr;
    bool m_selHidden = false;
    int m_selPriority = -1;
};

} // namespace Quorvex
