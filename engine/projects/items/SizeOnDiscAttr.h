#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/IAttribute.h"

namespace FileSys {
class File;
}

namespace Projects {

inline constexpr FileSys::AttributeKey kSizeOnDiscAttrKey{"SizeOnDiscAttr"};

// The bytes a file took on the disc once stored compressed or encrypted;
// the directory written afterwards records this size.
class SizeOnDiscAttr : public FileSys::IAttribute {
public:
    explicit SizeOnDiscAttr(std::uint64_t size = 0) : size(size) {}
    std::unique_ptr<FileSys::IAttribute> Clone() const override { return std::make_unique<SizeOnDiscAttr>(size); }

    std::uint64_t size;
};

// The file's attribute, attached (size 0) when it has none.
SizeOnDiscAttr& GetOrCreateSizeOnDiscAttr(FileSys::File& file);

} // namespace Projects
