/*
 * Feeds a compilation tree into the engine's project on a worker and then has the engine lay it
 * out, while a timer carries progress to the window. Attach, Shown and Start run in that order;
 * the walk goes depth first through AddNodes, AddFile and AddFolder, with one name maker for each
 * folder level. The worker's log lines and status texts are queued under m_pendingLock, and Flush
 * delivers them. With a span state the walk and the layout are two worker runs joined by
 * WalkFinished; otherwise one run does both. A failure counted in the walk keeps the layout from
 * starting.
 */
#include "tools/framework/compilation/PrepareDialog.h"

#include <algorithm>
#include <exception>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/compilation/OptionsDialog.h"
#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/forms/ItemDialogs.h"

namespace Quorvex {

namespace {

std::u16string ReplaceSeparators(std::u16string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'.' || c == u'-'; }, u'_');
    return text;
}

// The last dot starts the extension and belongs to it: "a.b.txt" gives ".txt", and a name without
// a dot gives an empty text.
std::u16string Extension(const std::u16string& name)
{
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}

// Only the root ends in a backslash, so the separator is added just where it is missing: "\" and
// "docs" give "\docs", which with "a.txt" gives "\docs\a.txt".
std::u16string Joined(const std::u16string& folder, const std::u16string& name)
{
    return (folder.empty() || folder.back() != u'\\' ? folder + u"\\" : folder) + name;
}

// Accepts exactly these four spellings; a missing or different value gives 0, which ApplySettings
// takes as no priority to set.
int PriorityValue(const CompilationElement& element)
{
    const std::string priority = element.Attribute(CompilationXml::kPriority);
    for (const char* value : {"25", "50", "75", "100"})
        if (priority == value)
            return std::stoi(value);
    return 0;
}

} // namespace

PrepareSettings DataToolPrepareSettings(const DataToolOptions& options, int maxChars, int fileSystem,
                                        std::int64_t totalFiles)
{
    // compilationDate and shiftBothWays keep their defaults, 0 and false, so a caller whose
    // options choose cdCompilation has to set the date before the dialog is shown.
    PrepareSettings settings;
    settings.maxChars = maxChars;
    settings.dates = options.dates;
    settings.customCreated = options.created;
    settings.customModified = options.modified;
    settings.customAccessed = options.accessed;
    settings.fileSystem = fileSystem;
    settings.totalFiles = totalFiles;
    return settings;
}

bool DiscNameMaker::Used(const std::u16string& name) const
{
    return std::find(m_used.begin(), m_used.end(), name) != m_used.end();
}

// Tries rising numbers until the name is free, shortening the base so that number and extension
// still fit. With a limit of 12 and "LONGNAME.TXT" taken, the room is 12 - (4 + 1) = 7 and the
// result is "LONGNAM2.TXT". The extension must be the tail of the name, as its length is cut from
// the end.
std::u16string DiscNameMaker::Unique(const std::u16string& name, const std::u16string& extension) const
{
    const std::u16string base = name.substr(0, name.size() - extension.size());
    std::u16string candidate = name;
    for (int number = m_firstNumber; Used(candidate); ++number) {
        const std::u16string digits = Utf8ToUtf16(std::to_string(number));
        const long room = static_cast<long>(m_maxChars) - static_cast<long>(extension.size() + digits.size());
        const std::size_t kept = std::min(base.size(), static_cast<std::size_t>(std::max(0L, room)));
        candidate = base.substr(0, kept) + digits + extension;
    }
    return candidate;
}

