// A snapshot of what identifies the disc in a drive, kept to notice later
// that the disc was changed.
#pragma once

namespace DrvLib {

class IDiscID {
public:
    virtual bool IsSameDisc(const IDiscID* other) const = 0;
    virtual ~IDiscID() = default;
};

} // namespace DrvLib
