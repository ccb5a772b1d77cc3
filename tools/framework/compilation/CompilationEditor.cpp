/*
 * Drives the list that shows one folder of the compilation: it turns the folder's elements into
 * rows, and clicks, drops and dialog answers into edits of the tree. New folders and removals
 * change the tree and the running totals, then FillList rebuilds the rows and ShowCompilationSize
 * redraws the size panel. The view names rows by their index in m_rows, so a new order has to
 * reach it through ShowRows. Edits find the element again by its caption in the shown folder.
 * Attach must run before the list methods; SetMedium, ShowDiscName and the size display also work
 * without a view.
 */
#include "tools/framework/compilation/CompilationEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/DateText.h"
#include "tools/framework/QuorvexHelpers.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/ItemDialogs.h"
#include "tools/framework/forms/OpenDocument.h"

namespace Quorvex {

namespace {

constexpr double kKB = 1024.0, kMB = 1048576.0, kGB = 1073741824.0;

// A number with at most maxDecimals decimals (at least minDecimals),
// thousands grouped when asked: "0.#", "#,0.##", "#.#0".
std::string FormatNumber(double value, int minDecimals, int maxDecimals, bool grouped)
{
    // Rounds before printing, because std::round takes halves away from zero: 0.25 with one
    // decimal becomes 2.5, then 3, then 0.3, where snprintf alone would give 0.2.
    const double scale = std::pow(10.0, maxDecimals);
    const double rounded = std::round(value * scale) / scale;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", maxDecimals, rounded);
    std::string digits = text;
    const std::size_t point = digits.find('.');
    if (point != std::string::npos) {
        // Cuts trailing zeros down to minDecimals, then the point itself if no decimals are left.
        // With limits 0 and 2, "1.50" becomes "1.5" and "2.00" becomes "2"; with limits 2 and 2
        // both stay.
        std::size_t end = digits.size();
        while (end > point + 1 + static_cast<std::size_t>(minDecimals) && digits[end - 1] == '0')
            --end;
        if (end == point + 1)
            --end;
        digits.resize(end);
    }
    if (!grouped)
        return digits;
    // Just the whole part is grouped, and the decimals are put back as text. Without a point,
    // whole is npos and substr takes all the digits.
    const std::size_t whole = digits.find('.');
    const std::string wholePart = digits.substr(0, whole);
    return GroupThousands(std::stoll(wholePart)) + (whole == std::string::npos ? "" : digits.substr(whole));
}

// Gives the position in kPriorityValues, which is the index the properties dialog works with, or
// -1 for a value that is not in the list.
int PriorityIndex(const std::string& priority)
{
    for (int i = 0; i < static_cast<int>(std::size(kPriorityValues)); ++i)
        if (priority == kPriorityValues[i])
            return i;
    return -1;
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::string left = UpperCased(a), right = UpperCased(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

} // namespace

// There is no view yet; Attach supplies it and creates the timer that QueueAdd needs.
CompilationEditor::CompilationEditor(TMainFormContract& main, CompilationState& compilation, IFormRunner& forms,
                                     std::function<void(const std::vector<std::string>&)> addFiles)
    : m_main(main), m_compilation(compilation), m_forms(forms), m_addFiles(std::move(addFiles)),
      m_texts(ApplyTranslation(main.Services()))
{
}

std::string CompilationEditor::Text(const char* target) const
{
    const auto found = m_texts.find(target);
    return found == m_texts.end() ? std::string() : found->second;
}

void CompilationEditor::Attach(IEditorView& view)
{
    m_view = &view;
    view.SetColumnCaptions(
        {Text("lw_Files.Column0"), Text("lw_Files.Column1"), Text("lw_Files.Column2"), Text("lw_Files.Column3")});
    view.SetRemoveEnabled(false);
    view.SetPropertiesEnabled(false);
    m_addTimer = m_main.Services().timers.Create(100, true, [this] {
        // The queue is emptied before the call, so paths dropped while m_addFiles runs start a new
        // batch. clear is needed because the content of a moved-from vector is not specified.
        const std::vector<std::string> paths = std::move(m_dropped);
        m_dropped.clear();
        m_addFiles(paths);
    });
}

// The sub texts double as data for the other methods: 3 is the size in plain digits, 4 the node
// path of a folder or the source of a file, 5 is "0" for a folder and "1" for a file, 6 and 7 are
// the folders and files the row stands for, and 8 is the parameter where discs are continued.
// Sizes and counts are read back with atoll, so 3 must stay ungrouped.
EditorRow CompilationEditor::RowOf(CompilationElement& element) const
{
    EditorRow row;
    row.element = &element;
    row.caption = element.Attribute(CompilationXml::kName);
    row.sub[2] = element.Attribute(CompilationXml::kDate);
    if (m_compilation.ContinuesDiscs())
        row.sub[8] = element.Attribute(CompilationXml::kParameter);
    if (element.IsFolder()) {
        // Where discs are not continued, imported entries count with their size as well, hence the
        // negation.
        const CompilationTotals stats = SumFolder(element, !m_compilation.ContinuesDiscs());
        row.folderIcon = true;
        row.sub[0] = GroupThousands(stats.size);
        row.sub[1] = m_view->TypeName(row.caption, true);
        row.sub[3] = std::to_string(stats.size);
        row.sub[4] = NodePath(element);
        row.sub[5] = "0";
        row.sub[6] = std::to_string(stats.folders);
        row.sub[7] = std::to_string(stats.files);
    } else {
        row.sub[0] = GroupThousands(element.Size());
        row.sub[1] = m_view->TypeName(row.caption, false);
        row.sub[3] = std::to_string(element.Size());
        row.sub[4] = element.Attribute(CompilationXml::kSource);
        row.sub[5] = "1";
        row.sub[6] = "0";
        row.sub[7] = "1";
    }
    return row;
}

// Makes path the shown folder and rebuilds what depends on it: global path and node, sorted rows,
// path box, selection and summary. The selection ends up empty, so a caller that wants a row
// selected has to do it afterwards.
void CompilationEditor::FillList(const std::string& path)
{
    m_rows.clear();
    if (path == "\\") {
        m_compilation.SetGlobalPath("\\");
        m_compilation.SetGlobalNode(m_compilation.Root());
    } else {
        m_compilation.SetGlobalPath(path);
        CompilationElement* found = FindGlobalNode(m_compilation.Root(), path);
        // The shown folder always stays an element of the document.
        m_compilation.SetGlobalNode(found ? *found : m_compilation.Root());
        // Path and node must name the same folder, so the fallback to the root resets both.
        if (!found)
            m_compilation.SetGlobalPath("\\");
    }
    CompilationElement& folder = m_compilation.GlobalNode();
    for (int i = 0; i < folder.ChildCount(); ++i)
        m_rows.push_back(RowOf(folder.Child(i)));
    Sort();
    std::vector<std::string>& paths = m_compilation.Paths();
    // A visited path enters the list once. known is set again after push_back, because growing the
    // vector invalidates iterators.
    auto known = std::find(paths.begin(), paths.end(), m_compilation.GlobalPath());
    if (known == paths.end()) {
        paths.push_back(m_compilation.GlobalPath());
        known = paths.end() - 1;
    }
    ShowRows();
    m_view->Select({}, -1);
    m_view->SetPathItems(paths, static_cast<int>(known - paths.begin()));
    m_view->SetSummary("");
}

bool CompilationEditor::LoadCompilation(const std::string& path)
{
    std::string error;
    if (!m_compilation.Load(path, error)) {
        m_main.Services().messages.Show(error, MessageKind::Error, MessageButtons::Ok);
        return false;
    }
    // Until FillList runs, the rows still describe the former document.
    m_view->SetDiscName(m_compilation.DiscName());
    FillList("\\");
    ShowCompilationSize();
    return true;
}

void CompilationEditor::SaveCompilation(const std::string& path)
{
    std::string error;
    if (!m_compilation.Save(path, error))
        m_main.Services().messages.Show(error, MessageKind::Error, MessageButtons::Ok);
}

void CompilationEditor::NewCompilation()
{
    m_compilation.New();
    m_view->SetDiscName(m_compilation.DiscName());
    FillList("\\");
    ShowCompilationSize();
}

void CompilationEditor::ShowRows()
{
    m_view->SetRows(m_rows);
    // The ".." row counts as a row, so the note appears for an empty root but not for an empty
    // subfolder.
    m_view->ShowNote(m_rows.empty());
}

// Gives the ascending order; Sort turns it round when needed. Columns are the view's, so column 1
// compares sub[3], the plain digits behind the grouped size.
int CompilationEditor::CompareRows(const EditorRow& a, const EditorRow& b) const
{
    switch (m_sortColumn) {
    case 1: {
        // Compared as numbers, since as text "10" would come before "9".
        const long long left = std::atoll(a.sub[3].c_str()), right = std::atoll(b.sub[3].c_str());
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    case 2: return CompareNoCase(a.sub[1], b.sub[1]);
    case 3: {
        TDateTime left = 0, right = 0;
        // Folders compare as equal here, so sorting by date leaves them in the order they had.
        if (!a.IsFile() || !b.IsFile() || !TextToDateTime(a.sub[2], left) || !TextToDateTime(b.sub[2], right))
            return 0;
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    default: return CompareNoCase(a.caption, b.caption);
    }
}

void CompilationEditor::Sort()
{
    // The ".." row is taken out first and made anew at the end, so no column order can move it
    // from the top. Whether it comes back depends on the global path, which has to be set before
    // this runs.
    const bool hadParent = !m_rows.empty() && m_rows.front().parent;
    if (hadParent)
        m_rows.erase(m_rows.begin());
    // Folders before files, each group in the column's order: the same as
    // sorting all rows by the column and then by kind, kept stable.
    const auto files =
        std::stable_partition(m_rows.begin(), m_rows.end(), [](const EditorRow& row) { return row.folderIcon; });
    const auto byColumn = [this](const EditorRow& a, const EditorRow& b) {
        const int order = CompareRows(a, b);
        // Descending tests for order > 0 instead of negating the ascending test. Equal rows then
        // give false both ways, which stable_sort requires and which keeps their order.
        return m_ascending ? order < 0 : order > 0;
    };
    std::stable_sort(m_rows.begin(), files, byColumn);
    std::stable_sort(files, m_rows.end(), byColumn);
    if (m_compilation.GlobalPath() != "\\") {
        EditorRow parent;
        parent.caption = "..";
        parent.parent = true;
        // Marked as a folder with size 0 but given no path in sub[4], so code that follows a row's
        // path has to test parent first.
        parent.folderIcon = true;
        parent.sub[3] = "0";
        parent.sub[5] = "0";
        m_rows.insert(m_rows.begin(), std::move(parent));
    }
}

// Works on the rows already built. The tree keeps its own order, so sorting the list does not
// change what is saved.
void CompilationEditor::ColumnClicked(int column)
{
    if (column == m_sortColumn)
        m_ascending = !m_ascending;
    else {
        m_sortColumn = column;
        m_ascending = true;
    }
    m_view->SetSortArrow(column, m_ascending);
    Sort();
    ShowRows();
}

// Drops indices outside m_rows, so callers can index the rows with the result directly.
std::vector<int> CompilationEditor::SelectedRows() const
{
    std::vector<int> selected;
    for (int index : m_view->Selection())
        if (index >= 0 && index < static_cast<int>(m_rows.size()))
            selected.push_back(index);
    return selected;
}

// Matches the exact letter case and passes over the ".." row. The index holds until the rows are
// next sorted or rebuilt.
int CompilationEditor::FindRow(const std::string& caption) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].parent && m_rows[i].caption == caption)
            return static_cast<int>(i);
    return -1;
}

void CompilationEditor::GoToParent(bool reselect)
{
    // Read before FillList changes the global path; it is the folder being left, whose row is then
    // selected in the parent's list.
    const std::string name = LastPathPart(m_compilation.GlobalPath());
    FillList(ParentPath(m_compilation.GlobalPath()));
    if (!reselect)
        return;
    const int row = FindRow(name);
    if (row >= 0)
        m_view->Select({row}, row);
}

void CompilationEditor::RowActivated()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.size() != 1)
        return;
    // A copy, because FillList clears m_rows before it reads its path argument, which would
    // otherwise lie in a destroyed row.
    const EditorRow row = m_rows[static_cast<std::size_t>(selected[0])];
    if (row.parent)
        GoToParent(true);
    else if (!row.IsFile())
        FillList(row.sub[4]);
    else if (!row.sub[4].empty())
        OpenDocument(m_main.Services().system, row.sub[4]);
}

