// Selvaro's main window: the audio CD burner. The presenter holds the
// start-up with its command line, the track list's commands and the
// disc-time gauge, the playlists, the burn run with its progress panel,
// copies and after-burn steps, the options and the CD-Text editor; the
// window is a thin view over it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/ToolRun.h"
#include "tools/multimedia/selvaro/CdTextForm.h"
#include "tools/multimedia/selvaro/OptionsForm.h"
#include "tools/multimedia/selvaro/Playlists.h"
#include "tools/multimedia/selvaro/SelvaroSettings.h"
#include "tools/multimedia/selvaro/TrackAdder.h"
#include "tools/multimedia/selvaro/TrackList.h"

namespace Selvaro {

// The object name of the track list's pop-up menu.
inline constexpr const char* kPopupMenu = "mnu_Popup";
// The gauge's colour when the tracks do not fit.
inline constexpr std::uint32_t kFullDiscColor = 4147676;

// The words of the command line: playlist, drive letter, "-B", "-X".
struct SelvaroArguments {
    std::string playlist, drive, burn, exit;
};
SelvaroArguments ParseSelvaroArguments(const std::vector<std::string>& words);

struct GaugeDisplay {
    int percent = 0;
    std::uint32_t color = kDefaultDiscColor;
    std::string hint, total, free;
};

class ISelvaroView : public Quorvex::IToolMainView {
public:
    // The progress panel instead of the track list; menus off, toolbar hidden.
    virtual void ShowProcessPanel(bool shown) = 0;
    virtual void SetDiscItems(const std::vector<std::string>& items, int selected) = 0;
    // The whole list again, with each row's selection.
    virtual void SetRows(const std::vector<TrackRow>& rows) = 0;
    virtual void SetGauge(const GaugeDisplay& gauge) = 0;
    // The "Click here to add tracks" note over the empty list.
    virtual void SetNoteVisible(bool visible) = 0;
    virtual void SetSelectionSummary(const std::string& text) = 0;
    // A command of the action table, its button with it.
    virtual void SetCommandEnabled(const std::string& name, bool enabled) = 0;
    virtual void ApplyWindowSettings(const SelvaroWindow& window) = 0;
    virtual Quorvex::IRunPanelView& RunPanelView() = 0;
};

// The tool's own dialogs, shown modally.
class ISelvaroDialogs : public Quorvex::IFormsRunner<Tfrm_Progress, Tfrm_Options, Tfrm_CDText> {
public:
    // The colour dialog; false when cancelled.
    virtual bool ChooseColor(std::uint32_t& color) = 0;
    // The desktop's view of a file's properties.
    virtual void ShowFileProperties(const std::string& path) = 0;
};

struct SelvaroRun {
    bool burning = false, firstProgressSeen = false, failed = false;
    // Rows the engine refused while the project was built.
    int refusedTracks = 0;
    std::string eraseError;
};

class Tfrm_Main : public Quorvex::TToolMainForm {
public:
    Tfrm_Main(Quorvex::TQuorvexSDK& burner, Quorvex::FormServices& services, Quorvex::IFormRunner& forms,
              ISelvaroDialogs& dialogs, Quorvex::IClipboard& clipboard, SelvaroArguments arguments,
              std::string programFolder);
    ~Tfrm_Main() override;

    TrackList& Tracks() { return m_list; }
    const SelvaroArguments& Arguments() const { return m_arguments; }
    SelvaroOptions& Options() { return m_options; }
    const SelvaroWindow& WindowSettings() const { return m_window; }
    DiscTexts& Disc() { return m_disc; }
    const SelvaroRun& Run() const { return m_run; }
    // The run: its caption and outcome.
    const Quorvex::ToolRun& CurrentRun() const { return m_toolRun; }
    int Copies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = copies; }
    int DiscIndex() const { return m_discIndex; }
    const std::string& Caption() const { return m_caption; }
    // The errors of the last adding, as its dialog listed them.
    const std::vector<std::string>& AddErrors() const { return m_addErrors; }

