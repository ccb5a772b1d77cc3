/*
 * Lays out a UDF session, or an ISO and UDF bridge over the same files, and creates the tasks that
 * burn it. Both Prepare methods lead to LayOut, which finds the start address, has LayOutPass
 * build the image and checks that it fits. LayOutPass queues the burn items in the order they go
 * to disc, and the task creators later hand that queue to a cacher. They rely on a Prepare that
 * succeeded with the same options, since the image, its sector count and the pregap item come from
 * there.
 */
#include "engine/projects/udf/UDFProject.h"

#include <algorithm>
#include <cstring>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/items/BurnItems.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/tasks/PostBurnTasks.h"
#include "engine/projects/dao/DataDAOTasks.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/logging/KLogger.h"

namespace Projects {

namespace {

constexpr std::uint32_t kDAOPregap = DiscAddress::kPregapSectors;
constexpr std::uint32_t kMinimumCDSession = 300;
constexpr std::uint32_t kBDClusterSectors = 32;
// In UDF the anchor sits at sector 256, so the bridge's path tables begin right behind it.
constexpr std::uint32_t kISOPathTableOffset = 257;

// Rounds up to whole sectors. With 2048-byte sectors, 2048 bytes take 1, 2049 take 2 and an empty
// file takes 0.
std::uint32_t SectorsOf(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>((bytes + DiscFormat::kDataSectorSize - 1) / DiscFormat::kDataSectorSize);
}

} // namespace

UDFProject::UDFProject(CallBacks* callbacks) : DataProject(callbacks)
{
    m_udfOptions.Version = FileSys::UDFLib::kUDF102;
}

int UDFProject::Clear()
{
    // -1 stands for no imported session, which lifts the limits SetUDFOptions puts on a continued
    // one.
    m_importedKind = -1;
    return DataProject::Clear();
}

int UDFProject::SetDefaultOptions()
{
    if (m_defaultsApplied)
        return ErrNotAllowed;
    const int result = DataProject::SetDefaultOptions();
    // Set on success alone, so a failed call may be repeated while a second successful one is
    // refused.
    if (result == ErrNone)
        m_defaultsApplied = true;
    return result;
}

bool UDFProject::IsMediumSupported(DrvLib::MediumType medium)
{
    return medium.IsCD() || medium.IsDVD() || medium.IsBD();
}

// Gives 0 until a layout has passed the capacity check: m_imageSectors is already filled in for an
// image that turned out too large.
std::uint64_t UDFProject::GetImageSize()
{
    return IsPrepared() ? std::uint64_t(m_imageSectors) * DiscFormat::kDataSectorSize : 0;
}

int UDFProject::ImportSession(const FileSys::Directory& sessionRoot)
{
    const int result = DataProject::ImportSession(sessionRoot);
    const auto* info = dynamic_cast<const FileSys::UDFLib::UDFSessionInfo*>(
        sessionRoot.GetAttribute(&FileSys::UDFLib::kSessionInfoKey));
    // A session without UDF information counts like no import at all. The kind is stored whatever
    // the base import returned.
    m_importedKind = info ? static_cast<std::int16_t>(info->mapKind) : -1;
    return result;
}

// Fields missing from the change keep their stored value. The result is a separate copy, so the
// caller can validate it before anything is replaced.
UDFSettings OverlayUDFOptions(const UDFSettings& stored, const UDFSettingsChange& change)
{
    UDFSettings candidate = stored;
    candidate.Version = change.Version.value_or(stored.Version);
    candidate.PartitionType = change.PartitionType.value_or(stored.PartitionType);
    candidate.WriteFileStreams = change.WriteFileStreams.value_or(stored.WriteFileStreams);
    candidate.IsAvchdDisc = change.IsAvchdDisc.value_or(stored.IsAvchdDisc);
    candidate.ImplementationID = change.ImplementationID.value_or(stored.ImplementationID);
    return candidate;
}

// Checks the merged options for themselves first, then against the imported session. The
// assignment comes last, so a refused change leaves the old options whole.
int UDFProject::SetUDFOptions(const UDFSettingsChange& change)
{
    const UDFSettings candidate = OverlayUDFOptions(m_udfOptions, change);
    if (const int code = FileSys::UDFLib::ValidateUDFOptions(
            candidate.Version, static_cast<std::uint32_t>(candidate.PartitionType), candidate.WriteFileStreams))
        return code;
    switch (m_importedKind) {
    case -1:
    case 2:
    case 3: break;
    case 0:
    case 1:
        // A continued physical or virtual partition cannot become
        // sparable or take a metadata partition.
        if (candidate.PartitionType == 2 || candidate.Version >= FileSys::UDFLib::kUDF250)
            return ErrNotAllowed;
        break;
    default: return ErrGeneral;
    }
    m_udfOptions = candidate;
    return ErrNone;
}

int UDFProject::GetUDFOptions(UDFSettings& options)
{
    options = m_udfOptions;
    return ErrNone;
}

FileSys::UDFLib::UDFBuildParams UDFProject::UDFParams(std::uint32_t reservedSectors) const
{
    FileSys::UDFLib::UDFBuildParams params;
    params.dateRecord = m_fileTimes;
    params.udfOptions = m_udfOptions;
    params.volumeLabel = m_options.VolumeLabel.value_or(KString());
    params.sixteenBitNames = 1;
    params.reservedSectors = reservedSectors;
    return params;
}

std::unique_ptr<FileSys::UDFLib::UDFBuilder> UDFProject::NewUDFBuilder(DrvLib::MediumType,
                                                                       std::uint32_t reservedSectors)
{
    return FileSys::UDFLib::CreateUDFBuilder(LayoutRoot(), Image(), UDFParams(reservedSectors));
}

// Builds the image from sector `start` on and queues its items. Returns the sectors from `start`
// to the end, closing pad included; the pregap of a disc-at-once burn is queued but not counted.
std::uint32_t UDFProject::LayOutPass(DrvLib::MediumType medium, std::int32_t start, bool bridge, bool discAtOnce)
{
    FileSys::FileSysImage& image = Image();
    const auto s = static_cast<std::uint32_t>(start);
    image.Reset();
    image.SetHeadStart(s);
    std::unique_ptr<FileSys::ISOLib::ISOBuilder> iso;
    std::uint32_t descriptors = 0, pathTables = 0, directories = 0;
    if (bridge) {
        iso = NewISOBuilder();
        // These sizes are needed before the UDF builder exists: it has to leave room for the path
        // tables and directories, and the recognition sequence goes behind the descriptors.
        descriptors = static_cast<std::uint32_t>(iso->GetVolumeDescriptorCount());
        pathTables = iso->GetPathTableSectors();
        directories = iso->GetDirectorySectors();
    }
    auto udf = NewUDFBuilder(medium, pathTables + directories);
    // The recorder pads a CD session to 300 sectors and a BD track to whole
    // clusters; the builder sizes the pad once it knows the session's
    // length, so the closing anchor ends up on the last sector written.
    udf->SetClosingPadRule([medium, s](std::uint32_t sessionSectors) -> std::uint32_t {
        // A CD session of 250 sectors gets 50 more. On BD, 100 sectors from address 0 leave 4 in
        // the last cluster and get 28; the outer remainder turns 32 into 0 when the end is already
        // aligned.
        if (medium.IsCD())
            return sessionSectors < kMinimumCDSession ? kMinimumCDSession - sessionSectors : 0;
        if (medium.IsBD())
            return (kBDClusterSectors - (s + sessionSectors) % kBDClusterSectors) % kBDClusterSectors;
        return 0;
    });
    // The UDF recognition sequence follows the ISO volume descriptors.
    udf->SetRecognitionSequenceLocation(s + 16 + descriptors);
    FileList files;
    // Stream files must join the list before PlaceFileData, which settles the addresses that the
    // sorting and the blank filling below depend on.
    CollectFiles(files, LayoutRoot());
    udf->CollectStreamFiles(files);
    udf->PlaceFileData(files);
    const std::uint32_t dataEnd = udf->GetNextFreeSector();
    image.SetTailStart(dataEnd);
    if (iso) {
        iso->SetDescriptorStart(s + 16);
        iso->SetPathTableStart(s + kISOPathTableOffset);
        iso->SetDirectoryStart(s + kISOPathTableOffset + pathTables);
    }
    udf->Build();
    // Read after Build, when the session's length is known, and before the builder is destroyed.
    const std::uint32_t pad = udf->GetClosingPad();
    const bool padBeforeAnchor = udf->PadsBeforeClosingAnchor();
    udf.reset();

    // File data in disc order; empty files take no sector.
    FileList data;
    for (FileSys::File* file : files)
        if (file->GetSize() > 0)
            data.push_back(file);
    std::stable_sort(data.begin(), data.end(),
                     [](FileSys::File* a, FileSys::File* b) { return a->GetStartAddress() < b->GetStartAddress(); });
    // Without file data the head runs up to the point where the tail begins.
    const std::uint32_t firstData = data.empty() ? dataEnd : data.front()->GetStartAddress();
    // The head structures have to end before the first file. With start 0 and the first file at
    // 300, up to 300 sectors fit, and the head is then extended to exactly 300 so that no gap is
    // left.
    if (image.HeadSectors() > firstData - s)
        throw KException(ErrInternal1, KString("UDF structures overlap the file data"));
    image.ExtendFileSysPart(firstData - s);
    const std::uint32_t tailEnd = s + static_cast<std::uint32_t>(image.GetSize());
    // A pad placed before the closing anchor is already part of the image size; adding it again
    // would count it twice.
    const std::uint32_t count = tailEnd - s + (padBeforeAnchor ? 0 : pad);
    if (iso) {
        // The volume space runs from sector 0 of the disc, not from the session's start, hence s +
        // count. It has to be set before WriteTo puts out the descriptors.
        iso->SetVolumeSpace(s + count);
        iso->WriteTo(image);
    }

    if (discAtOnce)
        image.AddItem(CreatePregapItem(kDAOPregap, DiscFormat::kDataSectorSize));
    image.AddItem(std::make_unique<FileSysItem>(image, 0));
    // The next address the queue will write. If it is 300 and a file starts at 304, 4 blank
    // sectors go in between; a file of 5000 bytes then takes 3 sectors and moves it to 307.
    std::uint32_t next = firstData;
    for (FileSys::File* file : data) {
        // Any sectors the allocator skipped are written blank.
        if (file->GetStartAddress() > next)
            image.AddItem(CreatePregapItem(file->GetStartAddress() - next, DiscFormat::kDataSectorSize));
        image.AddItem(CreateFileItem(file));
        next = std::max(next, file->GetStartAddress() + SectorsOf(file->GetSize()));
    }
    if (dataEnd > next)
        image.AddItem(CreatePregapItem(dataEnd - next, DiscFormat::kDataSectorSize));
    image.AddItem(std::make_unique<FileSysItem>(image, 1));
    if (pad && !padBeforeAnchor)
        image.AddItem(CreatePregapItem(pad, DiscFormat::kDataSectorSize));
    return count;
}

int UDFProject::LayOut(DrvLib::MMDevice& device, bool bridge)
{
    const DrvLib::MediumType medium = device.GetMediumType();
    DrvLib::SetupWriteParameters(device, false, false, false, medium, 8, KString(), KString());
    std::int32_t start = 0;
    // With automatic erasing the session starts at 0, so the drive is not asked for an address.
    if (!IsOn(m_options.AutoErase)) {
        CallBacks* callbacks = GetCallBacks();
        if (const int code =
                DrvLib::GetNextWritableAddress(device, start, callbacks ? callbacks->GetLogger() : nullptr))
            return code;
    }
    // An unset write method also differs from 0 and so counts as disc at once.
    const bool discAtOnce = m_options.WriteMethod != 0;
    const std::uint32_t count = LayOutPass(medium, start, bridge, discAtOnce);
    m_imageSectors = count;

    const std::uint32_t capacity = DrvLib::GetMediumCapacity(device);
    const std::uint32_t free = DrvLib::GetFreeBlocks(device);
    // A session at address 0 may use the whole capacity, even if the disc holds data now; an
    // appended one gets just the free blocks.
    const std::uint32_t limit = start == 0 ? capacity : free;
    if (count > limit) {
        if (bridge)
            if (CallBacks* callbacks = GetCallBacks())
                if (KLogger* log = callbacks->GetLogger())
                    log->LogF("Error. Too much data for ISO_UDF project.\n\t\t\t\t\t\t\t\t   Session offset == %d\n"
                              "\t\t\t\t\t\t\t\t   Image size == %d\n\t\t\t\t\t\t\t\t   Free blocks == %d\n"
                              "\t\t\t\t\t\t\t\t   Total blocks == %d\n",
                              start, static_cast<int>(count), static_cast<int>(free), static_cast<int>(capacity));
        return ErrTooMuchData;
    }
    SetPrepared(true);
    return ErrNone;
}

int UDFProject::Prepare(DrvLib::MMDevice* device)
{
    // Dropped first, so that a failure further down does not leave an earlier layout marked as
    // usable.
    SetPrepared(false);
    if (const int result = DataProject::Prepare(device))
        return result;
    if (!device)
        return ErrNoDeviceSpecified;
    try {
        return LayOut(*device, false);
    } catch (const KException& e) {
        return ReportFailure(GetCallBacks(), e);
    }
}

// Needs a successful Prepare, as the cacher gets its total from GetImageSize. The 32-sector
// rewrite is added to the post-burn steps ahead of the anchors.
int UDFProject::CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters)
{
    auto cacher = CreateDataProjectCacher(static_cast<std::uint32_t>(m_options.CacheSize.value_or(kDefaultCacheSize)),
                                          GetImageSize(), GetImage().GetItems(), GetCallBacks());
    auto postBurn = std::make_unique<PostBurnTasks>();
    postBurn->Add(CreateRewrite32Task(GetImage()));
    postBurn->Add(CreateWriteAVDPs(GetImage()));
    auto task =
        CreateTAOTask(device->GetMediumType(), std::move(cacher), parameters, GetCallBacks(), std::move(postBurn));
    // No task comes back for a medium without a track-at-once writer; the task list is then left
    // unchanged.
    if (!task)
        return ErrMediumNotSupported;
    taskList.AddTask(std::move(task));
    return ErrNone;
}

