// One conversation with a CDDB server at protocol level 6 over a connected
// server: greeting, hello, protocol level, then a query or a read.
// Failures are thrown as FDBException.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/media/cddb/DatabaseEntry.h"
#include "engine/media/cddb/IFreeDBServer.h"

namespace Media {

// Who the hello line says is asking.
struct CddbIdentity {
    KString user = "OrbiskUser";
    KString host = "locahostname";
    KString client = "OrbiskFreeDB";
    KString version = "1.0";
};

class CDDBSession {
public:
    // A command the server refuses with 409 (no handshake) is repeated after
    // a new hello at most this many times.
    static constexpr int kMaxHandshakeRepeats = 2;

    // Throws FDBException 1 when the server is not connected.
    CDDBSession(IFreeDBServer& server, const CddbIdentity& identity);

    bool ReadGreeting();
    bool Hello();
    bool SetProtocolLevel();
    bool RequestDiscId(const std::vector<std::int32_t>& offsets, std::int32_t seconds, CddbText& discId);
    // False when the server knows no match.
    bool Query(const std::vector<std::int32_t>& offsets, std::int32_t seconds, std::vector<DatabaseEntryHead>& matches,
               bool& inexact);
    bool Read(const KString& category, const KString& discId, DatabaseEntry& entry);

private:
    // Sends the line and gives the reply with its code.
    int Exchange(const KString& line, CddbText& reply);
    // After a 409: a new hello, or 14 when it fails, or 5 once the server
    // has asked too often.
    void HandshakeAgain(int& repeats);

    IFreeDBServer& m_server;
    CddbIdentity m_identity;
};

} // namespace Media
