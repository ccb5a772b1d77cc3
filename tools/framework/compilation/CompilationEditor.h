// The compilation editor: a file list over one folder of the compilation,
// the path box, the commands that change the document (add, paste, drop,
// new folder, rename, remove, properties, moving by dragging) and the size
// of the compilation against the chosen medium.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationState.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/FileDialogs.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/ItemDialogs.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

// A row of the list: the caption and nine sub-items, of which the view
// shows the first three (size, type, date). Sub-items: 3 size in bytes,
// 4 source or folder path, 5 "1" file / "0" folder, 6 folder count,
// 7 file count, 8 parameter.
struct EditorRow {
    std::string caption;
    std::array<std::string, 9> sub;
    bool folderIcon = false;
    // The ".." row; it has no element.
    bool parent = false;
    CompilationElement* element = nullptr;
    bool IsFile() const { return sub[5] == "1"; }
};

class IEditorView {
public:
    virtual ~IEditorView() = default;
    virtual void SetColumnCaptions(const std::vector<std::string>& captions) = 0;
    virtual void SetRows(const std::vector<EditorRow>& rows) = 0;
    // Indexes of the selected rows, top to bottom.
    virtual std::vector<int> Selection() const = 0;
    virtual void Select(const std::vector<int>& rows, int focused) = 0;
    virtual void SetPathItems(const std::vector<std::string>& items, int selected) = 0;
    virtual void SetDiscName(const std::string& text) = 0;
    virtual void SetSortArrow(int column, bool ascending) = 0;
    virtual void SetSummary(const std::string& text) = 0;
    virtual void SetRemoveEnabled(bool enabled) = 0;
    virtual void SetPropertiesEnabled(bool enabled) = 0;
    virtual void ShowNote(bool shown) = 0;
    // The size panel: wheel percentage and colour, its hint, the two texts.
    virtual void SetSizeDisplay(int percent, std::uint32_t color, const std::string& hint, const std::string& total,
                                const std::string& free) = 0;
    // The desktop's type name of a file name's extension, or of a folder.
    virtual std::string TypeName(const std::string& fileName, bool folder) const = 0;
    // The disc and file system boxes as the main window chose them; the
    // file system box is locked while a disc's session is continued.
    virtual void ShowMediumChoice(int /*discIndex*/, int /*fileSystemIndex*/, bool /*fileSystemEnabled*/) {}
    // The disc-name box has the keyboard: Paste and Select All act on it.
    virtual bool DiscNameFocused() const { return false; }
    virtual void PasteIntoDiscName() {}
    virtual void SelectDiscNameText() {}
    // The files the clipboard holds, none when it holds no file list.
    virtual std::vector<std::string> ClipboardFiles() const { return {}; }
    // The colour dialog over the current colour; none when cancelled.
    virtual std::optional<std::uint32_t> ChooseColor(std::uint32_t /*current*/) { return std::nullopt; }
};

// Red of the wheel when the compilation does not fit.
inline constexpr std::uint32_t kOverfullColor = Rgb(220, 73, 63);

class CompilationEditor {
public:
    // addFiles runs the adding dialog over paths into the shown folder.
    CompilationEditor(TMainFormContract& main, CompilationState& compilation, IFormRunner& forms,
                      std::function<void(const std::vector<std::string>&)> addFiles);

    void Attach(IEditorView& view);

    void FillList(const std::string& path);

    // The compilation file: a missing file changes nothing; one that does
    // not load or save is reported in an error box and nothing changes.
    // False, after an error box, when the file did not load.
    bool LoadCompilation(const std::string& path);
    void SaveCompilation(const std::string& path);
    // A new compilation ("MyISO").
    void NewCompilation();
    // The disc-name box as typed.
    void DiscNameEdited(const std::string& text) { m_compilation.DiscName() = text; }
    const std::vector<EditorRow>& Rows() const { return m_rows; }

    // Navigation.
    void RowActivated();
    void ParentClicked();
    void PathChosen(int index);

    void ColumnClicked(int column);
    void SelectionChanged();

