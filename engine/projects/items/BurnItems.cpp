/*
 * Each burn item pairs a data source with the two things a writer asks for: its length in sectors
 * and a fresh reader over it. The items hold raw pointers or references to files, images and
 * devices they do not own, so those must outlive the items. The write address passed to
 * CreateReader is ignored here, because the data does not depend on where it lands. The factory
 * functions at the end let callers build items without seeing the classes.
 */
#include "engine/projects/items/BurnItems.h"

#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/readers/PlainReaders.h"

namespace Projects {

std::unique_ptr<IReader> FileItem::CreateReader(std::int32_t)
{
    return Readers::CreateFileReader(*m_file, m_callbacks, m_offset, m_length);
}

std::int32_t FileItem::GetSectorCount()
{
    // A negative length stands for the file's whole size, asked anew at each call.
    const std::uint64_t length = m_length < 0 ? m_file->GetSize() : static_cast<std::uint64_t>(m_length);
    // Rounds up, so a partly filled last sector counts: with 2048-byte sectors, 2049 bytes give
    // (2049 + 2047) / 2048 = 2, and an empty file gives 0.
    return static_cast<std::int32_t>((length + Readers::kDataSectorBytes - 1) / Readers::kDataSectorBytes);
}

KString FileItem::GetName()
{
    return m_file->GetName();
}

std::uint32_t FileSysItem::FirstLBA() const
{
    return m_part == 0 ? m_image.headStart() : m_image.tailStart();
}

std::int32_t FileSysItem::GetSectorCount()
{
    if (m_part == 0)
        return static_cast<std::int32_t>(m_image.HeadSectors());
    // The tail start doubles as the marker for a missing tail and must be checked before the
    // tail's size is used.
    return m_image.tailStart() == FileSys::FileSysImage::kNoTail ? 0 : static_cast<std::int32_t>(m_image.TailSectors());
}

std::unique_ptr<IReader> FileSysItem::CreateReader(std::int32_t)
{
    const auto count = static_cast<std::uint32_t>(GetSectorCount());
    // Only the trailing part may be missing; callers must accept null here.
    if (m_part != 0 && count == 0)
        return nullptr;
    return std::make_unique<Readers::KFileSysReader>(m_image, FirstLBA(), count);
}

std::unique_ptr<IReader> PregapItem::CreateReader(std::int32_t)
{
    return std::make_unique<Readers::BlankReader>(m_sectorSize, m_count);
}

std::unique_ptr<IReader> DiscReaderItem::CreateReader(std::int32_t)
{
    auto reader = std::make_unique<DrvLib::DiscReader>(m_device, m_parameters.firstSector, m_parameters.sectorCount,
                                                       m_parameters.sectorSize, m_parameters.errorCorrection,
                                                       m_parameters.errorCallbacks);
    return std::make_unique<Readers::KDiscReader>(m_parameters.sectorSize, std::move(reader));
}

std::unique_ptr<IBurnItem> CreateWholeFileItem(FileSys::File* file, CallBacks* callbacks)
{
    // The size is fixed now, so later growth of the file does not change the item's length, unlike
    // an item made with length -1.
    return std::make_unique<FileItem>(file, callbacks, 0, static_cast<std::int64_t>(file->GetSize()));
}

std::unique_ptr<IBurnItem> CreateFileItem(FileSys::File* file, CallBacks* callbacks, std::int64_t offset,
                                          std::int64_t length)
{
    return std::make_unique<FileItem>(file, callbacks, offset, length);
}

std::unique_ptr<IBurnItem> CreatePregapItem(std::uint32_t count, std::uint32_t sectorSize)
{
    return std::make_unique<PregapItem>(count, sectorSize);
}

std::unique_ptr<IBurnItem> CreateDiscReaderItem(const KString& name, DrvLib::MMDevice* device,
                                                const DiscReadParameters& parameters)
{
    return std::make_unique<DiscReaderItem>(name, device, parameters);
}

} // namespace Projects
