/*
 * Drives a browser for the sessions of a disc, with m_content as its switch: 0 is the overview, a
 * higher number the opened session's place in the content box. Choosing a drive reads the disc,
 * and a worker then collects one item per session. ContentClicked either lists the sessions or
 * starts a second worker that reads one session's folder tree. Each worker fills a shared result,
 * which its completion step puts into the view. The overview's rows stand in the same order as the
 * box's items, so a row's index plus one is its item.
 */
#include "tools/disc/halvetra/HalvetraMain.h"

#include <algorithm>

#include "tools/disc/halvetra/HalvetraSettings.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

namespace {

// What the loading worker finds in one session; the GUI thread shows it.
struct SessionContent {
    // Both fields can be filled, when reading breaks off partway. The tree stays empty if the
    // session could not be selected at all, and OpenSession then puts a lone root in its place.
    std::vector<FolderNode> tree;
    std::string error;
};

} // namespace

std::string SessionItemText(int session, std::int64_t bytes, const std::string& sessionWord, const TotalsWords& words)
{
    return " " + sessionWord + " " + std::to_string(session) + " (" + SizeText(bytes, words.units, words.format) + ")";
}

Halvetra::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                               IHalvetraDialogs& dialogs, std::string programFolder)
    : TBrowserMainForm(burner, services, forms, dialogs, std::move(programFolder),
                       {HalvetraActions::kExtract, HalvetraActions::kProperties, HalvetraActions::kPopupProperties},
                       {ReadHalvetraWindowSettings, WriteHalvetraWindowState})
{
    BuildActionTable();
}

// The one view is both the main window and the browser pane, hence it is passed twice. Until this
// call m_view is null, which is why the methods here test it before use.
void Halvetra::Tfrm_Main::AttachView(IHalvetraView& view)
{
    m_view = &view;
    AttachBrowserView(view, view);
}

void Halvetra::Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    using namespace HalvetraActions;
    ActionTable& table = Actions();
    const TextKey loadSession{"Captions2", "Load", "Load session"};

    table.AddMenu({kFileMenu, {"v3.0", "File", "File"}});
    table.Add({kLoadSession, kFileMenu, loadSession, "", "document-open", ActionPlace::MenuOnly,
               [this] { LoadSessionClicked(); }});
    AddExtractRows();
    AddFileMenuEnd();
    AddEditMenu();

    AddRecorderMenu();
    // The shared rows have to be in the table before they can be changed, so this follows the
    // shared menus. Row gives null for a name that is not there, and the change is then skipped.
    if (ToolAction* info = table.Row(kDiscInfo)) {
        info->place = ActionPlace::Toolbar;
        info->button = "btn_Info";
        info->hint = {"v2.3.0", "Lorvico", "Disc information", " (F5)"};
    }
    if (ToolAction* refresh = table.Row(kRefresh)) {
        refresh->place = ActionPlace::Toolbar;
        refresh->button = "btn_Refresh";
        refresh->hint = {"Captions3", "Refresh", "Refresh"};
    }
    // A toolbar button alone, in no menu.
    AddVerifyRow("");
    AddHelpMenu();

    table.AddMenu({kPopupMenu, {}, true});
    // The same command as in the File menu under a second object name, so each of the two needs
    // its own enabling.
    table.Add({kPopupLoadSession, kPopupMenu, loadSession, "", "document-open", ActionPlace::MenuOnly,
               [this] { LoadSessionClicked(); }});
    AddPopupRows(false);
}

std::string Halvetra::Tfrm_Main::Caption() const
{
    return T("v3.0", "Halvetra2", "Halvetra") + " - " + kProductTitle;
}

// ---- Window life

void Halvetra::Tfrm_Main::Created()
{
    using namespace HalvetraActions;
    CreatedWith({kExtractAll, kPopupExtractAll, kSelectAll, kProperties});
}

void Halvetra::Tfrm_Main::StartUp()
{
    if (!TToolMainForm::StartUp(false))
        return;
    if (DriveItems().empty())
        return;
    if (m_view)
        m_view->SetDriveItems(DriveItems(), 0);
    // The first drive is loaded by a direct call, so start-up does not depend on the view
    // reporting the selection set above.
    DriveChanged(0);
}

