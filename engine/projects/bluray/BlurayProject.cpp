/*
 * Keeps the tree of a Blu-ray project and lays it out by one of two routes, chosen by the stored
 * UDF version. The tree operations mark changed folders for rewriting and give the blocks of
 * removed entries back in m_newSession, while m_imported stays as the record of the session read
 * from the disc. Prepare checks options against the medium, then calls LayoutUDF250, which works
 * on a sorted copy of the tree, or LayoutPOW, which works on the tree itself and fills m_tracks
 * and m_sessionImage. CreateTAOTasks hands those two to the pseudo-overwrite job, so a layout has
 * to come before it.
 */
#include "engine/projects/bluray/BlurayProject.h"

#include <algorithm>
#include <cstring>

#include "discformat/SectorSizes.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/filesys/udf/UDFBuilder2.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/items/FileSysItem2.h"
#include "engine/projects/bluray/BDRPOWImageAllocator.h"
#include "engine/projects/bluray/POWJob.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"

namespace Projects {

namespace {

using FileSys::UDFLib::kUDF250;
using FileSys::UDFLib::kUDF260;

constexpr std::uint32_t kChunkSectors = 32;
constexpr std::uint64_t kFirstUniqueId = 16;

std::unique_ptr<FileSys::FileSysImage2> NewSessionImage()
{
    // The image calls this function to wrap a range of its sectors as a burn item.
    return std::make_unique<FileSys::FileSysImage2>(
        kChunkSectors, [](FileSys::IImage* image, std::uint32_t first, std::uint32_t count) {
            return std::unique_ptr<IBurnItem>(std::make_unique<FileSysItem2>(image, first, count));
        });
}

// Entry and contents written again in the next session.
void MarkModified(FileSys::FSObject& object)
{
    FileSys::UDFLib::AllocAttributes& allocation = FileSys::UDFLib::GetAllocAttributes(object);
    allocation.writeEntry = true;
    allocation.writeData = true;
}

// A removed object's entry, when the imported session recorded it in its
// metadata file, becomes a free block of the new session.
void FreeFirstBlock(const FileSys::UDFLib::UDFSessionInfo* imported, FileSys::UDFLib::UDFSessionInfo& next,
                    const FileSys::FSObject& object)
{
    // Without an imported session, or when it had no metadata file, there is no bitmap block to
    // give back.
    if (!imported || !imported->metadataFile)
        return;
    const auto* allocation = dynamic_cast<const FileSys::UDFLib::AllocAttributes*>(
        object.GetAttribute(&FileSys::UDFLib::kAllocAttributesKey));
    // An object added since the import has no recorded entry, so removing it frees nothing.
    if (!allocation || !allocation->entryOnDisc)
        return;
    // The entry's address is turned into a block index inside the metadata file; an address
    // outside its extents gives no index and is left alone. The mark goes into the next session's
    // bitmap, and the imported record is not changed.
    if (const auto block = imported->metadataFile->extents.BlockWithin(allocation->icbAddress))
        FileSys::UDFLib::MarkBitmapBlock(next.metadataBitmap, *block, true);
}

// Where a file lies for the Blu-ray order.
enum class BlurayPlace { Index, Clip, Other, Backup };

BlurayPlace PlaceOf(const KString& folder)
{
    if (folder == u"\\\\BDMV")
        return BlurayPlace::Index;
    // Both folders share one place, so their files are compared by name alone and each clip
    // information file lands beside its stream: 00001.clpi, 00001.m2ts, 00002.clpi.
    if (folder == u"\\\\BDMV\\CLIPINF" || folder == u"\\\\BDMV\\STREAM")
        return BlurayPlace::Clip;
    // The prefix is 13 characters long with its two leading backslashes, and comparing only the
    // prefix takes in the subfolders of the backup as well.
    if (folder.GetLength() >= 13 && folder.Left(13) == u"\\\\BDMV\\BACKUP")
        return BlurayPlace::Backup;
    return BlurayPlace::Other;
}

bool OrdinalLess(const KString& a, const KString& b)
{
    // Compares UTF-16 code units, so case counts and the order does not depend on a locale: "B"
    // goes before "a".
    const std::u16string_view x(a.WideStr(), static_cast<std::size_t>(a.GetLength()));
    const std::u16string_view y(b.WideStr(), static_cast<std::size_t>(b.GetLength()));
    return x < y;
}

// Where an entry of the root goes on the disc: the folders BDMV, then BDAV,
// then the rest.
int BlurayRootRank(const FileSys::FSObject& object)
{
    if (!object.AsDirectory())
        return 2;
    const KString& name = object.GetName();
    if (name.CompareNoCase(KString(u"BDMV")) == 0)
        return 0;
    return name.CompareNoCase(KString(u"BDAV")) == 0 ? 1 : 2;
}

KString FolderOf(const FileSys::File& file)
{
    const FileSys::Directory* parent = file.GetParent();
    // A file without a parent gets an empty path, which PlaceOf sorts under Other.
    return parent ? parent->GetPath() : KString();
}

} // namespace

bool BlurayFileBefore(const FileSys::File& a, const FileSys::File& b)
{
    const BlurayPlace pa = PlaceOf(FolderOf(a));
    const BlurayPlace pb = PlaceOf(FolderOf(b));
    // The result must be a strict order for std::stable_sort: two equal files must give false both
    // ways round. Index and Clip files are ordered by name and Backup files by full path.
    switch (pa) {
    case BlurayPlace::Index: return pb == BlurayPlace::Index ? OrdinalLess(a.GetName(), b.GetName()) : true;
    case BlurayPlace::Clip:
        if (pb == BlurayPlace::Index)
            return false;
        return pb == BlurayPlace::Clip ? OrdinalLess(a.GetName(), b.GetName()) : true;
    // Two files of this place are never before one another, so a stable sort keeps them in the
    // order they came in.
    case BlurayPlace::Other: return pb == BlurayPlace::Backup;
    case BlurayPlace::Backup: return pb == BlurayPlace::Backup && OrdinalLess(a.GetPath(), b.GetPath());
    }
    return false;
}

BlurayProject::BlurayProject(CallBacks* callbacks) : UDFProject(callbacks), m_sessionImage(NewSessionImage())
{
    StartNewSession();
}

BlurayProject::~BlurayProject() = default;

void BlurayProject::StartNewSession()
{
    m_imported.reset();
    // Destroying the record and building it again in the same storage drops everything taken from
    // an imported session, such as its metadata bitmap. The fields set below then start from a
    // fresh record.
    m_newSession.~UDFSessionInfo();
    new (&m_newSession) FileSys::UDFLib::UDFSessionInfo();
    m_newSession.revision = kUDF260;
    m_newSession.fileCount = 0;
    // The root counts as a directory, so an empty tree has one.
    m_newSession.directoryCount = 1;
    m_newSession.nextUniqueId = kFirstUniqueId;
    FileSys::UDFLib::AllocAttributes& root = FileSys::UDFLib::GetAllocAttributes(*GetRoot());
    root.uniqueId = kFirstUniqueId;
    MarkModified(*GetRoot());
}

void BlurayProject::Log(const KString& text)
{
    if (CallBacks* callbacks = GetCallBacks())
        if (KLogger* log = callbacks->GetLogger())
            log->LogLine(text);
}

int BlurayProject::Clear()
{
    // The base clears first, because StartNewSession marks the root for writing. The session is
    // reset even when the base reports an error, and that error is still returned.
    const int result = UDFProject::Clear();
    StartNewSession();
    return result;
}

int BlurayProject::SetDefaultOptions()
{
    if (const int result = UDFProject::SetDefaultOptions())
        return result;
    // Setting the defaults also empties the project, so it has to come before files are added or a
    // session is imported.
    Clear();
    UDFSettings options = StoredUDFOptions();
    options.Version = kUDF250;
    options.PartitionType = 0;
    options.WriteFileStreams = false;
    StoreUDFOptions(options);
    m_options.JolietFileSystem = false;
    m_options.Finalize = true;
    return ErrNone;
}

int BlurayProject::SetIgnoreFileExist(bool)
{
    return ErrNotForProjectType;
}

bool BlurayProject::IsMediumSupported(DrvLib::MediumType medium)
{
    // DVD is accepted only while the AVCHD option is set, so the answer can change with the
    // options.
    return medium.IsBD() || (medium.IsDVD() && StoredUDFOptions().IsAvchdDisc);
}

std::uint64_t BlurayProject::GetImageSize()
{
    if (!IsPrepared())
        return 0;
    // The sector count is widened before the multiplication, because 2,097,152 sectors of 2048
    // bytes already exceed 32 bits.
    return IsPOW() ? std::uint64_t(m_powSectors) * DiscFormat::kDataSectorSize : UDFProject::GetImageSize();
}

std::uint8_t BlurayProject::GetImageTargetKinds()
{
    return IsPOW() ? DrvLib::MediumType::BDR : DrvLib::MediumType::BDRE;
}

int BlurayProject::SetUDFOptions(const UDFSettingsChange& change)
{
    // The change is tried on a copy, so a refused request leaves the stored options and the
    // prepared state as they were.
    UDFSettings candidate = OverlayUDFOptions(StoredUDFOptions(), change);
    if (const int code = FileSys::UDFLib::ValidateUDFOptions(
            candidate.Version, static_cast<std::uint32_t>(candidate.PartitionType), candidate.WriteFileStreams))
        return code;
    if ((candidate.Version != kUDF250 && candidate.Version != kUDF260) || candidate.PartitionType == 2)
        return ErrNotAllowed;
    // After an import the session's own revision replaces the requested one without an error.
    if (m_imported)
        candidate.Version = m_imported->revision;
    // UDF 2.60 is kept to partition type 0: a request for 2.60 with type 1 is stored as 2.60 with
    // type 0.
    if (candidate.Version == kUDF260)
        candidate.PartitionType = 0;
    if (candidate.IsAvchdDisc)
        candidate.Version = kUDF250;
    StoreUDFOptions(candidate);
    // An existing layout was made with the old options, so Prepare has to run again.
    SetPrepared(false);
    return ErrNone;
}

int BlurayProject::ImportSession(const FileSys::Directory& sessionRoot)
{
    // The session's UDF record travels as an attribute of its root directory. The revision is
    // hexadecimal, so 0x0250 is logged as 2.50, and a missing record is logged as 0.00.
    const auto* info = dynamic_cast<const FileSys::UDFLib::UDFSessionInfo*>(
        sessionRoot.GetAttribute(&FileSys::UDFLib::kSessionInfoKey));
    if (!info || (info->revision != kUDF250 && info->revision != kUDF260)) {
        Log(KString::Formatted("UDF 2.50 or UDF 2.60 required, but UDF %x.%02x found.", info ? info->revision >> 8 : 0,
                               info ? info->revision & 0xFF : 0));
        return ErrImportProjectType;
    }
    // The Blu-ray layout replaces the UDF project's import and preparation.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    if (const int result = DataProject::ImportSession(sessionRoot))
        return result;
    m_options.VolumeLabel = info->volumeLabel.Left(static_cast<int>(kVolumeLabelUnits));
    // Two copies are kept: this one stays as it was read, for finding the blocks of removed
    // entries and as the previous session of the next layout. The copy in m_newSession takes the
    // edits.
    m_imported = std::make_unique<FileSys::UDFLib::UDFSessionInfo>(*info);
    m_newSession.~UDFSessionInfo();
    new (&m_newSession) FileSys::UDFLib::UDFSessionInfo(*info);
    UDFSettings options = StoredUDFOptions();
    options.Version = info->revision;
    // Map kind 3 is stored as partition type 0; other kinds are stored unchanged.
    options.PartitionType = info->mapKind == 3 ? 0 : info->mapKind;
    StoreUDFOptions(options);
    return ErrNone;
}

int BlurayProject::OnCreateDir(FileSys::Directory* parent, const KString& name)
{
    auto found = parent->Find(name);
    if (found != parent->end()) {
        // A folder that already exists counts as success and is not marked. A file of that name is
        // removed first through OnRemoveFile, so its recorded block is given back.
        if ((*found)->AsDirectory())
            return ErrNone;
        if (const int removed = OnRemoveFile(parent, found))
            return removed;
    }
    if (const int result = UDFProject::OnCreateDir(parent, name))
        return result;
    MarkModified(*parent);
    return ErrNone;
}

int BlurayProject::OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    // The contents go one by one, so every recorded entry below gives its
    // block back.
    if (FileSys::Directory* folder = (*child)->AsDirectory())
        while (folder->begin() != folder->end()) {
            // The iterator is taken anew in each round, since a removal changes the list. When a
            // child cannot be removed, the loop stops and the children removed before it stay
            // removed.
            const auto last = folder->end() - 1;
            const int removed = (*last)->AsDirectory() ? OnRemoveDir(folder, last) : OnRemoveFile(folder, last);
            if (removed)
                return removed;
        }
    // The parent is marked and the block freed before the base call, because the entry's
    // attributes are read through the child, which the base then removes.
    MarkModified(*parent);
    FreeFirstBlock(m_imported.get(), m_newSession, **child);
    return UDFProject::OnRemoveDir(parent, child);
}