int UDFProject::CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters)
{
    DataSessionStream session;
    session.items = &GetImage().GetItems();
    // The pregap is the first item in the queue and so belongs to the bytes, while session.sectors
    // leaves it out. WriteMethod must not change after Prepare, which decided by it whether to
    // queue that item.
    session.totalBytes = GetImageSize() + kDAOPregap * 2048ull;
    session.cacheSize = static_cast<std::uint32_t>(m_options.CacheSize.value_or(kDefaultCacheSize));
    session.start = static_cast<std::int32_t>(GetImage().GetFirstLBA());
    session.sectors = m_imageSectors;
    return CreateDataDAOTasks(*device, taskList, parameters, session, m_options.WriteMethod.value_or(-1),
                              GetCallBacks());
}

std::unique_ptr<IVerifier> UDFProject::CreateVerifier()
{
    return CreateDataVerifier(GetRoot(), VerifierFileSystem(), GetCallBacks(), false, KString());
}

ISOUDFProject::ISOUDFProject(CallBacks* callbacks) : UDFProject(callbacks)
{
    m_bootInfo = BootInfo();
}

// The boot and publisher values are set after the base has accepted the call, so a refused second
// call does not overwrite what the host has set since.
int ISOUDFProject::SetDefaultOptions()
{
    if (DefaultsApplied())
        return ErrNotAllowed;
    const int result = UDFProject::SetDefaultOptions();
    if (result != ErrNone)
        return result;
    m_bootInfo.bootIndicator = 1;
    // Segment 0x7C0 is address 0x7C00, where a PC BIOS traditionally loads boot code.
    m_bootInfo.loadSegment = 0x7C0;
    m_bootInfo.platform = 0;
    m_bootInfo.emulation = 0;
    m_bootInfo.sectorCount = 1;
    m_bootInfo.developerId = KString(u"Dunmarel Dev");
    m_isoInfo.dataPreparerId = KString(u"Orbisk     ");
    m_isoInfo.publisherId = KString(u"Orbisk      ");
    return ErrNone;
}

