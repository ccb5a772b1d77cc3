// The text of a "cddb read" reply turned into a database entry. Each kind
// of line has its reader; the first reader that takes a line consumes it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "engine/media/cddb/CddbText.h"
#include "engine/media/cddb/DatabaseEntry.h"

namespace Media {
namespace Readers {

// What the readers fill. A keyword may be split over several lines, its
// parts to be joined as they stand (a long title is cut anywhere, even
// inside a word or an escape), so keyed values are gathered raw and only
// unescaped and split once every line is read.
struct EntryUnderConstruction {
    DatabaseEntry entry;
    CddbText discTitle;
    CddbText genre;
    CddbText extendedInfo;
    std::map<std::size_t, CddbText> trackTitles;
    std::map<std::size_t, CddbText> trackInfo;
};

using Lines = std::vector<CddbView>;

class ISimpleReader {
public:
    // Takes the line at `line` (and maybe more) when it is this reader's;
    // moves `line` past what it took. Throws FDBException 5 on a line of its
    // kind that cannot be read.
    virtual bool Read(std::size_t& line, const Lines& lines, EntryUnderConstruction& entry) = 0;
    bool TryRead(std::size_t& line, const Lines& lines, EntryUnderConstruction& entry)
    {
        return line < lines.size() && Read(line, lines, entry);
    }
    virtual ~ISimpleReader() = default;
};

// In the order they are offered each line; the last takes any line.
std::vector<std::unique_ptr<ISimpleReader>> CreateEntryReaders();

} // namespace Readers

// Fills entry from the reply (status line, entry lines, the closing ".").
// True; throws FDBException 5 when a line of a known kind is malformed.
bool ParseDatabaseEntry(CddbView reply, DatabaseEntry& entry);

} // namespace Media
