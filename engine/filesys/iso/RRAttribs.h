#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/SectorWriter.h"
#include "engine/support/text/KString.h"

namespace FileSys::ISOLib {

inline constexpr std::size_t kContinuationEntryLength = 28;
// The PX entry: mode, links, user, group and serial number.
inline constexpr std::size_t kModeEntryLength = 44;

// How much of an entry list a directory record keeps.
struct RRSplit {
    std::size_t keptEntries = 0;
    std::size_t recordBytes = 0; // kept entries plus a continuation entry when one is needed
    std::size_t movedBytes = 0;  // entries that go to the continuation area
};

// Complete system-use entries, one after the other; each entry's length is
// its own third byte.
class RREntryList {
public:
    void Add(const std::uint8_t* entry, std::size_t length);
    void Clear();
    std::size_t TotalBytes() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    // Entries are taken from the end until the rest and a continuation entry
    // fit into space. When not even a continuation entry fits, nothing is
    // kept and nothing moved: the record stays valid without these entries.
    RRSplit PredictSplit(std::size_t space) const;
    // Writes the kept entries (and the continuation entry) at out and the
    // moved ones as one chunk through the continuation writer; returns the
    // bytes written at out.
    std::size_t WriteSystemUse(std::size_t space, std::uint8_t* out, SectorWriter& continuation) const;

private:
    std::size_t EntryLength(std::size_t offset) const;
    std::size_t EntryCount() const;

    std::vector<std::uint8_t> m_bytes;
};

// The entries of one object: those of its record in its parent, and for a
// directory those of its own "." record.
struct RREntries {
    RREntryList entries;
    RREntryList dotEntries;
};

// Entries of an object under its Rock Ridge name: mode and links, three
// time stamps and, unless the name is empty, the name (continued over
// several NM entries when long). A directory's "."
// list gets mode and time stamps; the root's also starts with the sharing
// protocol indicator and ends with the extension reference.
RREntries BuildRREntries(const FSObject& object, const KString& rockRidgeName, bool isRoot);

} // namespace FileSys::ISOLib