std::unique_ptr<FileSys::ISOLib::ISOBuilder> ISOUDFProject::NewISOBuilder()
{
    return std::make_unique<FileSys::ISOLib::ISOBuilder>(*GetRoot(), ISOSettings());
}

FileSys::ISOLib::ISOBuildSettings ISOUDFProject::ISOSettings() const
{
    FileSys::ISOLib::ISOBuildSettings settings;
    settings.volumeName = m_options.VolumeLabel.value_or(KString());
    settings.isoInfo = m_isoInfo;
    settings.joliet = IsOn(m_options.JolietFileSystem);
    settings.rockRidge = IsOn(m_options.RockRidgeFileSystem);
    // A bootable bridge disc carries its El Torito catalogue and image in
    // the ISO part.
    settings.bootable = IsOn(m_options.Bootable);
    settings.bootImagePath = m_options.BootImage.value_or(KString());
    settings.boot = m_bootInfo;
    return settings;
}

// Goes straight to LayOut with the bridge turned on, without passing through UDFProject::Prepare.
int ISOUDFProject::Prepare(DrvLib::MMDevice* device)
{
    SetPrepared(false);
    if (!device)
        return ErrNoDeviceSpecified;
    try {
        return LayOut(*device, true);
    } catch (const KException& e) {
        return ReportFailure(GetCallBacks(), e);
    }
}

// Picks the names to compare by: UDF names below version 2.50, such as the default 1.02, and from
// 2.50 on those of the ISO part, Joliet if it is turned on.
int ISOUDFProject::VerifierFileSystem()
{
    if (StoredUDFOptions().Version < FileSys::UDFLib::kUDF250)
        return kVerifyUDFNames;
    return IsOn(m_options.JolietFileSystem) ? kVerifyJolietNames : kVerifyISONames;
}

} // namespace Projects
