// A symbolic link read from a recorded session: a file without data whose
// target is kept as the disc records it, to be made again as a link and
// never followed.
#pragma once

#include <memory>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/IAttribute.h"
#include "engine/support/text/KString.h"

namespace FileSys {

inline constexpr AttributeKey kSymbolicLinkAttrKey{"SymbolicLinkAttr"};

class SymbolicLinkAttr : public IAttribute {
public:
    explicit SymbolicLinkAttr(const KString& target) : target(target) {}
    std::unique_ptr<IAttribute> Clone() const override { return std::make_unique<SymbolicLinkAttr>(target); }

    KString target;
};

// The link's target, null for any other object.
inline const KString* SymbolicLinkTarget(const FSObject& object)
{
    const auto* link = static_cast<const SymbolicLinkAttr*>(object.GetAttribute(&kSymbolicLinkAttrKey));
    return link ? &link->target : nullptr;
}

} // namespace FileSys
