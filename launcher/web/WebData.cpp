/*
 * Fetches a list of pages one after another, cuts a marked piece of text out of each and gathers
 * the image and link addresses in them. ThreadCollectData gives CollectData to a worker;
 * CollectData has Fetch put a page into a file and Parse read it back. The callbacks run from
 * inside CollectData, except OnCollectDone. The flag m_stop is shared by all stages: the
 * destructor raises it, and the item loop, the tag searches and the transfer check it.
 */
#include "launcher/web/WebData.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "tools/framework/forms/FormServices.h"

namespace Launcher {

namespace {

std::size_t FindNoCase(const std::string& text, const std::string& needle, std::size_t from = 0)
{
    // An empty needle counts as not found, so ContainsNoCase and StartsWithNoCase return false for
    // one. Callers that treat an empty filter as "everything" test for it first.
    if (needle.empty() || from > text.size())
        return std::string::npos;
    const auto found =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(), needle.end(),
                    [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
    return found == text.end() ? std::string::npos : static_cast<std::size_t>(found - text.begin());
}

bool ContainsNoCase(const std::string& text, const std::string& needle)
{
    return FindNoCase(text, needle) != std::string::npos;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    // Only the first prefix.size() characters are searched, so a long text is not scanned to its
    // end for a prefix it lacks.
    return text.size() >= prefix.size() && FindNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

bool IsSlash(char c)
{
    return c == '/' || c == '\\';
}

// "scheme://…": a letter, then letters, digits, '+', '-' or '.'. A scheme
// met later ("/go?to=http://x/") or without its slashes ("http:x") does
// not make the link one.
bool NamesItsScheme(const std::string& link)
{
    const auto colon = link.find("://");
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(link.front())))
        return false;
    return std::all_of(link.begin(), link.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

// A new empty file "WD…" in the user's temporary folder.
std::string NewTemporaryFile()
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = (folder && *folder ? std::string(folder) : std::string("/tmp"));
    if (!IsSlash(pattern.back()))
        pattern += '/';
    pattern += "WDXXXXXX";
    // mkstemp creates the file and replaces the six X's in pattern with the name it chose, which
    // is why pattern is the result. With TMPDIR unset or empty the file goes to /tmp.
    const int handle = mkstemp(pattern.data());
    if (handle < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a temporary file in " + pattern);
    close(handle);
    return pattern;
}

std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Empties a file whose transfer failed, so no part of a page looks whole.
void Empty(const std::string& path)
{
    // A file that does not exist needs no emptying, so ENOENT is not an error.
    if (truncate(path.c_str(), 0) != 0 && errno != ENOENT)
        throw std::system_error(errno, std::generic_category(), "cannot write " + path);
}

} // namespace

std::string MakeAbsolute(const std::string& base, const std::string& link)
{
    std::string prefix;
    std::string rest = base;
    for (const char* scheme : {"HTTPS://", "HTTP://"})
        if (StartsWithNoCase(rest, scheme)) {
            prefix = scheme;
            rest.erase(0, prefix.size());
            break;
        }
    const auto path = std::find_if(rest.begin(), rest.end(), IsSlash);
    prefix.append(rest.begin(), path);
    rest.erase(rest.begin(), path);

    if (NamesItsScheme(link))
        return link;
    if (!link.empty() && IsSlash(link.front()))
        return prefix + link;
    while (!rest.empty() && !IsSlash(rest.back()))
        rest.pop_back();
    if (rest.empty())
        rest = "/";
    return prefix + rest + link;
}

WebData::WebData(std::shared_ptr<IHttpFetch> fetch)
    : m_fetch(fetch ? std::move(fetch) : std::make_shared<CurlHttpFetch>())
{
}

WebData::~WebData()
{
    // The flag is raised before the worker is let go, so that a transfer or search under way sees
    // it and ends early.
    m_stop = true;
    m_worker.reset();
}

void WebData::ThreadCollectData(Quorvex::IWorkers& workers)
{
    m_stop = false;
    m_worker = workers.Start(
        [this] {
            // An exception from CollectData, such as a file that cannot be written, ends the run
            // here and leaves its text in m_runError.
            try {
                CollectData();
            } catch (const std::exception& error) {
                m_runError = error.what();
            }
        },
        [this] {
            if (OnCollectDone)
                OnCollectDone();
        });
}

void WebData::CollectData()
{
    // With no items the results of the last run stay as they are.
    if (Data.empty())
        return;
    m_runError.clear();
    ImageRefs.clear();
    Hyperlinks.clear();

    std::string previousAddress;
    std::string currentFile;
    for (std::size_t i = 0; i < Data.size() && !m_stop; ++i) {
        WebDataItem& item = Data[i];
        const int index = static_cast<int>(i);
        item.Success = false;
        if (!item.Enable)
            continue;
        bool ok = true;
        // Items that follow each other with the same address share one download: for A, A, B there
        // are two fetches, and the second item parses the first one's file. The same address
        // further down the list is fetched again.
        if (item.URL != previousAddress) {
            if (!currentFile.empty() && i > 0 && Data[i - 1].AutoDelete)
                unlink(currentFile.c_str());
            currentFile = item.FileName.empty() ? NewTemporaryFile() : item.FileName;
            ok = Fetch(item.URL, index, currentFile);
        }
        // Written back so that the item names the file it was read from, also when that was a
        // temporary one.
        item.FileName = currentFile;
        // After a failure the address is forgotten, so a next item with the same address tries the
        // download again.
        previousAddress = ok ? item.URL : std::string();
        if (FileExists(currentFile) && (ok || item.URL == previousAddress))
            Parse(index, currentFile);
    }
    if (FileExists(currentFile) && Data.back().AutoDelete)
        unlink(currentFile.c_str());
}

bool WebData::Fetch(const std::string& address, int item, const std::string& file)
{
    // Filled by position, so the order must match the fields of HttpRequest. The address of m_stop
    // lets the transfer be cut short.
    HttpRequest request{address, Agent, Proxy, ProxyUserID, ProxyPassword, MaxPageBytes, &m_stop};
    const HttpAnswer answer = m_fetch->Get(request, file);
    // The callback gets the HTTP status for an answer outside 200 to 299, such as 404, and -1 when
    // no whole answer arrived.
    int error = 0;
    if (!answer.opened)
        error = -1;
    else if (answer.status < 200 || answer.status >= 300)
        error = static_cast<int>(answer.status);
    else if (!answer.complete)
        error = -1; // cut off, too large or stopped: never a page
    if (error) {
        Empty(file);
        if (OnCollectError)
            OnCollectError(item, error);
        return false;
    }
    // A complete answer without a body returns false too, but OnCollectError is not called for it.
    return answer.bytes > 0;
}

void WebData::Parse(int index, const std::string& file)
{
    WebDataItem& item = Data[static_cast<std::size_t>(index)];
    const std::string page = ReadBytes(file);
    item.Data.clear();
    if (OnProgress)
        OnProgress(index);
    item.FullPageCode = page;

    // Without ScanFirst the whole page is the result. Otherwise the three markers are looked for
    // in turn, each after the one before and with case respected: in "price: [12]" the markers
    // "price", "[" and "]" give "12". An empty or missing ScanFrom or ScanTo leaves Success false.
    if (item.ScanFirst.empty()) {
        item.Data = page;
        item.Success = true;
        if (OnData)
            OnData(index, item.Data);
    } else if (const auto first = page.find(item.ScanFirst); first != std::string::npos) {
        const std::string afterFirst = page.substr(first + item.ScanFirst.size());
        const auto from = item.ScanFrom.empty() ? std::string::npos : afterFirst.find(item.ScanFrom);
        if (from != std::string::npos) {
            const std::string afterFrom = afterFirst.substr(from + item.ScanFrom.size());
            const auto to = item.ScanTo.empty() ? std::string::npos : afterFrom.find(item.ScanTo);
            if (to != std::string::npos) {
                item.Data = afterFrom.substr(0, to);
                item.Success = true;
                if (OnData)
                    OnData(index, item.Data);
            }
        }
    }
    // Images and links are gathered whether or not the markers were found, and duplicates are
    // kept.
    CollectImages(page, item.URL);
    CollectLinks(page, item.URL);
}

// Each search goes on from where the last one ended: when a marker is not
// found, no later tag can find it either, so the page is read once.
void WebData::CollectImages(const std::string& page, const std::string& base)
{
    static const char* const kExtensions[] = {"", ".GIF", ".JPG", ".PNG"};
    // The value of ImageType is the index, so its enumerators must keep to the order and number of
    // this table. The empty first entry lets every address through.
    const std::string wanted = kExtensions[static_cast<int>(ImageType)];
    std::size_t at = 0;
    while (!m_stop) {
        const auto tag = FindNoCase(page, "<IMG", at);
        if (tag == std::string::npos)
            return;
        const auto source = FindNoCase(page, "SRC=\"", tag + 1);
        if (source == std::string::npos)
            return;
        // Skips the five characters of SRC=". In <img src="a.gif"> the marker is at 5, so the
        // address runs from 10 up to the quote at 15.
        at = source + 5;
        const auto end = page.find('"', at);
        if (end == std::string::npos)
            return;
        const std::string address = MakeAbsolute(base, page.substr(at, end - at));
        if (wanted.empty() || ContainsNoCase(address, wanted))
            ImageRefs.push_back(address);
    }
}

void WebData::CollectLinks(const std::string& page, const std::string& base)
{
    std::size_t at = 0;
    // The next '"' and '>' from at on, looked for again only once passed.
    std::size_t quote = 0, close = 0;
    while (!m_stop) {
        const auto tag = FindNoCase(page, "<A", at);
        if (tag == std::string::npos)
            return;
        const auto href = FindNoCase(page, "HREF=", tag + 1);
        if (href == std::string::npos)
            return;
        at = href + 5;
        if (at < page.size() && page[at] == '"')
            ++at;
        if (quote < at)
            quote = page.find('"', at);
        if (close < at)
            close = page.find('>', at);
        if (quote == std::string::npos || close == std::string::npos)
            return;
        // The nearer of the two ends the link. In <a href="x.html"> it starts at 9, the quote is
        // at 15 and the bracket at 16, so the link is "x.html".
        const std::size_t end = std::min(quote, close);
        const std::string link = MakeAbsolute(base, page.substr(at, end - at));
        // Tags inside an unquoted link are part of it, not links again.
        at = end;
        if (HyperLinkType.empty() || ContainsNoCase(link, HyperLinkType))
            Hyperlinks.push_back(link);
    }
}

} // namespace Launcher