    // Commands.
    void AddClicked();
    // Dropped from outside: added on the next tick of the 100 ms timer.
    void FilesDropped(const std::vector<std::string>& paths);
    // Added on the next tick without asking the drop handler.
    void QueueAdd(const std::vector<std::string>& paths);
    // A tool that reads some drops itself (a playlist) answers true for them.
    void SetDropHandler(std::function<bool(const std::vector<std::string>&)> handler)
    {
        m_dropHandler = std::move(handler);
    }
    void Paste(const std::vector<std::string>& clipboardFiles);
    // The Paste and Select All commands: the disc-name box when it has the
    // keyboard, else the clipboard's files and every row.
    void PasteClicked();
    void SelectAllClicked();
    // A click on the size wheel: its colour from the colour dialog.
    void DiscColorClicked();
    // After the adding dialog: the list and the size again.
    void FilesAdded();
    void NewFolderClicked();
    void RenameClicked();
    void RemoveClicked();
    void PropertiesClicked();
    // Dragging inside the list onto a row.
    bool DragAccepted(int targetRow) const;
    void DragDropped(int targetRow);

    // Size against the medium; used = space taken on a continued disc.
    void SetMedium(int discIndex, int fileSystemIndex, std::int64_t usedOnDisc = 0);
    // The user chose a disc size or file system: the used space stays.
    void MediumChosen(int discIndex, int fileSystemIndex) { SetMedium(discIndex, fileSystemIndex, m_usedOnDisc); }
    // The main window's choice, shown in the boxes too.
    void ChooseMedium(int discIndex, int fileSystemIndex, std::int64_t usedOnDisc, bool fileSystemEnabled);
    // The add dialog's media filter and the place it keeps its folder.
    void SetAddFilter(AddDialogFilter filter) { m_addFilter = std::move(filter); }
    // A disc box of some sizes of the shared table (their indexes) where
    // every entry costs the same on the disc, whatever the file system.
    void SetDiscBox(std::vector<int> sizes, std::int64_t entryCost);
    int DiscIndex() const { return m_disc; }
    int FileSystemIndex() const { return m_fileSystem; }
    // The disc-name box set by the window (the expanded label template).
    void ShowDiscName(const std::string& text);
    void ShowCompilationSize();
    // The spanning tool counts discs instead: its panel replaces the size
    // display wherever the editor would redraw it.
    void SetSizePanel(std::function<void()> update) { m_sizePanel = std::move(update); }
    // Draws a size display the tool computed, in the wheel's colour.
    void ShowSizeDisplay(int percent, const std::string& hint, const std::string& total, const std::string& free);
    void SetDoneColor(std::uint32_t color) { m_doneColor = color; }
    // What the size-on-disc text ends with after its ")".
    void SetTotalTextEnd(std::string end) { m_totalTextEnd = std::move(end); }
    std::uint32_t DoneColor() const { return m_doneColor; }

private:
    EditorRow RowOf(CompilationElement& element) const;
    void Sort();
    int CompareRows(const EditorRow& a, const EditorRow& b) const;
    void ShowRows();
    void GoToParent(bool reselect);
    std::vector<int> SelectedRows() const;
    std::string AskName(const std::string& caption, const std::string& prompt, const std::string& preset);
    bool HasInvalidCharacters(const std::string& name) const;
    void Warn(const char* key, const char* text);
    int FindRow(const std::string& caption) const;
    std::string Text(const char* target) const;

    TMainFormContract& m_main;
    CompilationState& m_compilation;
    IFormRunner& m_forms;
    std::function<void(const std::vector<std::string>&)> m_addFiles;
    IEditorView* m_view = nullptr;
    std::map<std::string, std::string> m_texts;
    std::vector<EditorRow> m_rows;
    int m_sortColumn = 0;
    bool m_ascending = true;
    int m_disc = 1;
    int m_fileSystem = 0;
    std::int64_t m_usedOnDisc = 0;
    std::uint32_t m_doneColor = Rgb(0, 120, 215);
    std::vector<std::string> m_dropped;
    std::unique_ptr<ITimer> m_addTimer;
    std::function<void()> m_sizePanel;
    std::function<bool(const std::vector<std::string>&)> m_dropHandler;
    std::vector<int> m_boxSizes;
    AddDialogFilter m_addFilter;
    std::int64_t m_boxEntryCost = 0;
    std::string m_totalTextEnd;
};

// What the open and save dialogs of a compilation file offer.
FileRequest CompilationFileRequest();

// "Size on disc: 12 MB (Files: 3, Folders: 1)", in GB above 1 GiB; texts
// as ApplyTranslation gives them.
std::string SizeOnDiscText(const FormServices& services, const std::map<std::string, std::string>& texts,
                           std::int64_t size, const CompilationTotals& totals);

} // namespace Quorvex
