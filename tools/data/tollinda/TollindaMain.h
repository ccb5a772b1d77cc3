// Tollinda's main window: the disc-spanning burner. The presenter holds
// the start-up, the command line, the menus, the division's size panel and
// the run over the discs (burn or check only); the window is a thin view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/framework/compilation/DataToolMain.h"
#include "tools/data/tollinda/SpanDivision.h"

namespace Quorvex {

class Tfrm_Discs;

// The disc box index a command-line burn flag chooses: "-B25", "-B50" and
// "-B100" the Blu-ray sizes; none for "-B" and anything else.
std::optional<int> DiscSizeOfBurnFlag(const std::string& flag);
// The flags that start a burn: "-B" and the three size flags.
bool IsSpanBurnFlag(const std::string& flag);

// The spanning tool's own dialogs, shown modally.
class ITollindaDialogs : public ICompilationDialogs {
public:
    using ICompilationDialogs::Run;
    virtual void Run(Tfrm_Discs& form) = 0;
};

inline constexpr const char* kTollindaPopupMenu = kDataToolPopupMenu;

class ITollindaView : public virtual IDataToolView {
public:
    // lbl_Required: "x3".
    virtual void SetRequired(const std::string& text) = 0;
};

// What a run over the discs keeps beside the shared run state.
struct SpanRun {
    bool checkMode = false;
    bool discSkipped = false;
    // The disc the run is at (from 0); FinishDisc moves past it.
    int disc = 0;
    // Any disc of the run failed (burn, prepare or read-back).
    bool anyFailed = false;
    // Where the next disc starts and what the current one holds.
    DiscPlacement placement;
};

namespace Tollinda {

class Tfrm_Main : public TDataToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, ITollindaDialogs& dialogs,
              DataToolArguments arguments, std::string programFolder);
    ~Tfrm_Main() override;

    const SpanInfo& Span() const { return m_span; }
    const SpanRun& Run() const { return m_spanRun; }
    const std::vector<std::string>& ChosenDiscs() const { return m_chosen; }
    int Copy() const { return m_copy; }
    int MaxChars() const { return m_maxChars; }

    // Creation (the window settings), first showing, then the start timer.
    void Attach(ITollindaView& view);
    void Shown() override;

    // Menus and toolbar (the shared commands are the skeleton's).
    void BurnClicked() override;
    void CheckClicked();
    void NewClicked() override;
    // The disc and file-system boxes.
    void DiscSizeChosen(int index);
    void FileSystemChosen(int index);

    // The division, the disc count and the size panel, recomputed.
    void UpdateSpanInfo();
    // The disc box from the medium last read; unchanged without a disc.
    void SelectDiscSizeFromMedium();
    // The options into the engine's, and the longest name the preparation
    // allows; before every disc, after the options dialog and at start.
    void ApplySettings() override;

    // The steps of a disc, exposed for the events and timers.
    void BeforeBurn() override;
    void FinishDisc();

protected:
    SpeedList SpeedsWithoutDisc() override;
    void ResetCompilation() override;
    void StartBurn() override;
    void FinishCopy() override { FinishDisc(); }
    std::int64_t FilesOnDisc() override { return m_spanRun.placement.spanFiles; }
    void ShowCommandLineMedium(int fileSystem) override;
    void CommandLineDiscRead(int fileSystem) override;
    bool BurnsFromCommandLine() const override { return IsSpanBurnFlag(m_arguments.burn); }
    void StartCommandLineRun() override;
    void CopyFailed() override;
    void ReadBackFailed() override { m_spanRun.anyFailed = true; }
    void NoteUndone() override;
    void SaveOwnWindowState(TSettingsFile& settings, const DataToolWindowState& state) override;

private:
    void StartRun(bool checkMode);
    // Every disc of the division chosen, as a command-line run burns them.
    void ChooseAllDiscs();
    bool DiscIsEmpty();
    void ShowFinishedCheck();
    std::string DiscBoxText() const;

    ITollindaDialogs& m_spanDialogs;
    ITollindaView* m_view = nullptr;
    SpanInfo m_span;
    std::vector<std::string> m_chosen;
    SpanRun m_spanRun;
};

} // namespace Tollinda

} // namespace Quorvex
