#pragma once

#include <cstdint>
#include <memory>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/text/KString.h"

namespace Projects {

class IReader;

// A source of sectors for the writer.
class IBurnItem {
public:
    // A reader positioned at the item's sector; null when the item has no
    // data. Callers include the reader interface's header.
    virtual std::unique_ptr<IReader> CreateReader(std::int32_t startSector) = 0;
    // Length in sectors; -1 while unknown.
    virtual std::int32_t GetSectorCount() = 0;
    // A new copy; kinds that cannot be copied throw code 4.
    virtual std::unique_ptr<IBurnItem> Clone() const { throw KException(ErrGeneral, KString("IBurnItem::Clone")); }
    virtual KString GetName() = 0;
    virtual ~IBurnItem() = default;
};

} // namespace Projects
