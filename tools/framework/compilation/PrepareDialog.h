// The prepare dialog: just before a burn it hands the compilation to the
// engine's project entry by entry on a worker (folders, files, priorities,
// hidden flags, dates), then has the engine lay the project out. The burn
// flow reads the failure count and the cancel flag afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationDocument.h"
#include "tools/framework/compilation/DiscSpan.h"
#include "tools/framework/compilation/DateText.h"
#include "tools/framework/QuorvexTypes.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

// File systems of the disc box, by index.
enum CompilationFileSystem : int { cfsUDF = 0, cfsISO = 1, cfsISOUDF = 2 };
// File dates handed to the engine, by the options' index.
enum CompilationDates : int { cdOriginal = 0, cdCompilation = 1, cdCustom = 2 };

// What the burn flow sets before the dialog opens.
struct PrepareSettings {
    // Name length limit of the ISO level: 12, 31, 64 or 127.
    int maxChars = 127;
    int dates = cdOriginal;
    TDateTime compilationDate = 0;
    TDateTime customCreated = 0, customModified = 0, customAccessed = 0;
    int fileSystem = cfsUDF;
    // Shown as the total of the progress text.
    std::int64_t totalFiles = 0;
    // Dates move by the zone's offset east of Greenwich too, not only west.
    bool shiftBothWays = false;
};

struct DataToolOptions;

// A data tool's preparation: the file dates of its options and the name
// length of its ISO level.
PrepareSettings DataToolPrepareSettings(const DataToolOptions& options, int maxChars, int fileSystem,
                                        std::int64_t totalFiles);

// The spanning tool's per-disc state: which files go on this disc.
struct SpanState : DiscPlacement {
    // Disc not chosen for burning: only counted.
    bool skip = false;
    // Save the list of this disc's sources.
    bool saveList = false;
    // Disc index from 0.
    int copy = 0;
    bool prepareFailed = false;
};

class IPrepareView {
public:
    virtual ~IPrepareView() = default;
    virtual void SetCancelText(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void Close() = 0;
};

// The name a file or folder gets on the disc for the ISO level's limit,
// unique among the names already given in its folder.
class DiscNameMaker {
public:
    explicit DiscNameMaker(int maxChars) : m_maxChars(maxChars) {}
    // Levels 1 and 2: upper case, blanks, points and dashes of the base
    // become "_"; any level: cut to the limit keeping the extension; a
    // name already given gets a number before its extension.
    std::u16string FileName(const std::u16string& name);
    std::u16string FolderName(const std::u16string& name);
    // A name the folder holds already (an entry of an imported session).
    void Reserve(const std::u16string& name) { m_used.push_back(name); }
    // Numbering of a repeated name starts at this number (2; the spanning
    // tool counts from 3).
    void SetFirstNumber(int number) { m_firstNumber = number; }

private:
    bool MangledLevel() const { return m_maxChars == 12 || m_maxChars == 31; }
    bool Used(const std::u16string& name) const;
    std::u16string Unique(const std::u16string& name, const std::u16string& extension) const;

    int m_maxChars;
    int m_firstNumber = 2;
    std::vector<std::u16string> m_used;
};

class Tfrm_Prepare {
public:
    // The spanning tool passes its per-disc state; the data tool none.
    Tfrm_Prepare(TMainFormContract& main, const CompilationElement& root, PrepareSettings& settings,
                 SpanState* span = nullptr);
    ~Tfrm_Prepare();

    // b_AddData: walk the compilation before preparing.
    bool AddData = false;

    void Attach(IPrepareView& view);
    // Time-zone set-up and the start timer.
    void Shown();
    void CancelClicked();

    int PrepareErrors() const { return m_errors; }
    bool CancelPrepare() const { return m_cancel; }
    // Sources of the files put on this disc (spanning).
    const std::vector<std::string>& DiscSources() const { return m_sources; }

private:
    void Start();
    void RunWalk();
    void RunPrepare();
    void WalkFinished();
    void PrepareFinished();
    void AddNodes(const CompilationElement& node, const std::u16string& destination, bool& discFull);
    void AddFile(const CompilationElement& file, const std::u16string& destination, DiscNameMaker& names,
                 bool& discFull);
    void AddFolder(const CompilationElement& folder, const std::u16string& destination, DiscNameMaker& names,
                   bool& discFull);
    void ApplySettings(const CompilationElement& element, const std::u16string& path, bool folder);
    void CreateFolderChain(const CompilationElement& file);
    TDateTime Shifted(TDateTime value) const;
    bool Stopped() const;
    void Fail(const std::string& line);
    void Log(const std::string& line, std::uint32_t color);
    void SetStatus(const std::string& text);
    void Flush();
    std::string CountStatus() const;

    TMainFormContract& m_main;
    const CompilationElement& m_root;
    PrepareSettings& m_settings;
    SpanState* m_span;
    IPrepareView* m_view = nullptr;
    std::unique_ptr<ITimer> m_refresh, m_start;
    std::unique_ptr<IWorker> m_worker;
    FileDateCorrection m_correction;
    TDateTime m_fallbackDate;
    std::string m_cannotFile, m_cannotFolder, m_of, m_checking;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_errors{0};
    std::atomic<std::int64_t> m_fileCount{0};
    std::atomic<bool> m_walking{false};
    bool m_started = false;
    bool m_discFull = false;
    std::vector<std::string> m_sources;
    // Log lines and the status made on the worker, shown on the GUI thread.
    std::mutex m_pendingLock;
    std::vector<std::pair<std::string, std::uint32_t>> m_pendingLines;
    std::string m_pendingStatus;
};

} // namespace Quorvex