// Mangles, cuts, then makes unique, in that order, because the first two steps can turn different
// names into the same one. With a limit of 12, "my file.v1.txt" becomes "MY_FILE_V1.TXT", is cut
// to 8 + 4 characters as "MY_FILE_.TXT", and is then compared with the names given so far.
std::u16string DiscNameMaker::FileName(const std::u16string& name)
{
    std::u16string result = name;
    if (MangledLevel()) {
        result = UpperCased(result);
        const std::u16string extension = Extension(result);
        result = ReplaceSeparators(result.substr(0, result.size() - extension.size())) + extension;
    }
    std::u16string extension;
    if (result.size() >= static_cast<std::size_t>(m_maxChars)) {
        extension = Extension(result);
        // An extension that fills the whole limit is given up and the name is cut as plain text;
        // otherwise the unsigned subtraction below could wrap around.
        if (extension.size() >= static_cast<std::size_t>(m_maxChars))
            extension.clear();
        result = result.substr(0, static_cast<std::size_t>(m_maxChars) - extension.size()) + extension;
    } else {
        extension = Extension(result);
    }
    result = Unique(result, extension);
    m_used.push_back(result);
    return result;
}

// A folder has no extension: its dots are replaced like blanks, so "v1.0 beta" becomes "V1_0_BETA"
// on the mangled levels, and a number for a repeated name goes at the very end.
std::u16string DiscNameMaker::FolderName(const std::u16string& name)
{
    std::u16string result = MangledLevel() ? ReplaceSeparators(UpperCased(name)) : name;
    result = Unique(result, {});
    m_used.push_back(result);
    return result;
}

Tfrm_Prepare::Tfrm_Prepare(TMainFormContract& main, const CompilationElement& root, PrepareSettings& settings,
                           SpanState* span)
    : m_main(main), m_root(root), m_settings(settings), m_span(span), m_fallbackDate(Now())
{
    const FormServices& services = main.Services();
    m_cannotFile = services.Translate("Strings", "CannotFile", "Cannot add file");
    m_cannotFolder = services.Translate("Strings", "CannotFolder", "Cannot add folder");
    m_of = services.Translate("Strings", "Of", "of");
    m_checking = services.Translate("v6.7", "CheckingFiles", "Checking files");
    // A disc that begins later in the compilation creates no folders until AddFile reaches the
    // ordinal spanNode.
    m_started = !span || span->spanNode == 0;
}

Tfrm_Prepare::~Tfrm_Prepare()
{
    // The worker reads this form; it ends before the form goes.
    m_cancel = true;
    m_worker.reset();
}

void Tfrm_Prepare::Attach(IPrepareView& view)
{
    m_view = &view;
    view.SetCancelText(m_main.Services().Translate("Buttons", "Cancel", "Cancel"));
    ITimers& timers = m_main.Services().timers;
    // The count is written only while the walk runs; later it would overwrite the status text set
    // by RunPrepare. Flush runs on each tick in both phases.
    m_refresh = timers.Create(m_span ? 1000 : 100, false, [this] {
        if (m_walking)
            SetStatus(CountStatus());
        Flush();
    });
    m_refresh->Start();
    m_start = timers.Create(100, true, [this] { Start(); });
}

void Tfrm_Prepare::Shown()
{
    m_cancel = false;
    if (m_settings.fileSystem != cfsISO) {
        m_correction = FileDateCorrection();
        // The shifted date replaces the one in the caller's settings object, so each showing needs
        // a freshly set date.
        if (m_settings.dates == cdCompilation)
            m_settings.compilationDate = Shifted(m_settings.compilationDate);
    }
    m_start->Start();
}

TDateTime Tfrm_Prepare::Shifted(TDateTime value) const
{
    return m_settings.shiftBothWays ? m_correction.ToUniversal(value) : m_correction.Forward(value);
}

// Only asks for the stop: the walk tests the flag before each entry, while a running engine
// Prepare call is not interrupted from here. The window stays open until the worker's finish
// handler closes it, and the disabled button shows that the request was taken.
void Tfrm_Prepare::CancelClicked()
{
    m_cancel = true;
    if (m_view)
        m_view->SetCancelEnabled(false);
}

// Gives, for example, "Checking files... 42 of 500". The count is atomic, as the worker raises it
// while the timer reads it.
std::string Tfrm_Prepare::CountStatus() const
{
    return m_checking + "... " + std::to_string(m_fileCount.load()) + " " + m_of + " " +
           std::to_string(m_settings.totalFiles);
}

