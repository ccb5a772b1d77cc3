/*
 * Keeps a tree of folders and files chosen on the host and turns it into the items and tasks of an
 * ISO 9660 data burn. Adding runs from OnAddFile, OnAddFileEx or OnAddDir through checks of size,
 * readability and name into AddFileWithStatus, which puts the file into the tree. Layout then
 * collects the files, puts them in the host's order, gives them sector addresses and builds the
 * item list in that same order. Edits to the tree clear m_prepared, and CreateBurnTasks refuses to
 * work without it, so that a layout older than the tree is not burned.
 */
#include "engine/projects/iso/DataProject.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "discformat/SectorSizes.h"
#include "engine/drive/jobs/IVerifier.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/image/ImageRecorders.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/filesys/StreamDirectory.h"
#include "engine/filesys/SymbolicLinkAttr.h"
#include "engine/filesys/iso/FolderList.h"
#include "engine/filesys/iso/PathHelpers.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/items/BurnItems.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/filesys/iso/ISOLevelChecker.h"
#include "engine/support/host/EngineText.h"
#include "engine/projects/items/PartialFileAttr.h"
#include "engine/projects/ProjectTaskList.h"
#include "engine/support/base/SafeMergeSort.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KFile.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/files/KStat.h"
#include "engine/support/time/Timestamp.h"