int BlurayProject::OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                             int savePathMode)
{
    // A folder of the name gives way; a file of the name is refused with
    // the existing-name code, as in the other data projects, never left
    // out of the tree with success reported.
    if (savePathMode == 0) {
        // Only mode 0 looks for a folder of this name in the destination; other modes go straight
        // to the base.
        auto found = destination->Find(name);
        if (found != destination->end() && (*found)->AsDirectory())
            if (const int removed = OnRemoveDir(destination, found))
                return removed;
    }
    if (const int result = UDFProject::OnAddFile(destination, sourcePath, name, savePathMode))
        return result;
    MarkModified(*destination);
    return ErrNone;
}

int BlurayProject::OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    MarkModified(*parent);
    FreeFirstBlock(m_imported.get(), m_newSession, **child);
    return UDFProject::OnRemoveFile(parent, child);
}

int BlurayProject::MoveObject(FileSys::Directory* oldParent, FileSys::Directory::iterator child,
                              FileSys::Directory* newParent, const KString& newName)
{
    FileSys::FSObject* object = *child;
    // Both folders list different children after the move, so both are written again. The moved
    // object gets only writeEntry below, as its contents stay where they are.
    MarkModified(*oldParent);
    MarkModified(*newParent);
    // The entry keeps its place; only the identifiers that name it change.
    FileSys::UDFLib::GetAllocAttributes(*object).writeEntry = true;
    return UDFProject::MoveObject(oldParent, child, newParent, newName);
}

