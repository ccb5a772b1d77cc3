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
    ISOSystemUseAttrib* Clone() const override { return new ISOSystemUseAttrib(*this); }

    std::vector<std::uint8_t> bytes;
};

} // namespace FileSys::ISOLib
