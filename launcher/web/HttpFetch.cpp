/*
 * Performs one HTTP or HTTPS GET with libcurl and streams the body into a file. Get sets up the
 * transfer and blocks until it ends; meanwhile libcurl calls WriteBody for each piece of the body
 * and CheckStop at intervals, and both can end it early. BodySink carries the counts and errors
 * from WriteBody back to Get. A network failure is reported in the HttpAnswer, a file failure by
 * an exception.
 */
#include "launcher/web/HttpFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>

namespace Launcher {

namespace {

// libcurl's global set-up is not thread-safe; do it once, first.
void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct BodySink {
    std::FILE* file = nullptr;
    std::uint64_t maxBytes = 0;
    std::uint64_t bytes = 0;
    bool tooLarge = false;
    int writeError = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto& sink = *static_cast<BodySink*>(user);
    const size_t length = size * count;
    // A limit of 0 means none. With a limit of 100 and 90 bytes written, a piece of 20 is refused
    // whole, so the file never exceeds the limit.
    if (sink.maxBytes && sink.bytes + length > sink.maxBytes) {
        sink.tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    if (std::fwrite(data, 1, length, sink.file) != length) {
        // EIO stands in when errno is 0, so that a failed write always leaves a non-zero
        // writeError for Get to throw.
        sink.writeError = errno ? errno : EIO;
        return 0;
    }
    sink.bytes += length;
    return length;
}

int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    // A non-zero result makes libcurl abort the transfer. A null pointer means that nobody can
    // stop it.
    return stop && stop->load() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

const char* RedirectProtocols(const std::string& url)
{
    const bool secure = url.size() >= 6 && std::equal(url.begin(), url.begin() + 6, "https:", [](char a, char b) {
                            return std::tolower(static_cast<unsigned char>(a)) == b;
                        });
    return secure ? "https" : "http,https";
}

HttpAnswer CurlHttpFetch::Get(const HttpRequest& request, const std::string& file)
{
    InitialiseCurlOnce();
    HttpAnswer answer;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return answer;

    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out)
        throw std::system_error(errno, std::generic_category(), "cannot write " + file);
    BodySink sink{out.get(), request.maxBytes};

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.agent.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(request.url));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 20L);
    // A server that stops sending for half a minute has gone.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 30L);
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Always from the server, never from a cache on the way.
    struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (!request.proxy.empty())
        curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy.c_str());
    if (!request.proxyUser.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
    }
    // Refuses a body whose announced length is too large before it is read; WriteBody counts the
    // bytes for answers that announce no length.
    if (request.maxBytes)
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    // libcurl calls the progress function only when progress is switched on, so without this line
    // CheckStop would not run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CheckStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, request.stop);

    const CURLcode result = curl_easy_perform(handle);
    // libcurl does not copy the header list, so it may be freed only after the transfer.
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    answer.status = status;
    // The status stays 0 when no response arrived at all, for instance when the connection failed.
    answer.opened = status != 0;
    answer.bytes = sink.bytes;
    if (sink.writeError)
        throw std::system_error(sink.writeError, std::generic_category(), "cannot write " + file);
    // Writes out what is still buffered while an error can be reported; FileCloser drops the
    // result of fclose.
    if (std::fflush(out.get()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot write " + file);
    answer.complete = result == CURLE_OK;
    return answer;
}

} // namespace Launcher