void CompilationEditor::ParentClicked()
{
    // The root is its own parent in ParentPath, so without this test a click there would rebuild
    // the same list.
    if (m_compilation.GlobalPath() != "\\")
        GoToParent(false);
}

void CompilationEditor::PathChosen(int index)
{
    std::vector<std::string>& paths = m_compilation.Paths();
    if (index < 0 || index >= static_cast<int>(paths.size()) ||
        paths[static_cast<std::size_t>(index)] == m_compilation.GlobalPath())
        return;
    // Copied, because a reference would point into paths, which the erase below changes and
    // FillList can grow.
    const std::string path = paths[static_cast<std::size_t>(index)];
    // A remembered folder may have been renamed, moved or removed since. Its path then leaves the
    // list and the root is shown. The root is tested apart because FindGlobalNode does not find
    // it.
    if (path != "\\" && !FindGlobalNode(m_compilation.Root(), path)) {
        paths.erase(paths.begin() + index);
        FillList("\\");
        return;
    }
    FillList(path);
}

void CompilationEditor::SelectionChanged()
{
    m_view->SetSummary("");
    std::vector<int> selected = SelectedRows();
    const bool onlyParent = selected.size() == 1 && m_rows[static_cast<std::size_t>(selected[0])].parent;
    if (selected.empty() || onlyParent) {
        m_view->SetRemoveEnabled(false);
        m_view->SetPropertiesEnabled(false);
        return;
    }
    // The ".." row cannot be removed or edited, so a selection that starts with it is narrowed to
    // the other rows.
    if (selected.size() > 1 && m_rows[static_cast<std::size_t>(selected[0])].parent) {
        selected.erase(selected.begin());
        m_view->Select(selected, selected.front());
    }
    long long bytes = 0, files = 0, folders = 0;
    for (int index : selected) {
        const EditorRow& row = m_rows[static_cast<std::size_t>(index)];
        // A selected folder counts once whatever it holds, while its size already sums everything
        // below it.
        bytes += std::atoll(row.sub[3].c_str());
        (row.IsFile() ? files : folders) += 1;
    }
    std::string text = Text("str_Selected") + " ";
    // Sums below 1 MB are shown in KB with at most one decimal: 1536 bytes give 1.5 KB, and
    // 1048576 bytes give 1 MB.
    text += bytes < 1048576 ? FormatNumber(static_cast<double>(bytes) / kKB, 0, 1, false) + " " + Text("str_KB")
                            : FormatNumber(static_cast<double>(bytes) / kMB, 0, 1, false) + " " + Text("str_MB");
    text += " (";
    if (files == 0)
        text += Text("str_Folders") + " " + std::to_string(folders);
    else if (folders > 0)
        text += Text("str_Files") + " " + std::to_string(files) + ", " + Text("str_Folders") + " " +
                std::to_string(folders);
    else
        text += Text("str_Files") + " " + std::to_string(files);
    text += ")";
    m_view->SetSummary(text);
    m_view->SetRemoveEnabled(true);
    m_view->SetPropertiesEnabled(true);
}

