/*
 * Runs the image browser's main window behind a view interface: opening and closing images,
 * loading them on a worker, and the command line. An open request closes the current image,
 * settles which file the engine gets and starts a load. The worker fills a shared result, and the
 * completion handler shows it, may try once more, and then calls the caller's continuation. The
 * command line passes such a continuation to extract everything once the image is up. The tree,
 * list and current path live in m_browser, and m_isAudio decides which commands make sense for
 * them.
 */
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
#include "tools/framework/forms/EngineFailure.h"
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
// The engine's image device, used for burning and reading alike. The constructor has to enable it
// before StartUp activates the engine and selects it.
constexpr std::int32_t kImageDevice = 1;

bool IsFile(const std::string& path)
{
    // The error_code overload turns an unreadable or absent path into false where the other
    // overload would throw. A folder gives false as well.
    std::error_code error;
    return fs::is_regular_file(path, error);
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

Orlinda::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IOrlindaDialogs& dialogs,
                              std::vector<std::string> arguments, std::string programFolder)
    : TBrowserMainForm(burner, services, forms, dialogs, std::move(programFolder),
                       {OrlindaActions::kExtract, OrlindaActions::kProperties, OrlindaActions::kPopupProperties},
                       {ReadOrlindaWindowSettings, WriteOrlindaWindowState}),
      m_dialogs(dialogs), m_arguments(std::move(arguments))
{
    // These go in before StartUp activates the engine. The tool works on the image device alone,
    // so media notices and automatic device queries are switched off.
    burner.SetEnableImageDevice(true);
    burner.SetMediaChangeNotification(false);
    burner.SetAutoGetDeviceInfo(false);
    BuildActionTable();
}

void Orlinda::Tfrm_Main::AttachView(IOrlindaView& view)
{
    m_view = &view;
    AttachBrowserView(view, view);
}

void Orlinda::Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    using namespace OrlindaActions;
    // Each row binds an object name to its menu, text key, shortcut, icon and handler. SetEnabled
    // later finds the command by that same name, so both sides have to use the shared constant.
    // The handlers capture this, so the table must not outlive the form.
    ActionTable& table = Actions();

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
    AddExtractRows();
    AddVerifyRow(kFileMenu);
    AddFileMenuEnd();
    AddEditMenu();
    AddHelpMenu();

    table.AddMenu({kPopupMenu, {}, true});
    AddPopupRows(true);
}

std::string Orlinda::Tfrm_Main::Caption() const
{
    return T("v11.0", "Orlinda", "Unpack ISO") + " - " + kProductTitle;
}

// ---- Window life

void Orlinda::Tfrm_Main::Created()
{
    using namespace OrlindaActions;
    CreatedWith({kClose, kChecksum, kExtract, kExtractAll, kVerify, kSelectAll, kProperties, kPopupExtractAll});
}

void Orlinda::Tfrm_Main::StartUp()
{
    TQuorvexSDK& burner = Burner();
    try {
        // An activation error is dropped here because EngineStarted, called next, decides whether
        // start-up goes on.
        burner.SetActive(true);
    } catch (const EQuorvexSDK&) {
    }
    if (!EngineStarted(*this, m_view))
        return;
    // The devices are listed before one is chosen, and the command line comes last because it may
    // open an image at once, which needs an active engine.
    burner.GetDevices();
    burner.SetBurnDevice(kImageDevice);
    burner.SetReadDevice(kImageDevice);
    ProcessCommandLine();
}

// ---- Opening and closing

void Orlinda::Tfrm_Main::OpenClicked()
{
    const std::string path = Services().FileDialogs().OpenFile(kImageRequest);
    if (path.empty())
        return;
    m_lastChosenImage = path;
    OpenImage(path);
}

void Orlinda::Tfrm_Main::FilesDropped(const std::vector<std::string>& paths)
{
    // Only the first path is opened; an empty list, as from a drop without local files, does
    // nothing.
    if (!paths.empty())
        OpenImage(paths.front());
}

