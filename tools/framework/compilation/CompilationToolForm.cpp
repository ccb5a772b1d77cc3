/*
 * Carries the behaviour that compilation tools share between their window, their editor and the
 * burning engine. A tool attaches its view first, which also wires the run panel and the log; menu
 * commands then go to the editor, and a disc burn reports back through the handlers hooked onto
 * the engine's events. The disc label is kept as a template in m_discTitle and expanded anew when
 * prepared, while m_lastLabel remembers what was last shown. The engine hooks refer to the tool
 * itself, so they have to be cleared before it is torn down.
 */
#include "tools/framework/compilation/CompilationToolForm.h"

#include "tools/framework/compilation/CommandPath.h"
#include "tools/framework/compilation/CompilationDocument.h"
#include "tools/framework/CommandLine.h"
#include "tools/framework/compilation/CompilationWindow.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/EditorActions.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/FileDialogs.h"
#include "tools/framework/forms/RunEvents.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/framework/forms/SaveQuestion.h"

namespace Quorvex {

namespace {

constexpr double kMB = 1048576.0;
constexpr double kGB = 1073741824.0;

} // namespace

// The panel receives a function that reads m_now at each call, not a copy of the clock: m_now is
// declared after m_panel, so it is not yet constructed at this point, and SetClock may replace it
// later.
CompilationToolForm::CompilationToolForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                                         std::string programFolder, const ToolRunLayout& runLayout)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_panel(services, [this] { return m_now(); }),
      m_toolRun(*this, m_panel, runLayout), m_now(LocalNow)
{
    m_editor = std::make_unique<CompilationEditor>(*this, m_compilation, forms,
                                                   [this](const std::vector<std::string>& paths) { AddFiles(paths); });
}

void CompilationToolForm::AttachCompilationView(ICompilationToolView& view)
{
    m_compilationView = &view;
    AttachMainView(view);
    m_panel.Attach(view.RunPanelView());
    m_toolRun.AttachWindow(&view);
    AttachLog(&view.RunPanelView().Log());
}

void CompilationToolForm::AddCompilationFileMenu(ToolAction burnRow, std::function<void()> newCompilation,
                                                 std::function<void()> options, std::vector<ToolAction> ownRows)
{
    using SharedActions::kFileMenu;
    ActionTable& table = Actions();
    auto text = [](const char* target) { return DataToolText(target); };
    table.AddMenu({kFileMenu, text(kFileMenu)});
    table.Add(std::move(burnRow));
    for (ToolAction& row : ownRows)
        table.Add(std::move(row));
    table.Add(
        {"New1", kFileMenu, text("New1"), "Ctrl+N", "document-new", ActionPlace::MenuOnly, std::move(newCompilation)});
    table.Add({"Open1", kFileMenu, text("Open1"), "Ctrl+O", "document-open", ActionPlace::MenuOnly,
               [this] { OpenClicked(); }});
    table.Add({"Save1", kFileMenu, text("Save1"), "Ctrl+S", "document-save", ActionPlace::MenuOnly,
               [this] { SaveClicked(); }});
    table.Add({"Options1", kFileMenu, text("Options1"), "F10", "preferences-system", ActionPlace::Toolbar,
               std::move(options), "btn_options", text("btn_options.Hint")});
    AddFileMenuEnd();
}

void CompilationToolForm::AddCompilationActions(const CompilationCommands& commands, std::vector<ToolAction> fileRows,
                                                std::vector<ToolAction> recorderRows, const char* popupMenu)
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    auto text = [](const char* target) { return DataToolText(target); };
    AddCompilationFileMenu({"Burn1", kFileMenu, text("Burn1"), "Ctrl+B", "media-optical-burn",
                            ActionPlace::ToolbarWithText, commands.burn, "btn_Burn", text("btn_Burn.Hint")},
                           commands.newCompilation, commands.options, std::move(fileRows));
    AddEditMenu(table, *m_editor);
    AddRecorderMenu();
    // Looked up once AddRecorderMenu has run and altered in place, so the row keeps its handler
    // and gains a toolbar button. Without such a row nothing changes.
    if (ToolAction* info = table.Row(kDiscInfo)) {
        info->place = ActionPlace::Toolbar;
        info->button = "btn_Info";
        info->hint = text("btn_Info.Hint");
    }
    table.Add({kErase, kRecorderMenu, text(kErase), "Ctrl+Del", "edit-clear", ActionPlace::Toolbar, commands.erase,
               "btn_Erase", text("btn_Erase.Hint")});
    for (ToolAction& row : recorderRows)
        table.Add(std::move(row));
    AddHelpMenu();
    AddEditorPopupMenu(table, *m_editor, popupMenu);
}

void CompilationToolForm::SetCaption(const std::string& text)
{
    // Stored even while no view is attached, since a run later takes its caption from m_caption.
    m_caption = text;
    if (m_compilationView)
        m_compilationView->SetCaption(text);
}

void CompilationToolForm::ShowRunPanel()
{
    if (m_compilationView)
        m_compilationView->ShowProcessPanel(true);
    m_toolRun.SetPanelShown(true);
    m_panel.Begin(T("Messages", "Prepare", "Preparing compilation") + "...");
}

void CompilationToolForm::PrepareDiscLabel()
{
    std::string label = m_discTitle;
    // Each pass cuts one "%disc%" (6 characters) and searches again, so "Backup %disc%" becomes
    // "Backup " before the date placeholders are filled in. m_discTitle itself keeps the
    // placeholder.
    if (!m_numberedLabel)
        for (std::size_t at; (at = label.find("%disc%")) != std::string::npos;)
            label.erase(at, 6);
    // m_copy counts from 0, so the first copy is labelled 1. The text is remembered before it is
    // shown, so DiscNameEdited can recognise it if the view reports it back as an edit.
    m_lastLabel = ExpandDiscLabel(label, m_now(), m_copy + 1);
    m_editor->ShowDiscName(m_lastLabel);
}

