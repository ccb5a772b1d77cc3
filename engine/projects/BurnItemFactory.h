#pragma once

#include <cstdint>
#include <memory>

namespace FileSys {
class IImage;
}

namespace Projects {

class IBurnItem;

// Defined by the projects layer (burn items).

// count sectors of the image from the index, read through the image.
std::unique_ptr<IBurnItem> CreateFileSysItem2(FileSys::IImage* image, std::uint32_t first, std::uint32_t count);

} // namespace Projects