// Runs once for the data tool and up to twice for the spanning tool: first with AddData set for
// the walk, then, restarted by WalkFinished with AddData cleared, for the layout alone.
void Tfrm_Prepare::Start()
{
    if (AddData) {
        m_walking = true;
        Log("[" + TimeOfDayText() + "] " + m_checking, LogColor::Default);
        SetStatus(m_checking + "... 0 " + m_of + " " + std::to_string(m_settings.totalFiles));
        Flush();
        if (m_span) {
            m_worker = m_main.Services().workers.Start([this] { RunWalk(); }, [this] { WalkFinished(); });
            return;
        }
        m_worker = m_main.Services().workers.Start(
            [this] {
                RunWalk();
                AddData = false;
                // The engine lays out only a complete project: one failed entry or a cancel ends
                // the run here, and PrepareFinished closes the window.
                if (m_errors == 0 && !m_cancel)
                    RunPrepare();
            },
            [this] { PrepareFinished(); });
        return;
    }
    m_worker = m_main.Services().workers.Start([this] { RunPrepare(); }, [this] { PrepareFinished(); });
}

// Clearing m_walking at the end stops the timer from showing the file count over later status
// texts.
void Tfrm_Prepare::RunWalk()
{
    m_discFull = false;
    AddNodes(m_root, u"\\", m_discFull);
    m_walking = false;
}

// Runs on the worker. With a span state a failed layout sets prepareFailed and leaves m_errors
// alone, so PrepareErrors then counts the walk's failures only; without one it raises m_errors.
void Tfrm_Prepare::RunPrepare()
{
    const std::string preparing = m_main.Services().Translate("Messages", "Prepare", "Preparing compilation");
    Log("[" + TimeOfDayText() + "] " + preparing, LogColor::Default);
    SetStatus(preparing + "...");
    if (m_span)
        m_span->prepareFailed = false;
    try {
        m_main.Burner().Prepare();
        const std::int32_t code = m_main.Burner().LastError();
        if (code != 0) {
            if (m_span) {
                m_span->prepareFailed = true;
            } else {
                ++m_errors;
                Log(EngineFailureText(m_main.Burner(),
                                      m_main.Services().Translate("v3.0", "PrepareFailed", "Prepare process failed")),
                    LogColor::Red);
            }
        }
    } catch (const std::exception& error) {
        if (m_span)
            m_span->prepareFailed = true;
        else
            ++m_errors;
        Log("[" + TimeOfDayText() + "] Error... " + error.what(), LogColor::Red);
    }
}

// Reached only with a span state, so m_span is used without a test. The worker has ended by now,
// which makes m_sources free to read here.
void Tfrm_Prepare::WalkFinished()
{
    m_worker.reset();
    Flush();
    if (m_span->saveList) {
        std::string list;
        for (const std::string& source : m_sources)
            list += source + "\n";
        // A list that cannot be written is no reason to stop the burn.
        MakeFolder(SettingsFolder());
        (void)WriteFileAtomically(SettingsFolder() + "Disc" + std::to_string(m_span->copy + 1) + ".txt", list);
    }
    AddData = false;
    // A skipped disc was only counted and has nothing to lay out, so it closes the window just as
    // errors and a cancel do.
    if (m_errors != 0 || m_span->skip || m_cancel) {
        m_refresh->Stop();
        if (m_view)
            m_view->Close();
        return;
    }
    m_start->Start();
}

// The timer stops first; this last Flush then delivers what the worker queued since the previous
// tick, before the window closes.
void Tfrm_Prepare::PrepareFinished()
{
    m_refresh->Stop();
    Flush();
    if (m_view)
        m_view->Close();
}

// Single failures do not end the walk, so the log can list several of them; the 101st does.
bool Tfrm_Prepare::Stopped() const
{
    return m_cancel || m_errors > 100;
}