namespace Projects {

namespace {

// Windows attribute bits of a host file: archive, and read-only when the
// owner may not write it.
constexpr std::uint32_t kAttributeReadOnly = 0x1;
constexpr std::uint32_t kAttributeArchive = 0x20;

// Mode 0644 gives 0x20, mode 0444 gives 0x21. Only the owner's write bit counts, not whether this
// process may write.
std::uint32_t HostFileAttributes(const struct stat& status)
{
    return kAttributeArchive | ((status.st_mode & S_IWUSR) ? 0 : kAttributeReadOnly);
}

FileSys::FileTimes HostFileTimes(const struct stat& status)
{
    return FileSys::FileTimes(status.st_ctime, status.st_mtime, status.st_atime);
}

std::int64_t PackedDateToTime(const FileSys::PackedDate& date)
{
    const std::uint8_t fields[6] = {date.year, date.month, date.day, date.hour, date.minute, date.second};
    Timestamp time;
    ISODateToTime(time, fields);
    return time.Value();
}

// Both slashes count, so a host name that contains a backslash would be split here. Code that has
// a listed name therefore cuts it out by length instead.
bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// The folder names of a host path's folder part, without the leading
// server-and-share part or drive letter.
std::vector<KString> FolderComponents(const KString& sourcePath)
{
    const KString folder = FileSys::ExtractFilePath(sourcePath);
    int at = 0;
    const int length = folder.GetLength();
    if (length >= 2 && IsSeparator(folder.GetAt(0)) && IsSeparator(folder.GetAt(1))) {
        // \\server\share\ ...: both names dropped.
        at = 2;
        // The loop stops just behind the second separator: for "\\server\share\music\" it ends at
        // the "m" of "music", which leaves "music" as the only name.
        for (int skipped = 0; skipped < 2 && at < length; ++at)
            if (IsSeparator(folder.GetAt(at)))
                ++skipped;
    } else if (length >= 2 && folder.GetAt(1) == u':') {
        at = 2;
    }
    std::vector<KString> names;
    KString name;
    for (; at < length; ++at) {
        const char16_t c = folder.GetAt(at);
        if (IsSeparator(c)) {
            // Doubled or leading separators yield empty names, which are dropped: "/home//u/"
            // gives "home" and "u".
            if (!name.IsEmpty())
                names.push_back(name);
            name.Empty();
        } else {
            name += c;
        }
    }
    if (!name.IsEmpty())
        names.push_back(name);
    return names;
}

// A folder that is there but cannot be listed; a missing one is no
// unreadable source but a wrong path.
bool UnlistableFolder(const KString& folder)
{
    DIR* listing = opendir(folder.Utf8Str());
    // For a missing folder or a path that is no folder the answer is false, which leaves the error
    // to the caller's own listing.
    if (!listing)
        return errno != ENOENT && errno != ENOTDIR;
    closedir(listing);
    return false;
}

KString JoinHostPath(const KString& folder, const KString& name)
{
    if (folder.IsEmpty() || IsSeparator(folder.GetAtFromEnd(0)))
        return folder + name;
    return folder + KString(u"/") + name;
}

} // namespace

DataProject::DataProject(CallBacks* callbacks) : IProject(callbacks) {}

DataProject::~DataProject() = default;

int DataProject::Clear()
{
    m_prepared = false;
    return IProject::Clear();
}

// Enabled is the master switch: without it the file's own times stand even if single dates are
// set. With it, each of the three dates is replaced only if its own switch is on.
FileSys::FileTimes DataProject::ChooseTimes(const FileSys::FileTimes& own) const
{
    if (!m_fileTimes.Enabled)
        return own;
    FileSys::FileTimes times = own;
    if (m_fileTimes.UseCreationTime)
        times.creation = PackedDateToTime(m_fileTimes.CreationTime);
    if (m_fileTimes.UseModificationTime)
        times.modification = PackedDateToTime(m_fileTimes.ModificationTime);
    if (m_fileTimes.UseAccessTime)
        times.access = PackedDateToTime(m_fileTimes.AccessTime);
    return times;
}

FileSys::Directory* DataProject::MakeDirectory(FileSys::Directory* parent, const KString& name)
{
    FileSys::FileTimes now;
    now.SetNow();
    m_prepared = false;
    FileSys::Directory* made =
        FileSys::AdoptChild(*parent, name, FileSys::NewDirectory(ChooseTimes(now), FileSys::kAttributeDirectory));
    // OnCreateDir can only return a status code, so the new folder is left here for
    // CreateListedFolder to pick up. A failed creation stores null.
    m_madeDirectory = made;
    if (made && GetCallBacks())
        GetCallBacks()->OnCreateDir(made->GetPath(), made->GetName(), KString(), KString());
    return made;
}

int DataProject::OnCreateDir(FileSys::Directory* parent, const KString& name)
{
    return MakeDirectory(parent, name) ? ErrNone : ErrCommandFailed;
}

// Walks down from the given folder along the names in the source path, making the folders that are
// not there yet. Folders made before a failure stay in the tree.
FileSys::Directory* DataProject::ResolveTargetDirectory(FileSys::Directory* directory, const KString& sourcePath,
                                                        int savePathMode)
{
    std::vector<KString> names = FolderComponents(sourcePath);
    // Bit 2 keeps only the innermost folder: "/home/u/music/a.mp3" then goes into "music" instead
    // of "home/u/music".
    if ((savePathMode & 2) && names.size() > 1)
        names.erase(names.begin(), names.end() - 1);
    for (const KString& name : names) {
        auto found = directory->Find(name);
        if (found == directory->end()) {
            directory = MakeDirectory(directory, name);
        } else {
            // A file that already has the folder's name gives null here, and the path is refused.
            directory = (*found)->AsDirectory();
        }
        if (!directory)
            return nullptr;
    }
    return directory;
}

int DataProject::OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                           int savePathMode)
{
    return AddNamedFile(destination, sourcePath, name, savePathMode, nullptr);
}

int DataProject::OnAddFileEx(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                             int savePathMode, std::int64_t offset, std::int64_t length)
{
    const ByteRange range{offset, length};
    return AddNamedFile(destination, sourcePath, name, savePathMode, &range);
}

// A negative length means up to the end of the source: offset 200 in 1000 bytes gives 800. An
// offset behind the end gives a negative result, which callers have to expect. There is no value
// only when the subtraction overflows, as with a hugely negative offset.
std::optional<std::int64_t> DataProject::ByteRange::LengthIn(std::int64_t sourceSize) const
{
    if (length >= 0)
        return length;
    std::int64_t rest = 0;
    if (__builtin_sub_overflow(sourceSize, offset, &rest))
        return std::nullopt;
    return rest;
}