void CompilationEditor::AddClicked()
{
    Tfrm_Add add(m_main);
    add.SetFilter(m_addFilter);
    m_forms.Run(add);
}

void CompilationEditor::FilesDropped(const std::vector<std::string>& paths)
{
    // The handler can claim a drop by returning true; otherwise the paths go on to QueueAdd.
    if (m_dropHandler && m_dropHandler(paths))
        return;
    QueueAdd(paths);
}

void CompilationEditor::QueueAdd(const std::vector<std::string>& paths)
{
    // Drops that arrive before the timer fires join one batch. The timer exists once Attach has
    // run.
    m_dropped.insert(m_dropped.end(), paths.begin(), paths.end());
    m_addTimer->Start();
}

void CompilationEditor::SetDiscBox(std::vector<int> sizes, std::int64_t entryCost)
{
    m_boxSizes = std::move(sizes);
    m_boxEntryCost = entryCost;
    // Applies the current choice again, so a disc index beyond the end of the new box is pulled
    // back into it. An empty list returns to the standard discs and the cost by file system.
    SetMedium(m_disc, m_fileSystem, m_usedOnDisc);
}

void CompilationEditor::Paste(const std::vector<std::string>& clipboardFiles)
{
    // Goes straight to m_addFiles, without the queue and timer that drops pass through.
    m_addFiles(clipboardFiles);
}

