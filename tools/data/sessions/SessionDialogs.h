// Continuing a disc that already holds data: the multisession dialog lets
// the user pick the session the new one continues, and the import asks the
// engine for a project continuing that session and loads the session's
// tree into the compilation, every entry marked as imported.
//
// A main window uses the three calls at the end (ChooseSession,
// ImportSession, ImportLastSession) with a dialog runner: the Qt runner
// (tools/data/sessions/qt) shows the windows, tests drive the presenters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationState.h"
#include "tools/framework/compilation/DateText.h"
#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

// ---- The multisession dialog

class IMultisessionView : public ICaptionedView {
public:
    // The bold message, the text under the list (lines split by '\r') and
    // the two buttons.
    virtual void SetTexts(const std::string& message, const std::string& media, const std::string& ok,
                          const std::string& cancel) = 0;
    virtual void AddSession(const std::string& line) = 0;
    virtual void SelectSession(int index) = 0;
    // -1 when no line is selected.
    virtual int SelectedSession() const = 0;
    virtual void Close() = 0;
};

// The main window's fields the multisession dialog answers in. Closing the
// window by its close box changes neither.
struct MultisessionChoice {
    // SessionToImport: the picked line's position + 1 (0 with none picked).
    int sessionToImport = 0;
    // session_Yes: true for OK, false for Cancel.
    bool sessionYes = false;
};

class Tfrm_Multisession {
public:
    // The sessions firstSession..lastSession of the inserted disc, as the
    // caller's disc check read them.
    Tfrm_Multisession(const FormServices& services, int firstSession, int lastSession, MultisessionChoice& choice);

    void Attach(IMultisessionView& view);
    // Arms the list timer (100 ms), so the window is painted first.
    void Shown();
    // The OK button or a double click on the list.
    void OkClicked();
    void CancelClicked();

    // The list lines, for tests and the runner's screenshots.
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void ListSessions();

    const FormServices& m_services;
    int m_firstSession, m_lastSession;
    MultisessionChoice& m_choice;
    IMultisessionView* m_view = nullptr;
    std::unique_ptr<ITimer> m_load;
    std::vector<std::string> m_lines;
};

// ---- The import

// The main window's fields the import reads and writes.
struct SessionImportFields {
    // cb_FS (0 UDF, 1 ISO, 2 ISO+UDF): read when the dialog is shown (ISO
    // alone needs no date correction), then set to the file system of the
    // project the engine could create.
    int fileSystem = 0;
    // SuccessImport; the import-only mode leaves it alone.
    bool successImport = false;
    // str_MultiLabel: the imported session's volume label.
    std::string multiLabel;
};

// Names longer than this are held by no disc file system the engine
// writes: an imported entry with such a name is left out of the document.
inline constexpr std::size_t kMaxImportedNameLength = 255;

class Tfrm_Import {
public:
    // The loaded tree goes below compilation's root, the folder and file
    // counts into its totals.
    Tfrm_Import(TMainFormContract& main, CompilationState& compilation, SessionImportFields& fields);
    ~Tfrm_Import();

    // int_SessionNumber: the session to continue; 0 for a single-session
    // disc and an overwritable medium.
    int SessionNumber = 0;
    // bool_ImportOnly: only recreate the continuing project (the burn);
    // the document and SuccessImport stay as they are.
    bool ImportOnly = false;

    // The status line; the dialog has no cancel.
    void Attach(IWaitPanelView& view);
    // Sets up the date correction and arms the start timer (10 ms).
    void Shown();

    // Whether one of the project types accepted the session.
    bool ProjectCreated() const { return m_projectCreated; }
    // Entries of the session left out because their names are unusable.
    int SkippedEntries() const { return m_skipped; }

private:
    struct LoadedEntry;

    void Start();
    void Run();
    void Finish();
    void LoadSessionFolder(const std::u16string& path, std::vector<LoadedEntry>& into, int depth);
    // A loaded entry as an imported element of the document, counted.
    static std::unique_ptr<CompilationElement> ToElement(const LoadedEntry& entry, CompilationTotals& totals);

    TMainFormContract& m_main;
    CompilationState& m_compilation;
    SessionImportFields& m_fields;
    IWaitPanelView* m_view = nullptr;
    std::unique_ptr<ITimer> m_start;
    std::unique_ptr<IWorker> m_worker;
    FileDateCorrection m_correction;
    bool m_correctDates = false;
    bool m_projectCreated = false;
    int m_fileSystem = 0;
    int m_skipped = 0;
    std::string m_label;
    std::vector<LoadedEntry> m_tree;
};

// ---- Running them from a main window

class ISessionDialogRunner : public IFormsRunner<Tfrm_Multisession, Tfrm_Import> {};

// The multisession dialog over the sessions of the burn device's last
// medium query (MediumInformation). The answer lands in choice.
void ChooseSession(ISessionDialogRunner& runner, TMainFormContract& main, MultisessionChoice& choice);

// The import of a session (0 for a single-session disc or an overwritable
// medium). Loads the tree into the compilation and fills fields; in the
// import-only mode only recreates the continuing project. True when a
// project type accepted the session; on false the caller warns and sets
// the wrapper's session to continue to -1.
bool ImportSession(ISessionDialogRunner& runner, TMainFormContract& main, CompilationState& compilation,
                   SessionImportFields& fields, int sessionNumber, bool importOnly = false);

// The import of the disc's last session (MediumInformation().LastSession),
// as the command line's "-M" and "-BM" ask for.
bool ImportLastSession(ISessionDialogRunner& runner, TMainFormContract& main, CompilationState& compilation,
                       SessionImportFields& fields);

} // namespace Quorvex
