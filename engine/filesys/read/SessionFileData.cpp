#include "engine/filesys/read/SessionFileData.h"

#include <algorithm>
#include <cstring>

#include "engine/drive/CommandBlock.h"
#include "engine/drive/MMDevice.h"
#include "engine/drive/SenseCode.h"
#include "engine/filesys/read/UDFSessionReader.h"
#include "engine/support/EngineErrors.h"

namespace FileSys {
namespace {

constexpr std::uint32_t kSectorBytes = 2048;
constexpr std::uint32_t kMaxExtentBytes = 0x3FFFF800;
constexpr std::uint32_t kSectorsPerCommand = 32;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFF;

} // namespace

FileDataExtents ExtentsOfFile(const File& file)
{
    FileDataExtents result;
    if (RecordedExtentsOf(file, result))
        return result;
    std::uint64_t remaining = file.GetSize();
    std::uint32_t lba = file.GetStartAddress();
    while (remaining > 0) {
        const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, kMaxExtentBytes));
        result.extents.push_back({lba, length});
        remaining -= length;
        lba += kMaxExtentBytes / kSectorBytes;
    }
    return result;
}

int ReadFileData(DrvLib::MMDevice& device, const File& file, std::uint64_t offset, std::uint8_t* buffer,
                 std::uint64_t length, std::uint64_t& done)
{
    done = 0;
    const FileDataExtents layout = ExtentsOfFile(file);
    std::vector<std::uint8_t> scratch(std::size_t(kSectorsPerCommand) * kSectorBytes);
    std::uint64_t extentStart = 0;
    for (const ExtentTableEntry& extent : layout.extents) {
        if (done == length)
            break;
        const std::uint64_t bytes = extent.Length & kLengthMask;
        const bool recorded = (extent.Length >> 30) == 0;
        std::uint64_t position = offset + done;
        if (position >= extentStart + bytes) {
            extentStart += bytes;
            continue;
        }
        while (done < length && position < extentStart + bytes) {
            const std::uint64_t inExtent = position - extentStart;
            std::uint64_t chunk = std::min(length - done, extentStart + bytes - position);
            if (!recorded) {
                std::memset(buffer + done, 0, chunk);
            } else {
                const std::uint64_t byteInArea = layout.embeddedOffset + inExtent;
                const std::uint32_t within = static_cast<std::uint32_t>(byteInArea % kSectorBytes);
                const std::uint64_t sectorsWanted = (within + chunk + kSectorBytes - 1) / kSectorBytes;
                const std::uint32_t sectors =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(sectorsWanted, kSectorsPerCommand));
                DrvLib::ScsiBuffer data(scratch.data(), sectors * kSectorBytes);
                const std::uint32_t lba = extent.Lba + static_cast<std::uint32_t>(byteInArea / kSectorBytes);
                if (!device.Read10(lba, static_cast<std::uint16_t>(sectors), data))
                    return DrvLib::ErrorCodeFromDeviceSense(device);
                chunk = std::min<std::uint64_t>(chunk, std::uint64_t(sectors) * kSectorBytes - within);
                std::memcpy(buffer + done, scratch.data() + within, chunk);
            }
            done += chunk;
            position += chunk;
        }
        extentStart += bytes;
    }
    // Extents that end before the file does leave bytes nobody recorded.
    return done == length ? 0 : ErrGeneral;
}

} // namespace FileSys