int DataProject::AddNamedFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                              int savePathMode, const ByteRange* range)
{
    // A status that cannot be taken leaves size 0 for the limit; the file
    // is refused once its folders are made.
    struct stat status {};
    bool found = true;
    // AddListedFile leaves the status of the file being added here, which saves a second look at
    // the host. The paths are compared because the override that was called in between may pass on
    // a different source.
    if (m_listedFile.path && *m_listedFile.path == sourcePath)
        status = *m_listedFile.status;
    else
        found = KStat(sourcePath, &status) == 0;
    // The size limit comes before the folders are resolved, so a file that is too big leaves no
    // new folders behind.
    if (const int refused = CheckISOFileSize(sourcePath, status.st_size, range))
        return refused;
    m_prepared = false;
    if (savePathMode != 0) {
        destination = ResolveTargetDirectory(destination, sourcePath, savePathMode);
        if (!destination)
            return ErrInvalidDestinationPath;
    }
    // A failed status is all zeros and would look like something other than a regular file further
    // down, so it is reported here as unreadable.
    if (!found)
        return RefuseUnreadable(sourcePath);
    return AddFileWithStatus(destination, sourcePath, name, status, range);
}

int DataProject::AddFileWithStatus(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                                   const struct stat& status, const ByteRange* range)
{
    m_prepared = false;
    if (const int refused = CheckReadableRegularFile(sourcePath, status))
        return refused;
    std::int64_t size = status.st_size;
    if (range) {
        // An offset equal to the size is allowed and gives an empty part when the length is open.
        if (range->offset < 0 || range->offset > size)
            return ErrBadParameter;
        // The offset lies inside the source: the length is a number.
        const std::int64_t length = range->LengthIn(size).value_or(0);
        // Subtracting avoids the overflow that offset plus length could cause. In a source of 1000
        // bytes with offset 200, a length of 800 passes and 801 is refused.
        if (length > size - range->offset)
            return ErrBadParameter;
        size = length;
    }
    // A clash is refused before the file is made: the folder's own rule
    // would rename it.
    if (!m_ignoreFileExist && destination->HasChild(name))
        return ErrFileExists;
    const FileSys::FileTimes times = ChooseTimes(HostFileTimes(status));
    const std::uint32_t attributes = HostFileAttributes(status);
    auto file = FileSys::NewFile(sourcePath, times, attributes, static_cast<std::uint64_t>(size));
    file->SetIgnoreFileExist(m_ignoreFileExist ? 1 : 0);
    // The offset is the only trace that this is part of a source; CreateFileItem looks for it
    // later to choose the item. The length needs no attribute, as it already became the file's
    // size.
    if (range)
        file->SetAttribute(&kPartialFileAttrKey, std::make_unique<PartialFileAttr>(range->offset));
    else
        FileSys::AttachStreamDirectory(*file, sourcePath);
    // AddChild takes the file over, so its attributes have to be set before this call, and the
    // report to the host below uses the local values.
    if (!destination->AddChild(name, std::move(file)))
        return ErrFileExists;
    if (CallBacks* callbacks = GetCallBacks())
        callbacks->OnAddFile(sourcePath, name, KString(), KString(), times.access, attributes, size);
    return ErrNone;
}

