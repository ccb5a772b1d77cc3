#pragma once

#include <cstdint>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/IAttribute.h"
#include "engine/support/text/KString.h"

namespace FileSys::ISOLib {

inline constexpr AttributeKey kISOAttributesKey{"ISOAttributes"};
inline constexpr AttributeKey kJolietAttributesKey{"JolietAttributes"};

// What the last ISO 9660 (or Joliet) build gave one object.
class ISOJolAttribs : public IAttribute {
public:
    std::unique_ptr<IAttribute> Clone() const override { return std::make_unique<ISOJolAttribs>(*this); }

    KString name;           // identifier in this tree, ";1" included
    std::int32_t level = 0; // the root 0, its children 1
    std::int32_t directoryNumber = -1;
    std::uint32_t extentStart = 0;  // relative to the tree's directory area
    std::uint32_t extentLength = 0; // sectors, continuation not included
};

// The object's attribute under the key, created empty when missing.
ISOJolAttribs& GetISOJolAttribs(FSObject& object, const AttributeKey& key);

} // namespace FileSys::ISOLib
