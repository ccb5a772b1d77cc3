#pragma once

#include <cstdint>
#include <memory>

class CallBacks;
class KString;

namespace DrvLib {
class MMDevice;
}

namespace FileSys {
class File;
class IImage;
} // namespace FileSys

namespace Projects {

class IBurnItem;
struct DiscReadParameters;

// Defined by the projects layer (burn items).

// count sectors of the image from the index, read through the image.
std::unique_ptr<IBurnItem> CreateFileSysItem2(FileSys::IImage* image, std::uint32_t first, std::uint32_t count);
// The byte range of a file (offset 0 and length -1: the whole file); only
// stores its arguments. callbacks may be null.
std::unique_ptr<IBurnItem> CreateFileItem(FileSys::File* file, CallBacks* callbacks, std::int64_t offset,
                                          std::int64_t length);
// The whole file (offset 0, its size).
std::unique_ptr<IBurnItem> CreateWholeFileItem(FileSys::File* file, CallBacks* callbacks);
// count blank sectors of sectorSize bytes.
std::unique_ptr<IBurnItem> CreatePregapItem(std::uint32_t count, std::uint32_t sectorSize);
// Sectors of a source disc; the device stays the caller's.
std::unique_ptr<IBurnItem> CreateDiscReaderItem(const KString& name, DrvLib::MMDevice* device,
                                                const DiscReadParameters& parameters);

} // namespace Projects