void BlurayProject::SortFiles(FileList& files)
{
    // A stable sort is needed, because BlurayFileBefore does not rank files outside the index,
    // clip and backup folders against each other.
    std::stable_sort(files.begin(), files.end(),
                     [](FileSys::File* a, FileSys::File* b) { return BlurayFileBefore(*a, *b); });
    UDFProject::SortFiles(files);
}

void BlurayProject::UpdateSessionRecord()
{
    std::uint32_t fileCount = 0, directoryCount = 1;
    std::uint64_t next = std::max<std::uint64_t>(m_newSession.nextUniqueId, kFirstUniqueId);
    // The lambda receives itself as an argument so that it can recurse; folders are walked depth
    // first.
    auto visit = [&](auto& self, FileSys::Directory& directory) -> void {
        for (FileSys::FSObject* child : directory) {
            FileSys::UDFLib::AllocAttributes& allocation = FileSys::UDFLib::GetAllocAttributes(*child);
            // Objects on the disc or numbered by an earlier layout keep their identifiers, so
            // preparing twice does not renumber them. With the counter at 40, three new objects
            // get 40, 41 and 42, and 43 is stored for the next session.
            if (!allocation.entryOnDisc && allocation.uniqueId == 0) {
                allocation.uniqueId = next++;
                MarkModified(directory);
            }
            if (FileSys::Directory* sub = child->AsDirectory()) {
                ++directoryCount;
                self(self, *sub);
            } else {
                ++fileCount;
            }
        }
    };
    visit(visit, *GetRoot());
    m_newSession.revision = kUDF260;
    m_newSession.fileCount = fileCount;
    m_newSession.directoryCount = directoryCount;
    m_newSession.nextUniqueId = next;
}

