/*
 * Holds the logic of two dialogs, free of any window toolkit: one lists a disc's sessions and
 * stores the user's pick, the other has the engine continue a session and copies its tree into the
 * compilation. Both are driven through abstract views and do their work from a short timer armed
 * in Shown, so Attach must come before Shown. The import goes from Start to Run on a worker and
 * ends in Finish, which alone writes to the compilation and the caller's fields. Between the two
 * threads the session travels as a plain tree of LoadedEntry. The free functions at the end build
 * a form on the stack and run it to its end.
 */
#include "tools/data/sessions/SessionDialogs.h"

#include <exception>

#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

// ---- The multisession dialog

Tfrm_Multisession::Tfrm_Multisession(const FormServices& services, int firstSession, int lastSession,
                                     MultisessionChoice& choice)
    : m_services(services), m_firstSession(firstSession), m_lastSession(lastSession), m_choice(choice)
{
}

void Tfrm_Multisession::Attach(IMultisessionView& view)
{
    m_view = &view;
    view.SetCaption(m_services.Translate("Captions2", "Multisession", "Multisession"));
    view.SetTexts(m_services.Translate("v3.0", "MultisessionDisc", "The inserted disc contains data."),
                  m_services.Translate("v3.0", "OkSession", "Click OK to continue multisession disc.") + "\r" +
                      m_services.Translate("v3.0", "OkSession2", "Click Cancel to start new session."),
                  m_services.Translate("Buttons", "OK", "OK"), m_services.Translate("Buttons", "Cancel", "Cancel"));
    // The timer is only created here; Shown dereferences it, so a form that was never attached
    // must not be shown.
    m_load = m_services.timers.Create(100, true, [this] { ListSessions(); });
}

void Tfrm_Multisession::Shown()
{
    m_load->Start();
}

void Tfrm_Multisession::ListSessions()
{
    // Stopped first, so that no later tick can append the same lines again.
    m_load->Stop();
    const std::string continueLine = m_services.Translate("v3.1.2", "Continue", "Continue multisession disc");
    const std::string loadLine = m_services.Translate("v3.1.2", "LoadData", "Load data from session #");
    // Sessions 1 to 3 give "Load data from session #1", "Load data from session #2" and the
    // continue line, which stands for the last session. If the first number is above the last, the
    // list stays empty.
    for (int session = m_firstSession; session <= m_lastSession; ++session) {
        m_lines.push_back(session == m_lastSession ? continueLine : loadLine + std::to_string(session));
        m_view->AddSession(m_lines.back());
    }
    // Preselects the continue line, which is the last one added. An empty list would otherwise ask
    // for index -1.
    if (!m_lines.empty())
        m_view->SelectSession(static_cast<int>(m_lines.size()) - 1);
}

void Tfrm_Multisession::OkClicked()
{
    // The third line has index 2 and gives 3. With no selection, or no view, -1 + 1 gives 0.
    m_choice.sessionToImport = (m_view ? m_view->SelectedSession() : -1) + 1;
    m_choice.sessionYes = true;
    if (m_view)
        m_view->Close();
}

void Tfrm_Multisession::CancelClicked()
{
    // sessionToImport is left as it was, so callers have to look at sessionYes first.
    m_choice.sessionYes = false;
    if (m_view)
        m_view->Close();
}

// ---- The import

// An entry of the session as read on the worker; it becomes an element of
// the document on the GUI thread.
struct Tfrm_Import::LoadedEntry {
    std::string name;
    TDateTime date = 0;
    bool hidden = false;
    bool folder = false;
    // Set for files only; a folder keeps 0 here and an empty source.
    std::int64_t size = 0;
    // The file's full path inside the session, such as "\A\B.txt".
    std::string source;
    // A vector of the still incomplete type is allowed as a member and lets the entries nest to
    // any depth.
    std::vector<LoadedEntry> children;
};

namespace {

std::u16string FolderPathForListing(const std::u16string& path)
{
    // Needs a non-empty path, because back() is undefined on an empty string; the walk starts at
    // "\" and only gets longer. "\" stays as it is and "\A" becomes "\A\".
    return path.back() == u'\\' ? path : path + u'\\';
}

// The path "\" counts as empty when child paths are built.
std::u16string ChildPath(const std::u16string& path, const std::u16string& name)
{
    // "\" and "A" give "\A", then "\A" and "B" give "\A\B". Without the special case, paths below
    // the root would begin with two backslashes.
    return (path == u"\\" ? std::u16string() : path) + u'\\' + name;
}

} // namespace

