/*
 * Carries out the commands and navigation the browser windows share, between the view interfaces
 * and the m_browser state. A tree, list or key event changes m_browser first, then the pane is
 * given the new entries, totals and command states. FillList is the point where a folder's content
 * is listed; TreeChanged, ShowRoot and the two keyboard and activation handlers lead to it.
 * Extracting and verifying hand the current list to a form that a dialog runs. The pane may be
 * absent, so calls to it are guarded.
 */
#include "tools/framework/forms/BrowserMainForm.h"

#include <filesystem>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/FileDialogs.h"

namespace Quorvex {

namespace {

constexpr std::int32_t kCacheBytes = 1048576;

const TextKey kExtractText{"v7.0", "Extract", "Extract", "..."};
const TextKey kExtractAllText{"v14.0", "ExtractAll", "Extract all"};
const TextKey kVerifyText{"v7.0", "Verify", "Verify"};
const TextKey kSelectAllText{"Menus", "SelectAll", "Select all"};
const TextKey kPropertiesText{"v2.1.2", "Properties2", "Properties"};

// The error_code overload reports a failure as false instead of throwing, so an empty, missing or
// unreadable path simply counts as no folder.
bool IsFolder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

TBrowserMainForm::TBrowserMainForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                                   IBrowserDialogs& dialogs, std::string programFolder, BrowserCommandNames names,
                                   BrowserWindowKeys keys)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_names(names), m_keys(keys),
      m_dialogs(dialogs), m_now(LocalDateTimeNow)
{
    burner.SetBurningDevicesOnly(false);
    // The callback reaches StartUp, which is pure virtual here, so it must not run before the
    // derived constructor has finished. Start is therefore called in Shown, not here.
    m_startTimer = services.timers.Create(10, true, [this] { StartUp(); });
}

TBrowserMainForm::~TBrowserMainForm()
{
    // Members are destroyed in reverse order of declaration, which would take m_browser, m_words
    // and m_mainDir away before m_loader. Resetting it here ends the worker object while they
    // still exist.
    m_loader.reset();
}

void TBrowserMainForm::AttachBrowserView(IToolMainView& main, IBrowserPaneView& pane)
{
    // The pane is stored before the main view is attached, so a call back into this presenter
    // during AttachMainView would already find it.
    m_pane = &pane;
    AttachMainView(main);
}

// ---- The rows both browsers have

void TBrowserMainForm::AddExtractRows()
{
    using namespace SharedActions;
    Actions().Add({m_names.extract,
                   kFileMenu,
                   kExtractText,
                   "Ctrl+B",
                   "document-save",
                   ActionPlace::ToolbarWithText,
                   [this] { ExtractSelectedClicked(); },
                   "btn_Extract",
                   {"v3.1.2", "Extract", "Extract selected", " (Ctrl+B)"}});
    Actions().Add({BrowserActions::kExtractAll, kFileMenu, kExtractAllText, "", "document-save-as",
                   ActionPlace::Toolbar, [this] { ExtractAllClicked(); }, "btn_ExtractAll", kExtractAllText});
}

void TBrowserMainForm::AddEditMenu()
{
    using namespace BrowserActions;
    ActionTable& table = Actions();
    table.AddMenu({kEditMenu, {"v3.0", "Edit", "Edit"}});
    table.Add({kSelectAll, kEditMenu, kSelectAllText, "Ctrl+A", "edit-select-all", ActionPlace::MenuOnly,
               [this] { SelectAllClicked(); }});
    table.Add({m_names.properties,
               kEditMenu,
               kPropertiesText,
               "F4",
               "document-properties",
               ActionPlace::Toolbar,
               [this] { PropertiesClicked(); },
               "btn_Properties",
               {"v2.1.2", "Properties2", "Properties", " (F4)"}});
}

void TBrowserMainForm::AddVerifyRow(const char* menu)
{
    Actions().Add({BrowserActions::kVerify, menu, kVerifyText, "", "edit-find", ActionPlace::Toolbar,
                   [this] { VerifyClicked(); }, "btn_Verify", kVerifyText});
}

// The list's menu repeats commands; their keys belong to the main rows.
void TBrowserMainForm::AddPopupRows(bool verify)
{
    using namespace BrowserActions;
    ActionTable& table = Actions();
    table.Add({kPopupSelectAll, kPopupMenu, kSelectAllText, "", "edit-select-all", ActionPlace::MenuOnly,
               [this] { SelectAllClicked(); }});
    table.Add({kPopupExtract, kPopupMenu, kExtractText, "", "document-save", ActionPlace::MenuOnly,
               [this] { ExtractSelectedClicked(); }});
    table.Add({kPopupExtractAll, kPopupMenu, kExtractAllText, "", "document-save-as", ActionPlace::MenuOnly,
               [this] { ExtractAllClicked(); }});
    if (verify)
        table.Add({kPopupVerify, kPopupMenu, kVerifyText, "", "edit-find", ActionPlace::MenuOnly,
                   [this] { VerifyClicked(); }});
    table.Add({m_names.popupProperties, kPopupMenu, kPropertiesText, "", "document-properties", ActionPlace::MenuOnly,
               [this] { PropertiesClicked(); }});
}

TotalsWords TBrowserMainForm::Words() const
{
    return TranslatedTotalsWords(Services(), m_words.format);
}

void TBrowserMainForm::SetEnabled(const char* name, bool enabled)
{
    if (m_pane)
        m_pane->SetEnabled(name, enabled);
}

// Without a pane a command counts as disabled, to match SetEnabled, which then does nothing.
bool TBrowserMainForm::Enabled(const char* name) const
{
    return m_pane && m_pane->Enabled(name);
}

// ---- Window life

void TBrowserMainForm::CreatedWith(std::initializer_list<const char*> offAtStart)
{
    LoadSettings();
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    if (m_pane)
        m_pane->ApplyWindowSettings(m_keys.read(settings));
    // Taken after LoadSettings above, and used by RunExtraction to decide whether to raise the
    // keep-awake state.
    m_keepAwake = Common().sleep;
    Burner().Options().SetCacheSize(kCacheBytes);
    m_taskbar->SetVisible(false);
    for (const char* name : offAtStart)
        SetEnabled(name, false);
}

void TBrowserMainForm::Shown()
{
    if (MainView())
        MainView()->SetCaption(Caption());
    if (m_pane)
        m_pane->SetSortArrow(0, false);
    m_startTimer->Start();
}

void TBrowserMainForm::Closing()
{
    m_taskbar->SetVisible(false);
    if (!m_pane)
        return;
    // The file is loaded before the window keys are written, so that Save works on the stored
    // content. The write step may leave keys out, as the size of a maximised window, and those
    // then keep their loaded values.
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_keys.write(settings, m_pane->WindowState());
    settings.Save();
}

// ---- The list and the tree

void TBrowserMainForm::ClearBrowser()
{
    m_browser.tree.clear();
    m_browser.node.clear();
    m_browser.list.Clear();
    m_browser.dirTotals.clear();
}

void TBrowserMainForm::ShowEntries()
{
    if (m_pane)
        m_pane->SetEntries(m_browser.list.Entries());
}

void TBrowserMainForm::FillList(const std::string& requested)
{
    if (m_pane)
        m_pane->SetBusy(true);
    m_browser.List(Burner(), requested, {m_typeName, m_now(), m_words.format}, Words());
    ShowEntries();
    if (m_pane) {
        m_pane->SetBusy(false);
        m_pane->SetStatus(m_browser.currentPath);
        m_pane->SetTotals(m_browser.dirTotals);
    }
    // Select all depends on whether there is a row at all, whereas the selection commands go off
    // in any case, since a freshly filled list starts with nothing chosen.
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(BrowserActions::kSelectAll, any);
    SetEnabled(BrowserActions::kPopupSelectAll, any);
    EnableSelectionCommands(false);
}

void TBrowserMainForm::TreeChanged(const std::vector<std::string>& path)
{
    if (!ShowsFolders() || m_browser.tree.empty())
        return;
    m_browser.node = path;
    std::string current = "\\";
    for (const std::string& caption : path)
        current += caption + "\\";
    m_browser.currentPath = current;
    FillList(current);
}

void TBrowserMainForm::ShowRoot()
{
    // SelectTreeNode does not report the selection back, so TreeChanged has to be called
    // explicitly to list the folder. ListActivated and BackspacePressed pair the two calls for the
    // same reason.
    if (m_pane)
        m_pane->SelectTreeNode({});
    TreeChanged({});
}

void TBrowserMainForm::ColumnClicked(int column)
{
    m_browser.list.ColumnClicked(column, m_browser.currentPath == "\\");
    // The direction is read after the list has handled the click, because that click may have
    // changed it.
    if (m_pane)
        m_pane->SetSortArrow(column, m_browser.list.SortDescending());
    ShowEntries();
}

// The index must be a valid row, zero or above, as the cast to size_t would turn a negative one
// into a huge number.
void TBrowserMainForm::SelectionChanged(int index, bool selected)
{
    m_browser.list.Select(static_cast<std::size_t>(index), selected);
    ShowTotals();
}

void TBrowserMainForm::ShowTotals()
{
    if (!m_pane)
        return;
    // Three cases: nothing selected shows the folder's totals and turns the selection commands
    // off; selected entries show their own totals and turn them on; a selected row that is not an
    // entry, such as a disc session, only blanks the totals.
    if (m_browser.list.SelectedCount() == 0) {
        m_pane->SetTotals(m_browser.dirTotals);
        m_pane->SetStatus(ListHoldsEntries() ? m_browser.currentPath : std::string());
        EnableSelectionCommands(false);
    } else if (ListHoldsEntries()) {
        EnableSelectionCommands(true);
        m_pane->SetTotals(SelectionText(m_browser.list, Words()));
    } else {
        m_pane->SetTotals("");
    }
}

void TBrowserMainForm::ListActivated()
{
    if (!ShowsFolders())
        return;
    if (const auto path = m_browser.SelectedChildFolder()) {
        if (m_pane)
            m_pane->SelectTreeNode(*path);
        TreeChanged(*path);
    }
}

void TBrowserMainForm::BackspacePressed()
{
    if (!ShowsFolders())
        return;
    std::vector<std::string> parent;
    std::string left;
    // On success parent holds the captions to go to and left the name of the folder being left,
    // which is looked up in the new list so that the user lands on it.
    if (m_browser.ParentOfCurrent(parent, left)) {
        if (m_pane)
            m_pane->SelectTreeNode(parent);
        TreeChanged(parent);
        const int index = m_browser.SelectNamed(left);
        if (index >= 0) {
            // TreeChanged has already sent the entries, but before this row was selected, so they
            // are sent again with the selection in them.
            ShowEntries();
            if (m_pane)
                m_pane->SetCurrentEntry(index);
            ShowTotals();
        }
        return;
    }
    // Reached when no parent was found: a node one level below the root goes up to the root
    // itself, and at the root, where node is empty, the key does nothing.
    if (m_browser.node.size() == 1)
        ShowRoot();
}

void TBrowserMainForm::SelectAllClicked()
{
    m_browser.list.SelectAll();
    ShowEntries();
    ShowTotals();
}

void TBrowserMainForm::PropertiesClicked()
{
    if (!ListHoldsEntries())
        return;
    // With several rows selected only the first is shown, and with none no dialog opens.
    if (const SessionEntry* selected = m_browser.FirstSelected()) {
        Tfrm_EntryProperties form(Services(), *selected, Words().units, m_words.format);
        m_dialogs.RunProperties(form);
    }
}

// ---- Extracting and verifying

bool TBrowserMainForm::ChooseExtractFolder()
{
    const std::string folder = Services().FileDialogs().ChooseFolder(T("v18.0", "SelectDir", "Select directory"),
                                                                     m_mainDir, T("v18.0", "Select", "Select"));
    if (!folder.empty())
        m_mainDir = folder;
    // Checks the remembered folder and not the dialog's answer. After a cancel this is true if the
    // earlier folder still exists, and false if m_mainDir is still empty.
    return IsFolder(m_mainDir);
}

void TBrowserMainForm::ExtractSelectedClicked()
{
    if (!ListHoldsEntries() || m_browser.list.SelectedCount() == 0)
        return;
    if (ChooseExtractFolder())
        Extracted(RunExtraction(m_mainDir, false));
}

void TBrowserMainForm::ExtractAllClicked()
{
    if (!ListHoldsEntries() || !CanExtractAll())
        return;
    if (!ChooseExtractFolder())
        return;
    // Everything means the root's entries, whatever folder is shown.
    if (ShowsFolders() && !m_browser.node.empty())
        ShowRoot();
    // RunExtraction takes its entries from the list, so the move to the root above has to be
    // complete by now.
    Extracted(RunExtraction(m_mainDir, true));
}

bool TBrowserMainForm::RunExtraction(const std::string& folder, bool all, bool watched)
{
    // Raised before the dialog and lowered after it under the same flag, so the two calls stay
    // paired; a return added between them would leave the state raised.
    if (m_keepAwake)
        m_awake->SetIsCritical(true);
    Tfrm_ExtractAudio form(Burner(), Services(), m_taskbar.get());
    form.KeepOpenWithNotes = watched;
    form.Path = folder;
    form.bool_ExtractAll = all;
    // Without folders the list holds the tracks of an audio image.
    form.Audio = !ShowsFolders();
    // The whole list is passed in both modes; bool_ExtractAll tells the form whether all of it is
    // meant or just the selection.
    form.Entries = m_browser.list.Entries();
    m_dialogs.RunExtract(form);
    if (m_keepAwake)
        m_awake->SetIsCritical(false);
    // The outcome is read from the form once the dialog has returned, so RunExtract must not come
    // back before the run has ended.
    return !form.Stopped() && !form.CompletedWithNotes();
}

void TBrowserMainForm::VerifyClicked()
{
    // The selection is only a condition for starting: the form receives all the list's entries,
    // not a filtered copy.
    if (!ShowsFolders() || m_browser.list.SelectedCount() == 0)
        return;
    Tfrm_Verify form(Burner(), Services());
    form.Entries = m_browser.list.Entries();
    m_dialogs.RunVerify(form);
}

} // namespace Quorvex
