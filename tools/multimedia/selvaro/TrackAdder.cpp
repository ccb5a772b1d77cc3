/*
 * Scans a list of paths and hands each accepted audio file to a callback as a finished row. Attach
 * starts a timer, and ScanSlice then works through the paths in short slices, re-arming a second
 * timer until Done() holds. AddOne does the work for one path: engine test, play time, tags, then
 * either a row or an error line. Finish asks the view to close, and the view in turn asks
 * CloseQuery, which can hold the dialog open so that the errors can be read.
 */
#include "tools/multimedia/selvaro/TrackAdder.h"

#include <filesystem>

#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/multimedia/selvaro/AudioTags.h"
#include "tools/multimedia/selvaro/Playlists.h"

namespace Selvaro {

using namespace Quorvex;

namespace {

// About this long per slice, so the dialog repaints and Abort gets through.
constexpr auto kSlice = std::chrono::milliseconds(20);

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Cuts at the last dot only, so "a.b.mp3" becomes "a.b". A name whose only dot comes first, such
// as ".wav", stays whole instead of becoming empty.
std::string WithoutExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

bool IsAudioFileName(const std::string& path)
{
    // These are the same ten extensions as in the first filter of AudioFileTypes. Change both
    // lists together, or the dialog offers files that the scan then skips.
    return HasExtension(path, {".APE", ".WAV", ".WAVE", ".MP3", ".M4A", ".FLAC", ".WMA", ".OGG", ".AC3", ".AAC"});
}

std::vector<std::pair<std::string, std::vector<std::string>>> AudioFileTypes(const std::string& allFormats)
{
    return {
        {allFormats, {"*.wav", "*.wave", "*.mp3", "*.ogg", "*.wma", "*.flac", "*.m4a", "*.aac", "*.ac3", "*.ape"}},
        {" - WAV", {"*.wav", "*.wave"}},
        {" - MP3", {"*.mp3"}},
        {" - OGG", {"*.ogg"}},
        {" - WMA", {"*.wma"}},
        {" - FLAC", {"*.flac"}},
        {" - M4A", {"*.m4a"}},
        {" - AAC", {"*.aac"}},
        {" - AC3", {"*.ac3"}},
        {" - APE", {"*.ape"}},
    };
}

Tfrm_Progress::Tfrm_Progress(TQuorvexSDK& sdk, FormServices& services, std::vector<std::string> paths,
                             AddOptions options, std::function<void(AddedTrack)> added)
    : m_sdk(sdk), m_services(services), m_paths(std::move(paths)), m_options(options), m_added(std::move(added))
{
    // Neither timer runs until Attach, so nothing is scanned without a view.
    m_startTimer = services.timers.Create(10, true, [this] { ScanSlice(); });
    m_sliceTimer = services.timers.Create(0, true, [this] { ScanSlice(); });
}

Tfrm_Progress::~Tfrm_Progress() = default;

std::string Tfrm_Progress::T(const char* section, const char* key, const char* text) const
{
    return m_services.Translate(section, key, text);
}

void Tfrm_Progress::Attach(IProgressView& view)
{
    m_view = &view;
    view.SetTexts({
        {"frm_Progress", T("Captions", "Progress", "Progress")},
        {"lbl_Name", T("v5.1", "Name", "Name:")},
        {"lbl_Path", T("v5.1", "Path", "Path:")},
        {"lbl_Files", T("Strings", "Tracks", "Tracks:")},
        {"lbl_Errors", T("Strings", "Errors", "Errors:")},
        {"btn_Cancel", T("v5.1", "Abort", "Abort")},
    });
    ShowCounts();
    // The Qt dialog calls Attach from its constructor; going through a timer keeps the scan out of
    // that call.
    m_startTimer->Start();
}

void Tfrm_Progress::ScanSlice()
{
    const auto start = std::chrono::steady_clock::now();
    // The clock is checked after an entry, so a slice handles at least one and a slow file can
    // overrun it. If Abort was clicked between slices, the loop is skipped and Finish runs at
    // once.
    while (!Done()) {
        const std::size_t entry = m_next++;
        AddOne(m_paths[entry], entry);
        if (std::chrono::steady_clock::now() - start >= kSlice)
            break;
    }
    if (Done())
        Finish();
    else
        m_sliceTimer->Start();
}

void Tfrm_Progress::AddOne(const std::string& given, std::size_t entry)
{
    // Linux has no short names: a long path stays as it is.
    std::error_code error;
    // The overload with an error code reports a failure without throwing.
    const std::string path =
        given.empty() || given[0] == '/' ? given : std::filesystem::absolute(given, error).string();
    const std::string name = FileNameOf(given);
    if (m_view)
        m_view->SetCurrent(FolderOf(path), name);
    // Anything else is passed over silently: it counts neither as tried nor as an error.
    if (IsFile(path) && IsAudioFileName(path)) {
        ++m_tried;
        const auto engineStart = std::chrono::steady_clock::now();
        // The stamp is taken before the engine reads the file, so a change made during the
        // measuring still shows up as a different stamp later.
        const auto [size, time] = FileStamp(path);
        const bool taken = m_sdk.AddFile(Utf8ToUtf16(path), u"\\", Utf8ToUtf16(name), false, spDontSavePath);
        // Fetched before any further engine call, so that it belongs to this AddFile.
        const int code = m_sdk.LastError();
        int seconds = 0;
        if (taken)
            seconds = m_sdk.GetPlayTime(Utf8ToUtf16(path));
        m_engineTime += std::chrono::steady_clock::now() - engineStart;
        if (!taken) {
            const std::string line =
                EngineFailureText(T("Strings", "Cannot", "Cannot add track"), path, code,
                                  Utf16ToUtf8(m_sdk.LastErrorText()), EngineSaidAboutFailure(m_sdk));
            m_errors.push_back(line);
            if (m_view)
                m_view->AddError(line);
        } else {
            TrackRow row = MakeTrackRow(name, path, seconds, m_options.pause);
            row.measuredSize = size;
            row.measuredTime = time;
            const AudioTags tags = ReadAudioTags(path);
            row.performer = tags.artist;
            row.title = tags.title;
            // Both tags must be blank: a file with an artist but no title keeps its title as read.
            if (m_options.fileNameAsTitle && Blank(row.title) && Blank(row.performer))
                row.title = WithoutExtension(FileNameOf(path));
            // Skipped and refused files leave gaps in the entry numbers: if the second of three
            // paths is refused, the callback gets 0 and 2.
            m_added({entry, std::move(row)});
        }
        ShowCounts();
    }
    // The project is emptied after every entry; the burn builds it anew.
    const auto engineStart = std::chrono::steady_clock::now();
    m_sdk.ClearAll();
    m_engineTime += std::chrono::steady_clock::now() - engineStart;
}

void Tfrm_Progress::ShowCounts()
{
    if (m_view)
        m_view->SetCounts(GroupThousands(m_tried), std::to_string(m_errors.size()));
}

void Tfrm_Progress::Finish()
{
    m_startTimer->Stop();
    m_sliceTimer->Stop();
    if (m_view)
        m_view->Close();
}

void Tfrm_Progress::CancelClicked()
{
    if (Done()) {
        // Set before Close, because Close asks CloseQuery, which would otherwise hold a dialog
        // with errors open once more.
        m_confirmed = true;
        if (m_view)
            m_view->Close();
        return;
    }
    // The file under way is finished first; the scan then closes the dialog.
    m_cancelled = true;
}

// With two refused files, the Close from Finish gets false here and the button turns into OK. The
// click on it reaches CancelClicked, and the next query returns true.
bool Tfrm_Progress::CloseQuery()
{
    if (!Done())
        return false;
    if (m_errors.empty() || m_confirmed || m_options.closeWhenDone)
        return true;
    m_confirmed = true;
    if (m_view)
        m_view->SetButtonText(T("Buttons", "OK", "OK"));
    return false;
}

} // namespace Selvaro