int BlurayProject::Prepare(DrvLib::MMDevice* device)
{
    // Cleared first, so that an early return below leaves the project unprepared.
    SetPrepared(false);
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): see ImportSession
    if (const int result = DataProject::Prepare(device))
        return result;
    if (!device)
        return ErrNoDeviceSpecified;
    // The layout code reports failures by throwing; they are turned into return codes here, with
    // the message written to the log.
    try {
        const DrvLib::MediumType medium = device->GetMediumType();
        DrvLib::SetupWriteParameters(*device, false, false, false, medium, 8, KString(), KString());
        const UDFSettings& options = StoredUDFOptions();
        if (medium.IsRewritable()) {
            // Rewritable media take only UDF 2.50 with partition type 0, whatever is already on
            // them.
            if (options.Version != kUDF250 || options.PartitionType != 0) {
                Log(KString(u"Only UDF 2.50 physical partition should be recorded on BD-RE"));
                return ErrInvalidUDFVersion;
            }
            return LayoutUDF250(*device);
        }
        std::uint8_t disc[DrvLib::kDiscInformationBytes] = {};
        if (!device->ReadDiscInformation(disc))
            return DrvLib::ErrorCodeFromDeviceSense(*device);
        // The low two bits of byte 2 are the disc status, and 0 means a blank disc. Only a disc
        // with something recorded ties the revision to its mode: 2.60 when pseudo-overwrite is
        // active, 2.50 when it is not.
        if ((disc[2] & 0x03) != 0) {
            if (device->IsPOWActive()) {
                if (options.Version != kUDF260 || options.PartitionType != 0) {
                    Log(KString(u"Only UDF 2.60 physical partition should be recorded in SRM+POW mode."));
                    return ErrInvalidUDFVersion;
                }
            } else if (options.Version != kUDF250) {
                Log(KString(u"UDF 2.50 should be recorded in SRM-POW mode"));
                return ErrInvalidUDFVersion;
            }
        }
        return options.Version == kUDF260 ? LayoutPOW(*device) : LayoutUDF250(*device);
    } catch (const KException& e) {
        if (!e.message.IsEmpty())
            Log(e.message);
        return e.code;
    }
}

