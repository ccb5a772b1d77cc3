// The CDDB client against a test server on 127.0.0.1: each reply code a
// lookup can meet, replies cut into many packets, a server that never
// answers and one that goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "engine/media/cddb/SocketServer.h"
#include "engine/media/cddb/TagProviders.h"
#include "tests/media/FakeCddbServer.h"
#include "tests/testkit/ExternalTool.h"

using namespace Media;
using namespace std::chrono_literals;

namespace {

// These are disc frames at 75 per second, counted with the 150-frame lead-in, so the first track
// starts at second 2. The request lines and the table-of-contents test further down depend on
// these exact numbers.
const std::vector<std::int32_t> kOffsets = {150, 20000, 40000};
constexpr std::int32_t kSeconds = 600;

// A multi-line reply that ends at the line holding a single dot. Only TTITLE1 has the " / "
// separator, so track 1 gets its own artist, "Guest", and the other two must fall back to the disc
// artist.
const char kEntry[] = "210 rock 7a0b8b0a CD database entry follows (until terminating `.')\r\n"
                      "# xmcd\r\n#\r\n# Track frame offsets:\r\n#\t150\r\n#\t20000\r\n#\t40000\r\n#\r\n"
                      "# Disc length: 600 seconds\r\n# Revision: 3\r\n#\r\n"
                      "DISCID=7a0b8b0a\r\nDTITLE=Artist / Album\r\nDYEAR=2004\r\nDGENRE=Rock\r\n"
                      "TTITLE0=One\r\nTTITLE1=Guest / Two\r\nTTITLE2=Three\r\nEXTD=\r\nEXTT0=\r\nEXTT1=\r\nEXTT2=\r\n"
                      "PLAYORDER=\r\n.\r\n";

// The port is read from the running server, so the server must be constructed before this is
// called. The timeout goes into the settings unchanged.
CddbSettings Local(const FakeCddbServer& server, std::chrono::milliseconds timeout = 5s)
{
    CddbSettings settings;
    settings.server = "127.0.0.1";
    settings.port = server.Port();
    settings.timeout = timeout;
    return settings;
}

struct QueryResult {
    // QueryAll's return value overwrites this. The -1 start matches no row of the reply table.
    int code = -1;
    std::vector<DatabaseEntryHead> heads;
    bool inexact = false;
};

// Each call starts its own server and provider, so a script with several replies to one command
// always begins at its first reply. The provider is declared after the server and is therefore
// destroyed before it.
QueryResult Query(const CddbScript& script)
{
    FakeCddbServer server(script);
    NetworkTagProvider provider(Local(server), CddbIdentity());
    QueryResult result;
    result.code = provider.QueryAll(kOffsets, kSeconds, result.heads, result.inexact);
    return result;
}

class CddbClient : public ::testing::Test {
protected:
    // This runs before each TEST_F body in the file. The settings test at the end uses plain TEST
    // and does not depend on python3.
    void SetUp() override { REQUIRE_TOOLS("python3"); }
};

} // namespace

TEST_F(CddbClient, AnExactMatchSpeaksTheProtocolLineByLine)
{
    FakeCddbServer server(CddbScript{});
    NetworkTagProvider provider(Local(server), CddbIdentity());
    std::vector<DatabaseEntryHead> heads;
    // Starts as true so that the EXPECT_FALSE below proves QueryAll wrote the flag.
    bool inexact = true;
    ASSERT_EQ(provider.QueryAll(kOffsets, kSeconds, heads, inexact), kFdbOk);
    EXPECT_FALSE(inexact);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(std::string(heads[0].category.Utf8Str()), "rock");
    EXPECT_EQ(std::string(heads[0].discId.Utf8Str()), "7a0b8b0a");
    EXPECT_EQ(std::string(heads[0].artist.Utf8Str()), "Artist");
    EXPECT_EQ(std::string(heads[0].title.Utf8Str()), "Album");
    // The comparison is exact, so it fixes the order of the commands, the LF line ends and the
    // absence of any extra command. The usual CDDB checksum of these offsets would be 1b025603
    // (digit sum 2+14+11 = 27 = 0x1b, length 598 = 0x256, 3 tracks). The 7a0b8b0a in the query
    // line therefore points to the server's answer to "discid", not to a local calculation.
    EXPECT_EQ(server.Received(), "cddb hello OrbiskUser locahostname OrbiskFreeDB 1.0\n"
                                 "proto 6\n"
                                 "discid 3 150 20000 40000 600\n"
                                 "cddb query 7a0b8b0a 3 150 20000 40000 600\n");
}