// The current image is closed even when the request turns out not to be a file. The continuation
// runs once after the last load attempt, whether that worked or not, but not when this method
// returns before loading.
void Orlinda::Tfrm_Main::OpenImage(const std::string& requested, std::function<void()> loaded)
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
    // A request for /a/disc.cue is loaded as /a/disc.bin. The upper-cased comparison lets .cue,
    // .Cue and .CUE all count as a sheet. The BIN path is not tested here, so a sheet without that
    // file still reaches the engine.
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
void Orlinda::Tfrm_Main::Load(const std::string& path, int attempt, std::function<void()> loaded)
{
    TQuorvexSDK& burner = Burner();
    // A second attempt follows a restart of the engine in Reactivate, so the device choice is made
    // anew for each load.
    burner.SetBurnDevice(kImageDevice);
    burner.SetReadDevice(kImageDevice);
    if (m_view)
        m_view->ShowLoading(T("v3.0", "LoadingContent", "Loading content, please wait..."), true);
    // Shared by the two handlers below: the worker writes it and the completion handler reads it
    // afterwards. The path and context are captured by value because this method's locals may be
    // gone by then; the engine is captured by reference and has to outlive the worker.
    auto result = std::make_shared<ImageLoadResult>();
    ImageLoadContext context{TypeNamer(), Now(), "Audio CD"};
    m_loader = Services().workers.Start(
        [&burner, path, context, result] { *result = LoadImageContent(burner, path, context); },
        [this, path, attempt, result, loaded] {
            if (m_view)
                m_view->ShowLoading("", false);
            ShowLoaded(path, *result);
            // The test looks at the list and not at the loaded flag, so an image that loads
            // without entries is tried again too. The attempt number ends the recursion at 2. The
            // nested load takes the continuation with it, and the return keeps it from running
            // twice.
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
bool Orlinda::Tfrm_Main::Reactivate()
{
    TQuorvexSDK& burner = Burner();
    try {
        burner.SetActive(false);
        burner.SetActive(true);
    } catch (const EQuorvexSDK&) {
        return false;
    }
    // An active engine is not enough: a false answer from GetDevices also counts as a failed
    // restart, and no second load is made.
    return burner.Active() && burner.GetDevices();
}

void Orlinda::Tfrm_Main::ShowLoaded(const std::string& path, const ImageLoadResult& result)
{
    // After a failure the window stays as CloseImage left it, with the commands of an open image
    // disabled.
    if (!result.loaded) {
        Services().messages.Show(result.error, MessageKind::Error, MessageButtons::Ok);
        return;
    }
    // ShowsFolders and EnableSelectionCommands answer from this flag, so it is set before the tree
    // and the list are shown.
    m_isAudio = result.audio;
    m_browser.tree = result.tree;
    m_browser.node.clear();
    if (m_view)
        m_view->SetTree(m_browser.tree, m_isAudio);
    if (m_isAudio) {
        m_browser.list.Clear();
        // Tracks arrive complete with the load result, so the list is filled directly. A data
        // image goes through ShowRoot instead.
        m_browser.list.Entries() = result.tracks;
        ShowEntries();
        m_browser.dirTotals =
            result.tracks.empty()
                ? std::string()
                : FolderTotalsText(result.tracksSize, static_cast<int>(result.tracks.size()), 0, Words());
        if (m_view)
            m_view->SetTotals(m_browser.dirTotals);
    } else {
        ShowRoot();
    }
    using namespace OrlindaActions;
    // Extracting everything needs at least one entry, while the checksum and close commands need
    // only a loaded image.
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(kExtractAll, any);
    SetEnabled(kPopupExtractAll, any);
    SetEnabled(kChecksum, true);
    SetEnabled(kClose, true);
    if (m_view)
        m_view->SetCaption(T("v11.0", "Orlinda", "Unpack ISO") + " [" + path + "] - " + kProductTitle);
}

// Also runs when nothing is open, since OpenImage calls it first. m_lastChosenImage is left alone
// on purpose of order: OpenClicked sets it before coming here, and clearing it would lose the new
// choice.
void Orlinda::Tfrm_Main::CloseImage()
{
    using namespace OrlindaActions;
    for (const char* name : {kClose, kChecksum, kExtractAll, kPopupExtractAll})
        SetEnabled(name, false);
    m_browser.currentPath = "\\";
    ClearBrowser();
    if (m_view) {
        m_view->SetCaption(Caption());
        m_view->SetStatus("");
        m_view->SetTree(m_browser.tree, false);
        m_view->SetEntries({});
    }
    EnableSelectionCommands(false);
}

// ---- The list

std::int64_t Orlinda::Tfrm_Main::GetFolderSize(const std::string& dir)
{
    return Burner().GetDirectoryTotalSize(Utf8ToUtf16(FolderArg(dir)));
}

void Orlinda::Tfrm_Main::EnableSelectionCommands(bool enabled)
{
    using namespace OrlindaActions;
    // Only commands that act on the selection are listed. Extracting everything depends on the
    // list having entries, so its state is set elsewhere.
    for (const char* name : {kExtract, kProperties, kVerify, kPopupExtract, kPopupVerify, kPopupProperties})
        SetEnabled(name, enabled);
    // Tracks are not verified.
    if (enabled && m_isAudio) {
        SetEnabled(kVerify, false);
        SetEnabled(kPopupVerify, false);
    }
}

void Orlinda::Tfrm_Main::TreeEntered()
{
    // The command acts on the list's selection, so it goes off when the tree is entered;
    // ListEntered brings it back if something is still selected.
    SetEnabled(OrlindaActions::kExtract, false);
}

void Orlinda::Tfrm_Main::ListEntered()
{
    SetEnabled(OrlindaActions::kExtract, m_browser.list.SelectedCount() > 0);
}

void Orlinda::Tfrm_Main::PopupOpening()
{
    using namespace OrlindaActions;
    // States are worked out afresh at each opening. Extract and verify need only a filled list
    // here, whereas properties needs a selected entry.
    const bool any = !m_browser.list.Entries().empty();
    SetEnabled(kPopupExtract, any);
    SetEnabled(kPopupVerify, any && !m_isAudio);
    SetEnabled(kPopupSelectAll, any);
    SetEnabled(kPopupProperties, m_browser.list.SelectedCount() > 0);
}

void Orlinda::Tfrm_Main::FileMenuOpening()
{
    SetEnabled(OrlindaActions::kExtractAll, !m_browser.list.Entries().empty());
}

// ---- Extracting, verifying, the checksum

// A folder that could not be made shows the engine's refusal of the first
// entry.
void Orlinda::Tfrm_Main::ExtractToFolder(const std::string& folder)
{
    if (!RunExtraction(folder, false, false))
        SetExitCode(1);
}

void Orlinda::Tfrm_Main::Extracted(bool completed)
{
    // Uses the same exit code as ExtractToFolder, so a calling script sees 1 for either kind of
    // failure.
    if (!completed)
        SetExitCode(1);
}

void Orlinda::Tfrm_Main::ChecksumClicked()
{
    // The chosen file may have been moved or deleted since, so it is tested again before the
    // dialog opens.
    if (m_lastChosenImage.empty() || !IsFile(m_lastChosenImage))
        return;
    Tfrm_Checksum form(Services());
    form.str_Filename = m_lastChosenImage;
    m_dialogs.RunChecksum(form);
}

// ---- Command line: image, output folder, "-X" to close afterwards

void Orlinda::Tfrm_Main::ProcessCommandLine()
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
    // The values are captured by copy because the load may finish after this method has returned.
    // Without a folder the image simply stays open for browsing, and the exit word has no effect.
    OpenImage(image, [this, folder, exit, fail] {
        if (folder.empty())
            return;
        std::error_code error;
        // An existing folder is no error here, so write access is asked for separately. errno is
        // read straight after the failed access call, before another call can change it.
        fs::create_directories(folder, error);
        if (!error && access(folder.c_str(), W_OK) != 0)
            error = std::error_code(errno, std::generic_category());
        if (error)
            return fail("Cannot write to the folder \"" + folder + "\". " + error.message());
        // An empty list means that the load failed or the image held nothing, and the exit code
        // says so. Otherwise the root is on show, so selecting all its entries covers the whole
        // image.
        if (m_browser.list.Entries().empty()) {
            SetExitCode(1);
        } else {
            m_browser.list.SelectAll();
            ShowEntries();
            ExtractToFolder(folder);
        }
        // The window closes whether or not the extraction worked; the exit code carries the
        // outcome.
        if (exit && m_view)
            m_view->Close();
    });
}

} // namespace Quorvex