// ---- The disc and its sessions

void Halvetra::Tfrm_Main::DriveChanged(int index)
{
    // The drive box counts from 0 and the read device from 1, so index 0 selects device 1. A
    // negative index leaves the read device alone. Clearing m_reloads gives the newly chosen drive
    // its one repeat after a failed query.
    SelectDrive(index);
    // Sessions are opened on the read device: the same drive.
    if (index >= 0)
        Burner().SetReadDevice(index + 1);
    m_reloads = 0;
    ReadDiscContent();
}

void Halvetra::Tfrm_Main::ClearContent()
{
    m_contentItems.clear();
    // Back to the overview state, so InSession is false while the disc is being read.
    m_content = 0;
    ClearBrowser();
    m_browser.currentPath = "\\";
    if (m_view) {
        m_view->SetContentItems({}, -1);
        m_view->SetTree(m_browser.tree);
        m_view->SetEntries({});
        m_view->SetStatus("");
        m_view->SetTotals("");
        m_view->SetTreeVisible(false);
    }
}

void Halvetra::Tfrm_Main::ReadDiscContent()
{
    using namespace HalvetraActions;
    EnableSelectionCommands(false);
    EnableExtractAll(false);
    SetEnabled(kLoadSession, false);
    SetEnabled(kPopupLoadSession, false);
    m_loader.reset();
    ClearContent();
    ReadDisc();
    TQuorvexSDK& burner = Burner();
    // Without a disc, or with an audio CD, the box gets a single item. ContentClicked ignores a
    // list of one, so such an item opens nothing.
    if (NoDisc()) {
        m_contentItems = {T("Captions3", "NoDisc", "No disc")};
    } else if (burner.MediumInformation().ExtendedMediumType == emtCD_Audio) {
        m_contentItems = {"Audio CD"};
    } else {
        burner.SetReadSpeed(burner.MaxReadSpeed());
        // The box is filled when the worker has finished, so the return skips the direct update
        // below, which serves the one-item cases.
        FillContentBox();
        return;
    }
    if (m_view)
        m_view->SetContentItems(m_contentItems, 0);
}

// The disc's item and one item per session, gathered on a worker.
void Halvetra::Tfrm_Main::FillContentBox()
{
    TQuorvexSDK& burner = Burner();
    const TMediumInfo& medium = burner.MediumInformation();
    m_firstSession = medium.FirstSession;
    m_lastSession = medium.LastSession;
    // Held by both steps of the worker through a shared pointer, so the list lives until the
    // completion step has copied it. Texts, number format and session range are fetched beforehand
    // and captured by value, which leaves the worker with just the burner and this list to touch.
    auto items = std::make_shared<std::vector<std::string>>();
    // Item 0 stands for the disc itself, which moves the sessions to item 1 onwards. With sessions
    // 1 to 3 the box has four items.
    items->push_back(DiscType());
    const std::string sessionWord = T("v2.3.0", "Session", "Session");
    const TotalsWords words = Words();
    const int first = m_firstSession, last = m_lastSession;
    if (m_view)
        m_view->ShowLoading(T("v3.0", "LoadingContent", "Loading content, please wait..."), true);
    m_loader = Services().workers.Start(
        [&burner, items, sessionWord, words, first, last] {
            // A failure keeps the items read so far.
            try {
                for (int n = std::max(first, 1); last > 0 && n <= last; ++n) {
                    if (!burner.GetSessionInformation(0, n))
                        break;
                    // The size is counted in blocks of 2048 bytes. It is widened before the
                    // multiplication because 1,048,576 blocks already make 2,147,483,648 bytes,
                    // one more than a signed 32-bit number holds.
                    const std::int64_t bytes = std::int64_t(burner.SessionInformation().SessionSize) * 2048;
                    items->push_back(SessionItemText(n, bytes, sessionWord, words));
                }
            } catch (const std::exception&) {
            }
        },
        [this, items] {
            if (m_view)
                m_view->ShowLoading("", false);
            m_contentItems = *items;
            if (m_view)
                m_view->SetContentItems(m_contentItems, 0);
            // Shows the overview at once. If no session could be read, the list holds just the
            // disc's item and the call stops after clearing the browser.
            ContentClicked(0);
        });
}