int DataProject::OnAddDir(FileSys::Directory* destination, const KString& sourceFolder, const KString& mask,
                          std::uint32_t attributeFilter, bool recursive, int savePathMode)
{
    if (savePathMode != 0) {
        // The folder itself is the last component of its path.
        KString folderPath = sourceFolder;
        // Without the closing slash the last name would be taken for a file: "/home/u/music" would
        // lead to "u" and the music folder would not be made.
        if (!folderPath.IsEmpty() && !IsSeparator(folderPath.GetAtFromEnd(0)))
            folderPath += u'/';
        destination = ResolveTargetDirectory(destination, folderPath, savePathMode);
        if (!destination)
            return ErrInvalidDestinationPath;
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ancestors;
    return AddFolderEntries(destination, sourceFolder, mask, attributeFilter, recursive, ancestors);
}

// Adds what one host folder lists and calls itself for subfolders. The first real error ends the
// walk, and what was added until then stays in the tree. Dangling links and special files such as
// sockets are noted and passed over, since they hold no data to burn.
int DataProject::AddFolderEntries(FileSys::Directory* destination, const KString& sourceFolder, const KString& mask,
                                  std::uint32_t attributeFilter, bool recursive,
                                  std::vector<std::pair<std::uint64_t, std::uint64_t>>& ancestors)
{
    // A folder that cannot be listed would go on the disc empty.
    if (UnlistableFolder(sourceFolder))
        return RefuseUnreadable(sourceFolder);
    struct stat folderStatus {};
    bool tracked = false;
    if (KStat(sourceFolder, &folderStatus) == 0) {
        // A link back to a folder being added would recurse for ever.
        const std::pair<std::uint64_t, std::uint64_t> identity(folderStatus.st_dev, folderStatus.st_ino);
        // Device and inode name a folder whatever path led to it. With a link "/music/loop" to
        // "/music", the second visit finds the identity and returns without an error, and "loop"
        // stays as an empty folder.
        if (std::find(ancestors.begin(), ancestors.end(), identity) != ancestors.end())
            return ErrNone;
        ancestors.push_back(identity);
        tracked = true;
    }
    const KString pattern = JoinHostPath(sourceFolder, mask.IsEmpty() ? KString(u"*") : mask);
    // The length of this prefix cuts the names out of the entries below: with "/music/", the entry
    // "/music/a.mp3" becomes "a.mp3".
    const KString listedFolder = FileSys::ExtractFilePath(pattern);
    std::vector<KString> entries;
    if (FileSys::ListFolder(pattern, entries) != 0)
        return ErrInvalidSourcePath;
    for (const KString& entry : entries) {
        struct stat status {};
        if (KStat(entry, &status) != 0) {
            // A link to nothing holds no data; anything else is unreadable.
            struct stat link {};
            // lstat looks at the link itself, so it succeeds where following the link to its
            // missing target failed.
            if (lstat(entry.Utf8Str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                NoteSkipped(entry, u"a link to nothing");
                continue;
            }
            return RefuseUnreadable(entry);
        }
        if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) {
            NoteSkipped(entry, u"not a regular file");
            continue;
        }
        // The listing's own name: a backslash in it is a character, no
        // separator.
        const KString name = entry.Mid(listedFolder.GetLength());
        int result = ErrNone;
        if (S_ISDIR(status.st_mode)) {
            if (!recursive)
                continue;
            FileSys::Directory* made = CreateListedFolder(destination, name);
            if (!made)
                return ErrCommandFailed;
            result = AddFolderEntries(made, entry, mask, attributeFilter, true, ancestors);
            // A subfolder with nothing matching the mask is no bad source:
            // it stays empty and the walk goes on.
            if (result == ErrInvalidSourcePath)
                result = ErrNone;
        } else {
            result = AddListedFile(destination, entry, name, status);
        }
        if (result != ErrNone)
            return result;
    }
    if (tracked)
        ancestors.pop_back();
    return ErrNone;
}

// Goes through OnCreateDir rather than MakeDirectory so that a derived type's own rule applies,
// then finds out which folder resulted.
FileSys::Directory* DataProject::CreateListedFolder(FileSys::Directory* parent, const KString& name)
{
    // Cleared first, or a folder left from an earlier call could be taken for the new one.
    m_madeDirectory = nullptr;
    if (OnCreateDir(parent, name) != ErrNone)
        return nullptr;
    // A type that keeps the folder already there makes none.
    FileSys::Directory* folder = m_madeDirectory ? m_madeDirectory : parent->GetDirectory(name);
    m_madeDirectory = nullptr;
    return folder;
}

int DataProject::AddListedFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                               const struct stat& status)
{
    // The listing's status stands: a second look per file was a large part
    // of adding a big folder.
    m_listedFile = {&sourcePath, &status};
    // The pointers refer to objects of the caller, so they are cleared on each way out, exceptions
    // included.
    struct Forget {
        ListedFile& file;
        ~Forget() { file = {}; }
    } forget{m_listedFile};
    // Save path mode 0 keeps the file in the folder given, because the walk has already made the
    // folders that lead to it.
    return OnAddFile(destination, sourcePath, name, 0);
}

