/*
 * Serves a run of an image's sectors as a burn item; the image pointer is only borrowed and
 * dereferenced when a reader is made, so it must be non-null and still alive then.
 */
#include "engine/projects/items/FileSysItem2.h"

#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/readers/PlainReaders.h"

namespace Projects {

std::unique_ptr<IReader> FileSysItem2::CreateReader(std::int32_t)
{
    return std::make_unique<Readers::KFileSysReader>(*m_image, m_first, m_count);
}

std::unique_ptr<IBurnItem> CreateFileSysItem2(FileSys::IImage* image, std::uint32_t first, std::uint32_t count)
{
    return std::make_unique<FileSysItem2>(image, first, count);
}

} // namespace Projects
