#include "tools/image/orlinda/OrlindaMain.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "tools/framework/CommandLine.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/FileDialogs.h"
#include "tools/framework/forms/ItemDialogs.h"

namespace Quorvex {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Orlinda";
const FileRequest kImageRequest{
    {}, {{"Disc Images", {"*.iso", "*.bin"}}, {"ISO Image File", {"*.iso"}}, {"BIN Image File", {"*.bin"}}}, {}, {}};
// The command line: the image, the folder to extract everything into, and
// "-X" to close afterwards.
constexpr CommandWord kCommandWords[] = {
    {"image", WordKind::Path}, {"folder", WordKind::Path}, {"exit", WordKind::Upper}};
constexpr std::int32_t kImageDevice = 1;

bool IsFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

OrlindaWindowSettings ReadOrlindaWindowSettings(const TSettingsFile& settings)
{
    return ReadBrowserWindowSettings(settings, kSection);
}

void WriteOrlindaWindowState(TSettingsFile& settings, const OrlindaWindowState& state)
{
    WriteBrowserWindowState(settings, kSection, state);
}

Tfrm_OrlindaMain::Tfrm_OrlindaMain(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                                   IOrlindaDialogs& dialogs, std::vector<std::string> arguments,
                                   std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_dialogs(dialogs),
      m_arguments(std::move(arguments)), m_now(LocalDateTimeNow)
{
    burner.SetEnableImageDevice(true);
    burner.SetBurningDevicesOnly(false);
    burner.SetMediaChangeNotification(false);
    burner.SetAutoGetDeviceInfo(false);
    m_startTimer = services.timers.Create(10, true, [this] { StartUp(); });
    BuildActionTable();
}

Tfrm_OrlindaMain::~Tfrm_OrlindaMain()
{
    m_loader.reset();
}

void Tfrm_OrlindaMain::AttachView(IOrlindaView& view)
{
    m_view = &view;
    AttachMainView(view);
}

void Tfrm_OrlindaMain::BuildActionTable()
{
    using namespace SharedActions;
    using namespace OrlindaActions;
    ActionTable& table = Actions();
    const TextKey extract{"v7.0", "Extract", "Extract", "..."};
    const TextKey extractAll{"v14.0", "ExtractAll", "Extract all"};
    const TextKey verify{"v7.0", "Verify", "Verify"};
    const TextKey selectAll{"Menus", "SelectAll", "Select all"};
    const TextKey properties{"v2.1.2", "Properties2", "Properties"};

    table.AddMenu({kFileMenu, {"v3.0", "File", "File"}});
    table.Add({kOpen,
               kFileMenu,
               {"v11.0", "Open", "Open", "..."},
               "Ctrl+O",
               "document-open",
               ActionPlace::Toolbar,
               [this] { OpenClicked(); },
               "btn_Open",
               {"v11.0", "Open", "Open", " (Ctrl+O)"}});
    table.Add({kClose, kFileMenu, {"Buttons", "Close", "Close"}, "", "window-close", ActionPlace::MenuOnly, [this] {
                   CloseImage();
               }});
    table.Add(
        {kChecksum, kFileMenu, {"v12.0", "Checksum", "Checksum"}, "", "dialog-password", ActionPlace::MenuOnly, [this] {
             ChecksumClicked();
         }});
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
    table.Add({kVerify, kFileMenu, verify, "", "edit-find", ActionPlace::Toolbar, [this] { VerifyClicked(); },
               "btn_Verify", verify});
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
    AddHelpMenu();

    // The list's menu repeats commands; their keys belong to the main rows.
    table.AddMenu({kPopupMenu, {}, true});
    table.Add({kPopupSelectAll, kPopupMenu, selectAll, "", "edit-select-all", ActionPlace::MenuOnly,
               [this] { SelectAllClicked(); }});
    table.Add({kPopupExtract, kPopupMenu, extract, "", "document-save", ActionPlace::MenuOnly,
               [this] { ExtractSelectedClicked(); }});
    table.Add({kPopupExtractAll, kPopupMenu, extractAll, "", "document-save-as", ActionPlace::MenuOnly,
               [this] { ExtractAllClicked(); }});
    table.Add({kPopupVerify, kPopupMenu, verify, "", "edit-find", ActionPlace::MenuOnly, [this] { VerifyClicked(); }});
    table.Add({kPopupProperties, kPopupMenu, properties, "", "document-properties", ActionPlace::MenuOnly,
               [this] { PropertiesClicked(); }});
}

TotalsWords Tfrm_OrlindaMain::Words() const
{
    return TranslatedTotalsWords(Services(), m_words.format);
}

std::string Tfrm_OrlindaMain::Caption() const
{
    return T("v11.0", "Orlinda", "Unpack ISO") + " - " + kProductTitle;
}

void Tfrm_OrlindaMain::SetEnabled(const char* name, bool enabled)
{
    if (m_view)
        m_view->SetEnabled(name, enabled);
}

bool Tfrm_OrlindaMain::Enabled(const char* name) const
{
    return m_view && m_view->Enabled(name);
}

// ---- Window life

void Tfrm_OrlindaMain::Created()
{
    LoadSettings();
    ReadSettings();
    m_taskbar->SetVisible(false);
    using namespace OrlindaActions;
    for (const char* name :
         {kClose, kChecksum, kExtract, kExtractAll, kVerify, kSelectAll, kProperties, kPopupExtractAll})
        SetEnabled(name, false);
}

void Tfrm_OrlindaMain::ReadSettings()
{
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    if (m_view)
        m_view->ApplyWindowSettings(ReadOrlindaWindowSettings(settings));
    m_keepAwake = Common().sleep;
    Burner().Options().SetCacheSize(1048576);
}

void Tfrm_OrlindaMain::Shown()
{
    if (m_view) {
        m_view->SetCaption(Caption());
        m_view->SetSortArrow(0, false);
    }
    m_startTimer->Start();
}

void Tfrm_OrlindaMain::StartUp()
{
    TQuorvexSDK& burner = Burner();
    try {
        burner.SetActive(true);
    } catch (const EQuorvexSDK&) {
    }
    if (!burner.Active() || burner.LastError() != 0) {
        Services().messages.Show(T("v3.0", "NoSDK", "Unable to initialize SDK."), MessageKind::Error,
                                 MessageButtons::Ok);
        SetExitCode(1);
        if (m_view)
            m_view->Close();
        return;
    }
    burner.GetDevices();
    burner.SetBurnDevice(kImageDevice);
    burner.SetReadDevice(kImageDevice);
    ProcessCommandLine();
}

void Tfrm_OrlindaMain::Closing()
{
    m_taskbar->SetVisible(false);
    if (!m_view)
        return;
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    WriteOrlindaWindowState(settings, m_view->WindowState());
    settings.Save();
}

// ---- Opening and closing

void Tfrm_OrlindaMain::OpenClicked()
{
    const std::string path = Services().FileDialogs().OpenFile(kImageRequest);
    if (path.empty())
        return;
    m_lastChosenImage = path;
    OpenImage(path);
}

void Tfrm_OrlindaMain::FilesDropped(const std::vector<std::string>& paths)
{
    if (!paths.empty())
        OpenImage(paths.front());
}

void Tfrm_OrlindaMain::OpenImage(const std::string& requested, std::function<void()> loaded)
{
    CloseImage();
    m_browser.list.ClearSelection();
    if (!IsFile(requested))
        return;
    using namespace OrlindaActions;
    SetEnabled(kExtractAll, false);
    SetEnabled(kPopupExtractAll, false);
    if (m_view)
        m_view->SetTotals("");
    fs::path path(requested);
    // The engine takes a sheet by its BIN name; the sheet names the data files.
    const bool sheet = UpperCased(path.extension().string()) == ".CUE";
    if (sheet)
        path.replace_extension(".bin");
    if (!sheet && !IsFile(path.string())) {
        Services().messages.Show(T("Captions4", "ImageNotFound", "The image file is not found.") + "\r" + path.string(),
                                 MessageKind::Error, MessageButtons::Ok);
        return;
    }
    Load(path.string(), 1, std::move(loaded));
}

// One load on the worker; a load that leaves the list empty re-activates
// the engine and loads once more.
void Tfrm_OrlindaMain::Load(const std::string& path, int attempt, std::function<void()> loaded)
{
    TQuorvexSDK& burner = Burner();
    burner.SetBurnDevice(kImageDevice);
    burner.SetReadDevice(kImageDevice);
    if (m_view)
        m_view->ShowLoading(T("v3.0", "LoadingContent", "Loading content, please wait..."), true);
    auto result = std::make_shared<ImageLoadResult>();
    ImageLoadContext context{m_typeName, m_now(), "Audio CD"};
    m_loader = Services().workers.Start(
        [&burner, path, context, result] { *result = LoadImageContent(burner, path, context); },
        [this, path, attempt, result, loaded] {
            if (m_view)
                m_view->ShowLoading("", false);
            ShowLoaded(path, *result);
            if (m_browser.list.Entries().empty() && attempt == 1) {
                if (Reactivate()) {
                    Load(path, 2, loaded);
                    return;
                }
            }
            if (loaded)
                loaded();
        });
}

// A failed load is tried once more on a freshly started engine; false when
// the engine does not start again.
bool Tfrm_OrlindaMain::Reactivate()
{
    TQuorvexSDK& burner = Burner();
    try {
        burner.SetActive(false);
        burner.SetActive(true);
    } catch (const EQuorvexSDK&) {
        return false;
    }
    return burner.Active() && burner.GetDevices();
}

void Tfrm_OrlindaMain::ShowLoaded(const std::string& path, const ImageLoadResult& result)
{
    if (!result.loaded) {
        Services().messages.Show(result.error, MessageKind::Error, MessageButtons::Ok);
        return;
    }
    m_isAudio = result.audio;
    m_browser.tree = result.tree;
    m_browser.node.clear();
    if (m_view)
        m_view->SetTree(m_browser.tree, m_isAudio);
    if (m_isAudio) {
        m_browser.list.Clear();
        m_browser.list.Entries() = result.tracks;
        ShowEntries();
        m_browser.dirTotals =
            result.tracks.empty()
                ? std::string()
                : FolderTotalsText(result.tracksSize, static_cast<int>(result.tracks.size()), 0, Words());
        if (m_view)
            m_view->SetTotals(m_browser.dirTotals);
    } else {
        if (m_view)
            m_view->SelectTreeNode({});
        TreeChanged({});
    }
    using namespace OrlindaActions;
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(kExtractAll, any);
    SetEnabled(kPopupExtractAll, any);
    SetEnabled(kChecksum, true);
    SetEnabled(kClose, true);
    if (m_view)
        m_view->SetCaption(T("v11.0", "Orlinda", "Unpack ISO") + " [" + path + "] - " + kProductTitle);
}

void Tfrm_OrlindaMain::CloseImage()
{
    using namespace OrlindaActions;
    for (const char* name : {kClose, kChecksum, kExtractAll, kPopupExtractAll})
        SetEnabled(name, false);
    m_browser.currentPath = "\\";
    m_browser.tree.clear();
    m_browser.node.clear();
    m_browser.list.Clear();
    m_browser.dirTotals.clear();
    if (m_view) {
        m_view->SetCaption(Caption());
        m_view->SetStatus("");
        m_view->SetTree(m_browser.tree, false);
        m_view->SetEntries({});
    }
    EnableButtons(false);
}

// ---- The list

void Tfrm_OrlindaMain::ShowEntries()
{
    if (m_view)
        m_view->SetEntries(m_browser.list.Entries());
}

std::int64_t Tfrm_OrlindaMain::GetFolderSize(const std::string& dir)
{
    return Burner().GetDirectoryTotalSize(Utf8ToUtf16(FolderArg(dir)));
}

void Tfrm_OrlindaMain::FillList(const std::string& requested)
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
    SetEnabled(OrlindaActions::kSelectAll, any);
    SetEnabled(OrlindaActions::kPopupSelectAll, any);
    EnableButtons(false);
}

void Tfrm_OrlindaMain::TreeChanged(const std::vector<std::string>& path)
{
    if (m_isAudio || m_browser.tree.empty())
        return;
    m_browser.node = path;
    std::string current = "\\";
    for (const std::string& caption : path)
        current += caption + "\\";
    m_browser.currentPath = current;
    FillList(current);
}

void Tfrm_OrlindaMain::ColumnClicked(int column)
{
    m_browser.list.ColumnClicked(column, m_browser.currentPath == "\\");
    if (m_view)
        m_view->SetSortArrow(column, m_browser.list.SortDescending());
    ShowEntries();
}

void Tfrm_OrlindaMain::EnableButtons(bool enabled)
{
    using namespace OrlindaActions;
    for (const char* name : {kExtract, kProperties, kVerify, kPopupExtract, kPopupVerify, kPopupProperties})
        SetEnabled(name, enabled);
}

void Tfrm_OrlindaMain::SelectionChanged(int index, bool selected)
{
    m_browser.list.Select(static_cast<std::size_t>(index), selected);
    ShowTotals();
}

void Tfrm_OrlindaMain::ShowTotals()
{
    if (!m_view)
        return;
    if (m_browser.list.SelectedCount() > 0) {
        EnableButtons(true);
        if (m_isAudio) {
            SetEnabled(OrlindaActions::kVerify, false);
            SetEnabled(OrlindaActions::kPopupVerify, false);
        }
        m_view->SetTotals(SelectionText(m_browser.list, Words()));
    } else {
        m_view->SetTotals(m_browser.dirTotals);
        m_view->SetStatus(m_browser.currentPath);
        EnableButtons(false);
    }
}

void Tfrm_OrlindaMain::ListActivated()
{
    if (m_isAudio)
        return;
    if (const auto path = m_browser.SelectedChildFolder()) {
        if (m_view)
            m_view->SelectTreeNode(*path);
        TreeChanged(*path);
    }
}

void Tfrm_OrlindaMain::BackspacePressed()
{
    if (m_isAudio)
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

void Tfrm_OrlindaMain::TreeEntered()
{
    SetEnabled(OrlindaActions::kExtract, false);
}

void Tfrm_OrlindaMain::ListEntered()
{
    SetEnabled(OrlindaActions::kExtract, m_browser.list.SelectedCount() > 0);
}

void Tfrm_OrlindaMain::PopupOpening()
{
    using namespace OrlindaActions;
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(kPopupExtract, any);
    SetEnabled(kPopupVerify, any && !m_isAudio);
    SetEnabled(kPopupSelectAll, any);
    SetEnabled(kPopupProperties, m_browser.list.SelectedCount() > 0);
}

void Tfrm_OrlindaMain::FileMenuOpening()
{
    SetEnabled(OrlindaActions::kExtractAll, !m_browser.list.Entries().empty());
}

void Tfrm_OrlindaMain::SelectAllClicked()
{
    m_browser.list.SelectAll();
    ShowEntries();
    ShowTotals();
}

void Tfrm_OrlindaMain::PropertiesClicked()
{
    if (const SessionEntry* selected = m_browser.FirstSelected()) {
        Tfrm_EntryProperties form(Services(), *selected, Words().units, m_words.format);
        m_dialogs.RunProperties(form);
    }
}

// ---- Extracting, verifying, the checksum

// A cancelled choice keeps the folder chosen last.
void Tfrm_OrlindaMain::ChooseExtractFolder()
{
    const std::string folder = Services().FileDialogs().ChooseFolder(T("v18.0", "SelectDir", "Select directory"),
                                                                     m_mainDir, T("v18.0", "Select", "Select"));
    if (!folder.empty())
        m_mainDir = folder;
}

void Tfrm_OrlindaMain::ExtractSelectedClicked()
{
    if (m_browser.list.SelectedCount() == 0)
        return;
    ChooseExtractFolder();
    Extract(m_mainDir, false);
}

void Tfrm_OrlindaMain::ExtractAllClicked()
{
    // No image open: nothing to extract and no folder to ask for.
    if (m_browser.list.Entries().empty())
        return;
    ChooseExtractFolder();
    if (!IsFolder(m_mainDir))
        return;
    // Everything means the root's entries, whatever folder is shown.
    if (!m_isAudio && !m_browser.node.empty()) {
        if (m_view)
            m_view->SelectTreeNode({});
        TreeChanged({});
    }
    Extract(m_mainDir, true);
}

// A folder that could not be made shows the engine's refusal of the first
// entry.
void Tfrm_OrlindaMain::ExtractToFolder(const std::string& folder)
{
    RunExtraction(folder, false, false);
}

void Tfrm_OrlindaMain::Extract(const std::string& folder, bool all)
{
    if (!folder.empty() && IsFolder(folder))
        RunExtraction(folder, all);
}

void Tfrm_OrlindaMain::RunExtraction(const std::string& folder, bool all, bool watched)
{
    if (m_keepAwake)
        m_awake->SetIsCritical(true);
    Tfrm_ExtractAudio form(Burner(), Services(), m_taskbar.get());
    form.KeepOpenWithNotes = watched;
    form.Path = folder;
    form.bool_ExtractAll = all;
    form.Audio = m_isAudio;
    form.Entries = m_browser.list.Entries();
    m_dialogs.RunExtract(form);
    if (m_keepAwake)
        m_awake->SetIsCritical(false);
    if (form.Stopped() || form.CompletedWithNotes())
        SetExitCode(1);
}

void Tfrm_OrlindaMain::VerifyClicked()
{
    if (m_isAudio || m_browser.list.SelectedCount() == 0)
        return;
    Tfrm_Verify form(Burner(), Services());
    form.Entries = m_browser.list.Entries();
    m_dialogs.RunVerify(form);
}

void Tfrm_OrlindaMain::ChecksumClicked()
{
    if (m_lastChosenImage.empty() || !IsFile(m_lastChosenImage))
        return;
    Tfrm_Checksum form(Services());
    form.str_Filename = m_lastChosenImage;
    m_dialogs.RunChecksum(form);
}

// ---- Command line: image, output folder, "-X" to close afterwards

void Tfrm_OrlindaMain::ProcessCommandLine()
{
    const CommandLine line(kCommandWords, m_arguments);
    const std::string& image = line["image"];
    // The engine takes a path that does not start with a slash as a disc
    // path: a relative folder becomes the current folder's.
    const std::string folder = line["folder"].empty() ? std::string() : fs::absolute(line["folder"]).string();
    const bool exit = ExitAfterRun(line["exit"]);
    if (image.empty())
        return;
    // A run that cannot do its job says so and ends; it never opens nothing
    // silently.
    const auto fail = [this, exit](const std::string& text) { RefuseCommandLineRun(text, exit); };
    if (!IsFile(image))
        return fail(T("Captions4", "ImageNotFound", "The image file is not found.") + "\r" + image);
    OpenImage(image, [this, folder, exit, fail] {
        if (folder.empty())
            return;
        std::error_code error;
        fs::create_directories(folder, error);
        if (!error && access(folder.c_str(), W_OK) != 0)
            error = std::error_code(errno, std::generic_category());
        if (error)
            return fail("Cannot write to the folder \"" + folder + "\". " + error.message());
        if (m_browser.list.Entries().empty()) {
            SetExitCode(1);
        } else {
            m_browser.list.SelectAll();
            ShowEntries();
            ExtractToFolder(folder);
        }
        if (exit && m_view)
            m_view->Close();
    });
}

} // namespace Quorvex
