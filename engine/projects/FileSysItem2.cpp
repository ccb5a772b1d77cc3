#include "engine/projects/FileSysItem2.h"

#include "engine/projects/BurnItemFactory.h"
#include "engine/support/KException.h"

namespace Projects {

// The reader family belongs to the burn jobs; until it exists this item
// can be listed and read sector by sector but not streamed.
IReader* FileSysItem2::CreateReader(std::int32_t)
{
    throw KException(4, KString("FileSysItem2::CreateReader : no reader"));
}

std::unique_ptr<IBurnItem> CreateFileSysItem2(FileSys::IImage* image, std::uint32_t first, std::uint32_t count)
{
    return std::make_unique<FileSysItem2>(image, first, count);
}

} // namespace Projects
