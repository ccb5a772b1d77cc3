/*
 * Turns byte positions of a recorded file into sector reads on the disc. The constructor fixes the
 * extent list and the embedded offset, which Read and BytesOfSector share; Read and Seek share the
 * current position. Read walks the extents from the first one on each call, fills zeros for
 * extents not recorded and asks the factory for a disc reader for each recorded extent it touches.
 * BytesOfSector maps the other way, from a sector to file bytes, and changes neither disc nor
 * position.
 */
#include "engine/filesys/udf/UDFFileReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys::UDFLib {

namespace {

// Caps one device read at 32 * 2048 = 65536 bytes, and is also the size of the block partial
// sectors pass through.
constexpr std::uint32_t kSectorsPerRead = 32;

} // namespace

// Device and file are kept as plain pointers and used by later calls, so both must outlive the
// reader.
UDFFileReader::UDFFileReader(DrvLib::MMDevice* device, FSObject* file, DrvLib::IDiscReaderFactory* factory)
    : m_device(device), m_file(file), m_factory(factory ? factory : new DrvLib::DiscReaderFactory())
{
    // Recorded extents are taken as they are only when the data starts at a sector boundary.
    // Otherwise the extents are built from the start address and size, and a nonzero embedded
    // offset says how far into the first sector the data begins.
    const auto* attributes = dynamic_cast<const AllocAttributes*>(file->GetAttribute(&kAllocAttributesKey));
    if (attributes && attributes->embeddedOffset == 0) {
        m_extents = attributes->extents;
        return;
    }
    m_embeddedOffset = attributes ? attributes->embeddedOffset : 0;
    const File* asFile = file->AsFile();
    m_extents = AllocationDescriptors::FromSize(asFile ? asFile->GetStartAddress() : 0, file->GetSize());
}

UDFFileReader::~UDFFileReader() = default;

void UDFFileReader::Seek(std::int64_t position)
{
    const std::uint64_t size = m_file->GetSize();
    // The size itself is a valid position: the next Read then delivers 0 bytes, not -1.
    m_position = position < 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(position), size);
}

std::pair<std::uint64_t, std::uint64_t> UDFFileReader::BytesOfSector(std::int32_t lba) const
{
    const std::uint64_t size = m_file->GetSize();
    std::uint64_t extentStart = 0;
    for (const Extent& extent : m_extents.extents) {
        const std::uint64_t extentLength = extent.length & kExtentLengthMask;
        // The offset counts here because it pushes data toward later sectors: offset 216 with 2000
        // bytes touches two sectors, not one.
        const std::uint64_t sectors = (m_embeddedOffset + extentLength + kUDFBlockSize - 1) / kUDFBlockSize;
        if ((extent.length & ~kExtentLengthMask) == kExtentRecorded && lba >= 0 && std::uint64_t(lba) >= extent.lba &&
            std::uint64_t(lba) < std::uint64_t(extent.lba) + sectors) {
            // The data starts at the embedded offset of the extent's first sector.
            const std::uint64_t sectorStart = (std::uint64_t(lba) - extent.lba) * kUDFBlockSize;
            // Without an embedded offset, an extent of 5000 bytes at sector 100 gives sector 102
            // the bytes 4096 to 5000. With offset 216 the first sector holds bytes 0 to at most
            // 1832.
            const std::uint64_t first = sectorStart > m_embeddedOffset ? sectorStart - m_embeddedOffset : 0;
            const std::uint64_t end = std::min(sectorStart + kUDFBlockSize - m_embeddedOffset, extentLength);
            const std::uint64_t from = std::min(extentStart + first, size);
            // Both ends are cut to the file size, and the end never falls below the start, so an
            // extent reaching past the file's end gives an empty range.
            return {from, std::max(from, std::min(extentStart + end, size))};
        }
        extentStart += extentLength;
    }
    return {0, 0};
}

