/*
 * Carries CDDB lines and replies over one non-blocking TCP socket. Connect comes first, then
 * SendLine and ReceiveReply as often as needed, then Disconnect. Socket calls return at once, and
 * WaitFor does the waiting against a deadline that each operation sets once. Failures leave as
 * FDBException. Bytes that arrive beyond one reply stay in m_received for the next.
 */
#include "engine/media/cddb/SocketServer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/media/cddb/FreeDBError.h"
#include "engine/support/time/WaitTime.h"

namespace Media {

namespace {

[[noreturn]] void Fail(int code)
{
    throw FDBException{code};
}

int ResolveError(int gaiError)
{
    switch (gaiError) {
    case EAI_NONAME: return kFdbHostNotFound;
    case EAI_AGAIN:
    case EAI_FAIL: return kFdbDnsFailed;
    default: return kFdbInternal;
    }
}

struct AddressListFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

} // namespace

SocketServer::~SocketServer()
{
    // A destructor must not throw, so the result is ignored here, while Disconnect reports it.
    if (m_socket >= 0)
        shutdown(m_socket, SHUT_RDWR);
    CloseSocket();
}

void SocketServer::CloseSocket()
{
    if (m_socket >= 0)
        close(m_socket);
    // Keeps a second call from closing a number that the system may have given to another file.
    m_socket = -1;
    m_connected = false;
}

void SocketServer::WaitFor(short events, Deadline deadline) const
{
    for (;;) {
        // Recomputed on each pass, so signals cannot stretch the wait. When poll times out, the
        // next pass finds no time left and throws.
        const std::int64_t left = MillisecondsUntil(deadline);
        if (left <= 0)
            Fail(kFdbTimeout);
        pollfd entry{m_socket, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left, INT32_MAX)));
        // Errors and hang-ups also count as ready; the caller's next socket call finds out which
        // it was.
        if (ready > 0)
            return;
        if (ready < 0 && errno != EINTR)
            Fail(kFdbConnectionError);
    }
}

bool SocketServer::Connect(const KString& host, std::uint16_t port)
{
    if (m_connected)
        Fail(kFdbAlreadyConnected);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (const int error = getaddrinfo(host.Utf8Str(), std::to_string(port).c_str(), &hints, &found))
        Fail(ResolveError(error));
    const std::unique_ptr<addrinfo, AddressListFree> addresses(found);

    // Starts after the name lookup and is shared by all addresses: with 30 seconds, a refusal
    // after 20 leaves 10 for the next address.
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeout;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        m_socket = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (m_socket < 0)
            Fail(kFdbConnectionError);
        if (connect(m_socket, a->ai_addr, a->ai_addrlen) == 0) {
            m_connected = true;
            return true;
        }
        if (errno == EINPROGRESS) {
            WaitFor(POLLOUT, deadline); // a time-out ends the whole attempt
            int error = 0;
            socklen_t size = sizeof error;
            // POLLOUT says only that the attempt is over; SO_ERROR says whether it succeeded.
            if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
                m_connected = true;
                return true;
            }
        }
        CloseSocket();
    }
    Fail(kFdbConnectFailed);
}

bool SocketServer::SendLine(const KString& line)
{
    if (!m_connected)
        Fail(kFdbNotConnected);
    const std::string bytes = line.Utf8Str();
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeout;
    // The line goes out as given, with no line end added. One send may take just part of the
    // bytes, so the loop goes on from there.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitFor(POLLOUT, deadline);
        } else if (n < 0 && errno != EINTR) {
            Fail(kFdbSendFailed);
        }
    }
    return true;
}

bool SocketServer::ReceiveReply(CddbText& reply)
{
    if (!m_connected)
        Fail(kFdbNotConnected);
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeout;
    char chunk[65536];
    for (;;) {
        // Looked at before waiting, since an earlier read may have brought this reply too.
        if (const auto length = m_framer.CompleteLength(m_received)) {
            if (*length > kMaxReplyBytes)
                Fail(kFdbReplyTooBig);
            // Decoding waits for the whole reply, so no character is split between two packets. It
            // must precede the erase, because the view points into m_received.
            reply = DecodeReplyText(std::string_view(m_received).substr(0, *length));
            m_received.erase(0, *length);
            m_framer.Reset();
            return true;
        }
        // The bound is reached with no end in sight. The check above is needed as well, since one
        // more chunk can complete a reply past the bound.
        if (m_received.size() >= kMaxReplyBytes)
            Fail(kFdbReplyTooBig);
        WaitFor(POLLIN, deadline);
        const ssize_t n = recv(m_socket, chunk, sizeof chunk, 0);
        if (n == 0)
            Fail(kFdbConnectionClosed);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            Fail(kFdbConnectionError);
        }
        m_received.append(chunk, static_cast<std::size_t>(n));
    }
}

bool SocketServer::Disconnect()
{
    // ENOTCONN means that the connection is already gone, which counts as disconnected. Other
    // failures close the socket before they throw.
    if (m_socket >= 0 && shutdown(m_socket, SHUT_RDWR) != 0 && errno != ENOTCONN) {
        CloseSocket();
        Fail(kFdbShutdownFailed);
    }
    CloseSocket();
    return true;
}

} // namespace Media
