/*
 * Holds the logic behind the dialogs that add files, edit the properties of entries and ask for a
 * line of text, and reaches the widgets only through view interfaces. Attach has to come first: it
 * stores the view that the other handlers use unchecked. The add dialog works on a current folder,
 * the filtered list of its entries and a selection of indices into that list; ShowFolder replaces
 * all three together, whether a folder, a breadcrumb or a filter was chosen. Its Attach reads the
 * settings that Closing writes back. The property and input dialogs hand their edits on only at
 * OK.
 */
#include "tools/framework/forms/ItemDialogs.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

namespace fs = std::filesystem;

namespace {

// Works on single UTF-16 units by fixed ranges, independent of the locale; a unit outside them,
// surrogates included, comes back unchanged.
char16_t LowerCasedLetter(char16_t c)
{
    // In these blocks the small letter lies 32 above the capital: 0x41 becomes 0x61, 0x410 becomes
    // 0x430. 0xD7 is the multiplication sign and 0x3A2 is unassigned, so both are left out.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    // The small form of this letter lies back in Latin-1, outside the pairs below.
    if (c == 0x178)
        return 0xFF;
    // Latin Extended-A pairs: capital then small, the run shifting by one
    // at U+0138 and U+0178.
    const bool evenPairs = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // 0x100 is even and becomes 0x101; 0x139 is odd and becomes 0x13A. A small letter has the
    // other parity and falls through.
    if ((evenPairs && c % 2 == 0) || (oddPairs && c % 2 == 1))
        return static_cast<char16_t>(c + 1);
    return c;
}

// The inverse of LowerCasedLetter over the same letters.
char16_t UpperCasedLetter(char16_t c)
{
    // 0x3C2, the final sigma, stays as it is, because the place 32 below it holds no letter; 0xF7
    // is the division sign.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    if (c == 0xFF)
        return 0x178;
    const bool evenPairs = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenPairs && c % 2 == 1) || (oddPairs && c % 2 == 0))
        return static_cast<char16_t>(c - 1);
    return c;
}

// Names that differ only in case compare equal at first, so the original bytes decide: "A.txt"
// comes before "a.txt" whatever order the directory gave them in.
bool NameOrder(const BrowserEntry& a, const BrowserEntry& b)
{
    const std::string left = LowerCased(a.name), right = LowerCased(b.name);
    return left != right ? left < right : a.name < b.name;
}

std::int64_t SecondsSinceEpoch(fs::file_time_type time)
{
    // The epoch of file_clock is up to the implementation, so the time is converted to the system
    // clock before its seconds are counted.
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

} // namespace

std::string LowerCased(const std::string& text)
{
    std::u16string wide = Utf8ToUtf16(text);
    for (char16_t& c : wide)
        c = LowerCasedLetter(c);
    return Utf16ToUtf8(wide);
}

std::u16string UpperCased(std::u16string text)
{
    for (char16_t& c : text)
        c = UpperCasedLetter(c);
    return text;
}

std::string UpperCased(const std::string& text)
{
    return Utf16ToUtf8(UpperCased(Utf8ToUtf16(text)));
}

// Gives "..", then the folders, then the files, each group in name order. Nothing is thrown for a
// folder that cannot be read: the loop ends at the first error and what was gathered so far is
// returned.
std::vector<BrowserEntry> ListFolder(const std::string& folder)
{
    std::vector<BrowserEntry> folders, files;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        BrowserEntry entry;
        entry.name = it->path().filename().string();
        entry.path = it->path().string();
        // Kept apart from the loop's own error, so that one entry that cannot be queried does not
        // end the listing.
        std::error_code ignored;
        // Follows symbolic links, so a link to a folder is listed as a folder.
        entry.folder = it->is_directory(ignored);
        if (!entry.folder && it->is_regular_file(ignored))
            entry.size = it->file_size(ignored);
        const auto written = it->last_write_time(ignored);
        // Reflects the time query alone, since a successful call clears the errors of the earlier
        // ones.
        entry.modified = ignored ? 0 : SecondsSinceEpoch(written);
        (entry.folder ? folders : files).push_back(std::move(entry));
    }
    std::sort(folders.begin(), folders.end(), NameOrder);
    std::sort(files.begin(), files.end(), NameOrder);
    std::vector<BrowserEntry> entries;
    const fs::path here(folder);
    // The root "/" has no relative part and so gets no ".."; "/home" gets one that leads to "/".
    if (here.has_relative_path())
        entries.push_back({"..", here.parent_path().string(), true, 0, 0});
    entries.insert(entries.end(), std::make_move_iterator(folders.begin()), std::make_move_iterator(folders.end()));
    entries.insert(entries.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    return entries;
}

