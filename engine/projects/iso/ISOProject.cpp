/*
 * Lays a file tree out as an ISO 9660 data session and makes the tasks that burn it. Prepare picks
 * the start address and fills the image; the task methods read that image and m_sessionSectors, so
 * Prepare has to come first. Without compression one image holds structures and files. With
 * compression m_dataImage carries the files, and Image() is filled only during the burn, by
 * PrepareSecondSession, from the sizes recorded on the files. Changing the compression or
 * encryption settings drops the prepared state.
 */
#include "engine/projects/iso/ISOProject.h"

#include <algorithm>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/disc/DiscSignature.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/filesys/MadeAtOnceImage.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/items/BurnItems.h"
#include "engine/projects/items/CompressEncryptItem.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/tasks/PostBurnTasks.h"
#include "engine/projects/dao/DataDAOTasks.h"
#include "engine/projects/tasks/Prepare2ndSessionTask.h"
#include "engine/projects/items/SizeOnDiscAttr.h"
#include "engine/projects/verify/Verifiers.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/logging/KLogger.h"

namespace Projects {

namespace {

// Prepare pads a shorter uncompressed session up to this length, but only with PadDataTracks on.
constexpr std::uint32_t kMinimumTrackSectors = 300;
constexpr std::uint32_t kDAOPregapSectors = DiscAddress::kPregapSectors;
// Both the least room kept before the stored files and the step to which a rewritable DVD's head
// is rounded up.
constexpr std::uint32_t kCompressedDataHead = 32;
// The session overhead of a CD (lead-in and lead-out), MSF 03:02:02.
constexpr std::uint32_t kCDSessionOverhead = 13652;
constexpr std::uint32_t kDVDSessionOverhead = 64;

ILogger* LoggerOf(CallBacks* callbacks)
{
    return callbacks ? callbacks->GetLogger() : nullptr;
}

// The sector is moved into the image, so the image owns it afterwards.
void WriteSignature(FileSys::FileSysImage& image, std::uint32_t lba, bool encrypted, bool compressed)
{
    FileSys::SectorBlock sector = FileSys::NewSector();
    FillSignatureSector(sector.get(), encrypted, compressed);
    image.Write(lba, std::move(sector), true);
}

// Swaps each file's size with its size on disc; the sectors the files
// take on the disc. Files whose reader never finished get size 0 at 0.
// Swapped back, each file keeps its size on disc for the verification,
// which reads the stored bytes before it decodes them.
std::uint32_t SwapSizesOnDisc(FileSys::Directory& directory, bool back)
{
    std::uint32_t sectors = 0;
    for (FileSys::FSObject* child : directory) {
        if (FileSys::Directory* sub = child->AsDirectory()) {
            sectors += SwapSizesOnDisc(*sub, back);
            continue;
        }
        FileSys::File* file = child->AsFile();
        if (!file || file->IsSourcePathEmpty())
            continue;
        if (back) {
            if (auto* stored = static_cast<SizeOnDiscAttr*>(file->GetAttribute(&kSizeOnDiscAttrKey))) {
                const std::uint64_t onDisc = file->GetSize();
                file->SetSize(stored->size);
                stored->size = onDisc;
            }
            continue;
        }
        // Has to be read before the next line, which creates the attribute when it is missing;
        // after that, every file would look recorded.
        const bool recorded = file->GetAttribute(&kSizeOnDiscAttrKey) != nullptr;
        SizeOnDiscAttr& stored = GetOrCreateSizeOnDiscAttr(*file);
        if (!recorded)
            file->SetStartAddress(0);
        // A three-step exchange: a file of 10000 bytes stored in 4000 gets size 4000 while the
        // attribute keeps 10000. The call with back set runs the same exchange in the other
        // direction.
        const std::uint64_t onDisc = stored.size;
        stored.size = file->GetSize();
        file->SetSize(onDisc);
        // Rounds up to whole sectors: with 2048-byte sectors, 4000 bytes count as 2 and 0 bytes as
        // 0.
        sectors += static_cast<std::uint32_t>((onDisc + DiscFormat::kDataSectorSize - 1) / DiscFormat::kDataSectorSize);
    }
    return sectors;
}

// Sizes on disc of an earlier burn; the next one records its own.
void ForgetSizesOnDisc(FileSys::Directory& directory)
{
    for (FileSys::FSObject* child : directory) {
        if (FileSys::Directory* sub = child->AsDirectory())
            ForgetSizesOnDisc(*sub);
        else if (FileSys::File* file = child->AsFile())
            file->RemoveAttribute(&kSizeOnDiscAttrKey);
    }
}

} // namespace

ISOProject::ISOProject(CallBacks* callbacks) : DataProject(callbacks) {}

ISOProject::~ISOProject() = default;

int ISOProject::SetDefaultOptions()
{
    // Defaults are taken once. The flag is set only after the base class succeeded, so a failed
    // call can be repeated.
    if (m_defaultsApplied)
        return ErrNotAllowed;
    const int result = DataProject::SetDefaultOptions();
    if (result != ErrNone)
        return result;
    m_defaultsApplied = true;
    m_bootInfo.bootIndicator = 1;
    m_bootInfo.loadSegment = 0x7C0;
    m_bootInfo.platform = 0;
    m_bootInfo.emulation = 0;
    m_bootInfo.sectorCount = 1;
    m_bootInfo.developerId = KString(u"Dunmarel Dev");
    m_isoInfo.dataPreparerId = KString(u"Orbisk     ");
    m_isoInfo.publisherId = KString(u"Orbisk      ");
    return ErrNone;
}

bool ISOProject::IsMediumSupported(DrvLib::MediumType medium)
{
    return medium.IsCD() || medium.IsDVD() || medium.IsBD();
}

std::uint64_t ISOProject::GetImageSize()
{
    // 0 until the project is prepared. The cast comes before the multiplication, since the byte
    // count of a large disc does not fit 32 bits.
    return IsPrepared() ? std::uint64_t(m_sessionSectors) * DiscFormat::kDataSectorSize : 0;
}

std::uint8_t ISOProject::GetImageTargetKinds()
{
    // With compression the target is fixed, whatever the size of the tree.
    if (m_compress)
        return DrvLib::MediumType::DVDPlusRW;
    return DataProject::GetImageTargetKinds();
}

// Reads the options afresh on each call, so the measuring and the writing of a directory agree
// only if the options stay the same between them.
FileSys::ISOLib::ISOBuildSettings ISOProject::BuildSettings()
{
    ProjectOptions options;
    GetOptions(options);
    FileSys::ISOLib::ISOBuildSettings settings = ISOSettings(m_isoInfo);
    settings.bootable = IsOn(options.Bootable);
    settings.bootImagePath = options.BootImage.value_or(KString());
    settings.boot = m_bootInfo;
    return settings;
}

// Sets m_sessionSectors on the way but returns only the structure sectors. PrepareCompressed needs
// that return value and then replaces m_sessionSectors with its own sum.
std::uint32_t ISOProject::BuildISO(FileSys::FileSysImage& image, std::uint32_t start, bool placeFiles)
{
    const ISOTrackLayout layout = LayOutISOTrack(image, *GetRoot(), BuildSettings(), start, placeFiles);
    m_sessionSectors = layout.sectors;
    return layout.structureSectors;
}

int ISOProject::Prepare(DrvLib::MMDevice* device)
{
    try {
        int result = DataProject::Prepare(device);
        if (result != ErrNone)
            return result;
        if (!device)
            return ErrBadParameter;
        // From here the flag stays off until the layout is complete, so an early return or an
        // exception leaves the project unprepared.
        SetPrepared(false);
        Image().Reset();
        m_dataImage.Reset();
        // SwapSizesOnDisc takes the attribute's presence as the sign that a file was stored. One
        // left from an earlier burn would pass an old size off as a new one.
        ForgetSizesOnDisc(*GetRoot());
        const DrvLib::MediumType medium = device->GetMediumType();
        DrvLib::SetupWriteParameters(*device, false, false, false, medium, 8, KString(), KString());

        ProjectOptions options;
        GetOptions(options);
        // Stays 0 with AutoErase on: the disc will be written from its beginning, so the next
        // writable address of its present content does not matter.
        std::int32_t start = 0;
        if (!IsOn(options.AutoErase)) {
            result = DrvLib::GetNextWritableAddress(*device, start, LoggerOf(GetCallBacks()));
            if (result != ErrNone)
                return result;
        }
        const auto first = static_cast<std::uint32_t>(start);
        if (m_compress) {
            // No check against the free room follows here, because the stored sizes are not known
            // yet. CreateCompressedTAOTasks gives the data task a last address instead.
            result = PrepareCompressed(*device, first);
            if (result != ErrNone)
                return result;
        } else {
            // The signature sits in the system area of the disc's first
            // session; a later session cannot reach it.
            if (m_encrypt && first == 0)
                WriteSignature(Image(), 0, true, false);
            BuildISO(Image(), first, true);
            // An unset WriteMethod also compares unequal to 0 and so gets the pregap item too.
            if (options.WriteMethod != 0) {
                // Disc-at-once: the data track's pregap leads the stream.
                Image().InsertItemFront(CreatePregapItem(kDAOPregapSectors, DiscFormat::kDataSectorSize));
            }
            // A session of 120 sectors is extended by 180 to 300. This happens before the room
            // check, so the padding is counted there. The pregap is not part of m_sessionSectors.
            if (m_sessionSectors < kMinimumTrackSectors && IsOn(options.PadDataTracks)) {
                Image().ExtendDiscPart(kMinimumTrackSectors - m_sessionSectors);
                m_sessionSectors = kMinimumTrackSectors;
            }
            // A session at 0 may use the whole medium, also when AutoErase is to clear old content
            // first; a later session has only the blocks still free.
            const std::uint32_t room = first != 0 ? DrvLib::GetFreeBlocks(*device) : DrvLib::GetMediumCapacity(*device);
            if (m_sessionSectors > room)
                return ErrTooMuchData;
        }
        SetPrepared(true);
        return ErrNone;
    } catch (const KException& e) {
        Image().Reset();
        m_dataImage.Reset();
        return ReportFailure(GetCallBacks(), e);
    }
}

// Lays out the data session only. The addresses and m_sessionSectors come from sizes known before
// compression, so they are provisional; the directory waits for PrepareSecondSession.
int ISOProject::PrepareCompressed(DrvLib::MMDevice& device, std::uint32_t start)
{
    const DrvLib::MediumType medium = device.GetMediumType();
    FileList files;
    CollectFiles(files, *GetRoot());
    if (medium.IsDVD() && medium.IsRewritable()) {
        // The directory is rewritten in place at the start once the sizes
        // are known: the data session reserves room for it.
        std::uint32_t head = BuildISO(m_dataImage, start, false);
        // Rounds up to a multiple of 32: a head of 45 sectors becomes 64, and one of 64 stays 64.
        head = (head + kCompressedDataHead - 1) / kCompressedDataHead * kCompressedDataHead;
        m_dataImage.ExtendFileSysPart(head);
        const std::uint32_t fileSectors = AssignAddresses(files, start + head);
        m_sessionSectors = head + fileSectors;
        m_dataImage.SetTailStart(start + m_sessionSectors);
    } else {
        // Here the directory goes into a session after the data, so the head needs no room for it
        // and has a fixed length.
        m_dataImage.SetHeadStart(start);
        const std::uint32_t fileSectors = AssignAddresses(files, start + kCompressedDataHead);
        m_sessionSectors = fileSectors + kCompressedDataHead;
        // Fills the last sector of the head, just before the first file: with start 0 that is
        // sector 31, and the files begin at 32.
        m_dataImage.Write(start + kCompressedDataHead - 1, FileSys::NewSector(), true);
        m_dataImage.SetTailStart(start + m_sessionSectors);
    }
    if (start == 0)
        WriteSignature(m_dataImage, 0, m_encrypt, true);
    // Comes after AssignAddresses, so that the items are made for files that already have their
    // place.
    BuildItemList(m_dataImage, files, 0);
    return ErrNone;
}

void ISOProject::PrepareSecondSession(std::uint32_t start)
{
    FileSys::Directory& root = *GetRoot();
    // From here to the swap back the files carry their sizes on disc. The catch block swaps them
    // back too, so a failed build does not leave the tree with stored sizes.
    const std::uint32_t fileSectors = SwapSizesOnDisc(root, false);
    const std::uint32_t dataHead = m_dataImage.HeadSectors();
    FileSys::FileSysImage& image = Image();
    image.Reset();
    image.SetHeadStart(start);
    try {
        WriteSignature(image, start, m_encrypt, true);
        FileSys::ISOLib::ISOBuilder builder(root, BuildSettings());
        const auto descriptors = static_cast<std::uint32_t>(builder.GetVolumeDescriptorCount());
        const std::uint32_t pathTables = builder.GetPathTableSectors();
        // The 16 sectors are the ISO 9660 system area ahead of the descriptors. With start 1000, 3
        // descriptors and 4 path table sectors, the path tables begin at 1019 and the directories
        // at 1023.
        const std::uint32_t structure = 16 + descriptors + pathTables + builder.GetDirectorySectors();
        builder.SetPathTableStart(start + 16 + descriptors);
        builder.SetDirectoryStart(start + 16 + descriptors + pathTables);
        // The volume space the readers take: the data session's structures
        // and the files as stored.
        builder.SetVolumeSpace(dataHead + fileSectors);
        // At least as long as the data session's head, which on a rewritable DVD is the room this
        // session overwrites. CreateCompressedTAOTasks sizes the directory cache by the same
        // maximum.
        image.ExtendFileSysPart(std::max(structure, dataHead));
        image.SetTailStart(start + image.HeadSectors());
        FileSys::MadeAtOnceImage eager(image);
        // Has to run before the swap back: the directory records carry file sizes and must give
        // the length of the stored bytes.
        builder.WriteTo(eager);
        m_sessionSectors = image.HeadSectors();
    } catch (...) {
        SwapSizesOnDisc(root, true);
        throw;
    }
    // Only file-system items are added, since the data session has already written the files.
    image.AddItem(std::make_unique<FileSysItem>(image, 0));
    image.AddItem(std::make_unique<FileSysItem>(image, 1));
    SwapSizesOnDisc(root, true);
}

int ISOProject::CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters)
{
    if (!device)
        return ErrBadParameter;
    if (m_compress)
        return CreateCompressedTAOTasks(*device, taskList, parameters);
    ProjectOptions options;
    GetOptions(options);
    auto postBurn = std::make_unique<PostBurnTasks>();
    postBurn->Add(CreateRewrite32Task(Image()));
    auto cacher = CreateDataProjectCacher(static_cast<std::uint32_t>(options.CacheSize.value_or(kDefaultCacheSize)),
                                          GetImageSize(), Image().GetItems(), GetCallBacks());
    auto task =
        CreateTAOTask(device->GetMediumType(), std::move(cacher), parameters, GetCallBacks(), std::move(postBurn));
    // No task means that the medium has no track-at-once writer; the list is then left as it was.
    if (!task)
        return ErrMediumNotSupported;
    taskList.AddTask(std::move(task));
    return ErrNone;
}

