#pragma once

#include <cstdint>

class CallBacks;
class KString;

namespace DrvLib {
class MMDevice;
}

namespace FileSys {
class File;
class IImage;
}

namespace Projects {

class IBurnItem;
struct DiscReadParameters;

// Defined by the projects layer (burn items). Each returns an owning
// pointer, null when memory runs out.

// count sectors of the image from the index, read through the image.
IBurnItem* CreateFileSysItem2(FileSys::IImage* image, std::uint32_t first, std::uint32_t count);
// The byte range of the file's source; only stores its arguments.
// callbacks may be null.
IBurnItem* CreateFileItem(FileSys::File* file, CallBacks* callbacks, std::int64_t offset, std::int64_t length);
// The whole file (offset 0, its size).
IBurnItem* CreateWholeFileItem(FileSys::File* file, CallBacks* callbacks);
// count blank sectors of sectorSize bytes.
IBurnItem* CreatePregapItem(std::uint32_t count, std::uint32_t sectorSize);
// Sectors of a source disc; the device stays the caller's.
IBurnItem* CreateDiscReaderItem(const KString& name, DrvLib::MMDevice* device, const DiscReadParameters& parameters);

} // namespace Projects
