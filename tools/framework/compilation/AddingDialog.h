// The adding dialog: scans the paths a user dropped or chose into the
// compilation folder shown, recursively for folders, asks what to do with
// names the folder holds already, and keeps the totals in step.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/framework/compilation/CompilationState.h"
#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

// Answers of the duplicate question.
enum ReplaceAnswer : int { raNone = 0, raYes = 6, raNo = 7, raNoToAll = 13, raYesToAll = 14 };

// The data tool queues replaced entries of an imported session; the
// spanning tool has none and replaces empty folders without asking.
enum class AddingVariant : std::uint8_t { DataDisc, Spanning };

class IAddingView : public ICaptionedView {
public:
    // Name, path, files and warnings labels, then the Cancel button.
    virtual void SetTexts(const std::vector<std::string>& labels, const std::string& cancel) = 0;
    virtual void SetName(const std::string& text) = 0;
    virtual void SetPath(const std::string& text) = 0;
    virtual void SetFileCount(const std::string& text) = 0;
    virtual void SetWarningCount(const std::string& text) = 0;
    // The duplicate question with Yes, No, No to All and Yes to All.
    virtual ReplaceAnswer AskReplace(const std::string& text) = 0;
    virtual void Close() = 0;
};

class Tfrm_Adding {
public:
    Tfrm_Adding(TMainFormContract& main, CompilationState& compilation, std::vector<std::string> paths,
                AddingVariant variant = AddingVariant::DataDisc);
    ~Tfrm_Adding();
    Tfrm_Adding(const Tfrm_Adding&) = delete;
    Tfrm_Adding& operator=(const Tfrm_Adding&) = delete;

    void Attach(IAddingView& view);
    // Count reset and the scan timer armed.
    void Shown();
    void CancelClicked() { m_cancel = true; }

    // Sources that could not be read, with the reason; not added.
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    std::int64_t FilesAdded() const { return m_filesAdded; }

private:
    struct FolderCloser {
        void operator()(DIR* dir) const;
    };
    // A folder being read, with the element its entries go into.
    struct ScanFolderState {
        std::unique_ptr<DIR, FolderCloser> dir;
        std::string path;
        CompilationElement* element;
        std::pair<dev_t, ino_t> id;
    };

    // One slice of the scan; false when it ended (and the window closed).
    bool Step();
    // One dropped path or one folder entry; false when nothing is left.
    bool StepOnce();
    void Finish();
    void AddDroppedPath(std::string path);
    bool ReplaceExisting(CompilationElement& existing, const std::string& name);
    void AddPath(const std::string& path, const std::string& name);
    void OpenFolder(DIR* dir, const std::string& path, CompilationElement& element, std::pair<dev_t, ino_t> id);
    void ReadNextEntry();
    bool AddFileElement(const std::string& path, const std::string& name, CompilationElement& parent);
    // One box at the end names what was left out.
    void ReportWarnings();
    void Warn(const std::string& path, const std::string& reason);
    void FileAdded(const std::string& name);

    TMainFormContract& m_main;
    CompilationState& m_compilation;
    std::vector<std::string> m_paths;
    AddingVariant m_variant;
    IAddingView* m_view = nullptr;
    std::unique_ptr<ITimer> m_scan, m_step;
    std::size_t m_nextPath = 0;
    // Innermost last; the set holds their ids so a link back up is refused.
    std::vector<ScanFolderState> m_folders;
    std::set<std::pair<dev_t, ino_t>> m_open;
    int m_yesNo = raNone;
    bool m_cancel = false;
    std::int64_t m_filesAdded = 0;
    std::vector<std::string> m_warnings;
};

} // namespace Quorvex