// Makes three steps that must run in this order: write the files, lay the directory out from the
// recorded sizes, write the directory.
int ISOProject::CreateCompressedTAOTasks(DrvLib::MMDevice& device, TaskList& taskList, const BurnParameters& parameters)
{
    const DrvLib::MediumType medium = device.GetMediumType();
    const bool rewritableDVD = medium.IsRewritable() && medium.IsDVD();
    ProjectOptions options;
    GetOptions(options);
    const auto cacheSize = static_cast<std::uint32_t>(options.CacheSize.value_or(kDefaultCacheSize));
    auto postBurn = std::make_unique<PostBurnTasks>();
    // Works on the data session's image, but is handed to the directory task below, so it belongs
    // to the last write and not to the first.
    postBurn->Add(CreateRewrite32Task(m_dataImage));

    // The room the directory session needs after the data.
    std::uint32_t directorySectors = 0;
    {
        FileSys::ISOLib::ISOBuilder builder(*GetRoot(), BuildSettings());
        directorySectors = 16 + static_cast<std::uint32_t>(builder.GetVolumeDescriptorCount()) +
                           builder.GetPathTableSectors() + builder.GetDirectorySectors();
    }
    const std::int64_t capacity = DrvLib::GetMediumCapacity(device);
    // On a CD of 360000 sectors with a directory of 30, the limit is 360000 - 30 - 13652 = 346318.
    // A rewritable DVD needs no deduction, as its directory goes into the head already reserved.
    std::int64_t limit = capacity + 1;
    if (medium.IsCD())
        limit = capacity - directorySectors - kCDSessionOverhead;
    else if (medium.IsDVD() && !medium.IsRewritable())
        limit = capacity - directorySectors - kDVDSessionOverhead;

    BurnParameters dataParameters = parameters;
    // The disc must stay open for the directory session. The caller's own Finalize and LastTask
    // values go to the directory task, which copies the unchanged parameters.
    dataParameters.Finalize = 0;
    dataParameters.LastTask = 0;
    dataParameters.LastAddress = static_cast<std::int32_t>(limit);
    auto dataTask = CreateTAOTask(
        medium, CreateDataProjectCacher(cacheSize, GetImageSize(), m_dataImage.GetItems(), GetCallBacks()),
        dataParameters, GetCallBacks(), nullptr);
    if (!dataTask)
        return ErrMediumNotSupported;

    // Only a rewritable DVD has a known address now, asked for before any data is written, because
    // its directory returns to the start of the data session. Other media pass -1 on, since the
    // directory's place depends on where the data ends.
    std::int32_t directoryStart = -1;
    if (rewritableDVD) {
        const int result = DrvLib::GetNextWritableAddress(device, directoryStart, LoggerOf(GetCallBacks()));
        if (result != ErrNone)
            return result;
    }
    auto prepareTask = std::make_unique<Prepare2ndSessionTask>(*this, directoryStart, LoggerOf(GetCallBacks()));

    BurnParameters directoryParameters = parameters;
    directoryParameters.StartAddress = rewritableDVD ? parameters.StartAddress : -1;
    // The session map is made by the step before and read when this task
    // starts; its size is the directory's structures or the data
    // session's head, whichever is larger.
    const std::uint64_t directoryBytes =
        std::uint64_t(std::max(directorySectors, m_dataImage.HeadSectors())) * DiscFormat::kDataSectorSize;
    auto directoryTask =
        CreateTAOTask(medium, CreateDataProjectCacher(cacheSize, directoryBytes, Image().GetItems(), GetCallBacks()),
                      directoryParameters, GetCallBacks(), std::move(postBurn));
    if (!directoryTask)
        return ErrMediumNotSupported;
    // The tasks are added only once all three exist, so a refusal above leaves the list untouched.
    taskList.AddTask(std::move(dataTask));
    taskList.AddTask(std::move(prepareTask));
    taskList.AddTask(std::move(directoryTask));
    return ErrNone;
}