void CompilationEditor::PasteClicked()
{
    // One command serves both the disc name box and the list, so the focus decides which of them
    // gets the paste.
    if (m_view->DiscNameFocused())
        m_view->PasteIntoDiscName();
    else
        Paste(m_view->ClipboardFiles());
}

void CompilationEditor::SelectAllClicked()
{
    if (m_view->DiscNameFocused()) {
        m_view->SelectDiscNameText();
        return;
    }
    if (m_rows.empty())
        return;
    std::vector<int> all(m_rows.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    // This takes in the ".." row too; SelectionChanged then drops it again when other rows are
    // selected with it.
    m_view->Select(all, 0);
    SelectionChanged();
}

void CompilationEditor::DiscColorClicked()
{
    // An empty answer keeps the colour as it was and draws nothing anew.
    if (const auto chosen = m_view->ChooseColor(m_doneColor)) {
        m_doneColor = *chosen;
        ShowCompilationSize();
    }
}

void CompilationEditor::FilesAdded()
{
    FillList(m_compilation.GlobalPath());
    ShowCompilationSize();
}

std::string CompilationEditor::AskName(const std::string& caption, const std::string& prompt, const std::string& preset)
{
    Tfrm_Input input(m_main.Services());
    input.Caption = caption;
    input.Label = prompt;
    input.Text = preset;
    m_forms.Run(input);
    // A cancelled dialog and an accepted empty text both come back empty, so callers treat either
    // as nothing to do.
    return input.Accepted() ? input.Text : std::string();
}

bool CompilationEditor::HasInvalidCharacters(const std::string& name) const
{
    // The backslash matters most: NodePath joins names with it, so a name that held one would be
    // cut in the wrong place by ParentPath and LastPathPart.
    return name.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

void CompilationEditor::Warn(const char* key, const char* text)
{
    m_main.Services().messages.Show(m_main.Services().Translate("Messages2", key, text), MessageKind::Warning,
                                    MessageButtons::Ok);
}

namespace {

// Strips spaces alone, not tabs. Callers use it just to spot a blank name; the name itself is
// stored as typed.
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

void CompilationEditor::NewFolderClicked()
{
    const FormServices& services = m_main.Services();
    const std::string name = AskName(services.Translate("Captions", "NewFolder", "New folder"),
                                     services.Translate("Captions", "FolderName", "Type a name for the folder:"), "");
    if (Trimmed(name).empty())
        return;
    if (HasInvalidCharacters(name)) {
        Warn("InvalidChar", "The folder name contains invalid characters.");
        return;
    }
    const std::string lowered = LowerCased(name);
    for (const EditorRow& row : m_rows)
        if (row.sub[5] == "0" && LowerCased(row.caption) == lowered) {
            Warn("FolderExists", "Folder with this name already exists.");
            return;
        }
    // The totals are running figures that this method does not recount, so the new folder is added
    // by hand.
    ++m_compilation.Totals().folders;
    m_compilation.GlobalNode().Append(NewFolderElement(name, DateTimeText(Now()), false));
    FillList(m_compilation.GlobalPath());
    // FillList has cleared the selection and sorted the rows, so the new folder is looked up by
    // name.
    const int row = FindRow(name);
    if (row >= 0)
        m_view->Select({row}, row);
    ShowCompilationSize();
}

void CompilationEditor::RenameClicked()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty() || m_rows[static_cast<std::size_t>(selected[0])].parent)
        return;
    EditorRow& row = m_rows[static_cast<std::size_t>(selected[0])];
    const bool file = row.IsFile();
    const FormServices& services = m_main.Services();
    const std::string name = AskName(services.Translate("Captions", "Rename", "Rename"),
                                     file ? services.Translate("Captions", "FileName", "Type a name for the file:")
                                          : services.Translate("Captions", "FolderName", "Type a name for the folder:"),
                                     row.caption);
    if (Trimmed(name).empty())
        return;
    if (HasInvalidCharacters(name)) {
        if (file)
            Warn("InvalidChar1", "The file name contains invalid characters.");
        else
            Warn("InvalidChar", "The folder name contains invalid characters.");
        return;
    }
    const std::string lowered = LowerCased(name);
    // Changing letter case alone, such as "readme" to "Readme", would match the row itself and be
    // taken for a duplicate, so it skips the check.
    const bool caseOnly = lowered == LowerCased(row.caption) && name != row.caption;
    if (!caseOnly)
        for (const EditorRow& other : m_rows)
            if (LowerCased(other.caption) == lowered) {
                if (file)
                    Warn("FileExists", "File with this name already exists.");
                else
                    Warn("FolderExists", "Folder with this name already exists.");
                return;
            }
    // Looked up by the old caption, so this has to come before the name changes.
    CompilationElement* node = GetNode(row.caption, m_compilation.GlobalNode());
    if (!node)
        return;
    const bool imported = m_compilation.QueuesChanges(*node);
    // Kept for the queued change, because the row's path is overwritten below.
    const std::string oldPath = row.sub[4];
    node->SetAttribute(CompilationXml::kName, name);
    row.caption = name;
    row.sub[4] = NodePath(*node);
    if (imported)
        m_compilation.Changes().push_back(
            {oldPath, file ? SessionChangeKind::kRenameFile : SessionChangeKind::kRenameFolder, NodePath(*node)});
    // Sorting moves the rows, so the row reference must not be used from here on. The totals do
    // not depend on names, so the size panel needs no redraw.
    Sort();
    ShowRows();
    const int index = FindRow(name);
    if (index >= 0)
        m_view->Select({index}, index);
}

void CompilationEditor::RemoveClicked()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty() || m_rows[static_cast<std::size_t>(selected[0])].parent)
        return;
    CompilationTotals& totals = m_compilation.Totals();
    // The rows are left alone until the loop has ended, so the selected indices stay right while
    // elements disappear from the tree.
    for (int index : selected) {
        const EditorRow& row = m_rows[static_cast<std::size_t>(index)];
        if (row.parent)
            continue;
        CompilationElement* node = GetNode(row.caption, m_compilation.GlobalNode());
        if (!node)
            continue;
        // Has to come before the removal, as QueuesChanges needs the element.
        if (m_compilation.QueuesChanges(*node))
            m_compilation.Changes().push_back(
                {row.sub[4], row.IsFile() ? SessionChangeKind::kRemoveFile : SessionChangeKind::kRemoveFolder,
                 row.caption});
        // A folder row's size already leaves out imported entries where discs are continued. A
        // file row shows its own size in any case, so SizeCounted decides whether it was part of
        // the total.
        if (!row.IsFile() || m_compilation.SizeCounted(*node))
            totals.size -= std::atoll(row.sub[3].c_str());
        // These figures cover the folder and everything below it, so one subtraction takes out the
        // whole subtree: a folder with one subfolder and two files lowers folders by 2 and files
        // by 2.
        totals.folders -= std::atoll(row.sub[6].c_str());
        totals.files -= std::atoll(row.sub[7].c_str());
        // The returned pointer is dropped, which destroys the element and all below it; node is
        // invalid afterwards.
        m_compilation.GlobalNode().Remove(*node);
    }
    FillList(m_compilation.GlobalPath());
    ShowCompilationSize();
}