int BlurayProject::LayoutUDF250(DrvLib::MMDevice& device)
{
    if (device.GetMediumType().IsRewritable() && StoredUDFOptions().PartitionType == 1)
        return ErrImportProjectType;
    // The layout runs over a copy whose root lists BDMV and BDAV first;
    // the project's own tree keeps its order.
    m_layoutRoot = GetRoot()->Clone();
    // The copy stays in m_layoutRoot after this call, because CollectFiles, NewUDFBuilder and
    // LayoutRoot refer to it.
    m_layoutRoot->AsDirectory()->Sort(
        [](const FileSys::FSObject* a, const FileSys::FSObject* b) { return BlurayRootRank(*a) < BlurayRootRank(*b); });
    if (StoredUDFOptions().Version != kUDF250)
        throw KException(ErrGeneral, KString("UDF 2.50 layout of another revision"));
    return LayOut(device, false);
}

void BlurayProject::CollectFiles(FileList& files, FileSys::Directory& directory)
{
    UDFProject::CollectFiles(files, directory);
    // The base orders the files collected from the project's root; the
    // UDF 2.50 layout collects from its copy.
    if (m_layoutRoot && &directory == m_layoutRoot->AsDirectory())
        SortFiles(files);
}

std::unique_ptr<FileSys::UDFLib::UDFBuilder> BlurayProject::NewUDFBuilder(DrvLib::MediumType,
                                                                          std::uint32_t reservedSectors)
{
    FileSys::UDFLib::UDFBuildParams params = UDFParams(reservedSectors);
    // The copy's root lists BDMV and BDAV first.
    params.rootInTreeOrder = 1;
    return FileSys::UDFLib::CreateUDFBuilder(LayoutRoot(), Image(), params);
}

