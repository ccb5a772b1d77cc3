/*
 * Reads folders of the open session through the burner and turns them into a tree and into list
 * rows with totals. Paths are kept as UTF-8 and built by ChildPath without a trailing backslash;
 * FolderArg adds it just before a call to the burner. SessionBrowser::List fills the list for one
 * folder, and the other browser methods relate its rows to the tree. List sets currentPath but
 * leaves node alone, so the caller has to keep the two on the same folder.
 */
#include "tools/framework/forms/SessionFolders.h"

#include <ctime>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/ItemDialogs.h"

#include <algorithm>

namespace Quorvex {

namespace {

std::string WithoutTrailingBackslash(std::string path)
{
    // The length check keeps the root "\" from becoming empty.
    if (path.size() > 1 && path.back() == '\\')
        path.pop_back();
    return path;
}

} // namespace

TDateTime LocalDateTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // timegm takes the local clock parts as if they were UTC, so the result counts local
    // wall-clock days from 30 December 1899, with 25569 being 1 January 1970. ShortDateTimeText
    // reverses it the same way.
    return 25569.0 + static_cast<double>(timegm(&local)) / 86400.0;
}

std::string FolderArg(const std::string& dir)
{
    // "\A" becomes "\A\", an empty dir becomes "\", and a path that already ends in a backslash is
    // left as it is.
    return dir.empty() || dir.back() != '\\' ? dir + "\\" : dir;
}

std::string ChildPath(const std::string& dir, const std::string& name)
{
    // The root adds nothing of its own, so "A" in "\" gives "\A" with a single backslash. Any
    // other dir must come without a trailing one.
    return (dir == "\\" ? std::string() : dir) + "\\" + name;
}

void BuildTree(TQuorvexSDK& burner, std::vector<FolderNode>& tree, const std::string& dir)
{
    if (tree.empty())
        return;
    // An empty dir stands for the root: the lookup is then the bare root caption, and the first
    // level gets paths such as "\A". A folder that cannot be found or read just stays without
    // children, and the walk goes on with its siblings.
    FolderNode* parent = FindTreeNodeByPath(tree, tree.front().caption + dir);
    TFileEntryArray contents;
    if (!parent || !burner.LoadDirectory(Utf8ToUtf16(FolderArg(dir)), contents))
        return;
    std::vector<std::string> folders;
    // Names that IsWalkableName refuses are neither added nor descended into.
    for (const TFileEntry& entry : contents)
        if (entry.Attrib.Contains(ftDirectory) && IsWalkableName(entry.FileName))
            folders.push_back(Utf16ToUtf8(entry.FileName));
    parent->children.reserve(folders.size());
    for (const std::string& name : folders)
        parent->children.push_back(FolderNode{name, {}});
    // Nodes are added before recursing, so no pointer into the tree moves.
    for (const std::string& name : folders)
        BuildTree(burner, tree, ChildPath(dir, name));
}

FolderListing ListSessionFolder(TQuorvexSDK& burner, const std::string& requested, const ListingContext& context)
{
    FolderListing listing;
    const std::string dir = requested.empty() ? "\\" : requested;
    TFileEntryArray contents;
    const bool listed = burner.LoadDirectory(Utf8ToUtf16(FolderArg(dir)), contents);
    if (!listed)
        burner.LoadDirectory(u"\\", contents);
    listing.path = listed ? dir : std::string(1, '\\');
    // The namer is optional, and the folder type is asked for once because it does not depend on
    // the name.
    const std::string folderType = context.typeName ? context.typeName("", true) : std::string();
    // A requested "\A\" is trimmed to "\A", or its children would get a doubled backslash in their
    // paths.
    const std::string parent = WithoutTrailingBackslash(listing.path);
    for (const TFileEntry& entry : contents) {
        const std::string name = Utf16ToUtf8(entry.FileName);
        const std::string path = ChildPath(parent, name);
        const TDateTime date = entry.DateTime > 0 ? entry.DateTime : context.now;
        SessionEntry row;
        row.caption = name;
        row.date = date;
        std::int64_t size = 0;
        if (entry.Attrib.Contains(ftDirectory)) {
            // Left out before anything is counted, so a refused name affects neither the counts
            // nor the bytes.
            if (!IsWalkableName(entry.FileName))
                continue;
            size = burner.GetDirectoryTotalSize(Utf8ToUtf16(FolderArg(path)));
            row.icon = EntryIcon::Folder;
            // The order has to match EntryColumn. The size goes in twice: grouped for display, and
            // as bare digits for SessionEntry::Size. The closing "0" is what makes IsFolder true.
            row.columns = {GroupedNumber(static_cast<double>(size), context.format),
                           folderType,
                           ShortDateTimeText(date),
                           std::to_string(size),
                           "",
                           path,
                           "0"};
            ++listing.folders;
        } else {
            size = entry.FileSize;
            row.icon = EntryIcon::File;
            row.columns = {GroupedNumber(static_cast<double>(size), context.format),
                           context.typeName ? context.typeName(name, false) : std::string(),
                           ShortDateTimeText(date),
                           std::to_string(size),
                           Utf16ToUtf8(entry.FileOrigin),
                           path,
                           "1"};
            ++listing.files;
        }
        // Folder sizes are added as well, so the total covers everything below the folder, not
        // just the files directly in it.
        listing.bytes += size;
        listing.entries.push_back(std::move(row));
    }
    return listing;
}