void CompilationEditor::PropertiesClicked()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty() || m_rows[static_cast<std::size_t>(selected[0])].parent)
        return;
    if (selected.size() == 1) {
        const EditorRow& row = m_rows[static_cast<std::size_t>(selected[0])];
        CompilationElement* node = GetNode(row.caption, m_compilation.GlobalNode());
        if (!node)
            return;
        Tfrm_Properties properties(m_main);
        properties.Name = row.caption;
        // A priority that is not in the list leaves the dialog's preset as it is.
        const int priority = PriorityIndex(node->Attribute(CompilationXml::kPriority));
        if (priority >= 0)
            properties.PriorityIndex = priority;
        properties.Hidden = node->Attribute(CompilationXml::kHidden) == "1";
        properties.Source = row.sub[4];
        properties.Type = row.sub[1];
        properties.Modified = row.sub[2];
        properties.IsFolder = !row.IsFile();
        const long long bytes = std::atoll(row.sub[3].c_str());
        std::string size;
        // The unit grows with the size: 1023 stays in bytes, 1536 rounds to 2 KB, and 1572864
        // gives 1.5 MB. The exact byte count follows in brackets.
        if (bytes < 1024)
            size = GroupThousands(bytes) + " " + Text("str_Bytes");
        else if (bytes < 1048576)
            size = FormatNumber(static_cast<double>(bytes) / kKB, 0, 0, true) + " " + Text("str_KB");
        else if (bytes < 1073741824)
            size = FormatNumber(static_cast<double>(bytes) / kMB, 0, 2, true) + " " + Text("str_MB");
        else
            size = FormatNumber(static_cast<double>(bytes) / kGB, 0, 2, true) + " " + Text("str_GB");
        properties.Size = size + " (" + GroupThousands(bytes) + " " + Text("str_Bytes") + ")";
        m_forms.Run(properties);
        return;
    }
    m_main.SetSelHidden(false);
    // -1 stands for no choice. If it is still there after the dialog, the range check below leaves
    // each entry's own priority alone.
    m_main.SetSelPriority(-1);
    Tfrm_MultiProperties properties(m_main);
    long long files = 0, folders = 0, bytes = 0;
    for (int index : selected) {
        const EditorRow& row = m_rows[static_cast<std::size_t>(index)];
        // These counts come from the rows, so a selected folder adds itself and everything below
        // it.
        files += std::atoll(row.sub[7].c_str());
        folders += std::atoll(row.sub[6].c_str());
        bytes += std::atoll(row.sub[3].c_str());
    }
    properties.Name =
        m_main.Services().Translate("Strings", "Selected", "Selected:") + " " + std::to_string(selected.size());
    properties.Files = std::to_string(files);
    properties.Folders = std::to_string(folders);
    properties.Size = GroupThousands(bytes / 1048576) + " " + Text("str_MB");
    m_forms.Run(properties);
    for (int index : selected) {
        const EditorRow& row = m_rows[static_cast<std::size_t>(index)];
        CompilationElement* node = row.parent ? nullptr : GetNode(row.caption, m_compilation.GlobalNode());
        if (!node)
            continue;
        node->SetAttribute(CompilationXml::kHidden, m_main.SelHidden() ? "1" : "0");
        const int priority = m_main.SelPriority();
        if (priority >= 0 && priority < static_cast<int>(std::size(kPriorityValues)))
            node->SetAttribute(CompilationXml::kPriority, kPriorityValues[priority]);
    }
}

