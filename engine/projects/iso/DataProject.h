#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct stat;

#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/iso/ISOBuildSettings.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/IProject.h"
#include "engine/projects/ISupportMultisession.h"

namespace Projects {

class IBurnItem;
class IVerifier;

// The base of the projects that burn a file tree as a data track: it takes
// real files and folders into the tree (with the add-file and
// create-folder events), continues a disc by adopting an imported session,
// collects and orders the files for the layout, and turns a prepared
// project into a task list. The file-system layout (Prepare) and the write
// tasks belong to the derived classes.
class DataProject : public IProject, public ISupportMultisession {
public:
    using FileList = std::vector<FileSys::File*>;

    explicit DataProject(CallBacks* callbacks);
    ~DataProject() override;

    int Clear() override;
    int OnAddDir(FileSys::Directory* destination, const KString& sourceFolder, const KString& mask,
                 std::uint32_t attributeFilter, bool recursive, int savePathMode) override;
    int OnCreateDir(FileSys::Directory* parent, const KString& name) override;
    int OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child) override;
    int OnRenameDir(FileSys::Directory* oldParent, FileSys::Directory::iterator child, FileSys::Directory* target,
                    const KString& newName) override;
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;
    int OnAddFileEx(FileSys::Directory* destination, const KString& sourcePath, const KString& name, int savePathMode,
                    std::int64_t offset, std::int64_t length) override;
    int OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child) override;
    int OnRenameFile(FileSys::Directory* oldParent, FileSys::Directory::iterator child, FileSys::Directory* target,
                     const KString& newName) override;
    int OnSetAttribute(FileSys::FSObject* object, const FileSys::AttributeKey* key,
                       FileSys::IAttribute* attribute) override;
    int OnSetFileAttr(FileSys::FSObject* object, std::uint32_t attributes) override;
    int OnSetFileTimes(FileSys::FSObject* object, const FileSys::FileTimes& times) override;

    int SetDefaultOptions() override;
    int SetIgnoreFileExist(bool flag) override;
    // 1 for an empty tree, else 0; derived classes call it first.
    int Prepare(DrvLib::MMDevice* device) override;
    int CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList) override;

    int ImportSession(const FileSys::Directory& sessionRoot) override;
    // The image stands for a CD when the tree fits one, else for a disc
    // without a bound, so a compilation larger than a CD still makes an
    // image.
    std::uint8_t GetImageTargetKinds() override;

    bool IsPrepared() const { return m_prepared; }
    const FileSys::FileSysImage& GetImage() const { return m_image; }

    virtual int CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) = 0;
    virtual int CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) = 0;
    // Owned by the caller; null when the project has no verifier.
    virtual std::unique_ptr<IVerifier> CreateVerifier() = 0;
    // Consecutive start addresses from firstLBA; the sectors used.
    virtual std::uint32_t AssignAddresses(const FileList& files, std::uint32_t firstLBA);
    // Appends the files to write below the directory in layout order; at
    // the root the list is then ordered by the host.
    virtual void CollectFiles(FileList& files, FileSys::Directory& directory);
    // Stable; by the host's file-ordering callback, when it set one.
    virtual void SortFiles(FileList& files);
    virtual std::unique_ptr<IBurnItem> CreateFileItem(FileSys::File* file);
    virtual int RemoveObject(FileSys::Directory* parent, FileSys::Directory::iterator child);
    virtual int MoveObject(FileSys::Directory* oldParent, FileSys::Directory::iterator child,
                           FileSys::Directory* newParent, const KString& newName);

