/*
 * Finds where a server's reply ends and picks the code, matches and disc id out of it. ReplyFramer
 * works on raw bytes and remembers its position between calls, while the parsing functions keep no
 * state and work on the text of one finished reply. Unusable replies are thrown as FDBException,
 * but the checks of a single line or word return false and leave the decision to the caller.
 */
#include "engine/media/cddb/CddbReplies.h"

#include "engine/media/cddb/FreeDBError.h"

namespace Media {

// The buffer must start at the reply's first byte, and Reset is needed before the next reply. For
// "210 ok", LF, ".", LF the status line ends at 7, the search restarts at its LF at 6, and the
// result is 6 + 3 = 9.
std::optional<std::size_t> ReplyFramer::CompleteLength(std::string_view bytes)
{
    if (m_statusEnd == 0) {
        const std::size_t lf = bytes.find('\n', m_scanned);
        if (lf == std::string_view::npos) {
            m_scanned = bytes.size();
            return std::nullopt;
        }
        m_statusEnd = lf + 1;
        m_multiLine =
            lf >= 3 && bytes[0] >= '0' && bytes[0] <= '9' && bytes[1] == '1' && bytes[2] >= '0' && bytes[2] <= '9';
        if (!m_multiLine)
            return m_statusEnd;
        m_scanned = lf;
    }
    // The closing line: LF "." LF or LF "." CR LF, looked for from the status
    // line's own LF on (an empty data part is allowed).
    for (std::size_t lf = bytes.find('\n', m_scanned); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1)) {
        const std::string_view rest = bytes.substr(lf + 1);
        if (rest.size() < 2 || (rest[0] == '.' && rest[1] == '\r' && rest.size() < 3)) {
            // The position stays on this LF so that the next call tests the same line again.
            // Moving past it would miss a closing line whose "." and line end arrive separately.
            m_scanned = lf; // too few bytes yet to tell
            return std::nullopt;
        }
        if (rest[0] == '.' && rest[1] == '\n')
            return lf + 3;
        if (rest[0] == '.' && rest[1] == '\r' && rest[2] == '\n')
            return lf + 4;
    }
    m_scanned = bytes.size();
    return std::nullopt;
}

int ParseReplyCode(CddbView reply)
{
    const auto code = reply.size() < 3 ? std::nullopt : WholeNumber(reply.substr(0, 3));
    if (!code)
        throw FDBException{kFdbNoReplyCode};
    switch (*code) {
    case 402: throw FDBException{kFdbServerError};
    case 408: throw FDBException{kFdbCgiError};
    case 500: throw FDBException{kFdbSyntaxError};
    case 530: throw FDBException{kFdbTimeout};
    default: return *code;
    }
}

bool IsCommandWord(CddbView word)
{
    if (word.empty())
        return false;
    // A blank would split the word in two and a line feed would end the command early, so blanks
    // and control characters are refused.
    for (const char16_t c : word)
        if (c <= u' ' || c == 0x7F)
            return false;
    return true;
}

bool ParseMatchLine(CddbView line, DatabaseEntryHead& head)
{
    const std::size_t categoryEnd = line.find(u' ');
    if (categoryEnd == CddbView::npos)
        return false;
    const CddbView category = line.substr(0, categoryEnd);
    const CddbView rest = line.substr(categoryEnd + 1);
    const std::size_t idEnd = rest.find(u' ');
    // Without a second blank the whole rest is the disc id, so "rock 7a0b8b0a" still counts as a
    // match, with no artist or title text. The head is written only after both words have passed.
    const CddbView discId = rest.substr(0, idEnd);
    if (!IsCommandWord(category) || !IsCommandWord(discId))
        return false;
    const auto [artist, title] = SplitArtistTitle(idEnd == CddbView::npos ? CddbView() : rest.substr(idEnd + 1));
    head.category = ToKString(category);
    head.discId = ToKString(discId);
    head.artist = ToKString(artist);
    head.title = ToKString(title);
    return true;
}

std::vector<DatabaseEntryHead> ParseMatchList(CddbView reply)
{
    std::vector<CddbView> lines = SplitLines(reply);
    if (!lines.empty())
        lines.back() = CddbView(); // the closing "."
    std::vector<DatabaseEntryHead> matches;
    // Starts behind the status line. Blanking the last line above makes the closing "." end the
    // loop instead of being parsed as a match.
    for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
        DatabaseEntryHead head;
        if (!ParseMatchLine(lines[i], head))
            throw FDBException{kFdbIllegalReply};
        matches.push_back(std::move(head));
    }
    return matches;
}

CddbText DiscIdFromReply(CddbView reply)
{
    const std::vector<CddbView> lines = SplitLines(reply);
    const CddbView status = lines.empty() ? CddbView() : TrimBlanks(lines.front());
    // Takes the last word: "200 Disc ID is 7a0b8b0a" gives "7a0b8b0a". With no blank, npos + 1
    // wraps to 0 and the whole line is checked.
    const CddbView id = status.substr(status.find_last_of(u' ') + 1);
    if (id.size() != 8 || id.find_first_not_of(u"0123456789abcdefABCDEF") != CddbView::npos)
        throw FDBException{kFdbIllegalReply};
    return CddbText(id);
}

} // namespace Media