// Returns ErrNone when the project type gives no ISO level, which means no limit applies. A
// refusal is also reported to the host, with the path and the size in its text.
int DataProject::CheckISOFileSize(const KString& sourcePath, std::int64_t sourceSize, const ByteRange* range)
{
    const std::optional<int> level = ISOLevelOfAddedFile(range != nullptr);
    if (!level)
        return ErrNone;
    // A range is judged by its own length, before it is known to fit; one
    // without a length is left to the range check.
    const std::optional<std::int64_t> size = range ? range->LengthIn(sourceSize) : sourceSize;
    // An offset behind the end of the source gives a negative size here: 50 bytes with offset 100
    // and open length give -50. AddFileWithStatus refuses such a range later.
    if (!size || *size < 0)
        return ErrNone;
    // The layout's own rule for the level, so a file taken here is never
    // refused by Prepare; an unknown level is refused there.
    const auto checker = FileSys::ISOLib::CreateNameChecker(*level, false);
    if (!checker || checker->AcceptFileSize(static_cast<std::uint64_t>(*size)))
        return ErrNone;
    return ReportFailure(GetCallBacks(),
                         KException(ErrFileTooBig, FileSys::ISOLib::TooBigFileReason(
                                                       *level, sourcePath, static_cast<std::uint64_t>(*size))));
}

// The two refusals differ: something that is no regular file is noted as skipped and gives
// ErrInvalidSourcePath, while a file without read permission is reported as a failure to open.
int DataProject::CheckReadableRegularFile(const KString& sourcePath, const struct stat& status)
{
    // Opening a FIFO or a device at burn time would wait for a peer.
    if (!S_ISREG(status.st_mode)) {
        NoteSkipped(sourcePath, u"not a regular file");
        return ErrInvalidSourcePath;
    }
    // The status said regular: asking for the right to read is enough, and
    // far cheaper per file of a large folder than opening it.
    if (!KFile::MayOpenForReading(sourcePath))
        return RefuseUnreadable(sourcePath);
    return ErrNone;
}

int DataProject::RefuseUnreadable(const KString& sourcePath)
{
    return ReportFailure(GetCallBacks(), KException::WithValues(ErrCannotOpenFile, {sourcePath}));
}

void DataProject::NoteSkipped(const KString& sourcePath, const char16_t* reason)
{
    SendInfoText(GetCallBacks(), KString(u"Skipped \"") + sourcePath + KString(u"\": ") + KString(reason), 1);
}

int DataProject::OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    return RemoveObject(parent, child);
}

int DataProject::OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    return RemoveObject(parent, child);
}

int DataProject::OnRenameDir(FileSys::Directory* oldParent, FileSys::Directory::iterator child,
                             FileSys::Directory* target, const KString& newName)
{
    return MoveObject(oldParent, child, target, newName);
}

int DataProject::OnRenameFile(FileSys::Directory* oldParent, FileSys::Directory::iterator child,
                              FileSys::Directory* target, const KString& newName)
{
    return MoveObject(oldParent, child, target, newName);
}

int DataProject::RemoveObject(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    m_prepared = false;
    // RemoveChild hands over ownership, and dropping its result deletes the object, so pointers to
    // it are invalid afterwards.
    parent->RemoveChild(child);
    return ErrNone;
}

// Renaming and moving are one operation: the same parent with another name renames, another parent
// moves. The object itself is kept, so its attributes and times go along.
int DataProject::MoveObject(FileSys::Directory* oldParent, FileSys::Directory::iterator child,
                            FileSys::Directory* newParent, const KString& newName)
{
    // The prepared layout holds the old name and place.
    m_prepared = false;
    std::unique_ptr<FileSys::FSObject> object = oldParent->RemoveChild(child);
    newParent->AddChild(newName, std::move(object));
    return ErrNone;
}

int DataProject::OnSetAttribute(FileSys::FSObject* object, const FileSys::AttributeKey* key,
                                FileSys::IAttribute* attribute)
{
    m_prepared = false;
    // The object takes ownership of the raw pointer, so the caller must not delete it or use it
    // for another object.
    object->SetAttribute(key, std::unique_ptr<FileSys::IAttribute>(attribute));
    return ErrNone;
}

int DataProject::OnSetFileAttr(FileSys::FSObject* object, std::uint32_t attributes)
{
    // The prepared directory records hold the old bits.
    m_prepared = false;
    // A folder keeps its directory bit whatever the host passes, since the host's bits replace the
    // old ones as a whole.
    object->SetAttributes(object->AsDirectory() ? attributes | FileSys::kAttributeDirectory : attributes);
    return ErrNone;
}

