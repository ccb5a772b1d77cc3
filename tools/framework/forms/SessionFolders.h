// The folders of the open session as the browsers show them: paths in the
// engine's '\' form, the folder tree built by walking the session, and one
// folder listed as list entries with their sizes and the folder's totals.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/framework/forms/FolderTree.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/SessionEntryList.h"

namespace Quorvex {

class TQuorvexSDK;

// The desktop's type name for a file name by its extension, or of a folder.
using FileTypeNamer = std::function<std::string(const std::string& name, bool folder)>;

// A folder of the session as the engine lists it: "\\" or "\\A\\B\\".
std::string FolderArg(const std::string& dir);
// The path of an entry named name in the folder dir ("\\" the root).
std::string ChildPath(const std::string& dir, const std::string& name);

// The folders below dir added under their parent node of the tree (found
// by the root's caption followed by dir), recursively.
void BuildTree(TQuorvexSDK& burner, std::vector<FolderNode>& tree, const std::string& dir);

// The local time now as a date of the wrapper.
TDateTime LocalDateTimeNow();

struct FolderListing {
    // The folder listed: the one asked for, or the root when that one
    // could not be read.
    std::string path = "\\";
    std::vector<SessionEntry> entries;
    std::int64_t bytes = 0;
    int files = 0, folders = 0;
};

struct ListingContext {
    FileTypeNamer typeName;
    // The date shown for an entry that has none.
    TDateTime now = 0;
    NumberFormat format;
};

// One folder of the open session as unsorted list entries; each folder
// entry's size is the total of every file below it.
FolderListing ListSessionFolder(TQuorvexSDK& burner, const std::string& requested, const ListingContext& context);

// The totals words in the user's language, with those separators.
TotalsWords TranslatedTotalsWords(const FormServices& services, const NumberFormat& format);

// What a browser of a session shows: the folder tree, the tree node
// selected (its captions below the root), the listed folder and its
// entries, and the folder's totals text.
struct SessionBrowser {
    std::vector<FolderNode> tree;
    std::vector<std::string> node;
    SessionEntryList list;
    std::string currentPath = "\\";
    std::string dirTotals;

    // Lists dir (the root when dir cannot be read), sorted, and its totals.
    void List(TQuorvexSDK& burner, const std::string& dir, const ListingContext& context, const TotalsWords& words);
    // The tree node of the first selected entry when it is a folder below
    // the node shown (matched without regard to case); none otherwise.
    std::optional<std::vector<std::string>> SelectedChildFolder() const;
    // With ".." on top: the parent's node and the name of the folder left.
    bool ParentOfCurrent(std::vector<std::string>& parentNode, std::string& leftName) const;
    // Selects the entry of that caption; its index, or -1.
    int SelectNamed(const std::string& caption);
    const SessionEntry* FirstSelected() const;
};

} // namespace Quorvex
