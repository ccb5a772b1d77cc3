/*
 * Gives out numeric handles for the directory trees of disc sessions and projects, and for folders
 * inside them. Opening a session finds a matching open entry or reads a new tree; opening a folder
 * walks the path from that tree's root. Each session entry holds its folder entries, while
 * m_directoryOwner leads from a folder handle back to its session, and both kinds of handle come
 * from one counter. Lookups check reference counts and, for projects, whether the tree still
 * matches. Closing only lowers counts; an entry and its tree go when a later open replaces it, or
 * through ForgetProject or Clear.
 */
#include "engine/filesys/read/DirectoryHandleTable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/DiscID.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/filesys/FileTree.h"
#include "engine/filesys/read/ISOSessionReader.h"
#include "engine/filesys/read/SessionAttributes.h"
#include "engine/filesys/read/SessionDetection.h"
#include "engine/filesys/read/SessionFileData.h"
#include "engine/filesys/read/UDFSessionReader.h"
#include "engine/filesys/udf/UDFFileReader.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/HostPath.h"
#include "engine/support/text/KPath.h"

namespace FileSys {

// What tells one disc from another in the same drive: the drive, the
// disc's own identity when the device gives one, and always the number of
// tracks and the sector of the first volume descriptor (a disc that got a
// new session, or another disc, differs there).
struct DirectoryHandleTable::DiscIdentity {
    KString drive;
    std::unique_ptr<DrvLib::IDiscID> discId;
    std::uint16_t tracks = 0;
    std::vector<std::uint8_t> descriptorSector;

    static DiscIdentity Of(DrvLib::MMDevice& device)
    {
        DiscIdentity identity;
        device.GetName(identity.drive);
        identity.discId.reset(device.GetDiscID());
        identity.tracks = DrvLib::GetTrackCount(device);
        identity.descriptorSector.assign(kIsoSectorBytes, 0);
        DrvLib::ScsiBuffer data(identity.descriptorSector.data(), kIsoSectorBytes);
        // A failed read leaves the sector empty, so it equals only another sector that could not
        // be read.
        if (!device.Read10(16, 1, data))
            identity.descriptorSector.clear();
        return identity;
    }

