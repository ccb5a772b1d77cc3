// A CDDB database entry as the lookup hands it on: the head a query lists
// for each match, and the whole entry a read returns.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/support/text/KString.h"

namespace Media {

struct DatabaseEntryHead {
    KString category;
    KString discId;
    KString artist;
    KString title;
};

struct DatabaseTrackEntry {
    std::int32_t frameOffset = 0;
    KString artist;
    KString title;
    KString extendedInfo;
};

struct DatabaseEntry : DatabaseEntryHead {
    DatabaseEntry() { tracks.reserve(99); }

    std::int32_t discLength = 0; // seconds
    std::int32_t revision = 0;
    std::int32_t year = 0;
    KString submittedVia;
    KString genre;
    KString extendedInfo;
    std::vector<DatabaseTrackEntry> tracks;
};

// An entry read for one of a query's matches, with that match's number
// (from 1). The empty one, number 0, stands for no entry chosen.
class IndexedDatabaseEntry {
public:
    IndexedDatabaseEntry() = default;
    IndexedDatabaseEntry(int number, const DatabaseEntry& entry) : m_number(number), m_entry(entry) {}

    int Number() const { return m_number; }
    bool Empty() const { return m_number == 0; }
    // A copy of the entry; later changes of either side stay apart.
    void GetEntry(DatabaseEntry& entry) const { entry = m_entry; }

private:
    int m_number = 0;
    DatabaseEntry m_entry;
};

} // namespace Media
