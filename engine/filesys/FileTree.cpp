/*
 * Carries out path-based operations on a tree of folders and files. A public call resolves its
 * paths to objects, checks names and conflicts, and then passes the change to an On... hook; the
 * defaults here refuse with kTreeNotAllowed, so a derived tree supplies the changes it supports.
 * Calls that reach a hook hold the tree lock from the lookup until the hook returns, because the
 * pointers and iterators they pass on depend on the tree staying as it is. The two functions at
 * the end add up the sizes below a folder.
 */
#include "engine/filesys/FileTree.h"

#include "discformat/SectorSizes.h"
#include "engine/support/host/CallBacks.h"
#include "engine/filesys/iso/FolderList.h"
#include "engine/filesys/iso/PathHelpers.h"
#include "engine/support/files/HostPath.h"
#include "engine/support/text/KPath.h"

namespace FileSys {

namespace {

// By path convention these mean the folder itself and its parent, so they cannot serve as names of
// objects.
bool IsDotName(const KString& name)
{
    return name == u"." || name == u"..";
}

FileTimes TimesNow()
{
    FileTimes times;
    times.SetNow();
    return times;
}

// At the last backslash; without one the folder is empty.
void SplitAtLastBackslash(const KString& path, KString& folder, KString& name)
{
    // \Music\a.mp3 gives \Music and a.mp3, while \a.mp3 and a.mp3 both give an empty folder. A
    // trailing backslash leaves the name empty.
    const int separator = path.ReverseFind(u'\\');
    if (separator < 0) {
        folder.Empty();
        name = path;
        return;
    }
    folder = path.Left(separator);
    name = path.Mid(separator + 1);
}

} // namespace

// Unlocks on every way out, early returns and exceptions included. Guards nest, since AddDir holds
// one while GetParentDirectory takes another, so LockTree must let the same thread lock again.
class FileTree::TreeGuard {
public:
    explicit TreeGuard(const FileTree& tree) : m_tree(tree) { m_tree.LockTree(); }
    ~TreeGuard() { m_tree.UnlockTree(); }
    TreeGuard(const TreeGuard&) = delete;
    TreeGuard& operator=(const TreeGuard&) = delete;

private:
    const FileTree& m_tree;
};

FileTree::FileTree(CallBacks* owner) : m_owner(owner), m_root(NewDirectory(TimesNow(), kAttributeDirectory)) {}

FileTree::~FileTree() = default;

int FileTree::Clear()
{
    m_root->Clear();
    return kTreeOk;
}

// AddDir calls this with a destination that is not null, but passes the source folder on without
// checking that it exists.
int FileTree::OnAddDir(Directory*, const KString&, const KString&, std::uint32_t, bool, int)
{
    return kTreeNotAllowed;
}

int FileTree::OnCreateDir(Directory*, const KString&)
{
    return kTreeNotAllowed;
}

int FileTree::OnRemoveDir(Directory*, Directory::iterator)
{
    return kTreeNotAllowed;
}

int FileTree::OnRenameDir(Directory*, Directory::iterator, Directory*, const KString&)
{
    return kTreeNotAllowed;
}

int FileTree::OnAddFile(Directory*, const KString&, const KString&, int)
{
    return kTreeNotAllowed;
}

// Offset and length arrive as the caller gave them, not checked against the size of the source
// file.
int FileTree::OnAddFileEx(Directory*, const KString&, const KString&, int, std::int64_t, std::int64_t)
{
    return kTreeNotAllowed;
}

int FileTree::OnRemoveFile(Directory*, Directory::iterator)
{
    return kTreeNotAllowed;
}

int FileTree::OnRenameFile(Directory*, Directory::iterator, Directory*, const KString&)
{
    return kTreeNotAllowed;
}

int FileTree::OnSetAttribute(FSObject*, const AttributeKey*, IAttribute*)
{
    return kTreeNotAllowed;
}

int FileTree::OnSetFileAttr(FSObject*, std::uint32_t)
{
    return kTreeNotAllowed;
}

int FileTree::OnSetFileTimes(FSObject*, const FileTimes&)
{
    return kTreeNotAllowed;
}

bool FileTree::SetRoot(std::unique_ptr<Directory> root)
{
    // Resolve and Clear use m_root without a test, so it must not become null. The old root goes
    // with the assignment, and pointers into it must not be used afterwards.
    if (!root)
        return false;
    m_root = std::move(root);
    return true;
}

FSObject* FileTree::Resolve(const KString& path) const
{
    return m_root->FindByPath(path);
}

// The path names the wanted folder itself, not something inside it. The guard ends on return, so a
// caller that goes on to use the pointer needs a guard of its own.
Directory* FileTree::GetParentDirectory(const KString& path) const
{
    TreeGuard guard(*this);
    FSObject* object = Resolve(path);
    return object ? object->AsDirectory() : nullptr;
}

int FileTree::AddDir(const KString& sourceFolder, const KString& destinationPath, const KString& mask,
                     std::uint32_t attributeFilter, bool recursive, int savePathMode)
{
    TreeGuard guard(*this);
    Directory* destination = GetParentDirectory(destinationPath);
    if (!destination)
        return kTreeBadDestinationPath;
    return OnAddDir(destination, sourceFolder, mask, attributeFilter, recursive, savePathMode);
}

// Shared by AddFile and AddFileEx, which hold the guard while they use the destination it returns.
// The first failed check decides the code, in the order destination, source, name. A name already
// taken in the folder is not looked for here and is left to the hook.
int FileTree::CheckAddedFile(const KString& sourcePath, const KString& destinationPath, const KString& name,
                             Directory*& destination, KString& discName) const
{
    destination = GetParentDirectory(destinationPath);
    if (!destination)
        return kTreeBadDestinationPath;
    if (!FileExists(sourcePath))
        return kTreeBadSourcePath;
    // With an empty name, a source of C:\docs\a.txt appears on the disc as a.txt.
    discName = name.IsEmpty() ? ExtractFileName(sourcePath) : name;
    if (IsDotName(discName))
        return kTreeBadFileName;
    return kTreeOk;
}

int FileTree::AddFile(const KString& sourcePath, const KString& destinationPath, const KString& name, int savePathMode)
{
    TreeGuard guard(*this);
    Directory* destination = nullptr;
    KString discName;
    const int result = CheckAddedFile(sourcePath, destinationPath, name, destination, discName);
    return result != kTreeOk ? result : OnAddFile(destination, sourcePath, discName, savePathMode);
}

int FileTree::AddFileEx(const KString& sourcePath, const KString& destinationPath, const KString& name,
                        int savePathMode, std::int64_t offset, std::int64_t length)
{
    TreeGuard guard(*this);
    Directory* destination = nullptr;
    KString discName;
    const int result = CheckAddedFile(sourcePath, destinationPath, name, destination, discName);
    return result != kTreeOk ? result : OnAddFileEx(destination, sourcePath, discName, savePathMode, offset, length);
}

int FileTree::CreateDir(const KString& name, const KString& parentPath)
{
    TreeGuard guard(*this);
    if (IsDotName(name))
        return kTreeBadFileName;
    Directory* parent = GetParentDirectory(parentPath);
    if (!parent)
        return kTreeBadDestinationPath;
    // A name already present counts as success and the hook is not called, so the call can be
    // repeated.
    if (parent->HasChild(name))
        return kTreeOk;
    return OnCreateDir(parent, name);
}

int FileTree::DirExists(const KString& path) const
{
    // A hit is reported as kTreePathExists, not as the kTreeOk that the other calls use.
    return GetParentDirectory(path) ? kTreePathExists : kTreeBadDestinationPath;
}

int FileTree::GetFileEntry(const KString& path, FileEntry& entry) const
{
    TreeGuard guard(*this);
    const FSObject* object = Resolve(KPath(path));
    if (!object)
        return kTreeBadSourcePath;
    object->GetFileEntry(entry);
    return kTreeOk;
}

int FileTree::RemoveDir(const KString& path)
{
    TreeGuard guard(*this);
    KString folderPath, name;
    // For \Music the folder part is empty, so a top-level folder is found only if FindByPath takes
    // an empty path as the root.
    SplitAtLastBackslash(path, folderPath, name);
    Directory* folder = GetParentDirectory(folderPath);
    if (!folder)
        return kTreeBadDestinationPath;
    auto child = folder->Find(name);
    if (child == folder->end())
        return kTreeBadDestinationPath;
    return OnRemoveDir(folder, child);
}

int FileTree::RemoveFile(const KString& folderPath, const KString& name)
{
    KString sourcePath;
    int result = kTreeOk;
    {
        TreeGuard guard(*this);
        Directory* folder = GetParentDirectory(folderPath);
        if (!folder)
            return kTreeBadDestinationPath;
        auto child = folder->Find(name);
        // IsFile returns an int, and only 1 means a file; a folder of that name is refused here.
        if (child == folder->end() || (*child)->IsFile() != 1)
            return kTreeBadFileName;
        // Copied before the hook runs, because the hook may destroy the file object and its path
        // is still needed for the host.
        sourcePath = (*child)->AsFile()->GetSourcePath();
        result = OnRemoveFile(folder, child);
    }
    // The host hears of it after the tree is let go.
    if (result == kTreeOk && m_owner) {
        KString fullPath = folderPath;
        if (fullPath.GetAtFromEnd(0) != u'\\')
            fullPath += u'\\';
        fullPath += name;
        m_owner->OnRemoveFile(fullPath, folderPath, sourcePath);
    }
    return result;
}

int FileTree::RenameFile(const KString& oldPath, const KString& newPath)
{
    return Rename(oldPath, newPath, 1);
}

int FileTree::RenameDir(const KString& oldPath, const KString& newPath)
{
    return Rename(oldPath, newPath, 0);
}

// The kind is the value IsFile must return for the old object, 1 for a file and 0 for a folder, so
// RenameDir on a file ends in kTreeBadSourcePath. It also moves: \A\x.txt to y.txt stays in \A,
// while \B\y.txt as the new path takes it to \B.
int FileTree::Rename(const KString& oldPath, const KString& newPath, int kind)
{
    TreeGuard guard(*this);
    KString oldFolderPath, oldName;
    SplitAtLastBackslash(oldPath, oldFolderPath, oldName);
    KString newFolderPath, newName;
    SplitAtLastBackslash(newPath, newFolderPath, newName);

    if (!IsValidFileName(newName, false))
        return kTreeBadDestinationPath;
    // Trailing blanks go before the lookups, so the conflict check and the hook see the same name.
    newName.TrimRight();
    if (newName.IsEmpty() && newFolderPath.IsEmpty())
        return kTreeBadParameter;

    Directory* oldFolder = GetParentDirectory(KPath(oldFolderPath));
    if (!oldFolder)
        return kTreeBadSourcePath;
    auto child = oldFolder->Find(oldName);
    if (child == oldFolder->end() || (*child)->IsFile() != kind)
        return kTreeBadSourcePath;
    if (IsDotName(newName))
        return kTreeBadFileName;

    Directory* target = oldFolder;
    if (!newFolderPath.IsEmpty()) {
        target = GetParentDirectory(KPath(newFolderPath));
        if (!target)
            return kTreeBadDestinationPath;
    }

    auto existing = target->Find(newName);
    // An unchanged name in the same folder succeeds without calling the hook. In another folder
    // any object of that name blocks the move, and RenamesOntoSiblings is not asked.
    if (target == oldFolder) {
        if ((*child)->GetName() == newName)
            return kTreeOk;
        // A case-only change finds the object itself; any other sibling of
        // that name would end up with two equal names in one folder.
        if (existing != target->end() && *existing != *child && !RenamesOntoSiblings(*target))
            return kTreeFileExists;
    } else if (existing != target->end()) {
        return kTreeFileExists;
    }

    // The iterator belongs to oldFolder. For a plain rename target is that same folder, so a hook
    // must cope with both being one.
    return kind == 1 ? OnRenameFile(oldFolder, child, target, newName) : OnRenameDir(oldFolder, child, target, newName);
}

int FileTree::SetFileAttr(const KString& path, std::uint32_t attributes)
{
    TreeGuard guard(*this);
    FSObject* object = Resolve(KPath(path));
    if (!object)
        return kTreeBadSourcePath;
    // The object may be a file or a folder; telling them apart is left to the hook.
    return OnSetFileAttr(object, attributes);
}

int FileTree::SetFileTimes(const KString& path, const FileTimes& times)
{
    TreeGuard guard(*this);
    FSObject* object = Resolve(KPath(path));
    if (!object)
        return kTreeBadSourcePath;
    return OnSetFileTimes(object, times);
}

int FileTree::SetFileUserParam(const KString& path, std::uint32_t value)
{
    TreeGuard guard(*this);
    FSObject* object = Resolve(KPath(path));
    if (!object)
        return kTreeBadSourcePath;
    // Set directly on the object and not through a hook, so this works even in a tree that refuses
    // the other changes.
    object->SetUserParam(value);
    return kTreeOk;
}

std::uint32_t CountFileSectors(const Directory& directory)
{
    std::uint32_t sectors = 0;
    for (const FSObject* child : directory) {
        if (const File* file = child->AsFile()) {
            // A file with no source path adds nothing, whatever its size.
            if (file->IsSourcePathEmpty())
                continue;
            const std::uint64_t size = file->GetSize();
            // Rounds up to whole sectors, and an empty file still counts as one. With sectors of
            // 2048 bytes, 2048 bytes take 1 and 2049 take 2.
            sectors += size == 0 ? 1
                                 : static_cast<std::uint32_t>((size + DiscFormat::kDataSectorSize - 1) /
                                                              DiscFormat::kDataSectorSize);
        } else if (const Directory* sub = child->AsDirectory()) {
            sectors += CountFileSectors(*sub);
        }
    }
    return sectors;
}

// Adds exact bytes with no rounding and, unlike CountFileSectors, includes files without a source
// path. Files of 1 and 2049 bytes give 2050 here, but 3 sectors of 2048 bytes there. Without
// recursive, subfolders add nothing.
std::uint64_t GetTreeDataSize(const Directory& directory, bool recursive)
{
    std::uint64_t total = 0;
    for (const FSObject* child : directory) {
        if (child->IsFile() == 1)
            total += child->GetSize();
        else if (recursive)
            if (const Directory* sub = child->AsDirectory())
                total += GetTreeDataSize(*sub, true);
    }
    return total;
}

} // namespace FileSys
