/*
 * Checks how configuration text becomes entries and how a container turns into a byte block and
 * back. The file tests write raw bytes to a temporary folder, load them with LoadConfigFile and
 * look entries up as "section.key". The container tests compare whole blocks made by SerializeAll.
 * A block is eight 0xFF bytes, then for each entry two 4-byte little-endian lengths, the key and
 * the value, and finally eight zero bytes.
 */
#include "engine/support/config/KConfigContainer.h"
#include "engine/support/config/LoadConfigFile.h"

#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    // Writes the bytes to a file and loads it into the container.
    bool Load(const std::string& bytes) { return LoadConfigFile(m_config, m_dir.Write("lang.txt", bytes).c_str()); }

    // Tells a missing key from an empty value: the preset text survives because GetValue leaves
    // the string alone when the key is not found.
    std::string Value(const std::string& key)
    {
        std::string value = "<absent>";
        m_config.GetValue(key, value);
        return value;
    }

    TempDir m_dir;
    KConfigContainer m_config;
};

// Serialize takes two calls: with a null buffer it returns false but sets the size needed, then it
// fills a buffer of that size.
std::vector<unsigned char> SerializeAll(const KConfigContainer& c)
{
    std::size_t size = 0;
    EXPECT_FALSE(c.Serialize(nullptr, size));
    std::vector<unsigned char> block(size);
    EXPECT_TRUE(c.Serialize(block.data(), size));
    EXPECT_EQ(size, block.size());
    return block;
}

} // namespace

TEST_F(ConfigFileTest, LineForms)
{
    ASSERT_TRUE(Load("x=1\n"
                     "[English]\n"
                     "ID_0001 = Not allowed\n"
                     "\t key=a=b \t\n"
                     "title=Track \\#1 # comment\n"
                     "   # only a comment\n"
                     "\n"
                     "\\#hidden=1\n"
                     "empty=\n"
                     "[Section without bracket\n"
                     "k=v\n"
                     "[Other] trailing text\n"
                     "k=w\n"));
    // An entry ahead of the first section header has an empty section name, so its key starts with
    // the dot.
    EXPECT_EQ(Value(".x"), "1");
    EXPECT_EQ(Value("English.ID_0001"), "Not allowed");
    // Only the first equals sign splits the line; blanks and tabs around key and value are
    // dropped.
    EXPECT_EQ(Value("English.key"), "a=b");
    EXPECT_EQ(Value("English.title"), "Track #1");
    // The line with an escaped hash at its start yields no such key, yet it does not make the load
    // fail.
    EXPECT_EQ(Value("English.#hidden"), "<absent>");
    EXPECT_EQ(Value("English.empty"), "");
    EXPECT_EQ(Value("Section without bracket.k"), "v");
    EXPECT_EQ(Value("Other.k"), "w");
}

TEST_F(ConfigFileTest, MarkAndLineEndsReadTheSame)
{
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one.
    const std::string body = "[Deutsch]\nID_0002=Gr\xC3\xBC\xC3\x9F"
                             "e\nID_0003 = x \n";
    std::string crlf;
    for (char c : body)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    // The block of the first variant is the measure for the other three; Clear keeps entries of
    // one round from hiding a failure in the next.
    std::vector<unsigned char> reference;
    for (const std::string& file : {body, "\xEF\xBB\xBF" + body, crlf, "\xEF\xBB\xBF" + crlf}) {
        m_config.Clear();
        ASSERT_TRUE(Load(file));
        EXPECT_EQ(Value("Deutsch.ID_0002"), "Gr\xC3\xBC\xC3\x9F"
                                            "e");
        EXPECT_EQ(Value("Deutsch.ID_0003"), "x");
        const auto block = SerializeAll(m_config);
        if (reference.empty())
            reference = block;
        EXPECT_EQ(block, reference);
    }
}

TEST_F(ConfigFileTest, FailuresKeepEarlierEntries)
{
    EXPECT_FALSE(LoadConfigFile(m_config, m_dir.File("missing.txt").c_str()));

    m_config.SetValue("keep", "me");
    // Loading stops at the line without an equals sign: "a" is already stored, "b" is never
    // reached.
    EXPECT_FALSE(Load("[s]\na=1\nno equals sign\nb=2\n"));
    EXPECT_EQ(Value("s.a"), "1");
    EXPECT_EQ(Value("s.b"), "<absent>");
    EXPECT_EQ(Value("keep"), "me");
}

