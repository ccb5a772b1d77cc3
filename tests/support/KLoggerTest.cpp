/*
 * Checks the log's line layout, level threshold, blocks, saved encoding and locking, mainly by
 * saving a log and reading the file back. SavedLines does that round trip, then ExpectStamped
 * compares lines written outside blocks, while lines inside blocks are compared whole. An open
 * block keeps other threads from writing until the thread that opened it ends it. So each
 * BeginBlock needs its EndBlock on the same thread, or other writers stay blocked.
 */
#include "engine/support/logging/KLogger.h"

#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The saved log's lines, decoded from UTF-16 little-endian and split at
// CR LF; every line must end with CR LF.
// A thread of this process as the scheduler sees it: 'R' running, 'S'
// sleeping (waiting for a lock, say); 0 once it has ended.
char ThreadState(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The thread's name stands in brackets before the state and may itself contain brackets or
    // blanks, so the last ") " is taken: "12 (a) b) S 1" gives 'S'. If the thread is gone, the
    // text is empty and the result is 0.
    const auto end = text.rfind(") ");
    return end == std::string::npos || end + 2 >= text.size() ? 0 : text[end + 2];
}

// Goes through a real file so that the bytes on disk are what is checked. An odd byte count or
// text after the last line end fails the calling test. Saving leaves the log's contents in place,
// so more can be logged and saved afterwards.
std::vector<std::u16string> SavedLines(KLogger& log)
{
    TempDir dir;
    const std::string p = dir.File("log.txt");
    EXPECT_EQ(log.SaveToFile(KString(p.c_str())), 0);
    const std::string bytes = TempDir::Read(p);
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    // The low byte comes first: E9 00 becomes 0x00E9. Without the casts to unsigned char, a byte
    // from 0x80 up could be sign-extended and spoil the high half.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // Each round moves start past a CR LF, so it equals the text size at the end if the last line
    // is complete. An empty log gives no lines.
    for (std::size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// Puts one '?' for each unit outside ASCII, so positions in the result match those in the
// original; a surrogate pair becomes two.
std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Whether the text starts with a "HH:MM:SS " time stamp.
bool HasStamp(const std::string& s)
{
    // Checks two digits, the first no higher than the given one; seconds may begin with 6, so a
    // leap second passes. The size is tested before any call, since the positions up to 8 must
    // exist.
    auto digits = [&s](std::size_t at, char highest) {
        return s[at] >= '0' && s[at] <= highest && s[at + 1] >= '0' && s[at + 1] <= '9';
    };
    return s.size() >= 9 && digits(0, '2') && s[2] == ':' && digits(3, '5') && s[5] == ':' && digits(6, '6') &&
           s[8] == ' ';
}

// "HH:MM:SS " then the text.
void ExpectStamped(const std::u16string& line, const std::string& text)
{
    const std::string n = Narrow(line);
    EXPECT_TRUE(HasStamp(n)) << n;
    // The stamp is nine characters long. A shorter line is compared whole, because substr with a
    // start beyond the end would throw.
    EXPECT_EQ(n.substr(n.size() < 9 ? 0 : 9), text);
}

TEST(KLoggerTest, LineLayoutOutsideAndInsideBlocks)
{
    KLogger log;
    log.LogLine(u"Initializing");
    // The title of an outermost block is stamped like any other line. What follows gets one tab
    // per open block and no stamp.
    log.BeginBlock(u"Setting write parameters:");
    log.LogValue(u"Write speed", 1385);
    log.LogValue(u"Ratio", 1.5);
    log.LogValue(1, u"Drive", KString(u"E: 100% real"));
    log.BeginBlock(u"Nested");
    log.LogLine(u"deep");
    log.EndBlock();
    log.EndBlock();
    log.LogLine(u"after");

    const auto lines = SavedLines(log);
    // Ten calls make eight lines, as ending a block writes nothing.
    ASSERT_EQ(lines.size(), 8u);
    ExpectStamped(lines[0], "Initializing");
    ExpectStamped(lines[1], "Setting write parameters:");
    EXPECT_EQ(lines[2], u"\tWrite speed : 1385");
    EXPECT_EQ(lines[3], u"\tRatio : 1.500000");
    EXPECT_EQ(lines[4], u"\tDrive : E: 100% real"); // finished text is not a format
    EXPECT_EQ(lines[5], u"\tNested");
    EXPECT_EQ(lines[6], u"\t\tdeep");
    ExpectStamped(lines[7], "after");
}

TEST(KLoggerTest, ThresholdDropsLowerLevels)
{
    KLogger log;
    // The starting threshold is 1: level 0 is dropped, while calls that name no level still pass.
    EXPECT_EQ(log.GetLevel(), 1);
    log.LogF(0, "debug %d", 1);
    log.LogF(3, "diagnostic %s %ls %d", "narrow", u"wide", 7);
    log.LogF(u"plain %ls", u"wide");
    // A block below the threshold leaves no title and no indentation, so the next line is stamped
    // as if outside. EndBlock gets the same level so that it is dropped along with its BeginBlock.
    log.BeginBlock(0, u"dropped block");
    log.LogLine(u"outside");
    log.EndBlock(0);
    // Raising the threshold affects only later calls; the three lines already held are still
    // saved.
    log.SetLevel(4);
    log.LogLine(3, u"now dropped");

    const auto lines = SavedLines(log);
    ASSERT_EQ(lines.size(), 3u);
    ExpectStamped(lines[0], "diagnostic narrow wide 7");
    ExpectStamped(lines[1], "plain wide");
    ExpectStamped(lines[2], "outside");
}

TEST(KLoggerTest, ProcessLogWritesKLogButNotKLogF)
{
    KLogger* log = GetLogger();
    ASSERT_EQ(log, GetLogger());
    // GetLogger returns one log shared by the whole process, so it is emptied before and after;
    // lines from other tests would upset the count.
    log->Clear();
    KLogF("trace %d", 1);
    KLog(3, "PhysicalDevice(%s)::%s failed : %02X/%02X/%02X", "E:", "Read10", 3, 0x11, 0);
    const auto lines = SavedLines(*log);
    ASSERT_EQ(lines.size(), 1u);
    ExpectStamped(lines[0], "PhysicalDevice(E:)::Read10 failed : 03/11/00");
    log->Clear();
    EXPECT_TRUE(SavedLines(*log).empty());
}

TEST(KLoggerTest, HexDump)
{
    KLogger log;
    std::uint8_t bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    // Rows hold 16 bytes, so 20 bytes make one full row and one of four. With no bytes only the
    // title is written.
    log.LogHex(u"Sense", bytes, 20);
    log.LogHex(u"Empty", bytes, 0);
    const std::uint8_t high[2] = {0xAB, 0xF0};
    log.LogHex(u"High", high, 2);

    const auto lines = SavedLines(log);
    ASSERT_EQ(lines.size(), 6u);
    ExpectStamped(lines[0], "Sense");
    EXPECT_EQ(lines[1], u"\t000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(lines[2], u"\t10111213");
    ExpectStamped(lines[3], "Empty");
    ExpectStamped(lines[4], "High");
    EXPECT_EQ(lines[5], u"\tABF0");
}

TEST(KLoggerTest, SavedFileDecodesWithIconv)
{
    KLogger log;
    log.LogLine(u"Initializing");
    log.BeginBlock(u"Device list:");
    log.LogLine(u"caf\u00e9 \u20ac \U0001F600");
    log.EndBlock();

    TempDir dir;
    const std::string p = dir.File("engine.log");
    ASSERT_EQ(log.SaveToFile(KString(p.c_str())), 0);
    const std::string raw = TempDir::Read(p);
    ASSERT_GE(raw.size(), 2u);
    EXPECT_NE(raw.substr(0, 2), std::string("\xFF\xFE")); // no byte-order mark
    // The first character is the tens digit of the hour; its zero byte comes second, which shows
    // the little-endian order.
    EXPECT_TRUE(raw[0] >= '0' && raw[0] <= '2' && raw[1] == 0);

    const std::string command = "iconv -f UTF-16LE -t UTF-8 '" + p + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string utf8;
    char chunk[256];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        utf8.append(chunk, n);
    // iconv ends with an error on invalid UTF-16, such as half a surrogate pair, so this checks
    // the encoding apart from the test's own decoder.
    ASSERT_EQ(pclose(pipe), 0) << "iconv failed";

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = utf8.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(utf8.substr(start, end - start));
    EXPECT_EQ(start, utf8.size());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(HasStamp(lines[0]));
    EXPECT_EQ(lines[0].substr(9), "Initializing");
    EXPECT_TRUE(HasStamp(lines[1]));
    EXPECT_EQ(lines[1].substr(9), "Device list:");
    EXPECT_EQ(lines[2], "\tcaf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
}

// The log is held packed; every unit comes back as logged, lone
// surrogates and pairs across the packing steps included.
TEST(KLoggerTest, EveryUnitComesBackAsLogged)
{
    // The third text has a high and a low surrogate on their own and a high one at the very end.
    // In the fourth, 255 letters put the first pair at units 255 and 256, where a step of 256
    // units would cut it in half.
    const std::u16string lines[] = {
        u"plain ASCII",
        u"caf\u00e9 \u65e5\u672c \U0001F600 \uFFFF",
        std::u16string(u"lone ") + char16_t(0xD800) + u" and " + char16_t(0xDC00) + u" end " + char16_t(0xDBFF),
        std::u16string(255, u'x') + u"\U0001F600" + std::u16string(300, u'\u00e9') + u"\U0001F600",
    };
    KLogger log;
    log.BeginBlock(u"block");
    for (const std::u16string& line : lines)
        log.LogLine(KString(line.c_str()));
    log.EndBlock();
    const std::vector<std::u16string> saved = SavedLines(log);
    // The block's title comes first, which is why text i is found at line i + 1 with one tab in
    // front.
    ASSERT_EQ(saved.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(saved[i + 1] == u"\t" + lines[i]) << i;
}

TEST(KLoggerTest, SaveResultsAndEmptyLog)
{
    KLogger log;
    TempDir dir;
    const std::string empty = dir.File("empty.log");
    // Saving an empty log succeeds and still creates the file, with no bytes in it.
    EXPECT_EQ(log.SaveToFile(KString(empty.c_str())), 0);
    EXPECT_TRUE(std::filesystem::exists(empty));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);

    log.LogLine(u"kept");
    // A path that cannot be opened gives 139, a different result from the 3 of a failed write, so
    // callers can tell the two apart.
    EXPECT_EQ(log.SaveToFile(KString(dir.File("no/such/folder.log").c_str())), 139);
    const auto lines = SavedLines(log); // the failed save left the log alone
    ASSERT_EQ(lines.size(), 1u);
    ExpectStamped(lines[0], "kept");
    // A short write shows as 3 (the device is always full).
    if (std::filesystem::exists("/dev/full")) {
        // This device accepts the open and refuses the data. With a buffered stream the error may
        // not appear until the flush or close, so those results count too.
        EXPECT_EQ(log.SaveToFile(u"/dev/full"), 3);
    }
}

TEST(KLoggerTest, UnmatchedEndBlockReleasesNothing)
{
    KLogger log;
    log.EndBlock(); // nothing open
    log.BeginBlock(u"held");
    // 0 means that the thread has not got so far yet. The id is stored after its EndBlock and just
    // before LogLine, so a sleep seen later points to the wait in LogLine.
    std::atomic<pid_t> otherThread{0};
    std::thread other([&] {
        log.EndBlock(); // another thread's block: ignored
        // The names under /proc use the kernel's thread id, which std::thread does not offer
        // portably.
        otherThread = static_cast<pid_t>(syscall(SYS_gettid));
        log.LogLine(u"other");
    });
    // The other thread must wait for the block: it goes to sleep in LogLine
    // instead of finishing.
    while (otherThread == 0)
        std::this_thread::yield();
    bool slept = false;
    // Polls until the other thread sleeps or has ended; the deadline keeps a thread that does
    // neither from holding the test forever.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !slept && std::chrono::steady_clock::now() < deadline;) {
        const char state = ThreadState(otherThread);
        slept = state == 'S';
        if (state == 0)
            break; // it finished without waiting
        std::this_thread::yield();
    }
    EXPECT_TRUE(slept) << "another thread wrote while this one held a block";
    // Written while the other thread waits. EndBlock then lets it go on, and the join before the
    // last line fixes the order of all four lines.
    log.LogLine(u"inside");
    log.EndBlock();
    other.join();
    log.LogLine(u"last");

    const auto lines = SavedLines(log);
    ASSERT_EQ(lines.size(), 4u);
    ExpectStamped(lines[0], "held");
    // The tab shows that the block was still open after the other thread's EndBlock.
    EXPECT_EQ(lines[1], u"\tinside");
    ExpectStamped(lines[2], "other");
    ExpectStamped(lines[3], "last");
}

TEST(KLoggerTest, BlocksStayContiguousUnderConcurrentWriters)
{
    KLogger log;
    constexpr int kThreads = 4;
    constexpr int kBlocks = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int b = 0; b < kBlocks; ++b) {
                log.BeginBlock(KString::Formatted(u"T%d block %d", t, b));
                for (int i = 0; i < 3; ++i)
                    log.LogF("T%d line %d", t, i);
                log.EndBlock();
                log.LogF(u"T%d single", t);
            }
        });
    }
    for (auto& th : threads)
        th.join();

    const auto lines = SavedLines(log);
    // Each round writes a title, three lines and a single one: 4 * 50 * 5 = 1000 lines.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kBlocks * 5));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string n = Narrow(lines[i]);
        if (n.find(" block ") == std::string::npos)
            continue;
        // Takes the thread's name after the nine characters of the stamp: "12:34:56 T2 block 7"
        // gives "T2".
        const std::string thread = n.substr(9, n.find(' ', 9) - 9);
        // Stops the test before the loop below would read past the last line.
        ASSERT_LE(i + 3, lines.size() - 1);
        // The three lines after a title must be that thread's own, in order; a line from another
        // writer in between would break the match.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(Narrow(lines[i + k]), "\t" + thread + " line " + std::to_string(k - 1));
    }
}

} // namespace
