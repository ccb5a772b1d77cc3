#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/filesys/iso/NameLimits.h"
#include "engine/support/text/KString.h"

namespace FileSys::ISOLib {

// Turns filtered names into names that fit one directory's limits and do
// not clash with names already given there. One per directory and name
// kind; files and directories share the used-name list.
class NameMangler {
public:
    // ignoreCase: names that differ only in case count as one, for name
    // layers whose readers ignore case.
    NameMangler(const NameLimits& fileLimits, const NameLimits& dirLimits, bool ignoreCase = false);

    // Mangle with the file (or directory) limits, store the result in out
    // and record it as used.
    void AddFileName(const KString& name, KString& out);
    void AddDirName(const KString& name, KString& out);

    // The name the current limits give; does not record it.
    KString MangleName(const KString& name);
    bool IsUsed(const KString& name) const;

private:
    struct Runs;

    KString MangleShort(const KString& base, const KString& extension);
    KString MangleLong(KString base, KString extension);
    KString NumberedShort(const KString& base, const KString& extension, int n) const;
    KString NumberedLong(const KString& base, const KString& extension, int n) const;
    void Record(const KString& name);
    std::u16string Key(const KString& name) const;

    NameLimits m_fileLimits;
    NameLimits m_dirLimits;
    NameLimits m_limits;
    bool m_ignoreCase;
    int m_counter = 0;
    std::unordered_set<std::u16string> m_used;
    // Per numbering stem: runs [first, last) of numbers known to be taken,
    // so a clash search never walks the same numbers twice.
    std::unordered_map<std::u16string, std::map<int, int>> m_taken;
};

} // namespace FileSys::ISOLib
