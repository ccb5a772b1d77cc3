// The registry behind the host's browsing of recorded sessions and project
// trees. Hosts get plain numbers: a handle is an index into this table,
// never an object address, so a stale or forged handle is only ever an
// unknown one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileEntry.h"
#include "engine/filesys/read/VolumeRecords.h"
#include "engine/support/text/KString.h"

namespace DrvLib {
class MMDevice;
class IDiscID;
} // namespace DrvLib

namespace FileSys {

class FileTree;
class ISOSessionInfoAttr;

// The file system a session is opened as (and was found as).
enum class SessionFileSystemKind : std::int32_t {
    ISO9660 = 0,
    Joliet = 1,
    UDF = 2,
    Boot = 3,
    Automatic = 4,
    RockRidge = 5,
};

using TreeHandle = std::uint32_t;
inline constexpr TreeHandle kNoHandle = 0;

class DirectoryHandleTable {
public:
    DirectoryHandleTable();
    ~DirectoryHandleTable();
    DirectoryHandleTable(const DirectoryHandleTable&) = delete;
    DirectoryHandleTable& operator=(const DirectoryHandleTable&) = delete;

    // Session -1 is the last one. 0 with handle kNoHandle when the disc is
    // blank or holds no such file system; 4 without a device; else the
    // reader's or the drive's code.
    int OpenSession(DrvLib::MMDevice* device, int session, SessionFileSystemKind kind, TreeHandle& handle);
    // The project's own tree (which stays the project's). 0, or 4.
    int OpenProjectTree(FileTree* project, TreeHandle& handle);
    bool CloseSession(TreeHandle session);
    bool AddRef(TreeHandle session);

    // An empty path opens the root. kNoHandle for an unknown session or a
    // path that names no folder.
    TreeHandle OpenDirectory(TreeHandle session, const KString& path);
    bool CloseDirectory(TreeHandle directory);
    // 0, or 3 for an unknown handle.
    int GetNumberOfFiles(TreeHandle directory, std::uint32_t& count);
    // 0, 2 for an unknown handle, 168 for an index out of range.
    int ReadDirectory(TreeHandle directory, int index, FileEntry& entry);

    // Reads up to length bytes of the file at the offset. 0 with the bytes
    // read; 2 unknown handle or path, 7 no file name, or the drive's code
    // when a read failed.
    int ReadFileContents(DrvLib::MMDevice* device, TreeHandle session, const KString& path, std::uint64_t offset,
                         void* buffer, std::uint32_t length, std::uint32_t& bytesRead);
    // Fills an ExtentTableHeader and its entries. 26 with the size needed
    // when the buffer is missing or short.
    int GetFileAllocationTable(TreeHandle session, const KString& path, std::uint8_t* table, std::uint32_t& size);

    // What the session's ISO volume descriptor says: 0, 1 when the session has
    // none, 2 for an unknown handle.
    int FindISOSessionInfo(TreeHandle session, const ISOSessionInfoAttr*& info);
    // 0, 1 when the session has no such data, 2 for an unknown handle.
    int GetUDFVolumeInformation(TreeHandle session, UDFVolumeInformation& out);
    int GetBootVolumeInformation(TreeHandle session, BootVolumeInformation& out);

    // The tree behind a session handle (for the import job), or null.
    Directory* SessionRoot(TreeHandle session) const;
    // The file system a session was read as.
    bool SessionKind(TreeHandle session, SessionFileSystemKind& kind) const;

    // Drops the handles of a project's tree before the project goes.
    void ForgetProject(const FileTree* project);
    // Deletes every disc session's tree and every entry.
    void Clear();

private:
    struct DiscIdentity;
    struct DirectoryEntry {
        Directory* directory = nullptr;
        KString path;
        std::int32_t references = 0;
    };
    struct SessionEntry;

    SessionEntry* FindSession(TreeHandle handle) const;
    SessionEntry* FindOpenSession(TreeHandle handle) const;
    DirectoryEntry* FindDirectory(TreeHandle handle, SessionEntry** owner = nullptr) const;
    static Directory* FindByPath(Directory& start, const KString& path);
    File* FindFile(SessionEntry& session, const KString& path, int& error) const;
    TreeHandle Register(std::unique_ptr<SessionEntry> entry);
    void Remove(TreeHandle handle);

    std::map<TreeHandle, std::unique_ptr<SessionEntry>> m_sessions;
    std::map<TreeHandle, TreeHandle> m_directoryOwner; // directory handle -> session handle
    TreeHandle m_nextHandle = 1;
};

} // namespace FileSys