void CompilationToolForm::DiscNameEdited(const std::string& text)
{
    m_editor->DiscNameEdited(text);
    // Only text that differs from the last expanded label replaces the template. If "Disc %disc%"
    // is shown as "Disc 1" and that same text comes back, storing it would lose the placeholder
    // and label the second copy "Disc 1" as well.
    if (text != m_lastLabel)
        m_discTitle = text;
}

bool CompilationToolForm::AllowClose(bool jobRunning, bool offerSave)
{
    // The close is refused whatever comes of the Cancel command, so closing has to be asked for
    // again afterwards. With Cancel disabled, the decision falls to the save question below.
    if (jobRunning && m_compilationView && m_compilationView->RunPanelView().CancelEnabled()) {
        CancelClicked();
        return false;
    }
    return !offerSave || AskToSave();
}

std::string CompilationToolForm::TempFolder() const
{
    return Services().system.AppDataFolder() + "/Korvane/Temp";
}

bool CompilationToolForm::AskToSave()
{
    return AskToSaveFirst(Services(), [this] { SaveClicked(); });
}

void CompilationToolForm::OpenClicked()
{
    const std::string path = Services().FileDialogs().OpenFile(CompilationFileRequest());
    if (!path.empty())
        m_editor->LoadCompilation(path);
}

void CompilationToolForm::SaveClicked()
{
    const std::string path = Services().FileDialogs().SaveFile(CompilationFileRequest());
    if (!path.empty())
        m_editor->SaveCompilation(path);
}

bool CompilationToolForm::AddCommandPath(const std::string& path, const std::string& listFolder)
{
    std::vector<std::string> dropped;
    switch (ClassifyCommandPath(path)) {
    case CommandPathKind::FolderContents: dropped = FolderEntries(path); break;
    case CommandPathKind::TempList: dropped = LoadTempList(listFolder); break;
    case CommandPathKind::Folder:
    case CommandPathKind::File: dropped.push_back(path); break;
    case CommandPathKind::CompilationFile: return m_editor->LoadCompilation(path);
    }
    // An empty folder or list adds nothing and still counts as success; only the compilation file
    // case, which returns directly, can give false.
    if (!dropped.empty())
        AddFiles(dropped);
    return true;
}

std::string CompilationToolForm::FilesAndSizeText(std::int64_t files, double size) const
{
    // The size is in bytes. Exactly 1073741824 is still shown in MB, as 1024; 1610612736 is above
    // the limit and becomes 1.5 GB, with two decimals.
    const std::string sizeText = size <= kGB ? GroupedText(size / kMB) + " " + T("Strings2", "MB", "MB")
                                             : FixedText(size / kGB, 2) + " " + T("Strings2", "GB", "GB");
    return std::to_string(files) + " " + T("v8.0", "files", "files") + " (" + sizeText + ")";
}

void CompilationToolForm::ConnectBurnEvents(BurnEventHandlers handlers, bool& firstProgressSeen)
{
    TQuorvexEvents& events = Burner().Events();
    // firstProgressSeen is captured by reference and the handlers reach into the tool, so both
    // must outlive these hooks. The file count is asked for at the first report, not when the
    // events are connected.
    events.OnProcess.Set([this, burning = handlers.burning, files = handlers.filesOnDisc, &firstProgressSeen](
                             TQuorvexSDK&, float percent, float buffer, float, double written, double size) {
        if (!burning())
            return;
        // Runs once until the tool clears the flag for its next copy; the job's total size is
        // taken from this first report.
        if (!firstProgressSeen) {
            firstProgressSeen = true;
            m_panel.TimedLine(FilesAndSizeText(files(), size));
            m_panel.StartEstimate();
            m_panel.TimedLine(T("Strings", "BurnStart", "Burn process started"));
        }
        m_panel.Progress(percent, buffer, written, size);
    });
    events.OnFinalize.Set([finalized = std::move(handlers.finalized)](TQuorvexSDK&) { finalized(); });
    events.OnBurnDone.Set([burnDone = std::move(handlers.burnDone)](TQuorvexSDK&, const SdkString& error) {
        burnDone(Utf16ToUtf8(error));
    });
    // Equal priorities give false in both directions, so neither file is put ahead of the other.
    events.OnCompareFilesForArrangement.Set(
        [](TQuorvexSDK&, const TFileEntry& a, const TFileEntry& b, bool& first) { first = a.UserParam > b.UserParam; });
}

void CompilationToolForm::DisconnectBurnEvents()
{
    // The worker ends first, because a job still running on it could raise events while their
    // handlers are being cleared.
    m_burnWorker.reset();
    UnhookRunEvents(Burner().Events(), reProcess | reFinalize | reBurnDone | reFileOrder);
}

void CompilationToolForm::CancelClicked()
{
    CancelBurnRun(Burner(), m_panel, m_toolRun, Services());
}

void CompilationToolForm::AdvanceClicked()
{
    if (!m_compilationView)
        return;
    IRunPanelView& panel = m_compilationView->RunPanelView();
    panel.SetAdvanceVisible(false);
    panel.SetOptionsVisible(true);
    m_compilationView->ShowProcessPanel(false);
    m_toolRun.SetPanelShown(false);
    // SetCaption also overwrites m_caption, so the caption the run began from becomes the current
    // one again. When the run holds none, the present caption stays.
    SetCaption(m_toolRun.Caption().empty() ? m_caption : m_toolRun.Caption());
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    panel.ClearLog();
}

} // namespace Quorvex
