/*
 * Tests the page fetcher: how links are made absolute, what is delivered and harvested from a
 * page, how failures end, and how closing stops a running fetch. Most tests use a loopback web
 * server. Those about large pages and closing put in FixedPage instead, which writes a prepared
 * page to the requested file. CollectData() does all the work before it returns, so its results
 * are checked right after it. ThreadCollectData() leaves the work to a worker, and the fetcher's
 * destructor waits for that.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/web/WebData.h"
#include "tools/framework/forms/FormServices.h"
#include "tests/launcher/WebTestServer.h"
#include "tests/testkit/TempDir.h"

namespace {

using Launcher::MakeAbsolute;
using Launcher::WebData;
using Launcher::WebDataItem;

// The fetcher's temporary files go to a folder of the test's own, and no
// proxy of the environment stands between it and the loopback server.
class WebDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist before a fetcher is told to put its files there.
        std::filesystem::create_directory(m_fetches);
        setenv("TMPDIR", m_fetches.c_str(), 1);
        setenv("no_proxy", "127.0.0.1", 1);
    }
    // The folder goes away with the test, so later tests must not find the variable still pointing
    // to it.
    void TearDown() override { unsetenv("TMPDIR"); }

    // No download file ("WD…") is left behind; the test servers keep
    // their own folders there too.
    bool TemporaryFolderEmpty() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_fetches))
            if (entry.path().filename().string().starts_with("WD"))
                return false;
        return true;
    }

    static WebDataItem Item(const std::string& url)
    {
        WebDataItem item;
        item.URL = url;
        return item;
    }

    // Declared before m_fetches, whose initial value is a path inside this folder.
    TempDir m_temp;
    std::string m_fetches = m_temp.File("fetches");
};

// A plain name replaces the last part of the page's path, so /dir/page.html and pic.png give
// /dir/pic.png, while a leading slash starts again at the host. A joined link gets its scheme in
// capitals; a link that is already absolute comes back unchanged.
TEST(MakeAbsolute, JoinsLinksToTheirPage)
{
    struct Case {
        const char* base;
        const char* link;
        const char* expected;
    };
    const Case cases[] = {
        {"http://host/dir/page.html", "pic.png", "HTTP://host/dir/pic.png"},
        {"http://host/dir/page.html", "/pic.png", "HTTP://host/pic.png"},
        {"http://host", "pic.png", "HTTP://host/pic.png"},
        {"https://host/dir/page.html", "pic.png", "HTTPS://host/dir/pic.png"},
        {"https://host/dir/page.html", "/pic.png", "HTTPS://host/pic.png"},
        {"https://host/dir/page.html", "https://cdn/x.jpg", "https://cdn/x.jpg"},
        {"http://host/dir/page.html", "http://cdn/x.jpg", "http://cdn/x.jpg"},
        {"http://host/dir/page.html", "ftp://files/x.jpg", "ftp://files/x.jpg"},
        // A scheme only counts at the front and with its slashes.
        {"http://host/dir/page.html", "http:x", "HTTP://host/dir/http:x"},
        {"http://host/dir/page.html", "/go?to=http://x/", "HTTP://host/go?to=http://x/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeAbsolute(c.base, c.link), c.expected) << c.base << " + " << c.link;
}

TEST_F(WebDataTest, DeliversThePageWithItsImagesAndLinks)
{
    WebTestServer server;
    WebData fetcher;
    fetcher.Data = {Item(server.Url("/page"))};
    std::vector<std::string> delivered;
    fetcher.OnData = [&](int item, const std::string& data) {
        EXPECT_EQ(item, 0);
        delivered.push_back(data);
    };
    fetcher.CollectData();

    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_NE(delivered[0].find("<p>BEGIN[data:42]END</p>"), std::string::npos);
    EXPECT_TRUE(fetcher.Data[0].Success);
    EXPECT_EQ(fetcher.Data[0].FullPageCode, delivered[0]);
    // The port differs from run to run and is taken from behind the last colon of the server's
    // address. The scheme is in capitals because these links were joined by the fetcher.
    const std::string host = "HTTP://127.0.0.1:" + server.Url("").substr(server.Url("").rfind(':') + 1);
    EXPECT_EQ(fetcher.ImageRefs,
              (std::vector<std::string>{host + "/pic.png", host + "/top.gif", "https://cdn.example/x.jpg"}));
    // The second link keeps " class=x", so a blank doesn't end the text of a link.
    EXPECT_EQ(fetcher.Hyperlinks,
              (std::vector<std::string>{host + "/next.html", host + "/raw.html class=x", "http://other.example/a"}));
    EXPECT_TRUE(TemporaryFolderEmpty());
}

// The page holds "<p>BEGIN[data:42]END</p>". The search goes to "<p>" first, then takes what lies
// between "[" and "]", without the markers: "data:42". The second item has no ScanFrom, so it
// delivers nothing and isn't a success.
TEST_F(WebDataTest, MarkersCutThePieceOrGiveNothing)
{
    WebTestServer server;
    WebData fetcher;
    // The two filters reduce the three images and three links of this page to one each. "RAW"
    // matches raw.html, so case doesn't matter.
    fetcher.ImageType = Launcher::WebImageType::itGIF;
    fetcher.HyperLinkType = "RAW";
    WebDataItem cut = Item(server.Url("/page"));
    cut.ScanFirst = "<p>";
    cut.ScanFrom = "[";
    cut.ScanTo = "]";
    WebDataItem noFrom = cut;
    noFrom.ScanFrom.clear();
    fetcher.Data = {cut, noFrom};
    std::vector<std::string> delivered;
    fetcher.OnData = [&](int, const std::string& data) { delivered.push_back(data); };
    fetcher.CollectData();

    EXPECT_EQ(delivered, std::vector<std::string>{"data:42"});
    EXPECT_FALSE(fetcher.Data[1].Success);
    // One download serves both items, parsed from the same file.
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"/page"});
    EXPECT_EQ(fetcher.Data[0].FileName, fetcher.Data[1].FileName);
    ASSERT_EQ(fetcher.ImageRefs.size(), 2u); // one image per parse
    EXPECT_NE(fetcher.ImageRefs[0].find("top.gif"), std::string::npos);
    // Both items parse the shared file, so the one matching link is listed twice.
    ASSERT_EQ(fetcher.Hyperlinks.size(), 2u);
    EXPECT_NE(fetcher.Hyperlinks[0].find("raw.html"), std::string::npos);
}

// Every failed page is reported, delivers nothing and leaves no file.
TEST_F(WebDataTest, FailedPagesEndCleanly)
{
    WebTestServer server;
    WebTestServer tlsServer(true);
    struct Case {
        std::string url;
        int errcode;
    };
    // An answer with an error status is reported by that status. Everything that never becomes a
    // complete, accepted answer is reported as -1: a broken transfer, a page without end, a
    // refused certificate, a closed port or a scheme other than the web's.
    const std::vector<Case> cases = {
        {server.Url("/status/404"), 404},  {server.Url("/status/500"), 500},  {server.Url("/cut"), -1},
        {server.Url("/endless"), -1},      {tlsServer.Url("/text/19.5"), -1}, // a certificate nobody vouches for
        {"http://127.0.0.1:1/closed", -1}, {"file:///etc/passwd", -1},
    };
    for (const Case& c : cases) {
        WebData fetcher;
        // 1u << 20 is 1048576, a small limit that lets the endless page come to its end quickly.
        fetcher.MaxPageBytes = 1u << 20;
        fetcher.Data = {Item(c.url)};
        std::vector<int> errors;
        bool delivered = false;
        fetcher.OnCollectError = [&](int item, int errcode) {
            EXPECT_EQ(item, 0);
            errors.push_back(errcode);
        };
        fetcher.OnData = [&](int, const std::string&) { delivered = true; };
        fetcher.CollectData();
        // Comparing the whole list also proves that each failure is reported once and not
        // repeated.
        EXPECT_EQ(errors, std::vector<int>{c.errcode}) << c.url;
        EXPECT_FALSE(delivered) << c.url;
        EXPECT_TRUE(TemporaryFolderEmpty()) << c.url;
    }
    // The certificate is refused during the handshake, before any path is sent, so the server
    // never sees a request.
    EXPECT_TRUE(tlsServer.Requests().empty());
}

TEST_F(WebDataTest, RedirectsNeverLeaveTls)
{
    WebTestServer server;
    WebData fetcher;
    // The target address is appended to the path, and the server sends the fetcher there. From
    // plain HTTP to plain HTTP the redirect is followed.
    fetcher.Data = {Item(server.Url("/redirect/") + server.Url("/text/moved"))};
    std::string delivered;
    fetcher.OnData = [&](int, const std::string& data) { delivered = data; };
    fetcher.CollectData();
    EXPECT_EQ(delivered, "moved");
    // The test servers' certificate is trusted nowhere, so the rule is
    // checked where the transfer takes it from.
    EXPECT_STREQ(Launcher::RedirectProtocols("https://host/page"), "https");
    EXPECT_STREQ(Launcher::RedirectProtocols("HTTPS://host/page"), "https");
    // A page that began without TLS may move to either protocol; one that began with it must stay
    // there.
    EXPECT_STREQ(Launcher::RedirectProtocols("http://host/page"), "http,https");
}

TEST_F(WebDataTest, AGivenFileKeepsNothingOfAFailedPage)
{
    WebTestServer server;
    const std::string file = m_temp.File("answer.txt");
    WebData fetcher;
    WebDataItem item = Item(server.Url("/cut"));
    item.FileName = file;
    item.AutoDelete = false;
    fetcher.Data = {item};
    fetcher.CollectData();
    // file_size throws for a file that doesn't exist, so this checks two things: the named file is
    // still there, and none of the bytes received before the cut are in it.
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

// Answers every request with one page, and keeps the request's stop flag.
class FixedPage : public Launcher::IHttpFetch {
public:
    explicit FixedPage(std::string page) : m_page(std::move(page)) {}
    Launcher::HttpAnswer Get(const Launcher::HttpRequest& request, const std::string& file) override
    {
        // The flag belongs to whoever made the request, so the pointer is good only as long as
        // that object lives.
        stop = request.stop;
        // The temporary stream closes at the end of the statement, so the page is complete on disk
        // before the answer is returned.
        std::ofstream(file, std::ios::binary) << m_page;
        return {true, 200, true, m_page.size()};
    }
    const std::atomic<bool>* stop = nullptr;

private:
    std::string m_page;
};

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string repeated;
    repeated.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// The first page repeats 8 characters 131072 times, which makes 1048576. Searching from every
// repeat to the end would take about 69 billion steps. In the second page each image is complete
// but no link ever ends. In the third the first link runs on to the single ">" and swallows the
// other 65535 tags, so one link is left.
TEST_F(WebDataTest, TagsOfALargePageAreReadOnce)
{
    // Tags that never find their attribute once searched to the page's end
    // each; tags inside an unquoted link once gave a link each, each
    // nearly as long as the page.
    const struct {
        std::string page;
        std::size_t images, links;
    } cases[] = {
        {Repeated("<img <a ", 128 << 10), 0, 0},
        {Repeated("<img src=\"x\" <a href=", 64 << 10), 64 << 10, 0},
        {Repeated("<a href=", 64 << 10) + ">\"", 0, 1},
    };
    for (const auto& c : cases) {
        WebData fetcher(std::make_shared<FixedPage>(c.page));
        WebDataItem item = Item("http://host/page.html");
        item.FileName = m_temp.File("page");
        fetcher.Data = {item};
        const auto start = std::chrono::steady_clock::now();
        fetcher.CollectData();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "hang guard";
        // The pages are huge, so a failure message shows just their first 30 characters.
        EXPECT_EQ(fetcher.ImageRefs.size(), c.images) << c.page.substr(0, 30);
        EXPECT_EQ(fetcher.Hyperlinks.size(), c.links) << c.page.substr(0, 30);
    }
}

// Runs the work on a thread of its own, joined when the worker goes.
class JoiningWorkers : public Quorvex::IWorkers {
public:
    struct Worker : Quorvex::IWorker {
        std::thread thread;
        // Every worker gets its thread in Start() and nothing else joins it, so the join needs no
        // check.
        ~Worker() override { thread.join(); }
    };
    // The end handler is dropped, as the test needs only the work itself.
    std::unique_ptr<Quorvex::IWorker> Start(std::function<void()> work, std::function<void()>) override
    {
        auto worker = std::make_unique<Worker>();
        worker->thread = std::thread([this, work = std::move(work)] {
            work();
            if (afterWork)
                afterWork();
        });
        return worker;
    }
    // Runs on the worker's thread. It must be set before Start(), since the thread reads it
    // without a lock.
    std::function<void()> afterWork;
};

// The worker stops in OnProgress and signals that the page is there. The test then destroys the
// fetcher, whose destructor raises the stop flag and waits. When the worker goes on, it must see
// the flag and collect none of the 1000 images and 1000 links.
TEST_F(WebDataTest, ClosingStopsTheHarvestOfAPage)
{
    auto page = std::make_shared<FixedPage>(Repeated("<img src=\"x.png\"><a href=\"y.html\">", 1000));
    auto fetcher = std::make_unique<WebData>(page);
    WebDataItem item = Item("http://host/page.html");
    item.FileName = m_temp.File("page");
    fetcher->Data = {item};
    std::promise<void> parsing;
    // The page is read when the fetcher is closed.
    fetcher->OnProgress = [&](int) {
        // A promise takes one value and throws on a second, so this relies on a single progress
        // call during the run.
        parsing.set_value();
        const auto start = std::chrono::steady_clock::now();
        // The limit of one minute turns a flag that is never raised into a failed check at the end
        // instead of a test that hangs.
        while (!page->stop->load() && std::chrono::steady_clock::now() - start < std::chrono::minutes(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::size_t harvested = 0;
    JoiningWorkers workers;
    // Still inside the fetcher's destructor, which waits for the worker.
    workers.afterWork = [&harvested, closing = fetcher.get()] {
        harvested = closing->ImageRefs.size() + closing->Hyperlinks.size();
    };
    fetcher->ThreadCollectData(workers);
    parsing.get_future().wait();
    // Returns after the worker has been joined, so harvested is final when it is read. reset()
    // clears the pointer before it destroys the object, which is why afterWork holds the plain
    // pointer taken earlier.
    fetcher.reset();
    EXPECT_EQ(harvested, 0u);
}

} // namespace