FileSys::Directory& BlurayProject::LayoutRoot()
{
    // Until a UDF 2.50 layout has made a copy, this is the project's own root.
    return m_layoutRoot ? *m_layoutRoot->AsDirectory() : *GetRoot();
}

int BlurayProject::LayoutPOW(DrvLib::MMDevice& device)
{
    std::uint32_t capacity = 0;
    if (const int code = DiscSectors(device, capacity))
        return code;
    // Each layout starts with an empty image, so parts of an earlier one are not counted or
    // written again.
    m_sessionImage = NewSessionImage();
    m_sessionImage->SetSize(capacity);
    // The tracks are read from the drive each time because the allocator changes the list;
    // planning on a list already split would start from the wrong free space.
    if (const int code = ReadTrackLayout(&device, &m_tracks))
        return code;
    const UDFSettings& options = StoredUDFOptions();
    if (options.Version != kUDF260 || options.PartitionType != 0)
        throw KException(ErrGeneral, KString("Pseudo-overwrite needs UDF 2.60 with a physical partition"));
    // Runs before the builder is set up, since the builder gets the session record through
    // params.next and needs its counts and identifiers.
    UpdateSessionRecord();
    FileSys::UDFLib::UDFBuild2Params params(options.ImplementationID);
    params.volumeLabel = UDFParams(0).volumeLabel;
    params.dateRecord = m_fileTimes;
    params.revision = kUDF260;
    params.writeNamedStreams = options.WriteFileStreams;
    // Null when no session was imported. Both pointers refer to members of this project, so the
    // records must stay in place while the builder runs.
    params.previous = m_imported.get();
    params.next = &m_newSession;
    CollectFiles(params.dataOrder, *GetRoot());
    CallBacks* callbacks = GetCallBacks();
    params.createFileItem = [callbacks](FileSys::File* file, std::int64_t offset, std::int64_t length) {
        return Projects::CreateFileItem(file, callbacks, offset, length);
    };
    // The previous session's metadata is read now, while the disc is the
    // one laid out over; a failed read ends the layout with the drive's code.
    params.readRecorded = [&device](std::uint32_t sector, std::uint32_t count, std::uint8_t* out) {
        DrvLib::ScsiBuffer buffer(out, count * DiscFormat::kDataSectorSize);
        if (!device.Read10(sector, static_cast<std::uint16_t>(count), buffer))
            throw KException(DrvLib::ErrorCodeFromDeviceSense(device),
                             KString::Formatted(u"Could not read sector %u of the previous session", sector));
        return true;
    };
    // The builder owns the allocator, but the allocator works on m_tracks by reference, so the
    // finished plan remains here after the builder is gone.
    auto allocator = std::make_unique<BDRPOWImageAllocator>(m_tracks);
    auto builder = FileSys::UDFLib::CreateUDFBuilder2(*GetRoot(), *m_sessionImage, std::move(allocator), params);
    builder->Build();
    builder.reset();
    m_powSectors = 0;
    // Adds up the sectors of the image's parts, not the disc's capacity: parts of 320 and 64
    // sectors give 384, which GetImageSize reports as 786,432 bytes.
    for (const auto& part : m_sessionImage->GetParts())
        m_powSectors += part->GetSize();
    SetPrepared(true);
    return ErrNone;
}

int BlurayProject::CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters)
{
    if (!IsPOW())
        return UDFProject::CreateTAOTasks(device, taskList, parameters);
    // The job gets a plain pointer to the image. The project keeps ownership, so it must outlive
    // the job and must not be prepared again meanwhile, as LayoutPOW replaces the image.
    taskList.AddTask(CreatePOWJob(parameters, m_tracks, m_sessionImage.get(),
                                  static_cast<std::uint32_t>(m_options.CacheSize.value_or(kDefaultCacheSize)),
                                  GetCallBacks()));
    return ErrNone;
}

int BlurayProject::CreateDAOTasks(DrvLib::MMDevice*, TaskList&, const BurnParameters&)
{
    return ErrNotImplemented;
}

std::unique_ptr<IVerifier> BlurayProject::CreateVerifier()
{
    // This project type offers no verifier, so a caller has to expect null.
    return nullptr;
}

} // namespace Projects
