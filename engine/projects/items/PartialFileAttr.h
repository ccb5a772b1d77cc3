#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/IAttribute.h"

namespace Projects {

inline constexpr FileSys::AttributeKey kPartialFileAttrKey{"PartialFileAttr"};

// A file that burns only a byte range of its source: the range starts at
// this offset, the file's size is its length.
class PartialFileAttr : public FileSys::IAttribute {
public:
    explicit PartialFileAttr(std::int64_t offset) : offset(offset) {}
    std::unique_ptr<FileSys::IAttribute> Clone() const override { return std::make_unique<PartialFileAttr>(offset); }

    std::int64_t offset;
};

} // namespace Projects