TEST_F(CddbClient, EachReplyCodeEndsTheQueryAsItShould)
{
    // The body shared by the 210 and 211 rows. Both give two matches, and only the 211 code sets
    // the inexact flag.
    const std::string list = "rock 7a0b8b0a A / B\r\nmisc 7a0b8b0c C / D\r\n.\r\n";
    // Each row changes one step of the default script. A 502 to "proto" still lets the query
    // succeed, while a 501 ends it. Replies given for a command are used in turn and the last one
    // repeats, so "409 once" recovers on the second query and "409 for ever" runs into the repeat
    // limit. The last row sends 0x100000 filler bytes on one line to pass the client's size bound.
    const struct {
        const char* what;
        CddbScript script;
        int code;
        std::size_t matches;
        bool inexact;
    } cases[] = {
        {"201 greeting",
         [] {
             CddbScript s;
             s.greeting = "201 read-only server\r\n";
             return s;
         }(),
         kFdbOk, 1, false},
        {"210 in 3-byte packets",
         [&] {
             CddbScript s;
             // With 3 bytes to a packet, the five bytes CR LF dot CR LF that end the list cannot
             // arrive together, so the client has to join packets before it can see the end.
             s.chunk = 3;
             return s.Set("cddb query", {"210 Found exact matches\r\n" + list});
         }(),
         kFdbOk, 2, false},
        {"211", CddbScript{}.Set("cddb query", {"211 close matches\r\n" + list}), kFdbOk, 2, true},
        {"202", CddbScript{}.Set("cddb query", {"202 No match found\r\n"}), kFdbNoMatch, 0, false},
        {"403", CddbScript{}.Set("cddb query", {"403 Database entry is corrupt\r\n"}), kFdbCorruptEntry, 0, false},
        {"432",
         [] {
             CddbScript s;
             // The refusal arrives as the greeting, before the client has sent a command. The 433
             // and 434 rows work the same way, and each code has its own error.
             s.greeting = "432 No connections allowed\r\n";
             return s;
         }(),
         kFdbPermissionDenied, 0, false},
        {"433",
         [] {
             CddbScript s;
             s.greeting = "433 Too many users\r\n";
             return s;
         }(),
         kFdbTooManyUsers, 0, false},
        {"434",
         [] {
             CddbScript s;
             s.greeting = "434 Load too high\r\n";
             return s;
         }(),
         kFdbLoadTooHigh, 0, false},
        {"502 to proto", CddbScript{}.Set("proto", {"502 Protocol level already 6\r\n"}), kFdbOk, 1, false},
        {"501 to proto", CddbScript{}.Set("proto", {"501 Illegal protocol level\r\n"}), kFdbNoProtocol6, 0, false},
        {"402 to hello", CddbScript{}.Set("cddb hello", {"402 Already shook hands\r\n"}), kFdbServerError, 0, false},
        {"431 to hello", CddbScript{}.Set("cddb hello", {"431 Handshake not successful\r\n"}), kFdbConnectFailed, 0,
         false},
        {"409 once", CddbScript{}.Set("cddb query", {"409 No handshake\r\n", "200 rock 7a0b8b0a A / B\r\n"}), kFdbOk, 1,
         false},
        {"409 for ever", CddbScript{}.Set("cddb query", {"409 No handshake\r\n"}), kFdbIllegalReply, 0, false},
        {"no code",
         [] {
             CddbScript s;
             // This greeting does not start with three digits, which is reported separately from a
             // well-formed code that means failure.
             s.greeting = "hello there\r\n";
             return s;
         }(),
         kFdbNoReplyCode, 0, false},
        {"closed at once",
         [] {
             CddbScript s;
             s.greeting = "";
             return s;
         }(),
         kFdbConnectionClosed, 0, false},
        {"closed mid-reply",
         CddbScript{}.Set("cddb query", {"210 Found exact matches\r\nrock 7a0b8b0a A / B\r\n<close>"}),
         kFdbConnectionClosed, 0, false},
        {"reply over the bound",
         CddbScript{}.Set("cddb query", {"210 Found\r\n" + std::string(0x100000, 'x') + "\r\n.\r\n"}), kFdbReplyTooBig,
         0, false},
    };
    for (const auto& c : cases) {
        const QueryResult r = Query(c.script);
        EXPECT_EQ(r.code, c.code) << c.what << ": " << GetFreeDBErrorText(r.code).Utf8Str();
        // The match count and the flag are compared only for successful queries; for the failing
        // rows those two columns are just filler.
        if (r.code == kFdbOk) {
            EXPECT_EQ(r.heads.size(), c.matches) << c.what;
            EXPECT_EQ(r.inexact, c.inexact) << c.what;
        }
    }
}