Tfrm_Import::Tfrm_Import(TMainFormContract& main, CompilationState& compilation, SessionImportFields& fields)
    : m_main(main), m_compilation(compilation), m_fields(fields)
{
}

// Members are destroyed in reverse order of declaration, so without the explicit reset m_tree and
// m_label would go before m_worker. The definition has to stay below LoadedEntry, since destroying
// m_tree needs the complete type.
Tfrm_Import::~Tfrm_Import()
{
    // The worker reads this form; it ends before the form goes.
    m_worker.reset();
}

void Tfrm_Import::Attach(IWaitPanelView& view)
{
    m_view = &view;
    m_start = m_main.Services().timers.Create(10, true, [this] { Start(); });
}

void Tfrm_Import::Shown()
{
    std::string status = m_main.Services().Translate("Captions2", "LoadSession", "Loading session");
    // Session 2 shows "Loading session #2...", while session 0 shows no number.
    if (SessionNumber != 0)
        status += " #" + std::to_string(SessionNumber);
    if (m_view)
        m_view->SetText(status + "...");
    // Decided from the caller's file system before the tries in Run can settle on another one. The
    // correction is ready before the worker starts, so the worker only reads it.
    m_correctDates = m_fields.fileSystem != cfsISO;
    if (m_correctDates)
        m_correction = FileDateCorrection();
    m_start->Start();
}

void Tfrm_Import::Start()
{
    m_start->Stop();
    // Seeds the result with the caller's value, so Finish writes that back unchanged if Run throws
    // before its first try.
    m_fileSystem = m_fields.fileSystem;
    m_worker = m_main.Services().workers.Start([this] { Run(); }, [this] { Finish(); });
}

// Runs on the worker, so it stays away from the view, the fields and the compilation. It leaves
// its results in m_projectCreated, m_fileSystem, m_label and m_tree for Finish.
void Tfrm_Import::Run()
{
    TQuorvexSDK& burner = m_main.Burner();
    try {
        // Clears the session and the project type left from earlier use before the wanted session
        // is set.
        burner.SetSessionToContinue(-1);
        burner.SetProjectType(ptNone);
        burner.SetSessionToContinue(SessionNumber);
        // The project types in the order a continued disc is tried with.
        static constexpr struct {
            TProjectType type;
            int fileSystem;
        } kTries[] = {{ptUDFDVD, cfsUDF}, {ptData, cfsISO}, {ptISOUDF, cfsISOUDF}};
        // The first type that leaves no error wins. m_fileSystem is set before the check, so it
        // already matches the winner when the loop breaks.
        for (const auto& attempt : kTries) {
            burner.SetProjectType(attempt.type);
            m_fileSystem = attempt.fileSystem;
            if (burner.LastError() == 0)
                break;
        }
        m_projectCreated = burner.LastError() == 0;
        // Import-only leaves here, before ClearAll, because the caller wants the continuing
        // project itself and not its tree.
        if (ImportOnly || !m_projectCreated)
            return;
        // The UDF label is preferred over the ISO one. If neither can be read, m_label stays empty
        // and Finish stores that.
        burner.SetDiskSession(0);
        if (burner.GetUDFVolumeInformation())
            m_label = Utf16ToUtf8(burner.UDFVolumeInformation().VolumeLabel);
        else if (burner.GetISOVolumeInformation())
            m_label = Utf16ToUtf8(burner.ISOVolumeInformation().VolumeLabel);
        LoadSessionFolder(u"\\", m_tree, 0);
        burner.ClearAll();
    } catch (const std::exception&) {
        // An inactive wrapper: nothing could be asked of the engine.
        m_projectCreated = false;
        m_tree.clear();
    }
}

