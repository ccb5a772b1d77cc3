#pragma once

#include <cstdint>

#include "engine/filesys/IAttribute.h"

namespace FileSys {

inline constexpr AttributeKey kDirectoryAllocAttrKey{"DirectoryAllocAttr"};

// Where a directory read from a recorded session lies: its extent and its
// byte length.
class DirectoryAllocAttr : public IAttribute {
public:
    DirectoryAllocAttr(std::uint32_t extent, std::uint32_t length) : extent(extent), length(length) {}
    std::unique_ptr<IAttribute> Clone() const override;

    std::uint32_t extent;
    std::uint32_t length;
};

} // namespace FileSys