// Names have to be unique within one folder only, hence a new name maker for each call. discFull
// is one flag shared by all levels of the recursion, so setting it deep inside ends the loops
// above as well. In the spanning tool a second "a.txt" becomes "a3.txt".
void Tfrm_Prepare::AddNodes(const CompilationElement& node, const std::u16string& destination, bool& discFull)
{
    DiscNameMaker names(m_settings.maxChars);
    if (m_span)
        names.SetFirstNumber(3);
    for (int i = 0; i < node.ChildCount() && !Stopped() && !discFull; ++i) {
        const CompilationElement& child = node.Child(i);
        if (child.IsFolder())
            AddFolder(child, destination, names, discFull);
        else
            AddFile(child, destination, names, discFull);
    }
}

void Tfrm_Prepare::AddFile(const CompilationElement& file, const std::u16string& destination, DiscNameMaker& names,
                           bool& discFull)
{
    // Ordinals start at 1 and cover every file met, including imported ones and those of earlier
    // discs; the span state's positions refer to this count.
    const std::int64_t ordinal = ++m_fileCount;
    const std::u16string name = Utf8ToUtf16(file.Attribute(CompilationXml::kName));
    if (m_span) {
        if (ordinal >= m_span->spanNode)
            m_started = true;
        // The folders around this file were passed while m_started was still false, so AddFolder
        // did not create them; they have to exist before the file is added.
        if (StartsLaterDisc(*m_span, ordinal))
            CreateFolderChain(file);
        // Files of earlier discs still claim their names, so a repeated name gets the same number
        // whichever disc is being prepared. A full disc ends the walk before this file is added.
        switch (PlaceSpanFile(*m_span, ordinal, SpanFileCost(file, m_settings.fileSystem))) {
        case SpanPlace::EarlierDisc:
            // Files of earlier discs only keep the names of this folder.
            if (file.Imported())
                names.Reserve(name);
            else
                names.FileName(name);
            return;
        case SpanPlace::DiscFull: discFull = true; return;
        case SpanPlace::ThisDisc: break;
        }
        // The placement above has to run for a skipped disc too, as it decides where the disc
        // ends; only the engine calls are left out.
        if (m_span->skip)
            return;
    }
    std::u16string path = Joined(destination, name);
    if (!file.Imported()) {
        const std::u16string discName = names.FileName(name);
        // The engine knows the entry by its disc name, so the settings applied below need the path
        // rebuilt with it.
        path = Joined(destination, discName);
        const std::string source = file.Attribute(CompilationXml::kSource);
        TQuorvexSDK& burner = m_main.Burner();
        std::int32_t code = 0;
        try {
            burner.AddFile(Utf8ToUtf16(source), destination, discName, false, spDontSavePath);
            code = burner.LastError();
        } catch (const std::exception&) {
            // An exception is turned into an error code so that both kinds of failure go through
            // the one report below.
            code = kErrSdkNotInitialized;
        }
        if (code != 0) {
            Fail(EngineFailureText(m_cannotFile, source.empty() ? file.Attribute(CompilationXml::kName) : source, code,
                                   Utf16ToUtf8(burner.LastErrorText()), EngineSaidAboutFailure(burner)));
            if (code == 9)
                Log(Utf16ToUtf8(destination), LogColor::Red);
            return;
        }
        if (m_span)
            m_sources.push_back(source);
    } else {
        names.Reserve(name);
    }
    ApplySettings(file, path, false);
}

// The name is claimed even when the folder is not created, which keeps its path the same on every
// disc.
void Tfrm_Prepare::AddFolder(const CompilationElement& folder, const std::u16string& destination, DiscNameMaker& names,
                             bool& discFull)
{
    const std::u16string given = Utf8ToUtf16(folder.Attribute(CompilationXml::kName));
    std::u16string discName = given;
    if (folder.Imported())
        names.Reserve(given);
    else
        discName = names.FolderName(given);
    const std::u16string path = Joined(destination, discName);
    if (m_started && !(m_span && m_span->skip)) {
        std::int32_t code = 0;
        try {
            m_main.Burner().CreateDir(discName, destination);
            code = m_main.Burner().LastError();
        } catch (const std::exception&) {
            code = kErrSdkNotInitialized;
        }
        if (code != 0)
            Fail(EngineFailureText(m_cannotFolder, Utf16ToUtf8(discName), code,
                                   Utf16ToUtf8(m_main.Burner().LastErrorText())));
        else
            ApplySettings(folder, path, true);
    }
    // The children are walked in any case: their files have to be counted, and the disc's first
    // file may lie inside a folder that was not created above.
    AddNodes(folder, path, discFull);
}