// Lines beyond 1023 bytes are read as several lines.
TEST_F(ConfigFileTest, LongLinesSplit)
{
    // 4 + 1018 + 1 = 1023 bytes, so the line feed is left over as a piece of its own and must pass
    // as an empty line.
    const std::string longValue(1018, 'v'); // the piece of 1023 bytes ends in the CR
    ASSERT_TRUE(Load("k = " + longValue + "\r\nnext=1\r\n"));
    EXPECT_EQ(Value(".k"), longValue);
    EXPECT_EQ(Value(".next"), "1");

    m_config.Clear();
    // The first piece holds "k=" and 1021 letters; the remaining 977 letters have no equals sign,
    // so the load fails but the first entry stays.
    EXPECT_FALSE(Load("k=" + std::string(1998, 'v') + "\n"));
    EXPECT_EQ(Value(".k"), std::string(1021, 'v'));

    m_config.Clear();
    ASSERT_TRUE(Load("k=" + std::string(1021, 'v') + "second=piece\n"));
    EXPECT_EQ(Value(".second"), "piece");
}

TEST(KConfigContainerTest, SerializedBlock)
{
    KConfigContainer c;
    const std::vector<unsigned char> empty = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SerializeAll(c), empty);

    c.SetValue("a", "bc");
    // Both lengths count the closing zero byte: 2 for "a" and 3 for "bc". In all 8 + 8 + 2 + 3 + 8
    // = 29 bytes.
    const std::vector<unsigned char> one = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0,
                                            0,    'a',  0,    'b',  'c',  0,    0,    0,    0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SerializeAll(c), one);

    // One byte less than the 29 needed. The fill value shows that a refused call writes nothing,
    // not even the header.
    std::vector<unsigned char> small(28, 0xAA);
    std::size_t size = small.size();
    EXPECT_FALSE(c.Serialize(small.data(), size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(small, std::vector<unsigned char>(28, 0xAA));
}

TEST(KConfigContainerTest, RoundTripInByteOrder)
{
    KConfigContainer c;
    c.SetValue("\xC3\xA9t\xC3\xA9", "summer"); // high bytes sort after ASCII
    c.SetValue("b", "2");
    c.SetValue("a", "1");
    c.SetValue("b", "3");
    const auto block = SerializeAll(c);
    // The first key follows the header and two lengths, at 16. Two bytes of key, two of value and
    // eight of lengths later comes the next key, at 28.
    EXPECT_EQ(block[16], 'a');
    EXPECT_EQ(block[16 + 2 + 2 + 8], 'b');

    KConfigContainer d;
    d.SetValue("gone", "x");
    ASSERT_TRUE(d.Deserialize(block.data(), block.size()));
    EXPECT_EQ(SerializeAll(d), block);
    std::string v;
    EXPECT_FALSE(d.GetValue("gone", v));
    EXPECT_TRUE(d.GetValue("b", v));
    EXPECT_EQ(v, "3");
}

TEST(KConfigContainerTest, DeserializeRejectsBadBlocks)
{
    KConfigContainer src;
    src.SetValue("key", "value");
    // In this block the lengths 4 and 6 stand at 8 and 12, the key at 16 to 19, the value at 20 to
    // 25, and the end marker takes the last eight bytes.
    const auto good = SerializeAll(src);

    std::vector<std::vector<unsigned char>> bad;
    bad.push_back({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});            // wrong header
    bad.push_back(std::vector<unsigned char>(good.begin(), good.end() - 8));    // no end marker
    bad.push_back(std::vector<unsigned char>(good.begin(), good.begin() + 20)); // cut key
    auto hugeLength = good;
    // The key length becomes 0x7FFFFFFF, far beyond the block; adding it to an offset in 32 signed
    // bits would overflow.
    hugeLength[8] = 0xFF;
    hugeLength[9] = 0xFF;
    hugeLength[10] = 0xFF;
    hugeLength[11] = 0x7F;
    bad.push_back(hugeLength);
    auto negative = good;
    // The value length becomes 0xFFFFFFFE, which is -2 when read as signed.
    negative[12] = 0xFE;
    negative[13] = 0xFF;
    negative[14] = 0xFF;
    negative[15] = 0xFF;
    bad.push_back(negative);
    auto noZero = good;
    noZero[16 + 3] = 'X'; // key field loses its 0 byte
    bad.push_back(noZero);
    bad.push_back(std::vector<unsigned char>(good.begin(), good.end() - 4)); // end marker cut to 4 bytes
    auto endZeroFive = good;
    endZeroFive[good.size() - 4] = 5; // end marker 0, 5
    bad.push_back(endZeroFive);
    KConfigContainer inner;
    inner.SetValue("aXb", "v");
    auto innerZero = SerializeAll(inner);
    innerZero[16 + 1] = 0; // key "a\0b" would come back as "a"
    bad.push_back(innerZero);

    // A refused block must leave the container as it was, so the old entry has to survive each
    // case.
    for (size_t i = 0; i < bad.size(); ++i) {
        KConfigContainer c;
        c.SetValue("old", "kept");
        EXPECT_FALSE(c.Deserialize(bad[i].data(), bad[i].size())) << "case " << i;
        std::string v;
        EXPECT_TRUE(c.GetValue("old", v)) << "case " << i;
    }
}