bool CompilationEditor::DragAccepted(int targetRow) const
{
    const std::vector<int> selected = SelectedRows();
    if (targetRow < 0 || targetRow >= static_cast<int>(m_rows.size()) || selected.empty())
        return false;
    const EditorRow& first = m_rows[static_cast<std::size_t>(selected[0])];
    if (first.parent || first.sub[8] == CompilationXml::kImported)
        return false;
    const EditorRow& target = m_rows[static_cast<std::size_t>(targetRow)];
    // Entries can land on a folder row or on "..", which stands for the parent folder.
    return target.parent || !target.IsFile();
}

void CompilationEditor::DragDropped(int targetRow)
{
    if (!DragAccepted(targetRow))
        return;
    const EditorRow& targetRowData = m_rows[static_cast<std::size_t>(targetRow)];
    // The ".." row is shown below the root alone, so the shown folder has a parent when that row
    // is the target.
    CompilationElement* target = targetRowData.parent ? m_compilation.GlobalNode().Parent()
                                                      : GetNode(targetRowData.caption, m_compilation.GlobalNode());
    if (!target)
        return;
    for (int index : SelectedRows()) {
        // A folder dropped on itself would become its own child, so it stays where it is.
        if (index == targetRow)
            continue;
        const EditorRow& row = m_rows[static_cast<std::size_t>(index)];
        // An entry whose name the target already holds stays put, so a move does not put two
        // matching names into one folder.
        if (row.parent || GetNode(row.caption, *target))
            continue;
        CompilationElement* node = GetNode(row.caption, m_compilation.GlobalNode());
        if (!node)
            continue;
        // Remove hands over ownership and Append takes it, so the subtree moves whole. Nothing
        // enters or leaves the compilation, so the totals stay as they are.
        target->Append(m_compilation.GlobalNode().Remove(*node));
    }
    FillList(m_compilation.GlobalPath());
}

