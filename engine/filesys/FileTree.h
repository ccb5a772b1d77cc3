#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/FSObject.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace FileSys {

// Result codes of the tree's path operations.
enum FileTreeResult : int {
    kTreeOk = 0,
    kTreeBadParameter = 2,
    kTreeBadSourcePath = 8,
    kTreeBadDestinationPath = 9,
    kTreeBadFileName = 10,
    kTreePathExists = 11,
    kTreeFileExists = 12,
    kTreeNotAllowed = 20,
};

// The compilation of a project: the root folder and the path operations of
// the exports that edit it. The tree resolves and checks paths; the change
// itself is left to a hook the project type overrides (the defaults refuse
// with 20).
class FileTree {
public:
    explicit FileTree(CallBacks* owner);
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;
    virtual ~FileTree();

    // Deletes every child and attribute of the root; 0.
    virtual int Clear();
    virtual int OnAddDir(Directory* destination, const KString& sourceFolder, const KString& mask,
                         std::uint32_t attributeFilter, bool recursive, int savePathMode);
    virtual int OnCreateDir(Directory* parent, const KString& name);
    virtual int OnRemoveDir(Directory* parent, Directory::iterator child);
    virtual int OnRenameDir(Directory* oldParent, Directory::iterator child, Directory* target, const KString& newName);
    virtual int OnAddFile(Directory* destination, const KString& sourcePath, const KString& name, int savePathMode);
    // length below 0: up to the end of the source.
    virtual int OnAddFileEx(Directory* destination, const KString& sourcePath, const KString& name, int savePathMode,
                            std::int64_t offset, std::int64_t length);
    virtual int OnRemoveFile(Directory* parent, Directory::iterator child);
    virtual int OnRenameFile(Directory* oldParent, Directory::iterator child, Directory* target,
                             const KString& newName);
    // True for a folder whose entries stand for positions (tracks): a
    // rename onto a sibling's name is passed to OnRenameFile, which moves
    // the entry to that place, instead of being refused.
    virtual bool RenamesOntoSiblings(const Directory&) const { return false; }
    // Project-defined; the tree never calls it.
    virtual int OnSetAttribute(FSObject* object, const AttributeKey* key, IAttribute* attribute);
    virtual int OnSetFileAttr(FSObject* object, std::uint32_t attributes);
    virtual int OnSetFileTimes(FSObject* object, const FileTimes& times);

    Directory* GetRoot() const { return m_root.get(); }
    // Deletes the current root and adopts the given one; a null root is
    // refused (false, the tree unchanged).
    bool SetRoot(std::unique_ptr<Directory> root);
    // The directory at the path; null when unknown or a file.
    Directory* GetParentDirectory(const KString& path) const;

    int AddDir(const KString& sourceFolder, const KString& destinationPath, const KString& mask,
               std::uint32_t attributeFilter, bool recursive, int savePathMode);
    int AddFile(const KString& sourcePath, const KString& destinationPath, const KString& name, int savePathMode);
    int AddFileEx(const KString& sourcePath, const KString& destinationPath, const KString& name, int savePathMode,
                  std::int64_t offset, std::int64_t length);
    int CreateDir(const KString& name, const KString& parentPath);
    // 11 when the path is a folder, else 9.
    int DirExists(const KString& path) const;
    int GetFileEntry(const KString& path, FileEntry& entry) const;
    int RemoveDir(const KString& path);
    int RemoveFile(const KString& folderPath, const KString& name);
    int RenameFile(const KString& oldPath, const KString& newPath);
    int RenameDir(const KString& oldPath, const KString& newPath);
    // kind: 1 file, 0 directory.
    int Rename(const KString& oldPath, const KString& newPath, int kind);
    int SetFileAttr(const KString& path, std::uint32_t attributes);
    int SetFileTimes(const KString& path, const FileTimes& times);
    int SetFileUserParam(const KString& path, std::uint32_t value);

protected:
    CallBacks* GetOwner() const { return m_owner; }
    // Held around each path operation above, from resolving the path to
    // the change: a project whose tree a thread of its own fills takes its
    // lock here. Must allow the same thread to take it again.
    virtual void LockTree() const {}
    virtual void UnlockTree() const {}

private:
    class TreeGuard;

    FSObject* Resolve(const KString& path) const;
    // The common checks of AddFile and AddFileEx: destination folder, source
    // file and the name on disc. The source is looked at here as well as in
    // the exports: the engine adds files of its own (an image to burn).
    int CheckAddedFile(const KString& sourcePath, const KString& destinationPath, const KString& name,
                       Directory*& destination, KString& discName) const;

    CallBacks* m_owner;
    std::unique_ptr<Directory> m_root;
};

// 2048-byte sectors of the file data below the directory: size rounded up,
// at least one per file with a source, none for files without one.
std::uint32_t CountFileSectors(const Directory& directory);
// Sum of the file sizes; subfolders added when recursive.
std::uint64_t GetTreeDataSize(const Directory& directory, bool recursive);

} // namespace FileSys