// An exception from one setting drops the remaining settings of that entry without counting an
// error.
void Tfrm_Prepare::ApplySettings(const CompilationElement& element, const std::u16string& path, bool folder)
{
    TQuorvexSDK& burner = m_main.Burner();
    try {
        if (const int priority = PriorityValue(element))
            burner.SetFileUserParam(path, priority);
        if (element.Attribute(CompilationXml::kHidden) == "1") {
            TFileAttributes attributes;
            attributes.Include(ftHidden);
            if (folder)
                attributes.Include(ftDirectory);
            burner.SetFileAttr(path, attributes);
        }
        if (m_settings.dates == cdCompilation) {
            const TDateTime date = m_settings.compilationDate;
            burner.SetFileTimes(path, date, date, date);
        } else if (m_settings.dates == cdCustom) {
            // With original dates only folders get a date here, read from the compilation or, when
            // that text cannot be read, the time this form was constructed. Files are left as
            // AddFile handed them over.
            burner.SetFileTimes(path, m_settings.customCreated, m_settings.customModified, m_settings.customAccessed);
        } else if (folder) {
            TDateTime date = 0;
            if (TextToDateTime(element.Attribute(CompilationXml::kDate), date)) {
                if (m_settings.fileSystem != cfsISO)
                    date = Shifted(date);
            } else {
                date = m_fallbackDate;
            }
            burner.SetFileTimes(path, date, date, date);
        }
    } catch (const std::exception&) {
        // Settings of an entry are not worth stopping the burn for.
    }
}

// Climbs from the file to the root and creates the folders in reverse, as a parent must exist
// before its child. For a file in \A\B the chain holds B, A; A is created in "\", then B in "\A".
// The root has no parent and stays out of the chain.
void Tfrm_Prepare::CreateFolderChain(const CompilationElement& file)
{
    std::vector<const CompilationElement*> chain;
    for (const CompilationElement* folder = file.Parent(); folder && folder->Parent(); folder = folder->Parent())
        chain.push_back(folder);
    std::u16string soFar = u"\\";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        DiscNameMaker names(m_settings.maxChars);
        const std::u16string given = Utf8ToUtf16((*it)->Attribute(CompilationXml::kName));
        const std::u16string discName = (*it)->Imported() ? given : names.FolderName(given);
        try {
            m_main.Burner().CreateDir(discName, soFar);
        } catch (const std::exception&) {
        }
        soFar = Joined(soFar, discName);
    }
}

void Tfrm_Prepare::Fail(const std::string& line)
{
    ++m_errors;
    Log(line, LogColor::Red);
}

// Callable from both threads; nothing reaches the main window's log before the next Flush.
void Tfrm_Prepare::Log(const std::string& line, std::uint32_t color)
{
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pendingLines.emplace_back(line, color);
}

// Only the newest text is kept, so statuses set between two ticks are never shown.
void Tfrm_Prepare::SetStatus(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pendingStatus = text;
}

// Takes the queued texts under the lock but calls the windows after releasing it, so the worker
// never waits for them to draw. An empty status means nothing new and leaves the shown text
// standing.
void Tfrm_Prepare::Flush()
{
    std::vector<std::pair<std::string, std::uint32_t>> lines;
    std::string status;
    {
        std::lock_guard<std::mutex> hold(m_pendingLock);
        lines.swap(m_pendingLines);
        status.swap(m_pendingStatus);
    }
    for (const auto& [line, color] : lines)
        m_main.AddToLog(line, color);
    if (!status.empty() && m_view)
        m_view->SetStatus(status);
}

} // namespace Quorvex
