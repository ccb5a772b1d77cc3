// A CDDB connection over a TCP socket. Every step has a deadline, so a
// server that stops answering ends the lookup with "Timeuot reached."
// instead of holding the caller's thread; a reply is read up to its end
// however many packets carry it, and a reply that outgrows the bound is
// refused. Sends never raise SIGPIPE in the host.
#pragma once

#include <chrono>
#include <string>

#include "engine/media/cddb/CddbReplies.h"
#include "engine/media/cddb/IFreeDBServer.h"

namespace Media {

class SocketServer : public IFreeDBServer {
public:
    // The most a reply may hold, in bytes.
    static constexpr std::size_t kMaxReplyBytes = 0x100000 - 1;

    explicit SocketServer(std::chrono::milliseconds timeout) : m_timeout(timeout) {}
    ~SocketServer() override;
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    bool Connect(const KString& host, std::uint16_t port) override;
    bool IsConnected() const override { return m_connected; }
    bool SendLine(const KString& line) override;
    bool ReceiveReply(CddbText& reply) override;
    bool Disconnect() override;

private:
    using Deadline = std::chrono::steady_clock::time_point;
    // Waits until the socket is ready for `events`; throws 9 past the deadline.
    void WaitFor(short events, Deadline deadline) const;
    void CloseSocket();

    std::chrono::milliseconds m_timeout;
    int m_socket = -1;
    bool m_connected = false;
    std::string m_received; // bytes read past the last reply
    ReplyFramer m_framer;
};

} // namespace Media