    bool IsSame(const DiscIdentity& other) const
    {
        if (drive != other.drive || tracks != other.tracks || descriptorSector != other.descriptorSector)
            return false;
        if (discId && other.discId)
            return discId->IsSameDisc(other.discId.get());
        // Without an identity on both sides the earlier comparison decides, but only if both lack
        // one. A disc with an identity never matches one without.
        return !discId && !other.discId;
    }
};

// One opened tree. For a disc session project is null and ownedTree keeps the nodes alive; for a
// project the nodes belong to the FileTree and root is the root seen at opening. references counts
// the openers, and an entry at 0 is closed but still in the table. handleOf is the reverse of
// directories, so that one folder has one handle.
struct DirectoryHandleTable::SessionEntry {
    std::int32_t session = 0;
    FileTree* project = nullptr;
    SessionFileSystemKind kind = SessionFileSystemKind::Automatic;
    std::int32_t references = 0;
    std::unique_ptr<Directory> ownedTree; // disc sessions only
    Directory* root = nullptr;
    DiscIdentity identity;
    std::map<TreeHandle, DirectoryEntry> directories;
    std::map<const Directory*, TreeHandle> handleOf;
};

namespace {

// Reads one view of the session; null when the session has none.
std::unique_ptr<Directory> ReadView(DrvLib::MMDevice& device, int session, SessionFileSystemKind kind,
                                    SessionFileSystemKind& found)
{
    if (kind == SessionFileSystemKind::UDF || kind == SessionFileSystemKind::Automatic) {
        found = SessionFileSystemKind::UDF;
        // An explicit UDF request ends here even without a tree; Automatic goes on to the ISO
        // views.
        if (auto tree = OpenUDFSession(device, session); tree || kind == SessionFileSystemKind::UDF)
            return tree;
    }
    if (static_cast<int>(kind) < 0 || static_cast<int>(kind) > 5)
        return nullptr;
    ISOSessionReader reader(device, session);
    switch (kind) {
    case SessionFileSystemKind::ISO9660: found = kind; return reader.OpenPrimary();
    case SessionFileSystemKind::Joliet: found = kind; return reader.OpenJoliet();
    case SessionFileSystemKind::Boot: found = kind; return reader.OpenBoot();
    case SessionFileSystemKind::RockRidge: found = kind; return reader.OpenRockRidge();
    default: break;
    }
    // Automatic prefers the views with richer names and falls back to the plain ISO tree. found is
    // set before each attempt, so it names the view returned; when the result is null it means
    // nothing.
    found = SessionFileSystemKind::RockRidge;
    if (auto tree = reader.OpenRockRidge())
        return tree;
    found = SessionFileSystemKind::Joliet;
    if (auto tree = reader.OpenJoliet())
        return tree;
    found = SessionFileSystemKind::ISO9660;
    return reader.OpenPrimary();
}

// The field is zeroed first, so a shorter text is followed by zeros. A text of units or more
// characters is cut and fills the field with no zero at the end.
void CopyText(char16_t* field, int units, const KString& text)
{
    std::memset(field, 0, sizeof(char16_t) * units);
    const int count = std::min(units, text.GetLength());
    std::memcpy(field, text.WideStr(), sizeof(char16_t) * count);
}

} // namespace

DirectoryHandleTable::DirectoryHandleTable() = default;

DirectoryHandleTable::~DirectoryHandleTable()
{
    Clear();
}

TreeHandle DirectoryHandleTable::Register(std::unique_ptr<SessionEntry> entry)
{
    const TreeHandle handle = m_nextHandle++;
    m_sessions[handle] = std::move(entry);
    return handle;
}

void DirectoryHandleTable::Remove(TreeHandle handle)
{
    auto it = m_sessions.find(handle);
    if (it == m_sessions.end())
        return;
    // The folder handles must leave the owner map while their session entry still exists, since
    // that entry holds the only list of them. Erasing the entry then frees a disc tree, and
    // pointers into it end there.
    for (const auto& directory : it->second->directories)
        m_directoryOwner.erase(directory.first);
    m_sessions.erase(it);
}

// Also finds closed entries, those with 0 references. It reads the project's current root, so a
// project has to be dropped with ForgetProject before its FileTree is destroyed.
DirectoryHandleTable::SessionEntry* DirectoryHandleTable::FindSession(TreeHandle handle) const
{
    const auto it = m_sessions.find(handle);
    if (it == m_sessions.end())
        return nullptr;
    SessionEntry* entry = it->second.get();
    // A project that was cleared has a new root: its old handles are gone.
    if (entry->project && entry->root != entry->project->GetRoot())
        return nullptr;
    return entry;
}

DirectoryHandleTable::SessionEntry* DirectoryHandleTable::FindOpenSession(TreeHandle handle) const
{
    SessionEntry* entry = FindSession(handle);
    return entry && entry->references > 0 ? entry : nullptr;
}

// Goes from the folder handle to its session and then to the folder entry. The session's own count
// needs no test here, because the last CloseSession sets the counts of its folders to 0.
DirectoryHandleTable::DirectoryEntry* DirectoryHandleTable::FindDirectory(TreeHandle handle, SessionEntry** owner) const
{
    const auto it = m_directoryOwner.find(handle);
    if (it == m_directoryOwner.end())
        return nullptr;
    SessionEntry* session = FindSession(it->second);
    if (!session)
        return nullptr;
    auto directory = session->directories.find(handle);
    if (directory == session->directories.end() || directory->second.references <= 0)
        return nullptr;
    // A project's tree changes under its handles: a folder that was removed
    // or moved is no longer the one its path names.
    if (session->project && FindByPath(*session->root, directory->second.path) != directory->second.directory)
        return nullptr;
    if (owner)
        *owner = session;
    return &directory->second;
}

// A return of 0 does not mean a tree was opened: no sessions, an empty disc or a missing view also
// return 0 and leave handle at kNoHandle. Callers have to test the handle.
int DirectoryHandleTable::OpenSession(DrvLib::MMDevice* device, int session, SessionFileSystemKind kind,
                                      TreeHandle& handle)
{
    handle = kNoHandle;
    if (device == nullptr)
        return ErrGeneral;
    try {
        if (session == -1) {
            // Session numbers start at 1, so the count is also the number of the last session:
            // with three sessions, -1 becomes 3.
            session = DrvLib::GetSessionCount(*device);
            if (session == 0)
                return 0;
        }
        DiscIdentity identity = DiscIdentity::Of(*device);
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            SessionEntry& entry = *it->second;
            if (entry.project != nullptr || entry.session != session)
                continue;
            // A closed entry with this number is dropped and the session is read afresh. The
            // search must stop here, because erasing the entry ends the iterator.
            if (entry.references == 0) {
                Remove(it->first);
                break;
            }
            if (!entry.identity.IsSame(identity))
                continue; // the same number on another disc
            // Entries store the view that was found, not the one asked for. A tree opened as
            // Automatic that turned out to be Joliet thus also serves a later request for Joliet,
            // and Automatic accepts whatever view is open.
            if (entry.kind == kind || kind == SessionFileSystemKind::Automatic) {
                ++entry.references;
                handle = it->first;
                return 0;
            }
        }
        // Overwritable media are asked about session 1 before anything is read; a failed detection
        // or an empty medium ends with no handle.
        if (device->GetMediumType().IsOverwritable()) {
            DetectedFileSystems found;
            if (DetectSessionFileSystem(device, 1, found) != 0 || found.kind == DetectedFileSystems::Empty)
                return 0;
        }
        SessionFileSystemKind foundKind = kind;
        std::unique_ptr<Directory> tree = ReadView(*device, session, kind, foundKind);
        if (!tree)
            return 0;
        auto entry = std::make_unique<SessionEntry>();
        entry->session = session;
        entry->kind = foundKind;
        entry->references = 1;
        // Taken before the move, which leaves tree null.
        entry->root = tree.get();
        entry->ownedTree = std::move(tree);
        entry->identity = std::move(identity);
        handle = Register(std::move(entry));
        return 0;
    } catch (const KException& e) {
        return FailureCode(e.code);
    } catch (const std::bad_alloc&) {
        // A half-read tree is never handed out as if it were whole.
        return ErrGeneral;
    }
}