protected:
    // The ISO 9660 level that limits the size of a file the host adds, or
    // none for a type without an ISO 9660 tree; range: the file is a byte
    // range of its source.
    virtual std::optional<int> ISOLevelOfAddedFile(bool /*range*/) const { return std::nullopt; }
    // The leading file-system item, an item per file, padSectors blank
    // sectors when not 0, the trailing file-system item.
    void BuildItemList(FileSys::FileSysImage& image, const FileList& files, std::uint32_t padSectors);
    // An upper estimate of the sectors the tree takes on a disc: every
    // file's sectors and a few sectors of file-system records per entry.
    std::uint64_t EstimatedSectors();

    struct ISOTrackLayout {
        std::uint32_t structureSectors = 0; // system area, descriptors, path tables, directories
        std::uint32_t sectors = 0;          // the structures and the files
    };
    // The ISO 9660 settings of the project's options and dates with the
    // volume identifiers given; no boot entry.
    FileSys::ISOLib::ISOBuildSettings ISOSettings(const FileSys::ISOVolumeInfo& isoInfo);
    // Lays an ISO 9660 track of the folder's tree out from start into the
    // image; with placeFiles the files get their addresses and the image
    // its item list too.
    ISOTrackLayout LayOutISOTrack(FileSys::FileSysImage& image, FileSys::Directory& folder,
                                  const FileSys::ISOLib::ISOBuildSettings& settings, std::uint32_t start,
                                  bool placeFiles);
    // The folder of the source path made below the directory (only its last
    // folder with mode bit 2); null when a component is a file or cannot be
    // made.
    FileSys::Directory* ResolveTargetDirectory(FileSys::Directory* directory, const KString& sourcePath,
                                               int savePathMode);
    void SetPrepared(bool prepared) { m_prepared = prepared; }
    FileSys::FileSysImage& Image() { return m_image; }

private:
    // A byte range of a source file; a negative length runs to its end.
    struct ByteRange {
        std::int64_t offset;
        std::int64_t length;
        // The bytes it takes of a source of the size; none when an offset
        // far below 0 leaves no such number.
        std::optional<std::int64_t> LengthIn(std::int64_t sourceSize) const;
    };

    // The three stamps of a new object: the project's dates where enabled
    // and set, else the given ones.
    FileSys::FileTimes ChooseTimes(const FileSys::FileTimes& own) const;
    // The new folder, or null; raises the create-folder event.
    FileSys::Directory* MakeDirectory(FileSys::Directory* parent, const KString& name);
    int AddFolderEntries(FileSys::Directory* destination, const KString& sourceFolder, const KString& mask,
                         std::uint32_t attributeFilter, bool recursive,
                         std::vector<std::pair<std::uint64_t, std::uint64_t>>& ancestors);
    // A file the host names: its status taken once for the type's size
    // limit and the file itself; then the folders of its path.
    int AddNamedFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name, int savePathMode,
                     const ByteRange* range);
    // An entry of an added folder goes through the type's own hooks, as a
    // folder or file the host names would: OnCreateDir gives the folder to
    // fill (null when refused), OnAddFile takes the file with the status
    // the listing took.
    FileSys::Directory* CreateListedFolder(FileSys::Directory* parent, const KString& name);
    int AddListedFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                      const struct stat& status);
    // A file whose status is taken: a readable regular file, the range
    // inside it and the name free in the folder, then into the tree.
    int AddFileWithStatus(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                          const struct stat& status, const ByteRange* range);
    // 172 for a file the type's ISO level cannot hold (2 GiB or more below
    // level 3), the reason naming the file and the level sent to the host;
    // else 0.
    int CheckISOFileSize(const KString& sourcePath, std::int64_t sourceSize, const ByteRange* range);
    // 0 for a regular file the burn can open, else the refusal, reported
    // with the path: 139 unreadable, 8 a FIFO, socket or device.
    int CheckReadableRegularFile(const KString& sourcePath, const struct stat& status);
    // 139, its text naming the path sent to the host.
    int RefuseUnreadable(const KString& sourcePath);
    // An entry of a folder left out, with the reason, as an information text.
    void NoteSkipped(const KString& sourcePath, const char16_t* reason);

    // The entry AddListedFile hands to OnAddFile, so the add looks at the
    // file once; empty otherwise.
    struct ListedFile {
        const KString* path = nullptr;
        const struct stat* status = nullptr;
    };
    ListedFile m_listedFile;
    // The folder MakeDirectory made last.
    FileSys::Directory* m_madeDirectory = nullptr;
    bool m_prepared = false;
    bool m_ignoreFileExist = false;
    FileSys::FileSysImage m_image;
};

} // namespace Projects
