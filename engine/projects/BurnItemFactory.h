#pragma once

#include <cstdint>

class CallBacks;

namespace FileSys {
class File;
class IImage;
}

namespace Projects {

class IBurnItem;

// Defined by the projects layer (burn items). Each returns an owning
// pointer, null when memory runs out.

// count sectors of the image from the index, read through the image.
IBurnItem* CreateFileSysItem2(FileSys::IImage* image, std::uint32_t first, std::uint32_t count);
// The byte range of the file's source; only stores its arguments.
// callbacks may be null.
IBurnItem* CreateFileItem(FileSys::File* file, CallBacks* callbacks, std::int64_t offset, std::int64_t length);

} // namespace Projects
