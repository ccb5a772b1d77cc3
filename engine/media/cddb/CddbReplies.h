// Reading what a CDDB server answers: where a reply ends in the byte
// stream, its code, and the matches and disc id it carries.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/media/cddb/CddbText.h"
#include "engine/media/cddb/DatabaseEntry.h"

namespace Media {

// A reply is one status line, or, when the code's middle digit is 1, the
// status line, data lines and a line holding only ".". Fed the bytes
// received so far (the same growing buffer each time), it gives the length
// of the first complete reply; it resumes where it stopped, so a reply
// arriving byte by byte costs linear time.
class ReplyFramer {
public:
    std::optional<std::size_t> CompleteLength(std::string_view bytes);
    void Reset() { *this = ReplyFramer(); }

private:
    std::size_t m_statusEnd = 0; // one past the status line's LF, 0 until seen
    bool m_multiLine = false;
    std::size_t m_scanned = 0;
};

// The first three characters as a number. Throws FDBException 4 without
// one; the codes every command may get (402, 408, 500, 530) are thrown as
// their errors.
int ParseReplyCode(CddbView reply);

// "rock 7a0b8b0a Artist / Album". False when the category or the disc id is
// missing or holds characters a command line cannot carry.
bool ParseMatchLine(CddbView line, DatabaseEntryHead& head);

// The matches of a 210 or 211 reply: the lines after the status line up
// to the first empty one. Throws FDBException 5 on a line that is no match.
std::vector<DatabaseEntryHead> ParseMatchList(CddbView reply);

// The 8 hexadecimal digits at the end of the status line of a "discid"
// reply; throws FDBException 5 when they are not there.
CddbText DiscIdFromReply(CddbView reply);

// Whether a category or disc id may go into a command line as one word.
bool IsCommandWord(CddbView word);

} // namespace Media