TotalsWords TranslatedTotalsWords(const FormServices& services, const NumberFormat& format)
{
    TotalsWords words;
    words.format = format;
    words.totalSize = services.Translate("v11.1", "TotalSize", "Total size:");
    words.files = services.Translate("Strings", "Files", "Files:");
    words.folders = services.Translate("Strings", "Folders", "Folders:");
    words.selected = services.Translate("Strings", "Selected", "Selected:");
    // In the order of the SizeUnits fields: bytes, KB, MB, GB.
    words.units = {services.Translate("Strings2", "Bytes", "bytes"), services.Translate("Strings2", "KB", "KB"),
                   services.Translate("Strings2", "MB", "MB"), services.Translate("Strings2", "GB", "GB")};
    return words;
}

void SessionBrowser::List(TQuorvexSDK& burner, const std::string& dir, const ListingContext& context,
                          const TotalsWords& words)
{
    // Replacing the rows through Entries() would leave the old selection totals standing, so they
    // are reset here first.
    list.Clear();
    FolderListing listing = ListSessionFolder(burner, dir, context);
    currentPath = listing.path;
    list.Entries() = std::move(listing.entries);
    // The rows hold no added ".." yet; it has to go in after this sort to stay on top.
    list.Sort();
    dirTotals = FolderTotalsText(listing.bytes, listing.files, listing.folders, words);
}

const SessionEntry* SessionBrowser::FirstSelected() const
{
    // The result points into the list, so it must not be used after the rows are sorted or
    // replaced.
    const auto& entries = list.Entries();
    const auto it = std::find_if(entries.begin(), entries.end(), [](const SessionEntry& e) { return e.selected; });
    return it == entries.end() ? nullptr : &*it;
}

std::optional<std::vector<std::string>> SessionBrowser::SelectedChildFolder() const
{
    const SessionEntry* entry = FirstSelected();
    if (!entry || !entry->IsFolder() || entry->IsUpEntry() || tree.empty())
        return std::nullopt;
    // With a root caption "Disc" and node {"A", "B"} this builds "Disc\A\B", the same form
    // BuildTree looks up.
    std::string nodePath = tree.front().caption;
    for (const std::string& caption : node)
        nodePath += "\\" + caption;
    const FolderNode* shown = FindTreeNodeByPath(tree, nodePath);
    if (!shown)
        return std::nullopt;
    const std::string wanted = LowerCased(entry->caption);
    for (const FolderNode& child : shown->children)
        if (LowerCased(child.caption) == wanted) {
            std::vector<std::string> path = node;
            // The tree's own spelling is returned, not the row's, so the path matches the node's
            // captions exactly.
            path.push_back(child.caption);
            return path;
        }
    return std::nullopt;
}

bool SessionBrowser::ParentOfCurrent(std::vector<std::string>& parentNode, std::string& leftName) const
{
    // A ".." on top is the only sign of a parent used here; without it both outputs stay
    // untouched.
    const auto& entries = list.Entries();
    if (entries.empty() || !entries.front().IsUpEntry())
        return false;
    // From "\A\B\" the name left is "B"; without the trim, the part after the last backslash would
    // be empty.
    const std::string current = WithoutTrailingBackslash(currentPath);
    leftName = current.substr(current.find_last_of('\\') + 1);
    parentNode = node;
    if (!parentNode.empty())
        parentNode.pop_back();
    return true;
}

// The first row with exactly this caption is added to the selection. Case counts here, and rows
// already selected stay selected.
int SessionBrowser::SelectNamed(const std::string& caption)
{
    for (std::size_t i = 0; i < list.Entries().size(); ++i)
        if (list.Entries()[i].caption == caption) {
            list.Select(i, true);
            return static_cast<int>(i);
        }
    return -1;
}

} // namespace Quorvex
