#include "tools/disc/halvetra/HalvetraMain.h"

#include <algorithm>
#include <filesystem>

#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/FileDialogs.h"

namespace Quorvex {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Recovery";
constexpr std::int32_t kCacheBytes = 1048576;

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// What the loading worker finds in one session; the GUI thread shows it.
struct SessionContent {
    std::vector<FolderNode> tree;
    std::string error;
};

} // namespace

std::string SessionItemText(int session, std::int64_t bytes, const std::string& sessionWord, const TotalsWords& words)
{
    return " " + sessionWord + " " + std::to_string(session) + " (" + SizeText(bytes, words.units, words.format) + ")";
}

THalvetraMain::THalvetraMain(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IHalvetraDialogs& dialogs,
                             std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_dialogs(dialogs), m_now(LocalDateTimeNow)
{
    burner.SetBurningDevicesOnly(false);
    m_startTimer = services.timers.Create(10, true, [this] { StartUp(); });
    BuildActionTable();
}

THalvetraMain::~THalvetraMain()
{
    m_loader.reset();
}

void THalvetraMain::AttachView(IHalvetraView& view)
{
    m_view = &view;
    AttachMainView(view);
}

void THalvetraMain::BuildActionTable()
{
    using namespace SharedActions;
    using namespace HalvetraActions;
    ActionTable& table = Actions();
    const TextKey loadSession{"Captions2", "Load", "Load session"};
    const TextKey extract{"v7.0", "Extract", "Extract", "..."};
    const TextKey extractAll{"v14.0", "ExtractAll", "Extract all"};
    const TextKey selectAll{"Menus", "SelectAll", "Select all"};
    const TextKey properties{"v2.1.2", "Properties2", "Properties"};

    table.AddMenu({kFileMenu, {"v3.0", "File", "File"}});
    table.Add({kLoadSession, kFileMenu, loadSession, "", "document-open", ActionPlace::MenuOnly,
               [this] { LoadSessionClicked(); }});
    table.Add({kExtract,
               kFileMenu,
               extract,
               "Ctrl+B",
               "document-save",
               ActionPlace::ToolbarWithText,
               [this] { ExtractSelectedClicked(); },
               "btn_Extract",
               {"v3.1.2", "Extract", "Extract selected", " (Ctrl+B)"}});
    table.Add({kExtractAll, kFileMenu, extractAll, "", "document-save-as", ActionPlace::Toolbar,
               [this] { ExtractAllClicked(); }, "btn_ExtractAll", extractAll});
    AddFileMenuEnd();

    table.AddMenu({kEditMenu, {"v3.0", "Edit", "Edit"}});
    table.Add({kSelectAll, kEditMenu, selectAll, "Ctrl+A", "edit-select-all", ActionPlace::MenuOnly,
               [this] { SelectAllClicked(); }});
    table.Add({kProperties,
               kEditMenu,
               properties,
               "F4",
               "document-properties",
               ActionPlace::Toolbar,
               [this] { PropertiesClicked(); },
               "btn_Properties",
               {"v2.1.2", "Properties2", "Properties", " (F4)"}});

    AddRecorderMenu();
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
    const TextKey verify{"v7.0", "Verify", "Verify"};
    table.Add({kVerify, "", verify, "", "edit-find", ActionPlace::Toolbar, [this] { VerifyClicked(); }, "btn_Verify",
               verify});
    AddHelpMenu();

    // The list's menu repeats commands; their keys belong to the main rows.
    table.AddMenu({kPopupMenu, {}, true});
    table.Add({kPopupLoadSession, kPopupMenu, loadSession, "", "document-open", ActionPlace::MenuOnly,
               [this] { LoadSessionClicked(); }});
    table.Add({kPopupSelectAll, kPopupMenu, selectAll, "", "edit-select-all", ActionPlace::MenuOnly,
               [this] { SelectAllClicked(); }});
    table.Add({kPopupExtract, kPopupMenu, extract, "", "document-save", ActionPlace::MenuOnly,
               [this] { ExtractSelectedClicked(); }});
    table.Add({kPopupExtractAll, kPopupMenu, extractAll, "", "document-save-as", ActionPlace::MenuOnly,
               [this] { ExtractAllClicked(); }});
    table.Add({kPopupProperties, kPopupMenu, properties, "", "document-properties", ActionPlace::MenuOnly,
               [this] { PropertiesClicked(); }});
}

TotalsWords THalvetraMain::Words() const
{
    return TranslatedTotalsWords(Services(), m_words.format);
}

std::string THalvetraMain::Caption() const
{
    return T("v3.0", "Halvetra2", "Halvetra") + " - " + kProductTitle;
}

void THalvetraMain::SetEnabled(const char* name, bool enabled)
{
    if (m_view)
        m_view->SetEnabled(name, enabled);
}

bool THalvetraMain::Enabled(const char* name) const
{
    return m_view && m_view->Enabled(name);
}

// ---- Window life

void THalvetraMain::Created()
{
    LoadSettings();
    ReadSettings();
    m_taskbar->SetVisible(false);
    using namespace HalvetraActions;
    for (const char* name : {kExtractAll, kPopupExtractAll, kSelectAll, kProperties})
        SetEnabled(name, false);
}

void THalvetraMain::ReadSettings()
{
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    if (m_view)
        m_view->ApplyWindowSettings(ReadBrowserWindowSettings(settings, kSection));
    m_keepAwake = Common().sleep;
    Burner().Options().SetCacheSize(kCacheBytes);
}

void THalvetraMain::Shown()
{
    if (m_view) {
        m_view->SetCaption(Caption());
        m_view->SetSortArrow(0, false);
    }
    m_startTimer->Start();
}

void THalvetraMain::StartUp()
{
    if (!TToolMainForm::StartUp(false))
        return;
    if (DriveItems().empty())
        return;
    if (m_view)
        m_view->SetDriveItems(DriveItems(), 0);
    DriveChanged(0);
}

void THalvetraMain::Closing()
{
    m_taskbar->SetVisible(false);
    if (!m_view)
        return;
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    WriteBrowserWindowState(settings, kSection, m_view->WindowState());
    settings.Save();
}

// ---- The disc and its sessions

void THalvetraMain::DriveChanged(int index)
{
    SelectDrive(index);
    // Sessions are opened on the read device: the same drive.
    if (index >= 0)
        Burner().SetReadDevice(index + 1);
    m_reloads = 0;
    ReadDiscContent();
}

void THalvetraMain::ClearContent()
{
    m_contentItems.clear();
    m_content = 0;
    m_browser.tree.clear();
    m_browser.node.clear();
    m_browser.list.Clear();
    m_browser.dirTotals.clear();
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

void THalvetraMain::ReadDiscContent()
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
    if (NoDisc()) {
        m_contentItems = {T("Captions3", "NoDisc", "No disc")};
    } else if (burner.MediumInformation().ExtendedMediumType == emtCD_Audio) {
        m_contentItems = {"Audio CD"};
    } else {
        burner.SetReadSpeed(burner.MaxReadSpeed());
        FillContentBox();
        return;
    }
    if (m_view)
        m_view->SetContentItems(m_contentItems, 0);
}

// The disc's item and one item per session, gathered on a worker.
void THalvetraMain::FillContentBox()
{
    TQuorvexSDK& burner = Burner();
    const TMediumInfo& medium = burner.MediumInformation();
    m_firstSession = medium.FirstSession;
    m_lastSession = medium.LastSession;
    auto items = std::make_shared<std::vector<std::string>>();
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
            ContentClicked(0);
        });
}