int ISOProject::CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters)
{
    // Stored discs are written as two sessions, which disc-at-once cannot.
    if (!device || m_compress)
        return ErrNotAllowed;
    ProjectOptions options;
    GetOptions(options);
    DataSessionStream session;
    session.items = &Image().GetItems();
    // GetImageSize does not count the pregap item that Prepare put in front, so its bytes are
    // added here.
    session.totalBytes = GetImageSize() + std::uint64_t(kDAOPregapSectors) * DiscFormat::kDataSectorSize;
    session.cacheSize = static_cast<std::uint32_t>(options.CacheSize.value_or(kDefaultCacheSize));
    session.start = static_cast<std::int32_t>(Image().GetFirstLBA());
    session.sectors = m_sessionSectors;
    return CreateDataDAOTasks(*device, taskList, parameters, session, options.WriteMethod.value_or(-1), GetCallBacks());
}

std::unique_ptr<IVerifier> ISOProject::CreateVerifier()
{
    ProjectOptions options;
    GetOptions(options);
    const int naming = IsOn(options.JolietFileSystem) ? kVerifyJolietNames : kVerifyISONames;
    // The password is passed only with encryption on, as it may still be set from earlier
    // settings.
    return CreateDataVerifier(GetRoot(), naming, GetCallBacks(), m_compress, m_encrypt ? m_password : KString());
}

