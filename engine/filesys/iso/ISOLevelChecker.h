#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/iso/NameLimits.h"
#include "engine/support/text/KString.h"

namespace FileSys::ISOLib {

// The name, size and depth rules of one ISO 9660 level.
class IISOLevelChecker {
public:
    virtual ~IISOLevelChecker() = default;

    // When set, the name tests look at the upper-cased name.
    virtual void SetUpperCaseFirst(bool flag) = 0;
    virtual bool AcceptFileName(const KString& name) const = 0;
    virtual bool AcceptDirName(const KString& name) const = 0;
    virtual bool AcceptFileSize(std::uint64_t size) const = 0;
    virtual NameLimits GetFileLimits() const = 0;
    virtual NameLimits GetDirLimits() const = 0;
    // Nesting level of a directory (children of the root are at 1, so 7 is
    // the deepest of the eight levels counting the root); lifted allows any
    // depth.
    virtual bool AcceptDepth(int level, bool lifted) const = 0;
};

// Level 1 to 4 (4 keeps the case of names), wrapped for long names when
// allowed; null for any other level.
std::unique_ptr<IISOLevelChecker> CreateNameChecker(int level, bool longNamesAllowed);

} // namespace FileSys::ISOLib
