#pragma once

#include <cstdint>
#include <vector>

#include "engine/filesys/IAttribute.h"

namespace FileSys::ISOLib {

inline constexpr AttributeKey kISOSystemUseAttributesKey{"ISOSystemUseAttributes"};

// Fixed system-use bytes that an object's ISO 9660 records carry (video
// disc layouts put their own data there).
class ISOSystemUseAttrib : public IAttribute {
public:
    std::unique_ptr<IAttribute> Clone() const override { return std::make_unique<ISOSystemUseAttrib>(*this); }

    std::vector<std::uint8_t> bytes;
};

} // namespace FileSys::ISOLib
