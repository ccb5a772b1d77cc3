// The launcher's web page fetcher over any answer a server may send: the
// page is cut by its markers and its image and link tags are harvested;
// the update check reads a version from it.
//
// Nothing crashes or reads outside the page; every harvested address is on
// the page's server or absolute (made absolute again, it stays as it is).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "launcher/UpdateCheck.h"
#include "launcher/web/WebData.h"
#include "tests/testkit/FuzzScratch.h"
#include "tests/testkit/FuzzTimeBound.h"

namespace {

// Answers every request with the fuzzer's bytes.
class FixedAnswer : public Launcher::IHttpFetch {
public:
    explicit FixedAnswer(std::string body) : m_body(std::move(body)) {}
    Launcher::HttpAnswer Get(const Launcher::HttpRequest&, const std::string& file) override
    {
        std::ofstream(file, std::ios::binary) << m_body;
        return {true, 200, true, m_body.size()};
    }

private:
    std::string m_body;
};

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void FuzzOne(const unsigned char* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    Launcher::ParseVersion(body);

    Launcher::WebData fetcher(std::make_shared<FixedAnswer>(body));
    Launcher::WebDataItem item;
    item.URL = "https://host/dir/page.html";
    item.FileName = FuzzScratchFolder() + "/page";
    item.ScanFirst = "<p>";
    item.ScanFrom = "[";
    item.ScanTo = "]";
    fetcher.Data = {item};
    fetcher.CollectData();
    for (const auto* list : {&fetcher.ImageRefs, &fetcher.Hyperlinks})
        for (const std::string& address : *list)
            Check(address.starts_with("HTTPS://host") || Launcher::MakeAbsolute(item.URL, address) == address,
                  "an address neither on the page's server nor absolute");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    WithinTimeBound(size, [&] { FuzzOne(data, size); });
    return 0;
}
