/*
 * Works on the already written disc in read-modify-write passes and reports the first failing
 * command as an engine code. The two factories derive start, last block and source anchor from the
 * image, and PostBurnTasks runs the resulting steps in turn. Rewrite32Task copies blocks within
 * the disc, while WriteAVDPs stamps one stored anchor for up to three addresses. Media outside
 * TakesPostBurnSteps pass through both steps as success with nothing written.
 */
#include "engine/projects/tasks/PostBurnTasks.h"

#include <cstring>

#include "discformat/SectorSizes.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/support/logging/KLogger.h"

namespace Projects {

namespace {
constexpr std::uint32_t kRewriteBlocks = 32;
constexpr std::uint32_t kAnchorLBA = 256;
constexpr std::uint16_t kAnchorTagIdentifier = FileSys::UDFLib::kTagAnchor;

int Failure(DrvLib::MMDevice& device, const char* what, std::uint32_t lba)
{
    const int code = DrvLib::ErrorCodeFromDeviceSense(device);
    GetLogger()->LogF("%s at LBA %u failed: %ls", what, lba,
                      DrvLib::SenseCode(device.GetSenseData()).ToString().WideStr());
    // Callers read 0 as success, so a failed command whose sense maps to 0 still returns 4.
    return code ? code : 4;
}

// An anchor written at another address keeps its body; its tag gets the
// new location, then the CRC and the checksum over it.
void FinishAnchorTag(std::uint8_t* anchor, std::uint32_t location)
{
    using FileSys::UDFLib::DescriptorTag;
    static_assert(WriteAVDPs::kAnchorBytes == sizeof(FileSys::UDFLib::AnchorVolumeDescriptorPointer));
    reinterpret_cast<DescriptorTag*>(anchor)->tagLocation = location;
    // The checksum covers the tag bytes, the CRC field among them, so it has to come last.
    DescriptorTag::SetCRC(anchor, WriteAVDPs::kAnchorBytes);
    DescriptorTag::UpdateChecksum(anchor);
}

} // namespace

bool TakesPostBurnSteps(DrvLib::MediumType medium)
{
    return medium == DrvLib::MediumType::DVDRAM || medium == DrvLib::MediumType::DVDRWRestrictedOverwrite ||
           medium == DrvLib::MediumType::DVDPlusRW || medium == DrvLib::MediumType::BDRE;
}

void PostBurnTasks::Add(std::unique_ptr<IPostBurnTask> task)
{
    // CreateRewrite32Task may return null, and its result can be passed in directly.
    if (task)
        m_tasks.push_back(std::move(task));
}

int PostBurnTasks::Run(DrvLib::MMDevice* device)
{
    for (auto& task : m_tasks)
        if (const int code = task->Run(device))
            return code;
    return 0;
}

int Rewrite32Task::Run(DrvLib::MMDevice* device)
{
    if (!TakesPostBurnSteps(device->GetMediumType()))
        return 0;
    DrvLib::ScsiBuffer blocks(kRewriteBlocks * DiscFormat::kDataSectorSize);
    const auto start = static_cast<std::uint32_t>(m_sessionStart);
    // Zeros written over the disc's first blocks would destroy the volume
    // it holds, so a failed read stops here.
    if (!device->Read10(start, kRewriteBlocks, blocks))
        return Failure(*device, "Reading the session's first blocks", start);
    // All 32 blocks are in memory before this write, so a session starting below block 32 is still
    // copied intact.
    if (!device->Write10(0, kRewriteBlocks, blocks))
        return Failure(*device, "Writing the first blocks", 0);
    return 0;
}

WriteAVDPs::WriteAVDPs(bool startsAboveZero, std::int32_t lastLBA, const std::uint8_t* anchor)
    : m_startsAboveZero(startsAboveZero), m_lastLBA(lastLBA)
{
    std::memset(m_anchor, 0, sizeof(m_anchor));
    if (anchor) {
        std::memcpy(m_anchor, anchor, sizeof(m_anchor));
    } else {
        // Without a source anchor the body stays zero; FinishAnchorTag fills in location, CRC and
        // checksum at each write.
        m_anchor[0] = kAnchorTagIdentifier;
        m_anchor[6] = 1; // tag serial number
    }
}

int WriteAVDPs::WriteAnchor(DrvLib::MMDevice* device, std::uint32_t lba, std::uint32_t blocking)
{
    // Rounds down to the group's first block: LBA 999 with blocking 16 gives group 992, and the
    // anchor goes 7 blocks into the buffer. The other 15 blocks are written back as read.
    const std::uint32_t group = lba - lba % blocking;
    DrvLib::ScsiBuffer blocks(blocking * DiscFormat::kDataSectorSize);
    if (!device->Read10(group, static_cast<std::uint16_t>(blocking), blocks))
        return Failure(*device, "Reading the anchor's blocking group", group);
    FinishAnchorTag(m_anchor, lba);
    std::uint8_t* block = blocks.Data() + std::size_t(lba - group) * DiscFormat::kDataSectorSize;
    // The anchor fills only 512 bytes of the block, so old data behind it is cleared first.
    std::memset(block, 0, DiscFormat::kDataSectorSize);
    std::memcpy(block, m_anchor, sizeof(m_anchor));
    if (!device->Write10(group, static_cast<std::uint16_t>(blocking), blocks))
        return Failure(*device, "Writing the anchor's blocking group", group);
    return 0;
}

int WriteAVDPs::Run(DrvLib::MMDevice* device)
{
    const DrvLib::MediumType medium = device->GetMediumType();
    if (!TakesPostBurnSteps(medium))
        return 0;
    // DVD error correction spans 16 sectors and a BD cluster 32, so writes cover whole units.
    const std::uint32_t blocking = medium.IsDVD() ? 16 : 32;
    // An image starting at LBA 0 has its own block 256, which is left as burned.
    if (m_startsAboveZero)
        if (const int code = WriteAnchor(device, kAnchorLBA, blocking))
            return code;
    if (medium == DrvLib::MediumType::DVDRWRestrictedOverwrite)
        return 0;
    std::uint8_t track[DrvLib::kTrackInformationBytes] = {};
    if (!device->ReadTrackInformation(1, track, 1))
        return Failure(*device, "Reading the track information", 1);
    const std::uint32_t size = DrvLib::LoadHost32(track + 24);
    // Keeps both unsigned subtractions below from wrapping; the smallest accepted size, 258, puts
    // the reserve anchor at LBA 1.
    if (size < 258)
        return 0;
    if (const int code = WriteAnchor(device, size - 1, blocking))
        return code;
    const std::uint32_t reserveAnchor = size - 257;
    if (!medium.IsBD()) {
        // On DVD an anchor at N - 257 is only replaced where one is; a
        // block that cannot be read holds none.
        DrvLib::ScsiBuffer block(DiscFormat::kDataSectorSize);
        if (!device->Read10(reserveAnchor, 1, block))
            return 0;
        const std::uint8_t* p = block.Data();
        // The tag identifier is stored low byte first, and the location at offset 12 must match
        // the block's own address, so a copied or stale tag does not count.
        if (p[0] != kAnchorTagIdentifier || p[1] != 0 || DrvLib::LoadHost32(p + 12) != reserveAnchor)
            return 0;
    }
    // The reserve anchor is written only past the image's last block, as it would otherwise
    // overwrite file data. A negative last block skips it.
    if (m_lastLBA >= 0 && reserveAnchor > static_cast<std::uint32_t>(m_lastLBA))
        return WriteAnchor(device, reserveAnchor, blocking);
    return 0;
}

std::unique_ptr<IPostBurnTask> CreateRewrite32Task(const FileSys::FileSysImage& image)
{
    if (image.headStart() == 0)
        return nullptr;
    return std::make_unique<Rewrite32Task>(static_cast<std::int32_t>(image.headStart()));
}

std::unique_ptr<IPostBurnTask> CreateWriteAVDPs(const FileSys::FileSysImage& image)
{
    const std::uint32_t start = image.headStart();
    const std::int64_t size = image.GetSize();
    // A negative size means the total is unknown, so the head alone sets the last block. The bound
    // is inclusive: start 1000 and size 500 give 1499.
    const std::int32_t last = size < 0 ? static_cast<std::int32_t>(start + image.HeadSectors() - 1)
                                       : static_cast<std::int32_t>(start + size - 1);
    // Block 256 exists only when the head has at least 257 sectors. The constructor copies the
    // bytes, so the pointer need not outlive this call.
    const std::uint8_t* anchor = image.HeadSectors() > 256 ? image.Read(start + 256) : nullptr;
    return std::make_unique<WriteAVDPs>(start > 0, last, anchor);
}

} // namespace Projects