int DataProject::OnSetFileTimes(FileSys::FSObject* object, const FileSys::FileTimes& times)
{
    // The prepared directory records hold the old dates.
    m_prepared = false;
    object->SetTimes(times);
    return ErrNone;
}

int DataProject::SetDefaultOptions()
{
    m_prepared = false;
    m_ignoreFileExist = false;
    // Straight into the options: the defaults are the type's own, not a
    // host's setting that the mask would filter.
    m_options.VolumeLabel = KString(u"New");
    m_options.BootImage = KString();
    m_options.WriteMethod = WriteMethodTAO;
    m_options.JolietFileSystem = true;
    m_options.Bootable = false;
    m_options.Finalize = true;
    m_options.TestBurn = false;
    m_options.PerformOPC = false;
    m_options.VerifyAfterBurn = false;
    m_options.CacheSize = kDefaultCacheSize;
    m_options.UnderrunProtection = true;
    m_options.EjectAfterBurn = true;
    m_options.AutoErase = false;
    m_options.RockRidgeFileSystem = false;
    m_options.NCopies = 1;
    m_options.PadDataTracks = false;
    m_fileTimes.UseCreationTime = 0;
    m_fileTimes.UseModificationTime = 0;
    m_fileTimes.UseAccessTime = 0;
    m_fileTimes.Enabled = 0;
    return ErrNone;
}

int DataProject::SetIgnoreFileExist(bool flag)
{
    m_ignoreFileExist = flag;
    return ErrNone;
}

// Refuses a tree of size 0. Passing this check does not set m_prepared, so on its own it does not
// open the way for CreateBurnTasks.
int DataProject::Prepare(DrvLib::MMDevice*)
{
    return GetRoot()->GetSize() == 0 ? ErrNotAllowed : ErrNone;
}

std::uint8_t DataProject::GetImageTargetKinds()
{
    return DrvLib::ImageMediumForSectors(EstimatedSectors()).value;
}

// Gives an estimate from the tree alone, without running the layout. A folder holding one file of
// 5000 bytes comes to 1024 + 2 + 2 + 3 = 1031 sectors. Files without a source path count only for
// their entry, as their data is not written again.
std::uint64_t DataProject::EstimatedSectors()
{
    // Descriptors, anchors, path tables and the padding of a short session.
    constexpr std::uint64_t kFixedSectors = 1024;
    // Directory records in every name tree and a file entry each.
    constexpr std::uint64_t kSectorsPerEntry = 2;
    std::uint64_t sectors = kFixedSectors;
    std::vector<FileSys::Directory*> pending;
    if (GetRoot())
        pending.push_back(GetRoot());
    while (!pending.empty()) {
        FileSys::Directory* directory = pending.back();
        pending.pop_back();
        for (FileSys::FSObject* child : *directory) {
            sectors += kSectorsPerEntry;
            if (FileSys::Directory* sub = child->AsDirectory())
                pending.push_back(sub);
            else if (FileSys::File* file = child->AsFile(); file && !file->IsSourcePathEmpty())
                sectors += (file->GetSize() + DiscFormat::kDataSectorSize - 1) / DiscFormat::kDataSectorSize;
        }
    }
    return sectors;
}

namespace {

// Symbolic links read from a session have no data a new session could
// point at: the continued disc leaves them out, as it always has.
void DropSymbolicLinks(FileSys::Directory& folder)
{
    // Names are gathered first and removed afterwards, because removing a child during the loop
    // would disturb the iteration over the folder.
    std::vector<KString> links;
    for (FileSys::FSObject* child : folder) {
        if (FileSys::Directory* sub = child->AsDirectory())
            DropSymbolicLinks(*sub);
        else if (FileSys::SymbolicLinkTarget(*child))
            links.push_back(child->GetName());
    }
    for (const KString& name : links)
        folder.RemoveChild(folder.Find(name));
}

} // namespace

// Replaces the whole tree with a copy of the session's, so whatever was added before is gone. The
// session's own tree is not changed, since the links are dropped from the copy.
int DataProject::ImportSession(const FileSys::Directory& sessionRoot)
{
    std::unique_ptr<FileSys::FSObject> copy = sessionRoot.Clone();
    FileSys::Directory* directory = copy ? copy->AsDirectory() : nullptr;
    if (!directory)
        return ErrBadParameter;
    (void)copy.release(); // the new root below owns it
    DropSymbolicLinks(*directory);
    m_prepared = false;
    SetRoot(std::unique_ptr<FileSys::Directory>(directory));
    return ErrNone;
}

