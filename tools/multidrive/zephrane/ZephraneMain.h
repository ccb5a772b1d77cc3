// Zephrane's main window: up to eight recorder rows, each bound to its own
// burning component, that burn one ISO image, erase or eject at once, with
// each row's progress and result in its status column.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/RunOutcome.h"
#include "tools/framework/forms/ToolActions.h"
#include "tools/framework/forms/ToolFrameCommands.h"
#include "tools/framework/forms/ToolSettings.h"
#include "tools/multidrive/zephrane/RecorderComponent.h"

namespace Quorvex {
class IFormRunner;
}

namespace Zephrane {

inline constexpr int kRowCount = 8;

// Object names of the window's own controls and its toolbar buttons.
namespace Controls {
inline constexpr const char* kBurn = "Burn1";
inline constexpr const char* kEject = "EjectDisc1";
inline constexpr const char* kErase = "Ustavel1";
inline constexpr const char* kPathLabel = "lbl_Path";
inline constexpr const char* kBrowse = "btn_Browse";
inline constexpr const char* kEjectAfterBurn = "chk_Eject";
inline constexpr const char* kAspi = "chk_ASPI";
inline constexpr const char* kCancel = "btn_Cancel";
inline constexpr const char* kRecorderColumn = "col_Recorder";
inline constexpr const char* kStatusColumn = "col_Status";
} // namespace Controls

class IZephraneView : public Quorvex::ICaptionedView {
public:
    virtual void ApplyTheme(const std::string& styleSheetFile) = 0;
    virtual void ApplyIcons(Quorvex::IconSet set) = 0;
    // Labels, buttons, check boxes and column titles by object name.
    virtual void SetTexts(const std::map<std::string, std::string>& texts) = 0;

    // The recorder list: a row is added checked, with an empty status.
    virtual void AddRow(const std::string& caption) = 0;
    virtual int RowCount() const = 0;
    virtual bool RowChecked(int row) const = 0;
    // failed: the row's text is drawn red.
    virtual void SetRowStatus(int row, const std::string& text, bool failed) = 0;

    virtual std::string ImagePath() const = 0;
    virtual void SetImagePath(const std::string& path) = 0;
    virtual bool EjectAfterBurn() const = 0;
    virtual void SetEjectAfterBurn(bool on) = 0;
    virtual bool UseAspi() const = 0;
    virtual void SetUseAspi(bool on) = 0;

    // Idle (true): toolbar, path panel and menus; running: the cancel panel.
    virtual void EnableControls(bool enabled, bool cancelEnabled) = 0;
    // The small panel shown while the recorders are scanned.
    virtual void ShowScanning(const std::string& text) = 0;
    virtual void EndScanning() = 0;
    virtual void Close() = 0;
};

enum class Operation { Eject = 0, Erase = 1, Burn = 2 };

class Tfrm_Main {
public:
    // One component per row, in row order; at most kRowCount are used.
    Tfrm_Main(std::vector<IRecorderComponent*> components, Quorvex::FormServices& services, Quorvex::IFormRunner& forms,
              std::string programFolder);
    ~Tfrm_Main();
    Tfrm_Main(const Tfrm_Main&) = delete;
    Tfrm_Main& operator=(const Tfrm_Main&) = delete;

    Quorvex::ActionTable& Actions() { return m_actions; }
    const Quorvex::ActionTable& Actions() const { return m_actions; }
    void SetProgramStarter(Quorvex::ProgramStarter starter) { m_startProgram = std::move(starter); }

    // Creation: the settings and the theme.
    void AttachView(IZephraneView& view);
    // First show: texts and caption, then the recorder scan 10 ms later.
    void Shown();

    void BurnClicked();
    void EraseClicked();
    void EjectClicked();
    void CancelClicked();
    void BrowseClicked();
    void FilesDropped(const std::vector<std::string>& paths);
    // False while any row is busy; otherwise the settings are saved.
    bool CloseQuery();

    bool RowBusy(int row) const { return m_rows.at(size_t(row)).busy; }
    bool AnyRowBusy() const;

    // The status of a writing row: "Writing to disc... 12 of 300 MB".
    std::string WritingProgress(uint32_t blocksWritten, uint32_t imageBlocks) const;

    // How the last burn or erase ended, from its rows' own ends: failed
    // when a row failed (each failed row's recorder and reason), cancelled
    // when a cancelled row failed no other way. A start-up that finds no
    // recorder fails too. The program exits with its code.
    const Quorvex::RunOutcome& Outcome() const { return m_outcome; }
    int ExitCode() const { return m_outcome.ExitCode(); }

private:
    struct Row {
        IRecorderComponent* component = nullptr;
        bool busy = false;
        // Cancel was pressed while the row's start still ran.
        bool cancelled = false;
        bool startSucceeded = false;
        // How the row's part of the run ended.
        Quorvex::RunOutcome outcome;
        std::unique_ptr<Quorvex::IWorker> worker;
    };

    std::string T(const char* section, const char* key, const char* text) const;
    void BuildActions();
    void LoadSettings();
    void SaveSettings();
    void LookUpTexts();
    void StartUp();
    void ScanEnded(const std::vector<std::string>& names);
    int CountChecked() const;
    bool WarnWhenNoneChecked();
    void StartOperation(Operation operation);
    void StartRow(int row, Operation operation, const std::string& imagePath);
    void RowStartEnded(int row, Operation operation);
    // A running row's progress (never red).
    void SetStatus(int row, const std::string& text);
    void WriteDone(int row, bool failed);
    void EraseDone(int row, bool failed);
    // A row's end: its status and outcome; the run ends with its last row.
    void RowEnded(int row, Operation operation, bool failed);
    void EndRun();
    void ProgressTick();
    void EraseTick();

    Quorvex::FormServices& m_services;
    Quorvex::IFormRunner& m_forms;
    Quorvex::ToolPlaces m_places;
    Quorvex::ActionTable m_actions;
    Quorvex::ProgramStarter m_startProgram;
    IZephraneView* m_view = nullptr;
    std::vector<Row> m_rows;
    std::vector<std::string> m_recorderNames;
    Operation m_operation = Operation::Eject;
    Quorvex::RunOutcome m_outcome;
    bool m_running = false;
    bool m_starting = false;
    std::unique_ptr<Quorvex::ITimer> m_startTimer;
    std::unique_ptr<Quorvex::ITimer> m_progressTimer;
    std::unique_ptr<Quorvex::ITimer> m_eraseTimer;
    std::unique_ptr<Quorvex::IWorker> m_scan;

    struct Texts {
        std::string eraseFailed, burnFailed, eraseSuccess, burnSuccess, of, mb, closing, writing, erasing;
    } m_texts;
};

} // namespace Zephrane