std::int64_t UDFFileReader::Read(std::uint8_t* buffer, std::uint32_t length, std::uint32_t room)
{
    room = std::max(room, length);
    m_refusal = 0;
    const std::uint64_t size = m_file->GetSize();
    // At the end of the file this is 0, the loop ends at once and the result is 0.
    std::uint64_t wanted = m_position < size ? std::min<std::uint64_t>(length, size - m_position) : 0;
    std::uint64_t delivered = 0;
    // Only partial sectors pass through it, and every byte read into it is
    // written before it is read: no need to clear it.
    std::unique_ptr<std::uint8_t[]> block;
    std::uint64_t extentStart = 0;
    for (const Extent& extent : m_extents.extents) {
        if (wanted == 0)
            break;
        const std::uint64_t extentLength = extent.length & kExtentLengthMask;
        // Also passes over extents of length 0, which would otherwise deliver nothing.
        if (m_position >= extentStart + extentLength) {
            extentStart += extentLength;
            continue;
        }
        // Bytes of this extent still to deliver, from offset on.
        std::uint64_t offset = m_position - extentStart;
        const std::uint64_t here = std::min(wanted, extentLength - offset);
        if ((extent.length & ~kExtentLengthMask) != kExtentRecorded) {
            std::memset(buffer + delivered, 0, here);
        } else {
            const std::uint64_t firstSector = std::uint64_t(extent.lba) + offset / kUDFBlockSize;
            // Position 5000 with no embedded offset starts in the third sector at byte 904, and
            // 3000 bytes from there need two sectors. With an embedded offset the sum can exceed
            // 2048; the loop below then drops whole sectors first.
            const std::uint32_t skip = m_embeddedOffset + static_cast<std::uint32_t>(offset % kUDFBlockSize);
            const std::uint32_t sectors = static_cast<std::uint32_t>((skip + here + kUDFBlockSize - 1) / kUDFBlockSize);
            const DrvLib::ReadErrorCorrectionParams params{1, 1, 20, 0};
            std::unique_ptr<DrvLib::IDiscReader> reader;
            try {
                // Addresses from 2^31 on are no disc's: refused, not wrapped.
                if (firstSector > std::uint64_t(INT32_MAX))
                    throw KException(ErrSenseLogicalBlockAddressOutOfRange, KString("LBA out of range"));
                reader = m_factory->Create(m_device, static_cast<std::int32_t>(firstSector), sectors, kUDFBlockSize,
                                           params, nullptr);
            } catch (const KException& e) {
                // Kept for RefusalCode; the missing reader then takes the same path as a failed
                // read.
                m_refusal = e.code;
                reader.reset();
            } catch (...) {
                // Read as a failed read below.
                CodeOfCaughtException("reading a UDF file", ErrGeneral);
                reader.reset();
            }
            std::uint64_t done = 0;
            std::uint32_t skipNow = skip;
            std::uint32_t sectorsLeft = sectors;
            while (done < here) {
                const std::uint32_t count = std::min(sectorsLeft, kSectorsPerRead);
                const std::uint64_t countBytes = std::uint64_t(count) * kUDFBlockSize;
                // Whole sectors that fit the caller's buffer go straight to
                // it; a partial first one, or a last one past its room, comes
                // through the block.
                const bool direct = skipNow == 0 && delivered + done + countBytes <= room;
                std::uint8_t* into = direct ? buffer + delivered + done : nullptr;
                if (!direct) {
                    if (!block)
                        block = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kSectorsPerRead} *
                                                                               kUDFBlockSize);
                    into = block.get();
                }
                std::uint32_t got = 0;
                // A read that succeeds with 0 sectors counts as failed, or the loop would never
                // end. What arrived before, zeros of earlier extents included, is still reported
                // and the position moves past it; -1 means nothing at all was delivered.
                if (!reader || !reader->Read(into, static_cast<std::uint32_t>(countBytes), count, got) || got == 0) {
                    m_position += done;
                    delivered += done;
                    return delivered == 0 ? -1 : static_cast<std::int64_t>(delivered);
                }
                sectorsLeft -= std::min(got, sectorsLeft);
                const std::uint64_t bytesRead = static_cast<std::uint64_t>(got) * kUDFBlockSize;
                if (direct) {
                    // The last sector may bring more bytes than asked for; only the wanted ones
                    // are counted.
                    done += std::min(bytesRead, here - done);
                    continue;
                }
                if (bytesRead <= skipNow) {
                    skipNow -= static_cast<std::uint32_t>(bytesRead);
                    continue;
                }
                const std::uint64_t available = bytesRead - skipNow;
                const std::uint64_t take = std::min(available, here - done);
                std::memcpy(buffer + delivered + done, block.get() + skipNow, take);
                done += take;
                // Only the start of the extent is skipped, so later whole-sector reads can go
                // direct.
                skipNow = 0;
            }
        }
        // If bytes are still wanted here, this extent is used up and the position equals the start
        // of the next one, which the offset calculation relies on.
        m_position += here;
        delivered += here;
        wanted -= here;
        extentStart += extentLength;
    }
    return static_cast<std::int64_t>(delivered);
}

} // namespace FileSys::UDFLib