// Takes a folder's own files first and then goes into its subfolders, so files of one folder lie
// together on the disc. Files without a source path are left out, as there is no host data to
// write for them.
void DataProject::CollectFiles(FileList& files, FileSys::Directory& directory)
{
    for (FileSys::FSObject* child : directory)
        if (FileSys::File* file = child->AsFile())
            if (!file->IsSourcePathEmpty())
                files.push_back(file);
    for (FileSys::FSObject* child : directory)
        if (FileSys::Directory* sub = child->AsDirectory())
            CollectFiles(files, *sub);
    // Only the outermost call for the root sorts, once the list is complete. Who starts at a lower
    // folder has to sort the list itself.
    if (&directory == GetRoot())
        SortFiles(files);
}

void DataProject::SortFiles(FileList& files)
{
    CallBacks* callbacks = GetCallBacks();
    if (!callbacks || !callbacks->HasFileOrder())
        return;
    // The host sees whole entries; each is built once, not per comparison.
    std::vector<FileSys::FileEntry> entries(files.size());
    // Indexes are sorted instead of files, so that each comparison finds the ready entries by
    // number. With order {2, 0, 1} the third file comes first.
    std::vector<std::uint32_t> order(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i]->GetFileEntry(entries[i]);
        order[i] = static_cast<std::uint32_t>(i);
    }
    SafeMergeSort(order, [&](std::uint32_t a, std::uint32_t b) {
        return callbacks->CompareFilesForArrangement(entries[a], entries[b]);
    });
    FileList sorted;
    sorted.reserve(files.size());
    for (std::uint32_t i : order)
        sorted.push_back(files[i]);
    files.swap(sorted);
}

// Places the files one behind the other and returns the number of sectors used. From 100 on, sizes
// of 4097, 0 and 2048 bytes start at 100, 103 and 104, and the result is 5.
std::uint32_t DataProject::AssignAddresses(const FileList& files, std::uint32_t firstLBA)
{
    std::uint32_t address = firstLBA;
    for (FileSys::File* file : files) {
        if (file->IsSourcePathEmpty())
            continue;
        file->SetStartAddress(address);
        const std::uint64_t size = file->GetSize();
        // An empty file still takes one sector, so the next file does not get the same start
        // address.
        address +=
            size == 0
                ? 1
                : static_cast<std::uint32_t>((size + DiscFormat::kDataSectorSize - 1) / DiscFormat::kDataSectorSize);
    }
    return address - firstLBA;
}

std::unique_ptr<IBurnItem> DataProject::CreateFileItem(FileSys::File* file)
{
    // The cast relies on this key holding nothing but a PartialFileAttr. The file's size is
    // already the length of the part, so offset and size together describe the range.
    if (auto* partial = static_cast<PartialFileAttr*>(file->GetAttribute(&kPartialFileAttrKey)))
        return Projects::CreateFileItem(file, GetCallBacks(), partial->offset,
                                        static_cast<std::int64_t>(file->GetSize()));
    return CreateWholeFileItem(file, GetCallBacks());
}

// The items are written in the order they are added, so the files have to come in the same order
// that AssignAddresses saw. The file system's head comes before them, then the optional padding,
// then its tail.
void DataProject::BuildItemList(FileSys::FileSysImage& image, const FileList& files, std::uint32_t padSectors)
{
    image.AddItem(std::make_unique<FileSysItem>(image, 0));
    for (FileSys::File* file : files)
        image.AddItem(CreateFileItem(file));
    if (padSectors != 0)
        image.AddItem(CreatePregapItem(padSectors, DiscFormat::kDataSectorSize));
    image.AddItem(std::make_unique<FileSysItem>(image, 1));
}