void THalvetraMain::ContentClicked(int item)
{
    using namespace HalvetraActions;
    m_browser.tree.clear();
    m_browser.node.clear();
    m_browser.list.Clear();
    m_browser.dirTotals.clear();
    EnableSelectionCommands(false);
    EnableExtractAll(false);
    if (m_view) {
        m_view->SetTree(m_browser.tree);
        m_view->SetEntries({});
        m_view->SetTotals("");
    }
    if (NoDisc() || m_contentItems.size() <= 1 || item < 0 || item >= static_cast<int>(m_contentItems.size()))
        return;
    m_content = item;
    if (m_view)
        m_view->SetContentItems(m_contentItems, item);
    if (item == 0) {
        if (ShowOverview())
            m_reloads = 0;
        return;
    }
    OpenSession(m_firstSession + item - 1);
}

// False when a session query failed: the disc is read again, once.
bool THalvetraMain::ShowOverview()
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
        row.columns = {GroupedNumber(static_cast<double>(bytes), m_words.format),
                       sessionType,
                       "-",
                       std::to_string(bytes),
                       "",
                       "",
                       ""};
        m_browser.list.Entries().push_back(std::move(row));
    }
    ShowEntries();
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(HalvetraActions::kSelectAll, any);
    SetEnabled(HalvetraActions::kPopupSelectAll, any);
    return true;
}