// A project has at most one entry. It is shared while it is open and the project keeps its root;
// otherwise it is removed together with its folder handles, and a new handle is given.
int DirectoryHandleTable::OpenProjectTree(FileTree* project, TreeHandle& handle)
{
    handle = kNoHandle;
    if (project == nullptr || project->GetRoot() == nullptr)
        return ErrGeneral;
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        SessionEntry& entry = *it->second;
        if (entry.project != project)
            continue;
        if (entry.references > 0 && entry.root == project->GetRoot()) {
            ++entry.references;
            handle = it->first;
            return 0;
        }
        Remove(it->first);
        break;
    }
    auto entry = std::make_unique<SessionEntry>();
    entry->project = project;
    entry->references = 1;
    entry->root = project->GetRoot();
    handle = Register(std::move(entry));
    return 0;
}

// With two references the first close only counts down; the second closes the session and its
// folder handles at once. The entry and its tree stay in memory, so pointers into the tree do not
// end here.
bool DirectoryHandleTable::CloseSession(TreeHandle session)
{
    SessionEntry* entry = FindOpenSession(session);
    if (!entry)
        return false;
    if (entry->references < 2) {
        entry->references = 0;
        for (auto& directory : entry->directories)
            directory.second.references = 0;
    } else {
        --entry->references;
    }
    return true;
}

// FindSession accepts a closed entry, so this can open it again from 0. Its folder handles stay
// closed until OpenDirectory is called for them.
bool DirectoryHandleTable::AddRef(TreeHandle session)
{
    SessionEntry* entry = FindSession(session);
    if (!entry)
        return false;
    ++entry->references;
    return true;
}

// Follows the path one folder at a time: for \a\b it looks up a in start, then b in a. An empty
// path or a lone backslash gives start itself. A missing name or a file on the way gives null.
Directory* DirectoryHandleTable::FindByPath(Directory& start, const KString& path)
{
    KPath rest(path);
    Directory* current = &start;
    // The guard bounds the walk should a path never become empty.
    for (int guard = 0; !rest.IsEmpty() && rest != u"\\"; ++guard) {
        const KString name = rest.GetFirstComponent();
        if (name.IsEmpty() || guard > 4096)
            return nullptr;
        auto found = current->Find(name);
        if (found == current->end() || (*found)->AsDirectory() == nullptr)
            return nullptr;
        current = (*found)->AsDirectory();
        rest.RemoveFirstComponent();
    }
    return current;
}

