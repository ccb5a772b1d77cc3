#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/IAttribute.h"

namespace Projects {

inline constexpr FileSys::AttributeKey kCachedAttrKey{"CachedAttr"};

// The content of a file that exists only in memory (data the engine made
// itself). Clones share the bytes; the last one frees them.
class CachedAttr : public FileSys::IAttribute {
public:
    CachedAttr(std::shared_ptr<const std::uint8_t[]> data, std::uint64_t size) : m_data(std::move(data)), m_size(size)
    {
    }

    std::unique_ptr<FileSys::IAttribute> Clone() const override { return std::make_unique<CachedAttr>(m_data, m_size); }

    const std::uint8_t* Data() const { return m_data.get(); }
    std::uint64_t Size() const { return m_size; }

private:
    std::shared_ptr<const std::uint8_t[]> m_data;
    std::uint64_t m_size;
};

} // namespace Projects
