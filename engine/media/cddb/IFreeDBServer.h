// The connection a CDDB session talks over: one line out, one whole reply
// in. Failures are thrown as FDBException with the code that says why.
#pragma once

#include <cstdint>

#include "engine/media/cddb/CddbText.h"
#include "engine/support/text/KString.h"

namespace Media {

class IFreeDBServer {
public:
    virtual bool Connect(const KString& host, std::uint16_t port) = 0;
    virtual bool IsConnected() const = 0;
    virtual bool SendLine(const KString& line) = 0;
    // One complete reply: its status line and, for a multi-line reply, its
    // data up to and with the closing ".".
    virtual bool ReceiveReply(CddbText& reply) = 0;
    virtual bool Disconnect() = 0;
    virtual ~IFreeDBServer() = default;
};

} // namespace Media