TreeHandle DirectoryHandleTable::OpenDirectory(TreeHandle session, const KString& path)
{
    SessionEntry* entry = FindOpenSession(session);
    if (!entry)
        return kNoHandle;
    Directory* directory = path.IsEmpty() ? entry->root : FindByPath(*entry->root, path);
    if (!directory)
        return kNoHandle;
    // A folder opened before keeps its handle, even after its count fell to 0; only the count goes
    // up.
    if (auto known = entry->handleOf.find(directory); known != entry->handleOf.end()) {
        ++entry->directories[known->second].references;
        return known->second;
    }
    const TreeHandle handle = m_nextHandle++;
    // The three maps must be filled together: FindDirectory reads the first, reuse depends on the
    // second, and the third leads back to the session. The path is kept so that a project folder
    // can be looked up again.
    entry->directories[handle] = DirectoryEntry{directory, path, 1};
    entry->handleOf[directory] = handle;
    m_directoryOwner[handle] = session;
    return handle;
}

bool DirectoryHandleTable::CloseDirectory(TreeHandle directory)
{
    const auto owner = m_directoryOwner.find(directory);
    if (owner == m_directoryOwner.end())
        return false;
    // FindDirectory is not used here: it refuses a project folder that was moved or removed, and
    // such a handle must still be closable.
    SessionEntry* session = FindSession(owner->second);
    if (!session)
        return false;
    DirectoryEntry& entry = session->directories[directory];
    if (entry.references <= 0)
        return false;
    --entry.references;
    return true;
}

int DirectoryHandleTable::GetNumberOfFiles(TreeHandle directory, std::uint32_t& count)
{
    const DirectoryEntry* entry = FindDirectory(directory);
    if (!entry)
        return ErrBadRequest;
    count = static_cast<std::uint32_t>(entry->directory->GetSize());
    return 0;
}

int DirectoryHandleTable::ReadDirectory(TreeHandle directory, int index, FileEntry& out)
{
    const DirectoryEntry* entry = FindDirectory(directory);
    if (!entry)
        return ErrBadParameter;
    // The negative test comes first, since the cast would turn -1 into a huge unsigned number.
    if (index < 0 || std::uint64_t(index) >= entry->directory->GetSize())
        return ErrInvalidDirectoryIndex;
    (*(entry->directory->begin() + index))->GetFileEntry(out);
    return 0;
}

// An empty name is an invalid path, while a missing folder and a missing file both give
// ErrBadParameter. error is set in each case, to 0 on success.
File* DirectoryHandleTable::FindFile(SessionEntry& session, const KString& path, int& error) const
{
    KString folder, name;
    SplitPath(path, folder, name);
    if (name.IsEmpty()) {
        error = ErrInvalidPath;
        return nullptr;
    }
    if (folder.IsEmpty())
        folder = KString(u"\\");
    Directory* directory = FindByPath(*session.root, folder);
    File* file = directory ? directory->GetFile(name) : nullptr;
    error = file ? 0 : ErrBadParameter;
    return file;
}

int DirectoryHandleTable::ReadFileContents(DrvLib::MMDevice* device, TreeHandle session, const KString& path,
                                           std::uint64_t offset, void* buffer, std::uint32_t length,
                                           std::uint32_t& bytesRead)
{
    bytesRead = 0;
    SessionEntry* entry = FindOpenSession(session);
    if (!entry)
        return ErrBadParameter;
    int error = 0;
    File* file = FindFile(*entry, path, error);
    if (!file)
        return error;
    // Reading at or past the end succeeds with 0 bytes. This comes before the device and buffer
    // checks, so it holds even when those are null, and it keeps the subtraction below from
    // wrapping.
    if (offset >= file->GetSize())
        return 0;
    if (device == nullptr || buffer == nullptr)
        return ErrBadParameter;
    // A file of 10000 bytes read at 9000 with length 4096 gives 1000. The result never exceeds
    // length, so it fits 32 bits.
    const std::uint64_t wanted = std::min<std::uint64_t>(length, file->GetSize() - offset);
    UDFLib::UDFFileReader reader(device, file, nullptr);
    reader.Seek(static_cast<std::int64_t>(offset));
    const std::int64_t done = reader.Read(static_cast<std::uint8_t*>(buffer), static_cast<std::uint32_t>(wanted));
    // The reader's own refusal code comes first; the drive's sense data is asked only when there
    // is none.
    if (done < 0) {
        // Nothing could be read: the reader or the drive says why.
        return FailureCode(reader.RefusalCode() ? reader.RefusalCode() : DrvLib::ErrorCodeFromDeviceSense(*device));
    }
    bytesRead = static_cast<std::uint32_t>(done);
    return 0;
}