TEST_F(CddbClient, RepeatsAfterNoHandshakeOnlyABoundedNumberOfTimes)
{
    // A single scripted reply is repeated for each query, so the handshake never appears to
    // succeed.
    FakeCddbServer server(CddbScript{}.Set("cddb query", {"409 No handshake\r\n"}));
    NetworkTagProvider provider(Local(server), CddbIdentity());
    std::vector<DatabaseEntryHead> heads;
    bool inexact = false;
    EXPECT_EQ(provider.QueryAll(kOffsets, kSeconds, heads, inexact), kFdbIllegalReply);
    const std::string received = server.Received();
    std::size_t hellos = 0;
    for (std::size_t at = received.find("cddb hello"); at != std::string::npos;
         at = received.find("cddb hello", at + 1))
        ++hellos;
    // One hello opens the session and each permitted repeat sends one more. With a limit of 2, for
    // example, the log would hold 3.
    EXPECT_EQ(hellos, 1u + CDDBSession::kMaxHandshakeRepeats);
}

TEST_F(CddbClient, ReadsAnEntryArrivingInSmallPackets)
{
    CddbScript script;
    // Packets of 5 bytes cut through keys, values and line ends, so the reader gets correct fields
    // only if the whole reply is gathered first.
    script.chunk = 5;
    script.Set("cddb read", {kEntry});
    FakeCddbServer server(script);
    NetworkTagProvider provider(Local(server), CddbIdentity());
    DatabaseEntry entry;
    ASSERT_EQ(provider.ReadOne("rock", "7a0b8b0a", entry), kFdbOk);
    EXPECT_EQ(std::string(entry.title.Utf8Str()), "Album");
    EXPECT_EQ(entry.year, 2004);
    ASSERT_EQ(entry.tracks.size(), 3u);
    EXPECT_EQ(std::string(entry.tracks[1].artist.Utf8Str()), "Guest");
    EXPECT_EQ(std::string(entry.tracks[2].artist.Utf8Str()), "Artist");
    EXPECT_NE(server.Received().find("cddb read rock 7a0b8b0a\n"), std::string::npos);

    // The entry object is reused here, but only the returned codes are checked after this point.
    // The same provider also serves the second ReadOne, which follows a failed one.
    FakeCddbServer missing(CddbScript{}.Set("cddb read", {"401 Specified CDDB entry not found.\r\n"}));
    NetworkTagProvider other(Local(missing), CddbIdentity());
    EXPECT_EQ(other.ReadOne("rock", "7a0b8b0a", entry), kFdbEntryNotFound);
    // A category from a hostile match list cannot smuggle a second command.
    EXPECT_EQ(other.ReadOne("rock\nquit", "7a0b8b0a", entry), kFdbIllegalReply);
}

TEST_F(CddbClient, ASilentServerTimesOutWithinTheLimit)
{
    CddbScript script;
    // With no greeting the connection opens and then nothing arrives, so the client waits for its
    // first line until the timeout ends the wait.
    script.greeting = std::nullopt;
    FakeCddbServer server(script);
    NetworkTagProvider provider(Local(server, 400ms), CddbIdentity());
    std::vector<DatabaseEntryHead> heads;
    bool inexact = false;
    // The clock starts after the server and provider are built, so their setup time is not
    // counted. A steady clock is not affected by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(provider.QueryAll(kOffsets, kSeconds, heads, inexact), kFdbTimeout);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the client really waited. The upper bound leaves room for a slow
    // machine but stays under Local's default of 5 s, so a client that ignored the 400 ms would
    // fail.
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 3s);
}

TEST_F(CddbClient, NoServerAtThePortFailsToConnect)
{
    // A port that was just free on the loopback address.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the kernel to choose a free one in
    // bind. getsockname then writes the chosen port back into this same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    // The socket was bound but never listened, and it is closed before the client runs, so a
    // connection to this port is refused.
    close(probe);

    CddbSettings settings;
    settings.server = "127.0.0.1";
    // The kernel stores the port in network byte order, while the settings hold it in host order.
    settings.port = ntohs(address.sin_port);
    settings.timeout = 2s;
    NetworkTagProvider provider(settings, CddbIdentity());
    std::vector<DatabaseEntryHead> heads;
    bool inexact = false;
    EXPECT_EQ(provider.QueryAll(kOffsets, kSeconds, heads, inexact), kFdbConnectFailed);
}