// The dates go over in packed form with their switches, apart from the times that ChooseTimes has
// already given the single files.
FileSys::ISOLib::ISOBuildSettings DataProject::ISOSettings(const FileSys::ISOVolumeInfo& isoInfo)
{
    ProjectOptions options;
    GetOptions(options);
    FileSys::ISOLib::ISOBuildSettings settings;
    settings.volumeName = options.VolumeLabel.value_or(KString());
    settings.joliet = IsOn(options.JolietFileSystem);
    settings.rockRidge = IsOn(options.RockRidgeFileSystem);
    settings.isoInfo = isoInfo;
    settings.dates.use = m_fileTimes.Enabled != 0;
    settings.dates.creationSet = m_fileTimes.UseCreationTime != 0;
    settings.dates.creation = m_fileTimes.CreationTime;
    settings.dates.modificationSet = m_fileTimes.UseModificationTime != 0;
    settings.dates.modification = m_fileTimes.ModificationTime;
    settings.dates.accessSet = m_fileTimes.UseAccessTime != 0;
    settings.dates.access = m_fileTimes.AccessTime;
    return settings;
}

// Works out where each part of the track goes and writes the structures into the image. From start
// 0 with 3 descriptors, 4 path table sectors, 2 directory sectors and 100 file sectors, path
// tables begin at 19, directories at 23 and files at 25, and the tail starts at 125. With
// placeFiles false, no addresses or items are set here.
DataProject::ISOTrackLayout DataProject::LayOutISOTrack(FileSys::FileSysImage& image, FileSys::Directory& folder,
                                                        const FileSys::ISOLib::ISOBuildSettings& settings,
                                                        std::uint32_t start, bool placeFiles)
{
    image.SetHeadStart(start);
    FileSys::ISOLib::ISOBuilder builder(folder, settings);
    const auto descriptors = static_cast<std::uint32_t>(builder.GetVolumeDescriptorCount());
    const std::uint32_t pathTables = builder.GetPathTableSectors();
    ISOTrackLayout layout;
    // ISO 9660 keeps the first 16 sectors of a volume as the system area, so the descriptors begin
    // behind them.
    layout.structureSectors = 16 + descriptors + pathTables + builder.GetDirectorySectors();
    layout.sectors = FileSys::CountFileSectors(folder) + layout.structureSectors;
    builder.SetPathTableStart(start + 16 + descriptors);
    builder.SetDirectoryStart(start + 16 + descriptors + pathTables);
    builder.SetVolumeSpace(start + layout.sectors);
    image.SetTailStart(start + layout.sectors);
    if (placeFiles) {
        FileList files;
        CollectFiles(files, folder);
        // The host's order applies to a track below the root as well.
        if (&folder != GetRoot())
            SortFiles(files);
        // Has to come before WriteTo, since the directory records carry the start addresses of the
        // files.
        AssignAddresses(files, start + layout.structureSectors);
        image.ExtendFileSysPart(layout.structureSectors);
        BuildItemList(image, files, 0);
    }
    builder.WriteTo(image);
    return layout;
}

int DataProject::CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList)
{
    if (!m_prepared) {
        if (CallBacks* callbacks = GetCallBacks())
            if (KLogger* log = callbacks->GetLogger())
                log->LogLine(u"Error: project is not prepared.");
        return ErrNotAllowed;
    }
    ProjectOptions options;
    GetOptions(options);
    BurnParameters parameters = MakeBurnParameters(device);
    // The burn has to begin where the layout began, as the addresses inside the file system count
    // from there.
    parameters.StartAddress = static_cast<std::int32_t>(m_image.GetFirstLBA());

    std::unique_ptr<TaskList> list = CreateTaskList(*this, GetCallBacks());
    int result = ErrNone;
    // Exceptions from building the tasks are turned into a reported error code here, so they do
    // not reach the caller.
    try {
        // A type without a choice of write method writes track at once.
        const bool trackAtOnce = options.WriteMethod == 0 || !(GetSupportedOptions() & kOptionWriteMethod);
        result = trackAtOnce ? CreateTAOTasks(device, *list, parameters) : CreateDAOTasks(device, *list, parameters);
    } catch (const KException& e) {
        result = ReportFailureWithValues(GetCallBacks(), e);
    }
    if (result != ErrNone)
        return result;
    // The verifier is attached and the list handed over only after the tasks were made; on an
    // error the caller's taskList stays as it was.
    list->SetVerifier(CreateVerifier());
    taskList = std::move(list);
    return ErrNone;
}

} // namespace Projects