// Walks the session depth first, listing a folder and then each subfolder as it is met. A folder
// found at the depth limit is still recorded, but without its contents, which bounds the recursion
// here and in ToElement.
void Tfrm_Import::LoadSessionFolder(const std::u16string& path, std::vector<LoadedEntry>& into, int depth)
{
    TFileEntryArray entries;
    // A folder that cannot be listed yields no entries; the import goes on.
    m_main.Burner().LoadDirectory(FolderPathForListing(path), entries);
    for (const TFileEntry& entry : entries) {
        // Names that would lead outside their folder or that no file
        // system holds stay out of the document (the engine's project
        // still holds the session as it is).
        if (!IsWalkableName(entry.FileName) || entry.FileName.size() > kMaxImportedNameLength) {
            // A skipped folder counts once; its contents are never listed and so not counted.
            ++m_skipped;
            continue;
        }
        LoadedEntry loaded;
        loaded.name = Utf16ToUtf8(entry.FileName);
        // Both tests matter: m_correction is only set up if the caller did not ask for ISO, and
        // dates stay raw if the ISO project was the one accepted.
        loaded.date = m_correctDates && m_fileSystem != cfsISO ? m_correction.Backward(entry.DateTime) : entry.DateTime;
        loaded.hidden = entry.Attrib.Contains(ftHidden);
        const std::u16string childPath = ChildPath(path, entry.FileName);
        if (entry.Attrib.Contains(ftDirectory)) {
            loaded.folder = true;
            if (depth < kMaxSessionFolderDepth)
                LoadSessionFolder(childPath, loaded.children, depth + 1);
        } else {
            loaded.size = entry.FileSize;
            loaded.source = Utf16ToUtf8(childPath);
        }
        into.push_back(std::move(loaded));
    }
}

// Converts an entry and, through recursion, all below it. A folder holding two files adds one to
// the folder total and two to the file total.
std::unique_ptr<CompilationElement> Tfrm_Import::ToElement(const LoadedEntry& entry, CompilationTotals& totals)
{
    const std::string date = DateTimeText(entry.date);
    std::unique_ptr<CompilationElement> element;
    if (entry.folder) {
        ++totals.folders;
        element = NewFolderElement(entry.name, date, entry.hidden);
        for (const LoadedEntry& child : entry.children)
            element->Append(ToElement(child, totals));
    } else {
        ++totals.files;
        element = NewFileElement(entry.name, date, entry.hidden, entry.size, entry.source);
    }
    // Each level passes through here, so nested elements carry the imported mark as well.
    element->SetAttribute(CompilationXml::kParameter, CompilationXml::kImported);
    return element;
}

void Tfrm_Import::Finish()
{
    // Written in import-only mode too, unlike the success flag and the label.
    m_fields.fileSystem = m_fileSystem;
    if (!ImportOnly) {
        m_fields.successImport = m_projectCreated;
        if (m_projectCreated) {
            m_fields.multiLabel = m_label;
            for (const LoadedEntry& entry : m_tree)
                m_compilation.Root().Append(ToElement(entry, m_compilation.Totals()));
        }
    }
    // The tree has been copied into the document by now. Closing the view comes last, so the
    // caller finds the fields filled when the dialog returns.
    m_tree.clear();
    if (m_view)
        m_view->Close();
}

// ---- Running them from a main window

void ChooseSession(ISessionDialogRunner& runner, TMainFormContract& main, MultisessionChoice& choice)
{
    // Reads what the last medium query stored and starts none itself, so the disc must have been
    // queried before.
    const TMediumInfo& medium = main.Burner().MediumInformation();
    Tfrm_Multisession form(main.Services(), medium.FirstSession, medium.LastSession, choice);
    runner.Run(form);
}

bool ImportSession(ISessionDialogRunner& runner, TMainFormContract& main, CompilationState& compilation,
                   SessionImportFields& fields, int sessionNumber, bool importOnly)
{
    Tfrm_Import form(main, compilation, fields);
    // Both options must be set before Run, which shows the status text and starts the worker from
    // them.
    form.SessionNumber = sessionNumber;
    form.ImportOnly = importOnly;
    runner.Run(form);
    return form.ProjectCreated();
}

bool ImportLastSession(ISessionDialogRunner& runner, TMainFormContract& main, CompilationState& compilation,
                       SessionImportFields& fields)
{
    return ImportSession(runner, main, compilation, fields, main.Burner().MediumInformation().LastSession);
}

} // namespace Quorvex