// Can be called twice: with a null or too small table it stores the needed size in size and
// returns ErrBufferTooSmall, and with enough room it writes the header followed by the extents. On
// success size keeps the caller's value.
int DirectoryHandleTable::GetFileAllocationTable(TreeHandle session, const KString& path, std::uint8_t* table,
                                                 std::uint32_t& size)
{
    SessionEntry* entry = FindOpenSession(session);
    if (!entry)
        return ErrBadParameter;
    int error = 0;
    File* file = FindFile(*entry, path, error);
    if (!file)
        return error;
    const FileDataExtents extents = ExtentsOfFile(*file);
    // Computed in 64 bits, so a long extent list cannot wrap to a small size and pass the test
    // below.
    const std::uint64_t required =
        sizeof(ExtentTableHeader) + sizeof(ExtentTableEntry) * std::uint64_t(extents.extents.size());
    if (table == nullptr || size < required) {
        size = static_cast<std::uint32_t>(std::min<std::uint64_t>(required, UINT32_MAX));
        return ErrBufferTooSmall;
    }
    ExtentTableHeader header{extents.embeddedOffset, static_cast<std::uint32_t>(extents.extents.size())};
    std::memcpy(table, &header, sizeof header);
    std::uint8_t* at = table + sizeof header;
    for (const ExtentTableEntry& extent : extents.extents) {
        // Copied bytewise, because the caller's buffer need not be aligned for the entry type.
        std::memcpy(at, &extent, sizeof extent);
        at += sizeof extent;
    }
    return 0;
}

// info points at the attribute found through the root and is not a copy, so it must not be used
// after the session entry is removed. ErrNotAllowed means the session exists but has no such
// attribute.
int DirectoryHandleTable::FindISOSessionInfo(TreeHandle session, const ISOSessionInfoAttr*& info)
{
    SessionEntry* entry = FindSession(session);
    if (!entry)
        return ErrBadParameter;
    info = dynamic_cast<const ISOSessionInfoAttr*>(entry->root->GetAttribute(&kISOSessionInfoAttrKey));
    return info ? 0 : ErrNotAllowed;
}

int DirectoryHandleTable::GetUDFVolumeInformation(TreeHandle session, UDFVolumeInformation& out)
{
    SessionEntry* entry = FindSession(session);
    if (!entry)
        return ErrBadParameter;
    return FillUDFVolumeInformation(*entry->root, out) ? 0 : ErrNotAllowed;
}

int DirectoryHandleTable::GetBootVolumeInformation(TreeHandle session, BootVolumeInformation& out)
{
    SessionEntry* entry = FindSession(session);
    if (!entry)
        return ErrBadParameter;
    const auto* info = dynamic_cast<const BootSessionInfoAttr*>(entry->root->GetAttribute(&kBootSessionInfoAttrKey));
    if (!info)
        return ErrNotAllowed;
    // Clears the whole structure so that fields not set below, and any padding, reach the caller
    // as zeros.
    std::memset(&out, 0, sizeof out);
    out.DescriptorAddress = info->descriptorAddress;
    CopyText(out.IdString, 24, info->idString);
    out.BootIndicator = info->bootIndicator;
    out.LoadSegment = info->loadSegment;
    out.PlatformId = info->platformId;
    out.Emulation = info->emulation;
    out.SectorCount = info->sectorCount;
    return 0;
}

Directory* DirectoryHandleTable::SessionRoot(TreeHandle session) const
{
    const SessionEntry* entry = FindSession(session);
    return entry ? entry->root : nullptr;
}

// For a disc this is the view actually read, even when Automatic was asked for; a project's entry
// keeps the initial Automatic.
bool DirectoryHandleTable::SessionKind(TreeHandle session, SessionFileSystemKind& kind) const
{
    const SessionEntry* entry = FindSession(session);
    if (!entry)
        return false;
    kind = entry->kind;
    return true;
}

void DirectoryHandleTable::ForgetProject(const FileTree* project)
{
    if (project == nullptr)
        return;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // Taken before Remove, which ends the iterator of the erased entry.
        auto next = std::next(it);
        if (it->second->project == project)
            Remove(it->first);
        it = next;
    }
}

// Both maps are emptied together, so no folder handle is left that leads to a missing session.
void DirectoryHandleTable::Clear()
{
    m_sessions.clear();
    m_directoryOwner.clear();
}

} // namespace FileSys