    void Attach(ISelvaroView& view);
    void Shown();
    void StartUp();

    // Compilation menu.
    void BurnClicked();
    void NewClicked();
    void OpenClicked();
    // False when nothing was written (cancelled, or the file failed).
    bool SaveClicked();
    void OptionsClicked();
    void EraseClicked();

    // Edit menu and the list.
    void AddTracksClicked();
    void PasteClicked();
    void SelectAllClicked();
    void CdTextClicked();
    void UpClicked();
    void DownClicked();
    void PropertiesClicked();
    void CopyListClicked();
    void PlayClicked();
    void StopClicked();
    void RemoveClicked();
    void SelectionChanged(const std::vector<bool>& selected);
    void ColumnClicked(int column);
    // Rows dragged inside the list, dropped before the row at target (-1:
    // below the last).
    void RowsDropped(int target);
    void FilesDropped(const std::vector<std::string>& paths);
    void DiscChanged(int index);
    void GaugeClicked();

    // Adds the files as rows; for each path the row made from it, -1 when
    // none was.
    std::vector<int> AddTracks(const std::vector<std::string>& paths);
    // A batch of the adding dialog.
    void AddFiles(const std::vector<std::string>& paths) override { AddTracks(paths); }
    void LoadPlayList(const std::string& path);
    void LoadCUE(const std::string& path);

    // The progress panel's buttons.
    void CancelClicked();
    void AdvanceClicked();

    bool CloseQuery();
    void Closing(SelvaroWindow state);

    void SetClock(std::function<std::tm()> now) { m_now = std::move(now); }

    void BeforeBurn();
    void FinishBurn();
    std::string DiscType() const override;

protected:
    int ChosenSpeedEntry(const Quorvex::SpeedList& list) override;
    bool AlwaysLowestSpeed() const override { return m_options.lowSpeed; }

private:
    void BuildActionTable();
    void LoadOptions();
    void ApplySettings();
    void ListChanged();
    void UpdateDiscGauge();
    void UpdateCommandStates();
    void AddPlaylist(const Playlist& list);
    void LoadDropped(const std::vector<std::string>& paths);
    void InsertDisc(const char* messageKey, const char* message);
    void BeginRun();
    // The run stops before its next copy burned; it ends as its outcome
    // says, and a run that closes by itself closes.
    void StopBeforeBurn();
    // The end of the last copy: the outcome shown, the program closed
    // when the run asked for that.
    void EndOfRun();
    bool EraseBeforeBurn();
    bool RunErase();
    void StartBurnView();
    void PrepareAndBurn();
    void BuildProject();
    bool ShortenedSinceAdded(const TrackRow& row);
    void StartBurnThread();
    void PrepareFailed();
    void Finalized();
    void BurnDone(const std::string& error);
    void ConnectEvents();
    void SetCaption(const std::string& text);
    bool AskToSave();
    void EmptyList();

    ISelvaroDialogs& m_dialogs;
    Quorvex::IClipboard& m_clipboard;
    SelvaroArguments m_arguments;
    ISelvaroView* m_view = nullptr;
    SelvaroOptions m_options;
    SelvaroWindow m_window;
    DiscTexts m_disc;
    TrackList m_list;
    int m_discIndex = 1;
    int m_copies = 1, m_copy = 0;
    std::string m_caption;
    std::string m_writing;
    std::vector<std::string> m_addErrors;
    SelvaroRun m_run;
    Quorvex::RunPanel m_panel;
    Quorvex::ToolRun m_toolRun;
    std::unique_ptr<Quorvex::ITimer> m_writeDoneTimer, m_startTimer;
    std::unique_ptr<Quorvex::IWorker> m_burnWorker;
    std::function<std::tm()> m_now;
};

} // namespace Selvaro
