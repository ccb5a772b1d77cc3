// The drive's sense descriptions live in three places that nothing else
// ties together: the generator script (code -> ASC/ASCQ pair and the
// engine's own wordings), the pair -> code runs of SenseCode and the code
// enumerators with the built-in texts. These checks fail when one of them
// is edited without the others.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "engine/drive/commands/SenseCode.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/text/KString.h"
#include "tests/testkit/TempDir.h"

namespace {

constexpr std::int32_t kFirstSenseCode = 200;
constexpr std::int32_t kLastSenseCode = 477;

struct SensePair {
    int asc = -1; // -1: the engine's own text, no pair
    int ascq = -1;
};

std::string Source(const char* relative)
{
    return TempDir::Read(std::string(KORVANE_SOURCE_DIR) + "/" + relative);
}

// "200 00/00; 308 --; ..." from the script's PAIRS block.
std::map<std::int32_t, SensePair> ScriptPairs(const std::string& script)
{
    const std::size_t start = script.find("PAIRS = \"\"\"");
    const std::size_t end = script.find("\"\"\"", start + 11);
    const std::string block = script.substr(start, end - start);
    std::map<std::int32_t, SensePair> pairs;
    const std::regex item(R"((\d+) (?:([0-9A-F]{2})/([0-9A-F]{2})|--))");
    for (std::sregex_iterator it(block.begin(), block.end(), item), last; it != last; ++it) {
        SensePair pair;
        if ((*it)[2].matched) {
            pair.asc = std::stoi((*it)[2].str(), nullptr, 16);
            pair.ascq = std::stoi((*it)[3].str(), nullptr, 16);
        }
        pairs[std::stoi((*it)[1].str())] = pair;
    }
    return pairs;
}

// The script's OVERRIDES: code -> the engine's wording, as UTF-8.
std::map<std::int32_t, std::string> ScriptOverrides(const std::string& script)
{
    const std::size_t start = script.find("OVERRIDES = {");
    const std::string block = script.substr(start, script.find("\n}", start) - start);
    std::map<std::int32_t, std::string> texts;
    const std::regex row(R"re((\d+): "((?:[^"\\]|\\.)*)")re");
    for (std::sregex_iterator it(block.begin(), block.end(), row), last; it != last; ++it) {
        std::string text = std::regex_replace((*it)[2].str(), std::regex(R"(\\u2013)"), "\u2013");
        texts[std::stoi((*it)[1].str())] = text;
    }
    return texts;
}

// Enumerator name -> value for the sense range of EngineErrors.h.
std::map<std::int32_t, std::string> SenseEnumerators(const std::string& header)
{
    std::map<std::int32_t, std::string> names;
    const std::regex line(R"((Err\w+) = (\d+),)");
    for (std::sregex_iterator it(header.begin(), header.end(), line), last; it != last; ++it) {
        const std::int32_t value = std::stoi((*it)[2].str());
        if (value >= kFirstSenseCode && value <= kLastSenseCode)
            names[value] = (*it)[1].str();
    }
    return names;
}

// The enumerator a sense text gets: "ErrSense" and its words capitalised,
// acronyms as ordinary words ("Invalid field in CDB" -> ...InvalidFieldInCdb).
std::string NameFromText(const std::string& text)
{
    std::string name = "ErrSense";
    std::string word;
    auto flush = [&] {
        bool allUpper = word.size() > 1;
        for (char c : word)
            allUpper = allUpper && !(c >= 'a' && c <= 'z');
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char c = word[i];
            if (i == 0)
                name += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
            else
                name += (allUpper && c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
        word.clear();
    };
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            word += c;
        else
            flush();
    }
    flush();
    return name;
}

TEST(SenseTablesAgreeTest, EveryPairOfTheScriptMapsToItsCode)
{
    const auto pairs = ScriptPairs(Source("scripts/gen_sense_texts.py"));
    ASSERT_GT(pairs.size(), 250u);
    for (const auto& [code, pair] : pairs) {
        if (pair.asc < 0)
            continue;
        EXPECT_EQ(DrvLib::SenseCode(0, std::uint8_t(pair.asc), std::uint8_t(pair.ascq)).ToErrorCode(), code)
            << std::hex << pair.asc << "/" << pair.ascq;
    }
}

TEST(SenseTablesAgreeTest, TheScriptTheTextTableAndTheEnumeratorsHoldTheSameCodes)
{
    const std::string script = Source("scripts/gen_sense_texts.py");
    const auto pairs = ScriptPairs(script);
    const auto names = SenseEnumerators(Source("engine/support/errors/EngineErrors.h"));
    std::set<std::int32_t> inScript, withText, withName;
    for (const auto& entry : pairs)
        inScript.insert(entry.first);
    for (const auto& entry : names)
        withName.insert(entry.first);
    for (std::int32_t code = kFirstSenseCode; code <= kLastSenseCode; ++code) {
        if (BuiltInErrorText(code))
            withText.insert(code);
    }
    EXPECT_EQ(inScript, withText);
    EXPECT_EQ(withName, withText);

    for (const auto& [code, text] : ScriptOverrides(script)) {
        const char16_t* builtIn = BuiltInErrorText(code);
        ASSERT_NE(builtIn, nullptr) << code;
        EXPECT_EQ(KString(builtIn).Utf8Str(), text) << code;
    }
}

TEST(SenseTablesAgreeTest, EachEnumeratorIsNamedAfterItsText)
{
    // Codes the engine reaches by a name of their own, not by the text's.
    const std::set<std::string> ownNames = {"ErrUnrecoveredRead",  "ErrCommandSequence", "ErrEraseBeforeWriting",
                                            "ErrDrivesDisagree",   "ErrNoCommonSpeed",   "ErrNotWritableWithMethod",
                                            "ErrMediumNotWritable"};
    for (const auto& [code, name] : SenseEnumerators(Source("engine/support/errors/EngineErrors.h"))) {
        if (ownNames.count(name))
            continue;
        const char16_t* text = BuiltInErrorText(code);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(name, NameFromText(KString(text).Utf8Str())) << code;
    }
}

} // namespace