void Halvetra::Tfrm_Main::ContentClicked(int item)
{
    ClearBrowser();
    EnableSelectionCommands(false);
    EnableExtractAll(false);
    if (m_view) {
        m_view->SetTree(m_browser.tree);
        m_view->SetEntries({});
        m_view->SetTotals("");
    }
    // A list of one item has no session behind it. The browser has been emptied by now, but
    // m_content keeps its value.
    if (NoDisc() || m_contentItems.size() <= 1 || item < 0 || item >= static_cast<int>(m_contentItems.size()))
        return;
    // Set before anything is shown, because InSession and the overrides built on it take their
    // answer from here.
    m_content = item;
    // A session can also be opened from the list or a menu, so the box is told which item is now
    // current.
    if (m_view)
        m_view->SetContentItems(m_contentItems, item);
    if (item == 0) {
        if (ShowOverview())
            m_reloads = 0;
        return;
    }
    // Item 1 is the first session: with first session 1, item 3 gives 1 + 3 - 1 = 3.
    OpenSession(m_firstSession + item - 1);
}

// False when a session query failed: the disc is read again, once.
bool Halvetra::Tfrm_Main::ShowOverview()
{
    TQuorvexSDK& burner = Burner();
    m_browser.currentPath = "\\";
    if (m_view) {
        m_view->SetTreeVisible(false);
        m_view->SetStatus("");
    }
    burner.ClearAll();
    const std::string sessionWord = T("v2.3.0", "Session", "Session");
    const std::string sessionType = T("v3.1.2", "DiscSession", "Disc session");
    for (int n = std::max(m_firstSession, 1); n <= m_lastSession; ++n) {
        if (!burner.GetSessionInformation(0, n)) {
            // The first failure raises the count from 0 to 1 and reads the disc again; the caller
            // then sees false and leaves the count alone. If the overview after that reload fails
            // too, the test finds 1, the loop ends and the rows found so far are shown. The caller
            // then clears the count.
            if (m_reloads++ == 0) {
                ReadDiscContent();
                return false;
            }
            break;
        }
        const std::int64_t bytes = std::int64_t(burner.SessionInformation().SessionSize) * 2048;
        SessionEntry row;
        row.caption = sessionWord + " " + std::to_string(n);
        row.icon = EntryIcon::Session;
        // The size is given twice, grouped for reading and as plain digits. The empty strings keep
        // the remaining columns in their places.
        row.columns = {GroupedNumber(static_cast<double>(bytes), m_words.format),
                       sessionType,
                       "-",
                       std::to_string(bytes),
                       "",
                       "",
                       ""};
        // The row's position matters: ListActivated and LoadSessionClicked turn it into the item
        // to open, row 0 into item 1.
        m_browser.list.Entries().push_back(std::move(row));
    }
    ShowEntries();
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(HalvetraActions::kSelectAll, any);
    SetEnabled(HalvetraActions::kPopupSelectAll, any);
    return true;
}

void Halvetra::Tfrm_Main::OpenSession(int session)
{
    TQuorvexSDK& burner = Burner();
    m_browser.currentPath = "\\";
    if (m_view) {
        m_view->SetTreeVisible(true);
        m_view->SetStatus("");
        m_view->ShowLoading(T("v3.0", "LoadingContent", "Loading content, please wait..."), true);
    }
    // Shared by the worker, which fills it, and the completion step, which reads it after the
    // worker is done.
    auto content = std::make_shared<SessionContent>();
    const std::string discCaption = DiscType();
    m_loader = Services().workers.Start(
        [&burner, content, session, discCaption] {
            try {
                burner.ClearAll();
                burner.SetDiskSession(session);
                // Stops before any volume is read; the tree is still empty and the error text goes
                // to the status line.
                if (burner.LastError() != 0) {
                    content->error = Utf16ToUtf8(burner.LastErrorText());
                    return;
                }
                // The ISO label is asked for only when there is no UDF volume information. A UDF
                // label that is blank does not lead to the ISO one.
                std::string label;
                if (burner.GetUDFVolumeInformation())
                    label = Utf16ToUtf8(burner.UDFVolumeInformation().VolumeLabel);
                else if (burner.GetISOVolumeInformation())
                    label = Utf16ToUtf8(burner.ISOVolumeInformation().VolumeLabel);
                // True for an empty label and for one of spaces and tabs alone; the root then
                // shows the disc type, so it has a visible name.
                const bool blank = label.find_first_not_of(" \t") == std::string::npos;
                // The root has to exist before BuildTree, which is given this tree to fill from
                // the path "\".
                content->tree = {FolderNode{blank ? discCaption : label, {}}};
                BuildTree(burner, content->tree, "\\");
            } catch (const std::exception& failure) {
                // The tree keeps what was added so far.
                content->error = failure.what();
            }
        },
        [this, content, discCaption] {
            if (m_view)
                m_view->ShowLoading("", false);
            if (content->tree.empty())
                content->tree = {FolderNode{discCaption, {}}};
            SessionOpened(content->tree, content->error);
        });
}

