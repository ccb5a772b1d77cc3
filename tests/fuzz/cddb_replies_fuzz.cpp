// What a CDDB server may answer: the input is cut into replies where the
// framer says each ends, and a whole lookup (greeting, hello, protocol
// level, query, read) runs on them; every reply is also given to the reply
// and entry parsers directly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/cddb/CDDBSession.h"
#include "engine/media/cddb/CddbReplies.h"
#include "engine/media/cddb/EntryReaders.h"
#include "engine/media/cddb/FreeDBError.h"

namespace {

class ScriptedServer : public Media::IFreeDBServer {
public:
    explicit ScriptedServer(std::vector<Media::CddbText> replies) : m_replies(std::move(replies)) {}
    bool Connect(const KString&, std::uint16_t) override { return true; }
    bool IsConnected() const override { return true; }
    bool SendLine(const KString&) override { return true; }
    bool ReceiveReply(Media::CddbText& reply) override
    {
        if (m_next >= m_replies.size())
            throw Media::FDBException{Media::kFdbConnectionClosed};
        reply = m_replies[m_next++];
        return true;
    }
    bool Disconnect() override { return true; }

private:
    std::vector<Media::CddbText> m_replies;
    std::size_t m_next = 0;
};

template <class Step>
void Guarded(Step&& step)
{
    try {
        step();
    } catch (const Media::FDBException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<Media::CddbText> replies;
    Media::ReplyFramer framer;
    std::size_t start = 0;
    // Fed in pieces of varying size, as packets would bring them.
    for (std::size_t end = 1; end <= bytes.size(); end += 1 + (bytes[end - 1] & 7)) {
        const auto length = framer.CompleteLength(bytes.substr(start, end - start));
        if (length) {
            replies.push_back(Media::DecodeReplyText(bytes.substr(start, *length)));
            start += *length;
            framer.Reset();
            end = start;
        }
    }
    if (start < bytes.size())
        replies.push_back(Media::DecodeReplyText(bytes.substr(start)));

    for (const auto& reply : replies) {
        Guarded([&] { Media::ParseReplyCode(reply); });
        Guarded([&] { Media::ParseMatchList(reply); });
        Guarded([&] { Media::DiscIdFromReply(reply); });
        Guarded([&] {
            Media::DatabaseEntry entry;
            Media::ParseDatabaseEntry(reply, entry);
        });
    }

    ScriptedServer server(replies);
    Guarded([&] {
        Media::CDDBSession session(server, Media::CddbIdentity());
        session.ReadGreeting();
        session.Hello();
        session.SetProtocolLevel();
        std::vector<Media::DatabaseEntryHead> matches;
        bool inexact = false;
        if (session.Query({150, 20000, 40000}, 600, matches, inexact) && !matches.empty()) {
            Media::DatabaseEntry entry;
            session.Read(matches.front().category, matches.front().discId, entry);
        }
    });
    return 0;
}