void CompilationEditor::SetMedium(int discIndex, int fileSystemIndex, std::int64_t usedOnDisc)
{
    // Clamped against the disc list in use, the box's own or the standard one, because
    // ShowCompilationSize indexes with m_disc unchecked.
    m_disc = std::clamp(discIndex, 0, (m_boxSizes.empty() ? kDiscSizeCount : static_cast<int>(m_boxSizes.size())) - 1);
    m_fileSystem = std::clamp(fileSystemIndex, 0, 2);
    m_usedOnDisc = usedOnDisc;
    ShowCompilationSize();
}

void CompilationEditor::ChooseMedium(int discIndex, int fileSystemIndex, std::int64_t usedOnDisc,
                                     bool fileSystemEnabled)
{
    SetMedium(discIndex, fileSystemIndex, usedOnDisc);
    // The view gets the clamped members and not the arguments, so its boxes match what the size
    // panel counts.
    if (m_view)
        m_view->ShowMediumChoice(m_disc, m_fileSystem, fileSystemEnabled);
}

void CompilationEditor::ShowDiscName(const std::string& text)
{
    // Written to the compilation first, so the name is kept even when no view is attached.
    m_compilation.DiscName() = text;
    if (m_view)
        m_view->SetDiscName(text);
}

// Puts figures worked out by the caller into the size panel, with this editor's colour and note
// for an empty list.
void CompilationEditor::ShowSizeDisplay(int percent, const std::string& hint, const std::string& total,
                                        const std::string& free)
{
    if (!m_view)
        return;
    m_view->ShowNote(m_rows.empty());
    m_view->SetSizeDisplay(percent, m_doneColor, hint, total, free);
}

