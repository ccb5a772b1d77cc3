// The dialogs of the compilation tools' entries: adding files and folders
// from a file browser, the properties of one or several entries, and a
// one-line prompt.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

// Settings of the add dialog in korvane.ini.
namespace AddDialogKeys {
inline constexpr const char* kSection = "Korvane - Data";
inline constexpr const char* kView = "View";
inline constexpr const char* kHeight = "Height";
inline constexpr const char* kWidth = "Width";
inline constexpr const char* kPath = "Path";
} // namespace AddDialogKeys

enum AddViewStyle : int { avIcons = 0, avList = 1, avDetails = 2 };

struct BrowserEntry {
    std::string name; // ".." for the parent folder
    std::string path;
    bool folder = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970
};

// One step of the breadcrumb: its text and the folder it opens.
struct Breadcrumb {
    std::string text;
    std::string path;
};

// A tool's media filter of the add dialog: the items' texts with the file
// masks each shows, and the section that keeps the item chosen ("Filter")
// and the folder shown ("Path"). No texts: every file, no filter box.
struct AddDialogFilter {
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> masks;
    std::string section;
    // A dialog of the tool's own: its caption (translated; empty: the
    // compilation tools'), and the view and size kept in `section` too.
    std::string caption;
    bool ownWindowKeys = false;
};

class IAddView {
public:
    virtual ~IAddView() = default;
    // The filter box's items and the one chosen; hidden when there are none.
    virtual void SetFilterItems(const std::vector<std::string>& /*items*/, int /*selected*/) {}
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetButtonTexts(const std::string& add, const std::string& finish) = 0;
    virtual void SetViewItems(const std::vector<std::string>& items) = 0;
    virtual void SetViewStyle(int style) = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void ShowFolder(const std::vector<Breadcrumb>& crumbs, const std::vector<BrowserEntry>& entries) = 0;
    virtual void SetAddEnabled(bool enabled) = 0;
    virtual void Close() = 0;
};

class Tfrm_Add {
public:
    explicit Tfrm_Add(TMainFormContract& main);

    // Creation: texts, then the stored view, size and folder.
    // Before Attach: the tool's filter and where it keeps its folder.
    void SetFilter(AddDialogFilter filter) { m_filter = std::move(filter); }
    void Attach(IAddView& view);
    void ViewChanged(int style);
    void FilterChosen(int index);
    // The list's selection, as indexes of the entries shown, in list order.
    void SelectionChanged(const std::vector<int>& selected);
    // A double click: a folder (or "..") opens.
    void EntryActivated(int index);
    void BreadcrumbClicked(int index);
    void AddClicked();
    // Closing is always allowed; the view, folder and size are stored.
    void Closing();

    const std::string& Folder() const { return m_folder; }
    const std::vector<BrowserEntry>& Entries() const { return m_entries; }

private:
    void ShowFolder(const std::string& folder);
    std::vector<Breadcrumb> Crumbs() const;
    // Where the view and size are kept.
    std::string WindowSection() const;

    TMainFormContract& m_main;
    IAddView* m_view = nullptr;
    int m_style = avDetails;
    AddDialogFilter m_filter;
    int m_filterIndex = 0;
    std::string m_folder;
    std::vector<BrowserEntry> m_entries;
    std::vector<int> m_selected;
};

// A folder's entries as the add dialog lists them: ".." first (not at "/"),
// then folders, then files, each by name; hidden ones included. An
// unreadable folder lists only "..".
std::vector<BrowserEntry> ListFolder(const std::string& folder);
// A file name against masks such as "*.mp3", letter case aside; no masks
// match every name.
bool MatchesMasks(const std::string& name, const std::vector<std::string>& masks);

// The values of the "priority" attribute by priority-list index.
inline constexpr const char* kPriorityValues[] = {"0", "25", "50", "75", "100"};

class IPropertiesView : public ICaptionedView {
public:
    // Label texts in order: type, source, size, modified, priority (with
    // the colons), then the hidden box and the OK button.
    virtual void SetTexts(const std::vector<std::string>& labels, const std::string& hidden, const std::string& ok) = 0;
    virtual void SetPriorityItems(const std::vector<std::string>& items) = 0;
    virtual void SetFields(const std::string& name, const std::string& source, const std::string& size,
                           const std::string& type, const std::string& modified) = 0;
    virtual void SetPriority(int index) = 0;
    virtual int Priority() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    virtual bool Hidden() const = 0;
    // The icon the desktop shows for a path (which need not exist).
    virtual void SetIconFor(const std::string& path, bool folder) = 0;
    virtual void Close() = 0;
};

// The texts of the priority list, index 0 Very Low to 4 Very High.
std::vector<std::string> PriorityItems(const FormServices& services);

// The first child whose "name" equals the name, letters compared without
// case; none when no child matches.
ICompilationNode* FindChildNode(const std::string& name, ICompilationNode& parent);

// Letters of Latin, Greek and Cyrillic lower-cased; other text unchanged.
std::string LowerCased(const std::string& text);
// The same letters upper-cased.
std::string UpperCased(const std::string& text);
std::u16string UpperCased(std::u16string text);

class Tfrm_Properties {
public:
    explicit Tfrm_Properties(TMainFormContract& main);

    // Set by the caller before the dialog is shown.
    bool IsFolder = false;
    std::string Path;
    std::string Name, Source, Size, Type, Modified;
    int PriorityIndex = 2;
    bool Hidden = false;

    void Attach(IPropertiesView& view);
    void Shown();
    void OkClicked();

private:
    TMainFormContract& m_main;
    IPropertiesView* m_view = nullptr;
};

class IMultiPropertiesView : public ICaptionedView {
public:
    // Label texts: files, folders, size; then the priority label, the
    // hidden box and the OK button.
    virtual void SetTexts(const std::vector<std::string>& labels, const std::string& priority,
                          const std::string& hidden, const std::string& ok) = 0;
    virtual void SetPriorityItems(const std::vector<std::string>& items) = 0;
    virtual void SetFields(const std::string& name, const std::string& files, const std::string& folders,
                           const std::string& size) = 0;
    virtual void SetPriority(int index) = 0;
    virtual int Priority() const = 0;
    virtual bool Hidden() const = 0;
    virtual void Close() = 0;
};

class Tfrm_MultiProperties {
public:
    explicit Tfrm_MultiProperties(TMainFormContract& main);

    std::string Name, Files, Folders, Size;

    void Attach(IMultiPropertiesView& view);
    // OK stores the choice in the main form; any other way of closing
    // leaves the caller's presets.
    void OkClicked();

private:
    TMainFormContract& m_main;
    IMultiPropertiesView* m_view = nullptr;
};

class IInputView : public ICaptionedView {
public:
    virtual void SetLabel(const std::string& text) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;
    virtual void SetButtonTexts(const std::string& ok, const std::string& cancel) = 0;
    virtual void Close() = 0;
};

class Tfrm_Input {
public:
    explicit Tfrm_Input(FormServices& services);

    std::string Caption, Label, Text;

    void Attach(IInputView& view);
    void OkClicked();
    void CancelClicked();
    // True when the dialog ended with OK; Text then holds the answer.
    bool Accepted() const { return m_accepted; }

private:
    FormServices& m_services;
    IInputView* m_view = nullptr;
    bool m_accepted = false;
};

} // namespace Quorvex