void Halvetra::Tfrm_Main::SessionOpened(const std::vector<FolderNode>& tree, const std::string& error)
{
    m_browser.tree = tree;
    m_browser.node.clear();
    if (m_view) {
        m_view->SetTree(m_browser.tree);
        m_view->SelectTreeNode({});
    }
    // Called directly, so the list is filled even without a view. It has to come before the next
    // line, which looks at the entries, and before the error text, which is then the last thing
    // written to the status line.
    TreeChanged({});
    EnableExtractAll(!m_browser.list.Entries().empty());
    // A session whose file system cannot be read (wholly or in part): say why.
    if (!error.empty() && m_view)
        m_view->SetStatus(error);
}

void Halvetra::Tfrm_Main::LoadSessionClicked()
{
    if (InSession())
        return;
    // The selected entry points into the list's own storage, so subtracting the start gives its
    // row: the second row is 1, which opens item 2. With nothing selected the first session is
    // opened.
    const SessionEntry* selected = m_browser.FirstSelected();
    ContentClicked(selected ? static_cast<int>(selected - m_browser.list.Entries().data()) + 1 : 1);
}

// ---- The list

void Halvetra::Tfrm_Main::EnableSelectionCommands(bool enabled)
{
    using namespace HalvetraActions;
    for (const char* name : {kExtract, kVerify, kProperties})
        SetEnabled(name, enabled);
}

// The menu command and its popup twin are switched together, so they cannot disagree.
void Halvetra::Tfrm_Main::EnableExtractAll(bool enabled)
{
    SetEnabled(HalvetraActions::kExtractAll, enabled);
    SetEnabled(HalvetraActions::kPopupExtractAll, enabled);
}

// In the overview an entry opens its session.
void Halvetra::Tfrm_Main::ListActivated()
{
    if (InSession())
        return TBrowserMainForm::ListActivated();
    if (const SessionEntry* selected = m_browser.FirstSelected())
        ContentClicked(static_cast<int>(selected - m_browser.list.Entries().data()) + 1);
}

void Halvetra::Tfrm_Main::ListEntered()
{
    // Overview rows are sessions and not files, so extract and verify are left as they are there.
    if (!InSession())
        return;
    const bool any = m_browser.list.SelectedCount() > 0;
    SetEnabled(HalvetraActions::kExtract, any);
    SetEnabled(HalvetraActions::kVerify, any);
}

void Halvetra::Tfrm_Main::PopupOpening()
{
    using namespace HalvetraActions;
    // The popup's state is worked out each time it opens. Inside a session it copies extract and
    // properties from the main commands; in the overview it offers loading a session instead,
    // provided there are rows.
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(kPopupSelectAll, any);
    if (InSession()) {
        SetEnabled(kPopupLoadSession, false);
        SetEnabled(kPopupExtract, Enabled(kExtract));
        SetEnabled(kPopupProperties, Enabled(kProperties));
    } else {
        SetEnabled(kPopupLoadSession, any);
        SetEnabled(kPopupExtract, false);
        SetEnabled(kPopupProperties, false);
    }
}

void Halvetra::Tfrm_Main::FileMenuOpening()
{
    // Loading a session makes sense from the overview alone, and an empty list has none to load.
    SetEnabled(HalvetraActions::kLoadSession, !InSession() && !m_browser.list.Entries().empty());
}

} // namespace Quorvex