void CompilationEditor::ShowCompilationSize()
{
    // A panel function, when set, replaces the whole calculation below, with or without a view.
    if (m_sizePanel)
        return m_sizePanel();
    if (!m_view)
        return;
    m_view->ShowNote(m_rows.empty());
    const CompilationTotals& totals = m_compilation.Totals();
    const std::int64_t entryCost = m_boxSizes.empty() ? EntryCostOnDisc(m_fileSystem) : m_boxEntryCost;
    // Every file and folder adds its cost: with no box set and file system 1, 10 files and 2
    // folders add 12 * 1073 = 12876 bytes.
    const std::int64_t size = totals.size + (totals.files + totals.folders) * entryCost;
    // With a box set, m_disc is a position in the box and the value there is the index DiscSizeAt
    // expects.
    const int disc = m_boxSizes.empty() ? m_disc : m_boxSizes[static_cast<std::size_t>(m_disc)];
    const std::int64_t capacity = DiscSizeAt(disc).capacity;
    const std::int64_t free = capacity - size - m_usedOnDisc;
    const std::string freeText = m_main.Services().Translate("Captions3", "Free", "Free space:") + " ";
    int percent = 100;
    std::uint32_t color = kOverfullColor;
    std::string freeLine;
    // A disc filled to the last byte has free 0 and takes the other branch: 100 percent in the
    // overfull colour with 0 MB required.
    if (free > 0) {
        // The cast cuts the fraction, so 99.9 shows as 99.
        percent = static_cast<int>(static_cast<double>(size + m_usedOnDisc) / static_cast<double>(capacity) * 100);
        color = m_doneColor;
        freeLine = freeText + GroupThousands(free / 1048576) + " " + Text("str_MB");
    } else {
        freeLine = freeText + GroupThousands(-free / 1048576) + " " +
                   m_main.Services().Translate("Strings2", "MBRequired", "MB required");
    }
    m_view->SetSizeDisplay(percent, color, std::to_string(percent) + "%",
                           SizeOnDiscText(m_main.Services(), m_texts, size, totals) + m_totalTextEnd, freeLine);
}

FileRequest CompilationFileRequest()
{
    return {{}, {{"Korvane File List", {"*.vxcl"}}}, {}, {}};
}

std::string SizeOnDiscText(const FormServices& services, const std::map<std::string, std::string>& texts,
                           std::int64_t size, const CompilationTotals& totals)
{
    const auto text = [&texts](const char* target) {
        const auto found = texts.find(target);
        return found == texts.end() ? std::string() : found->second;
    };
    std::string total = services.Translate("v11.1", "SizeonDisc", "Size on disc:") + " ";
    // Up to and including 1 GB the size is shown in whole MB, cut and not rounded. Above that it
    // is in GB with two fixed decimals, so 1610612736 bytes give 1.50.
    if (size <= 1073741824)
        total += GroupThousands(size / 1048576) + " " + text("str_MB");
    else
        total += FormatNumber(static_cast<double>(size) / kGB, 2, 2, false) + " " + text("str_GB");
    total += " (" + text("str_Files") + " " + GroupThousands(totals.files) + ", " + text("str_Folders") + " " +
             GroupThousands(totals.folders) + ")";
    return total;
}

} // namespace Quorvex
