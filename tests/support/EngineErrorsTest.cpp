#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "engine/support/errors/EngineErrors.h"

namespace {

std::u16string Text(int code)
{
    const char16_t* text = BuiltInErrorText(code);
    return text ? std::u16string(text) : std::u16string(u"<none>");
}

} // namespace

// Rows a host shows verbatim, spelling and trailing blanks as they are.
TEST(EngineErrorsTest, TextsAsTheEngineAlwaysShowedThem)
{
    const struct {
        int code;
        const char16_t* text;
    } cases[] = {
        {ErrNone, u"No error occured"},
        {ErrBusy, u"Not allowed while burning."},
        {ErrInvalidDevice, u"Invalid device ID or device is not a CD  or DVD drive."},
        {ErrCannotOpenFile, u"Could not open file \"%ls\" (file may be in use by other software.)"},
        {212, u"Logical unit not ready, initializing comand required"},
        {ErrSenseLEcUncorrectableError, u"l-ec uncorrectable error"},
        {434, u"llegal mode for this track"},
        {463, u"Warning \u2013 background pre-scan detected medium error"},
        {474, u"RDZ is full "},
        {ErrMediumNotWritable, u"Medium not writable "},
        {MsgStartingErase, u"Starting erase process on %ls at %fX"},
        {790, u"Status:"},
        {ErrNotForProjectType, u"This feature is not allowed fot this project type."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.code), c.text) << "code " << c.code;
}

// Sense rows come from the standard descriptions with the engine's case
// rules: abbreviations upper case, crc/circ/isrc/upc/ean lower case.
TEST(EngineErrorsTest, SenseTextsFollowTheCaseRules)
{
    EXPECT_EQ(Text(285), u"Invalid field in CDB");
    EXPECT_EQ(Text(250), u"circ unrecovered error");
    EXPECT_EQ(Text(253), u"Error reading upc/ean number");
    EXPECT_EQ(Text(313), u"SCSI bus reset occurred");
    EXPECT_EQ(Text(317), u"Transceiver mode changed to LVD");
    EXPECT_EQ(Text(455), u"RMA/PMA is almost full");
    EXPECT_EQ(Text(ErrSenseMediumNotPresent), u"Medium not present");
}

TEST(EngineErrorsTest, CodesWithoutTextGiveNull)
{
    for (int code : {14,  30,  100, 125, 135, 188, 199, 294, 295, 304, 406, 409,
                     423, 479, 489, 499, 609, 727, 729, 791, 803, 807, 809, -1})
        EXPECT_EQ(BuiltInErrorText(code), nullptr) << "code " << code;
}

// The codes and the texts are two lists joined by number: every code
// EngineErrors.h names has its text, and every text has its named code.
TEST(EngineErrorsTest, EveryCodeHasItsTextAndEveryTextItsCode)
{
    std::ifstream header(std::string(KORVANE_SOURCE_DIR) + "/engine/support/errors/EngineErrors.h");
    ASSERT_TRUE(header.is_open());
    const std::regex enumerator(R"(^\s+((?:Err|Msg)\w+) = (-?\d+),)");
    std::map<int, std::string> named;
    for (std::string line; std::getline(header, line);) {
        std::smatch match;
        if (std::regex_search(line, match, enumerator))
            named.emplace(std::stoi(match[2]), match[1]);
    }
    ASSERT_GT(named.size(), 400u);
    for (const auto& [code, name] : named)
        EXPECT_NE(BuiltInErrorText(code), nullptr) << name << " = " << code << " has no text";
    for (int code = -100000; code <= 100000; ++code)
        if (BuiltInErrorText(code)) {
            EXPECT_TRUE(named.count(code)) << "the text of " << code << " has no code in EngineErrors.h";
        }
}
