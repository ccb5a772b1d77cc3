// Ruskelt's main window: the tracks of the audio CD in the chosen drive,
// the rip and image commands, the options and the status line.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/framework/forms/ToolMainForm.h"
#include "tools/multimedia/ruskelt/DiscFill.h"
#include "tools/multimedia/ruskelt/RipOptionsForm.h"
#include "tools/multimedia/ruskelt/RipRules.h"
#include "tools/multimedia/ruskelt/RipRun.h"

namespace Ruskelt {

// A row as the list shows it.
struct RowDisplay {
    std::string caption, size, type, modified;
};

// The window's size and columns, section "Grabber".
struct GrabberWindow {
    std::optional<int> height, width;
    bool maximized = false;
    std::array<int, 4> columns{360, 140, 200, 140};
};

class IRuskeltView : public Quorvex::IToolMainView {
public:
    virtual void SetRows(const std::vector<RowDisplay>& rows) = 0;
    virtual void SetSelection(const std::vector<bool>& selected) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetCommandStates(bool extractSelected, bool extractAll, bool saveImage, bool selectAll) = 0;
    // The header of column shows an arrow: up, or down when reversed.
    virtual void SetSortArrow(int column, bool reversed) = 0;
    // The waiting window while the disc is read; modal.
    virtual void RunFill(Tfrm_Fill& form) = 0;
    virtual void RunRip(Tfrm_ExtractAudio& form) = 0;
    virtual void RunOptions(Tfrm_Options& form) = 0;
};

class Tfrm_Main : public Quorvex::TToolMainForm {
public:
    Tfrm_Main(Quorvex::TQuorvexSDK& burner, Quorvex::FormServices& services, Quorvex::IFormRunner& forms,
              std::string programFolder);
    ~Tfrm_Main() override;

    void Attach(IRuskeltView& view);
    // Creation: settings (the window's are given back to the view).
    GrabberWindow LoadWindowSettings();
    // The window's closing: its size and columns.
    void SaveWindowSettings(const GrabberWindow& window);
    // Show: the caption; the start-up follows once the window is painted.
    void Shown();
    // The start-up form, then the first drive's disc.
    void Start();

    void SelectionChanged(const std::vector<bool>& selected);
    void ColumnClicked(int column);
    void ExtractSelected();
    void ExtractAll();
    void SaveImage();
    void OptionsClicked();
    void SelectAll();

    const std::vector<TrackRow>& Rows() const { return m_rows; }
    const RipOptions& Options() const { return m_options; }
    bool AudioDiscLoaded() const { return m_audioDisc; }
    // Texts of the window's own controls by object name.
    std::map<std::string, std::string> WindowTexts() const;
    // The last run's outcome, for a test or a command line.
    bool LastRunFailed() const { return m_lastRunFailed; }

protected:
    void ShowDisc() override;

private:
    void BuildActions();
    void LoadTrackList();
    void ShowRows();
    void UpdateStates();
    std::string StatusLine() const;
    void Rip(bool all);
    void RunRip(RipRequest request);
    StatusWords Words() const;

    IRuskeltView* m_view = nullptr;
    std::unique_ptr<Quorvex::ITimer> m_startTimer;
    std::vector<TrackRow> m_rows;
    RipOptions m_options;
    bool m_audioDisc = false;
    std::string m_discTitle, m_discPerformer;
    std::string m_lastFolder;
    int m_sortColumn = 0;
    bool m_sortReversed = false;
    Tfrm_ExtractAudio* m_rip = nullptr;
    bool m_lastRunFailed = false;
};

} // namespace Ruskelt