// Compares endings without regard to case: "*.ISO" is cut to ".iso" and matches "Disc.iso", while
// "*" leaves an empty ending that matches every name. No masks at all also match every name.
bool MatchesMasks(const std::string& name, const std::vector<std::string>& masks)
{
    if (masks.empty())
        return true;
    auto lower = [](std::string text) {
        // std::tolower is undefined for negative values, hence the unsigned char for the bytes of
        // UTF-8 names.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const std::string lowered = lower(name);
    for (const std::string& mask : masks) {
        // Masks are "*" followed by an ending.
        const std::string ending = lower(mask.substr(mask.rfind('*') == std::string::npos ? 0 : mask.rfind('*') + 1));
        // The length test comes first because the subtraction would wrap around for a name shorter
        // than the ending.
        if (lowered.size() >= ending.size() &&
            lowered.compare(lowered.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

// ---- Tfrm_Add

Tfrm_Add::Tfrm_Add(TMainFormContract& main) : m_main(main) {}

// The filter must be set before this call, as it decides the caption, the settings sections and
// the masks used for the first listing.
void Tfrm_Add::Attach(IAddView& view)
{
    m_view = &view;
    const FormServices& services = m_main.Services();
    m_view->SetCaption(m_filter.caption.empty() ? services.Translate("Captions", "AddData", "Add files and folders")
                                                : m_filter.caption);
    m_view->SetButtonTexts(services.Translate("Buttons", "Add", "Add"),
                           services.Translate("Buttons", "Close", "Close"));
    m_view->SetViewItems({services.Translate("Strings", "Icons", "Icons"),
                          services.Translate("Strings", "List", "List"),
                          services.Translate("Strings", "Details", "Details")});
    m_view->SetAddEnabled(false);

    // LoadViewSettings
    using namespace AddDialogKeys;
    TSettingsFile settings(services.settingsPath);
    MakeFolder(settings.Path().substr(0, settings.Path().rfind('/')));
    settings.Load();
    const std::string windowSection = WindowSection();
    m_style = std::clamp(settings.ReadInteger(windowSection, kView, avDetails), 0, 2);
    const bool hasHeight = settings.Document().Value(windowSection, kHeight).has_value();
    const bool hasWidth = settings.Document().Value(windowSection, kWidth).has_value();
    // When only one of the two sizes was stored, the window keeps its present value for the other.
    if (hasHeight || hasWidth)
        m_view->SetSize(hasWidth ? settings.ReadInteger(windowSection, kWidth, 800) : m_view->Width(),
                        hasHeight ? settings.ReadInteger(windowSection, kHeight, 600) : m_view->Height());
    // The folder and the filter choice may come from a different section than the window's size
    // and style, which follow WindowSection.
    const std::string pathSection = m_filter.section.empty() ? kSection : m_filter.section;
    if (!m_filter.texts.empty()) {
        m_filterIndex = settings.ReadInteger(pathSection, "Filter", 0);
        // A stored index may not fit the present filters; ShowFolder uses it as a subscript into
        // the masks, so it has to be in range before the first listing.
        if (m_filterIndex < 0 || m_filterIndex >= static_cast<int>(m_filter.texts.size()))
            m_filterIndex = 0;
        m_view->SetFilterItems(m_filter.texts, m_filterIndex);
    }
    std::string folder = settings.ReadString(pathSection, kPath, "");
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        folder = m_main.Services().system.HomeFolder();
    ShowFolder(folder);
    m_view->SetViewStyle(m_style);
}

// Needs one list of masks for each filter text, as both are addressed by the same index.
void Tfrm_Add::ShowFolder(const std::string& folder)
{
    m_folder = folder;
    // The argument may refer to a string inside m_entries, as it does when EntryActivated calls,
    // so it must not be read after this assignment; use m_folder from here on.
    m_entries = ListFolder(folder);
    if (!m_filter.texts.empty()) {
        const std::vector<std::string>& masks = m_filter.masks[static_cast<std::size_t>(m_filterIndex)];
        // Folders stay whatever the masks say, so that the user can still walk through them. The
        // filtering precedes the display because the view reports its rows as indices into
        // m_entries.
        std::erase_if(m_entries, [&masks](const BrowserEntry& entry) {
            return !entry.folder && !MatchesMasks(entry.name, masks);
        });
    }
    // The old indices would point at other entries of the new list.
    m_selected.clear();
    m_view->ShowFolder(Crumbs(), m_entries);
    m_view->SetAddEnabled(false);
}

// For "/home/me" the crumbs lead to "/", "/home" and "/home/me"; BreadcrumbClicked builds the same
// list again to turn an index into a path.
std::vector<Breadcrumb> Tfrm_Add::Crumbs() const
{
    std::vector<Breadcrumb> crumbs{{"/", "/"}};
    fs::path walked("/");
    for (const fs::path& part : fs::path(m_folder).relative_path()) {
        // A trailing '/' yields an empty last part, which would give a crumb without a name.
        if (part.empty())
            continue;
        walked /= part;
        crumbs.push_back({part.string(), walked.string()});
    }
    return crumbs;
}

void Tfrm_Add::ViewChanged(int style)
{
    m_style = std::clamp(style, 0, 2);
    m_view->SetViewStyle(m_style);
}

void Tfrm_Add::FilterChosen(int index)
{
    if (index < 0 || index >= static_cast<int>(m_filter.texts.size()))
        return;
    m_filterIndex = index;
    ShowFolder(m_folder);
}

void Tfrm_Add::SelectionChanged(const std::vector<int>& selected)
{
    m_selected.clear();
    // Indices out of range are dropped here, which lets AddClicked use the stored ones without a
    // test.
    for (int index : selected)
        if (index >= 0 && index < static_cast<int>(m_entries.size()))
            m_selected.push_back(index);
    m_view->SetAddEnabled(!m_selected.empty());
}

// Opens folders only, and ".." counts as one, so activating it goes up a level.
void Tfrm_Add::EntryActivated(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()) || !m_entries[static_cast<std::size_t>(index)].folder)
        return;
    ShowFolder(m_entries[static_cast<std::size_t>(index)].path);
}

void Tfrm_Add::BreadcrumbClicked(int index)
{
    const std::vector<Breadcrumb> crumbs = Crumbs();
    if (index >= 0 && index < static_cast<int>(crumbs.size()))
        ShowFolder(crumbs[static_cast<std::size_t>(index)].path);
}

// Passes the paths on in list order, not in the order they were selected. ".." is left out, and
// with nothing else selected no call is made. The dialog stays open for further additions.
void Tfrm_Add::AddClicked()
{
    std::vector<int> order = m_selected;
    std::sort(order.begin(), order.end());
    std::vector<std::string> paths;
    for (int index : order) {
        const BrowserEntry& entry = m_entries[static_cast<std::size_t>(index)];
        if (entry.name != "..")
            paths.push_back(entry.path);
    }
    if (!paths.empty())
        m_main.AddFiles(paths);
}

// Has to run while the view still exists, because the size is read from it.
void Tfrm_Add::Closing()
{
    using namespace AddDialogKeys;
    TSettingsFile settings(m_main.Services().settingsPath);
    settings.Load();
    const std::string windowSection = WindowSection();
    settings.WriteInteger(windowSection, kView, m_style);
    // Uses the same sections as Attach, so each filter section remembers a folder of its own.
    if (m_filter.section.empty()) {
        settings.WriteString(kSection, kPath, m_folder);
    } else {
        if (!m_filter.texts.empty())
            settings.WriteInteger(m_filter.section, "Filter", m_filterIndex);
        settings.WriteString(m_filter.section, kPath, m_folder);
    }
    settings.WriteInteger(windowSection, kHeight, m_view->Height());
    settings.WriteInteger(windowSection, kWidth, m_view->Width());
    settings.Save();
}

// Attach and Closing both ask here, so the window keys are read from the section they were written
// to.
std::string Tfrm_Add::WindowSection() const
{
    return m_filter.ownWindowKeys && !m_filter.section.empty() ? m_filter.section : AddDialogKeys::kSection;
}

// ---- Tfrm_Properties

std::vector<std::string> PriorityItems(const FormServices& services)
{
    // The order matters: Tfrm_Properties::OkClicked uses the position in this list as the index
    // into kPriorityValues.
    return {services.Translate("v6.2", "VeryLow", "Very Low"), services.Translate("v6.2", "Low", "Low"),
            services.Translate("v6.2", "Normal", "Normal"), services.Translate("v6.2", "High", "High"),
            services.Translate("v6.2", "VeryHigh", "Very High")};
}

// Looks at direct children only, ignoring case; the first match wins, and the pointer refers to
// the parent's own child.
ICompilationNode* FindChildNode(const std::string& name, ICompilationNode& parent)
{
    const std::string wanted = LowerCased(name);
    for (int i = 0; i < parent.ChildCount(); ++i)
        if (LowerCased(parent.Child(i).Attribute("name")) == wanted)
            return &parent.Child(i);
    return nullptr;
}

Tfrm_Properties::Tfrm_Properties(TMainFormContract& main) : m_main(main) {}

void Tfrm_Properties::Attach(IPropertiesView& view)
{
    m_view = &view;
    const FormServices& services = m_main.Services();
    m_view->SetCaption(services.Translate("v2.1.2", "Properties2", "Properties"));
    // The texts shared with column headings carry no colon, so it is added here; "Source:" and
    // "Modified:" bring their own.
    m_view->SetTexts({services.Translate("Captions2", "DataColumn3", "Type") + ":",
                      services.Translate("Strings2", "Source", "Source:"),
                      services.Translate("Captions2", "DataColumn2", "Size") + ":",
                      services.Translate("v5.2", "Modified", "Modified:"),
                      services.Translate("v6.2", "Priority", "Priority") + ":"},
                     services.Translate("v2.1.2", "Hidden", "Hidden"), services.Translate("Buttons", "OK", "OK"));
    m_view->SetPriorityItems(PriorityItems(services));
    // The caller must have filled these fields before Attach, as they are copied to the view just
    // this once.
    m_view->SetFields(Name, Source, Size, Type, Modified);
    m_view->SetPriority(PriorityIndex);
    m_view->SetHidden(Hidden);
}

void Tfrm_Properties::Shown()
{
    std::error_code error;
    if (IsFolder)
        m_view->SetIconFor(Name, true);
    else if (!Source.empty() && fs::exists(Source, error))
        m_view->SetIconFor(Source, false);
    else
        m_view->SetIconFor(Name, false); // by name and extension
}

// Finds the entry by the caption selected in the main form at this moment; without a folder or a
// match nothing is changed and the form just closes.
void Tfrm_Properties::OkClicked()
{
    if (ICompilationNode* folder = m_main.GlobalNode())
        if (ICompilationNode* node = FindChildNode(m_main.SelectedFileCaption(), *folder)) {
            const int priority = m_view->Priority();
            // An index outside the list, such as -1 for no choice, leaves the priority as it was.
            if (priority >= 0 && priority < static_cast<int>(std::size(kPriorityValues)))
                node->SetAttribute("priority", kPriorityValues[priority]);
            node->SetAttribute("hidden", m_view->Hidden() ? "1" : "0");
        }
    m_view->Close();
}

// ---- Tfrm_MultiProperties

Tfrm_MultiProperties::Tfrm_MultiProperties(TMainFormContract& main) : m_main(main) {}

void Tfrm_MultiProperties::Attach(IMultiPropertiesView& view)
{
    m_view = &view;
    const FormServices& services = m_main.Services();
    m_view->SetCaption(services.Translate("v2.1.2", "Properties2", "Properties"));
    m_view->SetTexts({services.Translate("Strings", "Files", "Files:"),
                      services.Translate("Strings", "Folders", "Folders:"),
                      services.Translate("Captions2", "DataColumn2", "Size") + ":"},
                     services.Translate("v6.2", "Priority", "Priority") + ":",
                     services.Translate("v2.1.2", "Hidden", "Hidden"), services.Translate("Buttons", "OK", "OK"));
    m_view->SetPriorityItems(PriorityItems(services));
    m_view->SetFields(Name, Files, Folders, Size);
    // The list starts at its first item, whatever priorities the selected entries have.
    m_view->SetPriority(0);
}

// Both values go to the whole selection, even if the user changed neither; the priority is passed
// as the list index, not as an entry of kPriorityValues.
void Tfrm_MultiProperties::OkClicked()
{
    m_main.SetSelHidden(m_view->Hidden());
    m_main.SetSelPriority(m_view->Priority());
    m_view->Close();
}

// ---- Tfrm_Input

Tfrm_Input::Tfrm_Input(FormServices& services) : m_services(services) {}

void Tfrm_Input::Attach(IInputView& view)
{
    m_view = &view;
    m_view->SetCaption(Caption);
    m_view->SetLabel(Label);
    m_view->SetText(Text);
    m_view->SetButtonTexts(m_services.Translate("Buttons", "OK", "OK"),
                           m_services.Translate("Buttons", "Cancel", "Cancel"));
}

// Text is replaced only here, so after Cancel it still holds what the caller put in.
void Tfrm_Input::OkClicked()
{
    Text = m_view->Text();
    // Set before Close, so the answer is in place by the time the form goes away.
    m_accepted = true;
    m_view->Close();
}

void Tfrm_Input::CancelClicked()
{
    m_accepted = false;
    m_view->Close();
}

} // namespace Quorvex
