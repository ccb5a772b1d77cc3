// One HTTP(S) GET into a file: what the page fetcher asks of the network.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Launcher {

struct HttpRequest {
    std::string url;
    std::string agent;
    std::string proxy; // empty: the environment's proxy settings
    std::string proxyUser, proxyPassword;
    std::uint64_t maxBytes = 0;
    // Set from another thread to cut the transfer short.
    const std::atomic<bool>* stop = nullptr;
};

struct HttpAnswer {
    bool opened = false; // a status line arrived
    long status = 0;
    bool complete = false; // the whole body arrived and was written
    std::uint64_t bytes = 0;
};

class IHttpFetch {
public:
    virtual ~IHttpFetch() = default;
    // Writes the body to file (created or truncated). Throws
    // std::system_error when the file cannot be written.
    virtual HttpAnswer Get(const HttpRequest& request, const std::string& file) = 0;
};

// The schemes a redirect from url may lead to: from an https address only
// https, so a page asked for over TLS never arrives in the clear.
const char* RedirectProtocols(const std::string& url);

// libcurl: certificates checked, http and https only, redirects followed
// (at most five, see RedirectProtocols), connect and stall time-outs, the
// body bounded.
class CurlHttpFetch : public IHttpFetch {
public:
    HttpAnswer Get(const HttpRequest& request, const std::string& file) override;
};

} // namespace Launcher
