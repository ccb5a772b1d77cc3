// What the compilation tools' main windows (the data tools, the media disc
// tool and the image maker) do alike around their compilation editor: the
// caption and the disc label, saving and opening the compilation, the run
// panel's return to the editor, the Cancel question and the engine's job
// on a worker. Each tool derives its presenter from it and keeps its own
// run, disc handling and options.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationEditor.h"
#include "tools/framework/compilation/CompilationState.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolActions.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/ToolRun.h"

namespace Quorvex {

class ICompilationToolView : public IToolMainView {
public:
    // The progress panel instead of the editor; menus off, toolbar hidden.
    virtual void ShowProcessPanel(bool shown) = 0;
    // The disc box's sizes with their units.
    virtual void SetDiscItems(const std::vector<std::string>& items) = 0;
    // The run's progress panel.
    virtual IRunPanelView& RunPanelView() = 0;
};

// What a disc burn's events call in the tool.
struct BurnEventHandlers {
    // The run is burning: progress before or after it is not the tool's.
    std::function<bool()> burning;
    // The files the job writes, for the first progress line.
    std::function<std::int64_t()> filesOnDisc;
    std::function<void()> finalized;
    std::function<void(const std::string& error)> burnDone;
};

// The handlers of the compilation tools' own commands.
struct CompilationCommands {
    std::function<void()> burn, newCompilation, options, erase;
};

class CompilationToolForm : public TToolMainForm {
public:
    CompilationToolForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, std::string programFolder,
                        const ToolRunLayout& runLayout = {});

    CompilationEditor& Editor() { return *m_editor; }
    CompilationState& Compilation() { return m_compilation; }
    const std::string& Caption() const { return m_caption; }

    virtual void OpenClicked();
    void SaveClicked();
    void DiscNameEdited(const std::string& text);
    // A read-back stops at once; the burn after the question, since the
    // disc will not be readable.
    virtual void CancelClicked();
    // Back from the run panel to the editor, with the caption the run began from.
    void AdvanceClicked();

    ICompilationNode* GlobalNode() override { return &m_compilation.GlobalNode(); }
    void SetClock(std::function<std::tm()> now) { m_now = std::move(now); }

protected:
    // The window's events, run panel and log; the tool then connects its events.
    void AttachCompilationView(ICompilationToolView& view);
    // The File menu: the tool's burn row, its own rows, New, Open, Save and
    // Options, then the shared end of the menu.
    void AddCompilationFileMenu(ToolAction burnRow, std::function<void()> newCompilation, std::function<void()> options,
                                std::vector<ToolAction> ownRows = {});
    // The menus, toolbar and pop-up menu of a tool that burns discs: the
    // File menu with Burn, the editor's Edit menu, the Recorder menu with
    // Disc Information and Erase on the toolbar, and Help. The tool's own
    // rows follow Burn in the File menu and Erase in Recorder.
    void AddCompilationActions(const CompilationCommands& commands, std::vector<ToolAction> fileRows,
                               std::vector<ToolAction> recorderRows, const char* popupMenu);
    void SetCaption(const std::string& text);
    // The run panel instead of the editor, as the compilation is prepared.
    void ShowRunPanel();
    // The label template expanded for this copy's number into the editor's disc name.
    void PrepareDiscLabel();
    // The question before a compilation that may be lost; false when cancelled.
    bool AskToSave();
    // Closing while the job runs asks to cancel it instead; otherwise, with
    // offerSave, the compilation may be saved first. False refuses.
    bool AllowClose(bool jobRunning, bool offerSave);
    // The folder of the preparation's temporary files, emptied at closing.
    std::string TempFolder() const;
    // The command line's path into the compilation: a folder's contents, the
    // temporary list (kept in listFolder), a file or folder, or a compilation
    // file loaded. False when a compilation file did not load.
    bool AddCommandPath(const std::string& path, const std::string& listFolder);
    // "n files (size)", the log's first line of a job.
    std::string FilesAndSizeText(std::int64_t files, double size) const;
    // The engine's events of a disc burn: the progress on the panel, whose
    // first report logs the job's files and size and starts the estimate;
    // the finalizing and the end; files of a larger priority first.
    // firstProgressSeen is the tool's, cleared for each copy.
    void ConnectBurnEvents(BurnEventHandlers handlers, bool& firstProgressSeen);
    // Ends the burn's worker, then clears what ConnectBurnEvents hooked: for
    // the tool's destructor, while the handlers' targets still stand.
    void DisconnectBurnEvents();

    CompilationState m_compilation;
    std::unique_ptr<CompilationEditor> m_editor;
    std::string m_caption;
    std::string m_discTitle, m_lastLabel;
    std::string m_writing;
    // The copy being burned, from 0; its number goes into the label.
    int m_copy = 0;
    // An image holds no disc number: the label template's "%disc%" drops out.
    bool m_numberedLabel = true;
    RunPanel m_panel;
    ToolRun m_toolRun;
    std::unique_ptr<IWorker> m_burnWorker;
    std::function<std::tm()> m_now;

private:
    ICompilationToolView* m_compilationView = nullptr;
};

} // namespace Quorvex
