// Downloads a list of web pages, on the calling thread or on a worker, and
// hands each page (or the piece between text markers) to an event, while
// collecting the image and link addresses found in the pages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/web/HttpFetch.h"

namespace Quorvex {
class IWorkers;
class IWorker;
} // namespace Quorvex

namespace Launcher {

enum class WebImageType : std::uint8_t { itAll, itGIF, itJPG, itPNG };

struct WebDataItem {
    bool AutoDelete = true;
    bool Enable = true;
    std::string URL;
    std::string ScanFirst, ScanFrom, ScanTo;
    int Tag = 0;
    // Results of the last run. A page is bytes: each byte one character.
    std::string Data;
    std::string FullPageCode;
    bool Success = false;
    std::string FileName;
};

class WebData {
public:
    // fetch answers the pages; the default is the HTTP(S) client.
    explicit WebData(std::shared_ptr<IHttpFetch> fetch = nullptr);
    ~WebData();
    WebData(const WebData&) = delete;
    WebData& operator=(const WebData&) = delete;

    std::string Agent = "WebData";
    std::string Proxy;
    std::string ProxyUserID, ProxyPassword;
    // Pages larger than this fail instead of filling the disc.
    std::uint64_t MaxPageBytes = 16u << 20;
    std::vector<WebDataItem> Data;
    WebImageType ImageType = WebImageType::itAll;
    std::string HyperLinkType;

    std::function<void(int item)> OnProgress;
    std::function<void(int item, const std::string& data)> OnData;
    std::function<void()> OnCollectDone;
    // errcode: -1 when the page could not be had, else the HTTP status.
    std::function<void(int item, int errcode)> OnCollectError;

    std::vector<std::string> ImageRefs;
    std::vector<std::string> Hyperlinks;

    static const char* Version() { return "1.2.3.0"; }
    // Why the last run ended early (a file it could not write); empty
    // when it ran to the end.
    const std::string& RunError() const { return m_runError; }

    // Fetches and parses every item on the calling thread. A file that
    // cannot be written ends the run with std::system_error.
    void CollectData();
    // Runs CollectData on a worker; OnCollectDone follows on the GUI
    // thread. The worker is waited for (and its transfer cut short) when
    // this object goes.
    void ThreadCollectData(Quorvex::IWorkers& workers);

private:
    bool Fetch(const std::string& address, int item, const std::string& file);
    void Parse(int item, const std::string& file);
    void CollectImages(const std::string& page, const std::string& base);
    void CollectLinks(const std::string& page, const std::string& base);

    std::shared_ptr<IHttpFetch> m_fetch;
    std::atomic<bool> m_stop{false};
    std::string m_runError;
    std::unique_ptr<Quorvex::IWorker> m_worker;
};

// The address of link as seen from the page at base.
std::string MakeAbsolute(const std::string& base, const std::string& link);

} // namespace Launcher