TEST_F(CddbClient, SendingToAClosedConnectionRaisesNoSignal)
{
    CddbScript script;
    script.greeting = "";
    FakeCddbServer server(script);
    // This works on the socket class directly, without a provider, so that the sends can continue
    // after the peer has gone.
    SocketServer connection(2s);
    ASSERT_TRUE(connection.Connect("127.0.0.1", server.Port()));
    std::this_thread::sleep_for(100ms); // the server has closed
    // If no send fails, the code stays kFdbOk and the final comparison fails.
    int code = kFdbOk;
    try {
        // The first send after the peer closes usually succeeds, because TCP only queues the data.
        // The peer's reset comes back later and makes a following send fail. The loop allows about
        // half a second for that, 50 rounds of 10 ms.
        for (int i = 0; i < 50; ++i) {
            connection.SendLine("cddb hello a b c d\n");
            std::this_thread::sleep_for(10ms);
        }
    } catch (const FDBException& e) {
        code = e.code;
    }
    EXPECT_EQ(code, kFdbSendFailed) << "the process is still here, so no SIGPIPE was raised";
}

TEST_F(CddbClient, TheProviderKeepsTheCallersListWhenNothingMatches)
{
    FakeCddbServer server(CddbScript{}.Set("cddb query", {"202 No match found\r\n"}));
    auto provider = CreateFreeDBTagProvider(Local(server));
    ASSERT_TRUE(provider);
    // The starts count from 0 and the last value is the end of the disc, not a track. Adding 150
    // gives 150, 20000 and 40000 as offsets, and (44850 + 150) / 75 = 600 seconds.
    const auto param = CDTOCMatchParam::FromTrackStarts({0, 19850, 39850, 44850});
    ASSERT_TRUE(param);
    EXPECT_EQ(param->frameOffsets, kOffsets);
    EXPECT_EQ(param->discSeconds, 600);
    std::vector<std::unique_ptr<IMatch>> matches;
    // A placeholder match that the failed query must leave in the list.
    matches.push_back(std::make_unique<FreeDBMatch>(DatabaseEntryHead{}));
    EXPECT_FALSE(provider->Query(*param, matches));
    EXPECT_EQ(provider->GetLastError().GetCode(), kFdbNoMatch);
    EXPECT_EQ(matches.size(), 1u);
    // One value alone could only be the disc end, with no track before it, so no parameter is
    // produced.
    EXPECT_FALSE(CDTOCMatchParam::FromTrackStarts({150}));

    FakeCddbServer found(CddbScript{}.Set("cddb read", {kEntry}));
    provider = CreateFreeDBTagProvider(Local(found));
    ASSERT_TRUE(provider->Query(*param, matches));
    // The list still held the placeholder before this query, so a size of 1 means the result
    // replaced the old content. Appending would give 2.
    ASSERT_EQ(matches.size(), 1u);
    DatabaseEntry entry;
    ASSERT_TRUE(provider->Read(*matches[0], entry));
    EXPECT_EQ(provider->GetLastError().GetCode(), kFdbOk);
    EXPECT_EQ(std::string(entry.artist.Utf8Str()), "Artist");
}

TEST(CddbSettings, ComeFromTheSettingsFileWithDefaults)
{
    TempDir dir;
    const CddbSettings none = LoadCddbSettings(dir.File("missing.ini"));
    EXPECT_EQ(std::string(none.server.Utf8Str()), "gnudb.gnudb.org");
    EXPECT_EQ(none.port, 8880);
    EXPECT_EQ(none.timeout, 30s);
    // The keys are taken from the [CDDB] section, although another section comes first, and the
    // timeout is given in whole seconds.
    const CddbSettings set = LoadCddbSettings(
        dir.Write("korvane.ini", "[Korvane]\nSaveLog=1\n[CDDB]\nServer=cddb.example.org\nPort=888\nTimeout=7\n"));
    EXPECT_EQ(std::string(set.server.Utf8Str()), "cddb.example.org");
    EXPECT_EQ(set.port, 888);
    EXPECT_EQ(set.timeout, 7s);
    // 70000 is above the highest TCP port, 65535, and "soon" is not a number. Each bad value falls
    // back to its own default and loading still returns settings.
    const CddbSettings bad = LoadCddbSettings(dir.Write("bad.ini", "[CDDB]\nPort=70000\nTimeout=soon\n"));
    EXPECT_EQ(bad.port, 8880);
    EXPECT_EQ(bad.timeout, 30s);
}
