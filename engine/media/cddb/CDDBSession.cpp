/*
 * Talks to a CDDB server one command line and one reply at a time. Commands go through Exchange,
 * which sends the line, waits for the reply and reduces it to its code; the calling method turns
 * that code into a result or a thrown FDBException. The session keeps a reference to the server,
 * which must outlive it. Greeting, hello and protocol level come first, in that order; Query and
 * Read can repeat the hello themselves when the server answers 409.
 */
#include "engine/media/cddb/CDDBSession.h"

#include "engine/media/cddb/CddbReplies.h"
#include "engine/media/cddb/EntryReaders.h"
#include "engine/media/cddb/FreeDBError.h"

namespace Media {

namespace {

[[noreturn]] void Fail(int code)
{
    throw FDBException{code};
}

// " N o1 o2 ... seconds", the disc's description in "discid" and "cddb query".
KString TocWords(const std::vector<std::int32_t>& offsets, std::int32_t seconds)
{
    // Offsets 150 and 20000 with 300 seconds give " 2 150 20000 300". The leading blank lets
    // callers append the words straight to a command.
    KString words = KString::Formatted(" %d", static_cast<int>(offsets.size()));
    for (const std::int32_t offset : offsets)
        words += KString::Formatted(" %d", offset);
    words += KString::Formatted(" %d", seconds);
    return words;
}

} // namespace

CDDBSession::CDDBSession(IFreeDBServer& server, const CddbIdentity& identity) : m_server(server), m_identity(identity)
{
    if (!m_server.IsConnected())
        Fail(kFdbNotConnected);
}

int CDDBSession::Exchange(const KString& line, CddbText& reply)
{
    if (!m_server.IsConnected())
        Fail(kFdbNotConnected);
    if (!m_server.SendLine(line))
        Fail(kFdbSendFailed);
    if (!m_server.ReceiveReply(reply))
        Fail(kFdbReceiveFailed);
    return ParseReplyCode(reply);
}

// The server speaks first, so this receives without sending. It has to run before any command, or
// the greeting would be taken for that command's reply.
bool CDDBSession::ReadGreeting()
{
    if (!m_server.IsConnected())
        Fail(kFdbNotConnected);
    CddbText reply;
    if (!m_server.ReceiveReply(reply))
        Fail(kFdbReceiveFailed);
    switch (ParseReplyCode(reply)) {
    case 200:
    case 201: return true;
    case 432: Fail(kFdbPermissionDenied);
    case 433: Fail(kFdbTooManyUsers);
    case 434: Fail(kFdbLoadTooHigh);
    default: Fail(kFdbIllegalReply);
    }
}

bool CDDBSession::Hello()
{
    CddbText reply;
    // Blanks separate the four fields, so each must be a single word for the server to read them
    // correctly.
    const KString line = u"cddb hello " + m_identity.user + u' ' + m_identity.host + u' ' + m_identity.client + u' ' +
                         m_identity.version + u'\n';
    switch (Exchange(line, reply)) {
    case 200: return true;
    case 431: return false;
    default: Fail(kFdbIllegalReply);
    }
}

bool CDDBSession::SetProtocolLevel()
{
    CddbText reply;
    switch (Exchange(u"proto 6\n", reply)) {
    case 200:
    case 201:
    case 502: return true; // 502: already at that level
    case 501: Fail(kFdbNoProtocol6);
    default: Fail(kFdbIllegalReply);
    }
}

bool CDDBSession::RequestDiscId(const std::vector<std::int32_t>& offsets, std::int32_t seconds, CddbText& discId)
{
    CddbText reply;
    if (Exchange(u"discid" + TocWords(offsets, seconds) + u'\n', reply) != 200)
        Fail(kFdbIllegalReply);
    discId = DiscIdFromReply(reply);
    return true;
}

void CDDBSession::HandshakeAgain(int& repeats)
{
    // The count is compared before it is raised: with a limit of 2, the first and second 409 lead
    // to a new hello and the third throws.
    if (repeats++ == kMaxHandshakeRepeats)
        Fail(kFdbIllegalReply);
    if (!Hello())
        Fail(kFdbConnectionError);
}

bool CDDBSession::Query(const std::vector<std::int32_t>& offsets, std::int32_t seconds,
                        std::vector<DatabaseEntryHead>& matches, bool& inexact)
{
    // Only a 409 comes round again: its break leaves the switch, not the loop. The disc id is then
    // requested afresh along with the query.
    for (int repeats = 0;;) {
        inexact = false;
        CddbText discId;
        RequestDiscId(offsets, seconds, discId);
        CddbText reply;
        const KString line = u"cddb query " + ToKString(discId) + TocWords(offsets, seconds) + u'\n';
        switch (Exchange(line, reply)) {
        case 200: {
            DatabaseEntryHead head;
            // A single match stands on the status line itself, so the code and its blank are cut
            // off: "200 rock 7a0b8b0a Artist / Album" is parsed from "rock" on.
            const std::vector<CddbView> lines = SplitLines(CddbView(reply).substr(4));
            if (lines.empty() || !ParseMatchLine(lines.front(), head))
                Fail(kFdbIllegalReply);
            matches.assign(1, head);
            return true;
        }
        case 202: return false;
        // A 211 list has the same form as a 210 list; only the flag tells the caller that the
        // matches are approximate.
        case 211: inexact = true; [[fallthrough]];
        case 210: matches = ParseMatchList(reply); return true;
        case 403: Fail(kFdbCorruptEntry);
        case 409: HandshakeAgain(repeats); break;
        default: Fail(kFdbIllegalReply);
        }
    }
}

bool CDDBSession::Read(const KString& category, const KString& discId, DatabaseEntry& entry)
{
    // Both words came from the server's own match list; neither may carry a
    // second command.
    if (!IsCommandWord(category.WideStr()) || !IsCommandWord(discId.WideStr()))
        Fail(kFdbIllegalReply);
    // As in Query, a 409 sends the same command again after a new hello, while the other codes
    // return or throw.
    for (int repeats = 0;;) {
        CddbText reply;
        switch (Exchange(u"cddb read " + category + u' ' + discId + u'\n', reply)) {
        case 210: return ParseDatabaseEntry(reply, entry);
        case 401: Fail(kFdbEntryNotFound);
        case 409: HandshakeAgain(repeats); break;
        default: Fail(kFdbIllegalReply);
        }
    }
}

} // namespace Media