void THalvetraMain::OpenSession(int session)
{
    TQuorvexSDK& burner = Burner();
    m_browser.currentPath = "\\";
    if (m_view) {
        m_view->SetTreeVisible(true);
        m_view->SetStatus("");
        m_view->ShowLoading(T("v3.0", "LoadingContent", "Loading content, please wait..."), true);
    }
    auto content = std::make_shared<SessionContent>();
    const std::string discCaption = DiscType();
    m_loader = Services().workers.Start(
        [&burner, content, session, discCaption] {
            try {
                burner.ClearAll();
                burner.SetDiskSession(session);
                if (burner.LastError() != 0) {
                    content->error = Utf16ToUtf8(burner.LastErrorText());
                    return;
                }
                std::string label;
                if (burner.GetUDFVolumeInformation())
                    label = Utf16ToUtf8(burner.UDFVolumeInformation().VolumeLabel);
                else if (burner.GetISOVolumeInformation())
                    label = Utf16ToUtf8(burner.ISOVolumeInformation().VolumeLabel);
                const bool blank = label.find_first_not_of(" \t") == std::string::npos;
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

void THalvetraMain::SessionOpened(const std::vector<FolderNode>& tree, const std::string& error)
{
    m_browser.tree = tree;
    m_browser.node.clear();
    if (m_view) {
        m_view->SetTree(m_browser.tree);
        m_view->SelectTreeNode({});
    }
    TreeChanged({});
    EnableExtractAll(!m_browser.list.Entries().empty());
    // A session whose file system cannot be read (wholly or in part): say why.
    if (!error.empty() && m_view)
        m_view->SetStatus(error);
}

void THalvetraMain::LoadSessionClicked()
{
    if (InSession())
        return;
    const SessionEntry* selected = m_browser.FirstSelected();
    ContentClicked(selected ? static_cast<int>(selected - m_browser.list.Entries().data()) + 1 : 1);
}

// ---- The list

void THalvetraMain::ShowEntries()
{
    if (m_view)
        m_view->SetEntries(m_browser.list.Entries());
}

void THalvetraMain::FillList(const std::string& requested)
{
    if (m_view)
        m_view->SetBusy(true);
    m_browser.List(Burner(), requested, {m_typeName, m_now(), m_words.format}, Words());
    ShowEntries();
    if (m_view) {
        m_view->SetBusy(false);
        m_view->SetStatus(m_browser.currentPath);
        m_view->SetTotals(m_browser.dirTotals);
    }
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(HalvetraActions::kSelectAll, any);
    SetEnabled(HalvetraActions::kPopupSelectAll, any);
    EnableSelectionCommands(false);
}

void THalvetraMain::TreeChanged(const std::vector<std::string>& path)
{
    if (!InSession() || m_browser.tree.empty())
        return;
    m_browser.node = path;
    std::string current = "\\";
    for (const std::string& caption : path)
        current += caption + "\\";
    m_browser.currentPath = current;
    FillList(current);
}

void THalvetraMain::ColumnClicked(int column)
{
    m_browser.list.ColumnClicked(column, m_browser.currentPath == "\\");
    if (m_view)
        m_view->SetSortArrow(column, m_browser.list.SortDescending());
    ShowEntries();
}

void THalvetraMain::EnableSelectionCommands(bool enabled)
{
    using namespace HalvetraActions;
    for (const char* name : {kExtract, kVerify, kProperties})
        SetEnabled(name, enabled);
}

void THalvetraMain::EnableExtractAll(bool enabled)
{
    SetEnabled(HalvetraActions::kExtractAll, enabled);
    SetEnabled(HalvetraActions::kPopupExtractAll, enabled);
}

void THalvetraMain::SelectionChanged(int index, bool selected)
{
    m_browser.list.Select(static_cast<std::size_t>(index), selected);
    ShowTotals();
}

void THalvetraMain::ShowTotals()
{
    if (!m_view)
        return;
    if (m_browser.list.SelectedCount() == 0) {
        m_view->SetTotals(m_browser.dirTotals);
        m_view->SetStatus(InSession() ? m_browser.currentPath : std::string());
        EnableSelectionCommands(false);
    } else if (InSession()) {
        EnableSelectionCommands(true);
        m_view->SetTotals(SelectionText(m_browser.list, Words()));
    } else {
        m_view->SetTotals("");
    }
}

void THalvetraMain::ListActivated()
{
    const SessionEntry* selected = m_browser.FirstSelected();
    if (!selected)
        return;
    if (!InSession()) {
        ContentClicked(static_cast<int>(selected - m_browser.list.Entries().data()) + 1);
        return;
    }
    if (const auto path = m_browser.SelectedChildFolder()) {
        if (m_view)
            m_view->SelectTreeNode(*path);
        TreeChanged(*path);
    }
}

void THalvetraMain::BackspacePressed()
{
    if (!InSession())
        return;
    std::vector<std::string> parent;
    std::string left;
    if (m_browser.ParentOfCurrent(parent, left)) {
        if (m_view)
            m_view->SelectTreeNode(parent);
        TreeChanged(parent);
        const int index = m_browser.SelectNamed(left);
        if (index >= 0) {
            ShowEntries();
            if (m_view)
                m_view->SetCurrentEntry(index);
            ShowTotals();
        }
        return;
    }
    if (m_browser.node.size() == 1) {
        if (m_view)
            m_view->SelectTreeNode({});
        TreeChanged({});
    }
}

void THalvetraMain::ListEntered()
{
    if (!InSession())
        return;
    const bool any = m_browser.list.SelectedCount() > 0;
    SetEnabled(HalvetraActions::kExtract, any);
    SetEnabled(HalvetraActions::kVerify, any);
}

void THalvetraMain::PopupOpening()
{
    using namespace HalvetraActions;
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

void THalvetraMain::FileMenuOpening()
{
    SetEnabled(HalvetraActions::kLoadSession, !InSession() && !m_browser.list.Entries().empty());
}

void THalvetraMain::SelectAllClicked()
{
    m_browser.list.SelectAll();
    ShowEntries();
    ShowTotals();
}

void THalvetraMain::PropertiesClicked()
{
    if (!InSession())
        return;
    if (const SessionEntry* selected = m_browser.FirstSelected()) {
        Tfrm_EntryProperties form(Services(), *selected, Words().units, m_words.format);
        m_dialogs.RunProperties(form);
    }
}

// ---- Extracting and verifying

void THalvetraMain::ExtractSelectedClicked()
{
    if (!InSession() || m_browser.list.SelectedCount() == 0)
        return;
    RunExtraction(false);
}

void THalvetraMain::ExtractAllClicked()
{
    if (!InSession())
        return;
    RunExtraction(true);
}

void THalvetraMain::RunExtraction(bool all)
{
    // A cancelled choice keeps the folder chosen last, when it still exists.
    const std::string folder = Services().FileDialogs().ChooseFolder(T("v18.0", "SelectDir", "Select directory"),
                                                                     m_mainDir, T("v18.0", "Select", "Select"));
    if (!folder.empty())
        m_mainDir = folder;
    if (!IsFolder(m_mainDir))
        return;
    if (m_keepAwake)
        m_awake->SetIsCritical(true);
    // Everything means the session's root, whatever folder is shown.
    if (all && !m_browser.node.empty()) {
        if (m_view)
            m_view->SelectTreeNode({});
        TreeChanged({});
    }
    Tfrm_ExtractAudio form(Burner(), Services(), m_taskbar.get());
    form.Path = m_mainDir;
    form.bool_ExtractAll = all;
    form.Entries = m_browser.list.Entries();
    m_dialogs.RunExtract(form);
    if (m_keepAwake)
        m_awake->SetIsCritical(false);
}

void THalvetraMain::VerifyClicked()
{
    if (!InSession() || m_browser.list.SelectedCount() == 0)
        return;
    Tfrm_Verify form(Burner(), Services());
    form.Entries = m_browser.list.Entries();
    m_dialogs.RunVerify(form);
}

} // namespace Quorvex