std::unique_ptr<IBurnItem> ISOProject::CreateFileItem(FileSys::File* file)
{
    if (!m_compress && !m_encrypt)
        return DataProject::CreateFileItem(file);
    // The item gets the address of m_password, not a copy, so the project has to outlive its
    // items.
    return std::make_unique<CompressEncryptItem>(file, m_compress, m_compressionLevel, m_encrypt, &m_password,
                                                 GetCallBacks());
}

int ISOProject::SetCompressEncrypt(const CompressEncryptInfo& info)
{
    // Done even when neither setting is given, so Prepare has to run again after any call.
    SetPrepared(false);
    if (info.Compression) {
        m_compress = *info.Compression;
        // The level is brought into 0 to 9: 12 becomes 9 and -3 becomes 0. It is ignored when
        // Compression is unset.
        m_compressionLevel = std::clamp<std::int32_t>(info.CompressionLevel, 0, 9);
    }
    if (info.Encryption) {
        m_encrypt = *info.Encryption;
        // Replaced whenever Encryption is given, also when it is switched off.
        m_password = info.Password;
    }
    return ErrNone;
}

int ISOProject::GetCompressEncrypt(CompressEncryptInfo& info)
{
    info.Compression = m_compress;
    info.CompressionLevel = m_compressionLevel;
    info.Encryption = m_encrypt;
    // The password is not handed back. A caller that passes this info on to SetCompressEncrypt has
    // to fill it in first, because Encryption is set here and that call then replaces the stored
    // password.
    info.Password = KString();
    return ErrNone;
}

} // namespace Projects
