/*
 * Reads a range of sectors from a disc into a caller's buffer, either as whole raw sectors or as
 * user data. The medium type, the range and the buffer size are checked before the first read
 * command goes out. The transfer then runs in chunks through a staging buffer, and the caller gets
 * either the full range or a zeroed buffer with an error code.
 */
#include "engine/api/SectorReads.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"

namespace RavIZA {

namespace {
// About 64 KB a command either way.
constexpr std::uint32_t kRawSectorsPerCommand = 27;
// 27 x 2352 is 63504 bytes and 31 x 2048 is 63488, both just below 65536.
constexpr std::uint32_t kUserSectorsPerCommand = 31;
// READ CD byte 9: sync, header, user data, EDC/ECC; no C2, no sub-channel.
constexpr std::uint8_t kWholeSector = 0xF8;

} // namespace

int ReadSectorsInto(DrvLib::MMDevice& device, std::int32_t lba, std::int32_t count, std::int32_t mode, void* buffer,
                    std::int32_t bufferSize)
{
    device.LoadMedium(false);
    const DrvLib::MediumType medium = device.GetMediumType();
    if (medium == DrvLib::MediumType::Unknown)
        return DrvLib::ErrorCodeFromDeviceSense(device);
    if (!buffer || bufferSize <= 0)
        return ErrNotAllowed;
    const bool raw = mode == 2 && medium.IsCD();
    const std::uint32_t sectorBytes = raw ? DiscFormat::kRawSectorSize : DiscFormat::kDataSectorSize;
    const std::uint32_t perCommand = raw ? kRawSectorsPerCommand : kUserSectorsPerCommand;
    std::uint32_t lastLba = 0;
    if (!device.ReadCapacity(&lastLba, nullptr))
        return ErrGeneral;
    // The order matters: once lba is known to lie within 0 to lastLba, the subtraction cannot
    // wrap, and 1ULL makes the sum 64-bit. With lastLba 99 and lba 90, count may be at most 10.
    if (lba < 0 || count <= 0 || std::uint32_t(lba) > lastLba || std::uint64_t(count) > lastLba - lba + 1ULL)
        return ErrNotAllowed;
    // The caller's buffer size is the limit, whatever the count asks for.
    if (std::uint64_t(count) * sectorBytes > std::uint64_t(bufferSize))
        return ErrBufferTooSmall;

    std::vector<std::uint8_t> chunk(std::size_t(perCommand) * sectorBytes);
    auto* out = static_cast<std::uint8_t*>(buffer);
    // 70 user-data sectors go out as 31, 31 and 8.
    for (std::uint32_t done = 0; done < std::uint32_t(count);) {
        const std::uint32_t n = std::min(perCommand, std::uint32_t(count) - done);
        DrvLib::ScsiBuffer data(chunk.data(), n * sectorBytes);
        const std::uint32_t at = std::uint32_t(lba) + done;
        const bool read = raw ? device.ReadCD(at, static_cast<std::uint16_t>(n), kWholeSector, 0, data)
                              : device.Read10(at, static_cast<std::uint16_t>(n), data);
        if (!read) {
            // Chunks already copied are wiped too, so a partial read cannot pass for a result.
            std::memset(buffer, 0, std::size_t(bufferSize));
            return FailureCode(DrvLib::ErrorCodeFromDeviceSense(device));
        }
        std::memcpy(out + std::size_t(done) * sectorBytes, chunk.data(), std::size_t(n) * sectorBytes);
        done += n;
    }
    return ErrNone;
}

} // namespace RavIZA
