/*
 * Tests the path a file name takes before it lands on a disc: a filter replaces characters the
 * format rejects, then a mangler shortens the result and makes it differ from names it gave out
 * earlier. Separate checkers only answer whether a name, size or depth is allowed at a level. The
 * mangler keeps state between calls, so the expected numbers depend on the order of calls within a
 * test. The last test covers the writers that put text into fixed-size fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/filesys/iso/FieldWriters.h"
#include "engine/filesys/iso/ISOLevelChecker.h"
#include "engine/filesys/iso/NameFilters.h"
#include "engine/filesys/iso/NameMangler.h"
#include "tests/testkit/WideText.h"

using namespace FileSys::ISOLib;

namespace {

// The mangler comes by reference because it remembers its results: two calls with the same name on
// one mangler return two different names.
std::u16string MangleFileName(NameMangler& mangler, const std::u16string& name)
{
    KString out;
    mangler.AddFileName(name.c_str(), out);
    return U(out);
}

// Folder names follow their own limits, so the same text can come out differently here than as a
// file name.
std::u16string MangleDirName(NameMangler& mangler, const std::u16string& name)
{
    KString out;
    mangler.AddDirName(name.c_str(), out);
    return U(out);
}

// Every call starts with no names taken, which keeps the numbering of one test block apart from
// another.
NameMangler Level1()
{
    return NameMangler(kISOLevel1FileLimits, kISOLevel1DirLimits);
}

} // namespace

// Rows sit in pairs on both sides of a limit. At level 2 a base of 27 plus ".txt" makes 31
// characters and passes, while 28 makes 32 and fails; at level 3 the same step lies between 127
// and 128.
TEST(NameCheckerTest, LevelRules)
{
    struct Case {
        int level;
        // Lifts the level's name rules: at level 2 a file name of 104 characters passes, and at
        // level 1 a folder may hold spaces and small letters.
        bool longNames;
        // Judges the name as it would read in capitals, so "readme.txt" passes at level 1 only
        // with this set.
        bool upperFirst;
        // Files and folders differ in more than length: "NODOT" fails as a level 1 file, yet a
        // folder such as "DIR.X" fails because of its dot.
        bool isFile;
        std::u16string name;
        bool accepted;
    } cases[] = {
        {1, false, false, true, u"README.TXT", true},
        {1, false, false, true, u"readme.txt", false},
        {1, false, true, true, u"readme.txt", true},
        {1, false, false, true, u"LONGNAME9.TXT", false},
        {1, false, false, true, u"A.TEXT", false},
        {1, false, false, true, u"NODOT", false},
        {1, false, false, true, u"A-B.TXT", false},
        {1, false, false, true, u"A.B.TXT", false},
        {1, false, false, false, u"DIR_1", true},
        {1, false, false, false, u"DIR.X", false},
        {1, false, false, false, u"TOOLONGDI", false},
        {1, false, false, false, u"", false},
        {2, false, false, true, std::u16string(27, u'a') + u".txt", true},
        {2, false, false, true, std::u16string(28, u'a') + u".txt", false},
        {2, false, false, true, u"caf\u00e9.txt", false},
        {2, false, false, false, std::u16string(31, u'D'), true},
        {2, false, false, false, std::u16string(32, u'D'), false},
        {3, false, false, true, std::u16string(123, u'a') + u".txt", true},
        {3, false, false, true, std::u16string(124, u'a') + u".txt", false},
        {3, false, false, false, std::u16string(300, u'D'), true},
        {4, false, false, true, u"Mixed Case.Txt", true},
        {4, false, false, false, u"a.b", false},
        {2, true, false, true, std::u16string(100, u'a') + u".txt", true},
        {1, true, false, false, u"long directory name", true},
    };
    for (const Case& c : cases) {
        auto checker = CreateNameChecker(c.level, c.longNames);
        // Must stop the test here, since the pointer is used on the next line.
        ASSERT_NE(checker, nullptr);
        checker->SetUpperCaseFirst(c.upperFirst);
        const bool accepted =
            c.isFile ? checker->AcceptFileName(c.name.c_str()) : checker->AcceptDirName(c.name.c_str());
        EXPECT_EQ(accepted, c.accepted) << "level " << c.level << " " << KString(c.name.c_str()).Utf8Str();
    }
    // Only levels 1 to 4 exist; anything else gives null, with or without long names.
    EXPECT_EQ(CreateNameChecker(0, false), nullptr);
    EXPECT_EQ(CreateNameChecker(5, true), nullptr);
}

TEST(NameCheckerTest, SizesDepthAndLimits)
{
    // The shift is done in 64 bits because 2147483648 does not fit a signed 32-bit int.
    const std::uint64_t twoGiB = std::uint64_t(1) << 31;
    for (int level = 1; level <= 4; ++level) {
        auto checker = CreateNameChecker(level, false);
        EXPECT_TRUE(checker->AcceptFileSize(twoGiB - 1));
        // Only level 3 takes this size. Level 4 refuses it, so the rule is not "level 3 and up".
        EXPECT_EQ(checker->AcceptFileSize(twoGiB), level == 3) << level;
        // Eight levels counting the root: folders down to level 7 below it.
        EXPECT_TRUE(checker->AcceptDepth(7, false));
        EXPECT_FALSE(checker->AcceptDepth(8, false));
        EXPECT_TRUE(checker->AcceptDepth(50, true));
    }
    // Eight for the base, one for the dot and three for the extension.
    EXPECT_EQ(CreateNameChecker(1, false)->GetFileLimits().total, 12);
    // Level 2 as ECMA-119 has it: folders of 31, name and extension 30.
    EXPECT_EQ(CreateNameChecker(2, false)->GetDirLimits().total, 31);
    EXPECT_EQ(CreateNameChecker(2, false)->GetFileLimits().total, 31);
    EXPECT_EQ(CreateNameChecker(4, false)->GetFileLimits().total, 128);
    // Long names replace the name limits of the level but leave its other rules in force.
    auto longNames = CreateNameChecker(3, true);
    EXPECT_EQ(longNames->GetFileLimits().total, 207);
    EXPECT_EQ(longNames->GetDirLimits().base, 207);
    EXPECT_TRUE(longNames->AcceptFileSize(twoGiB)); // still level 3's size rule
}

TEST(NameManglerTest, Level1EightThreeNames)
{
    NameMangler mangler = Level1();
    // The filter supplies the capitals; the mangler then cuts the extension to three letters.
    EXPECT_EQ(MangleFileName(mangler, U(ISONameFilter(u"report.document", false))), u"REPORT.DOC");
    // Cut to three letters this is REPORT.DOC again, which the line above has taken, so the base
    // gets a 0. The next clash gets a 1, so these three lines must stay in order.
    EXPECT_EQ(MangleFileName(mangler, u"REPORT.DOCX"), u"REPORT0.DOC");
    EXPECT_EQ(MangleFileName(mangler, u"REPORT.DOCY"), u"REPORT1.DOC");
    // The filter keeps only the last dot, giving MY_LONG_NAME.TXT, and the mangler cuts the base
    // to eight.
    EXPECT_EQ(MangleFileName(mangler, U(ISONameFilter(u"my.long.name.txt", false))), u"MY_LONG_.TXT");
    // Passed in unfiltered: the mangler leaves inner dots alone when the name already fits.
    EXPECT_EQ(MangleFileName(mangler, u"A.B.C.D"), u"A.B.C.D");
    // A level 1 folder has no extension, so the text from the dot on is dropped.
    EXPECT_EQ(MangleDirName(mangler, u"MY.FOLDER"), u"MY");
    // Ten and more clashes keep the name within eight characters.
    NameMangler many = Level1();
    std::set<std::u16string> names;
    for (int i = 0; i < 120; ++i) {
        const std::u16string name = MangleFileName(many, u"ABCDEFGHIJ.TXT");
        EXPECT_LE(name.size(), 12u);
        EXPECT_TRUE(names.insert(name).second) << KString(name.c_str()).Utf8Str();
    }
    // Each further digit costs a letter: five letters with 10, four with 100, both seven
    // characters long.
    EXPECT_TRUE(names.count(u"ABCDE10.TXT"));
    EXPECT_TRUE(names.count(u"ABCD100.TXT"));
}

TEST(NameManglerTest, Level1DotFoldersGetValidDistinctNames)
{
    NameMangler mangler = Level1();
    const std::u16string first = MangleDirName(mangler, U(ISONameFilter(u".cache", false)));
    // Differs from ".cache" only in its first character, and so clashes once the dot has become an
    // underscore.
    const std::u16string second = MangleDirName(mangler, U(ISONameFilter(u"_cache", false)));
    EXPECT_EQ(first, u"_CACHE");
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
    auto checker = CreateNameChecker(1, false);
    EXPECT_TRUE(checker->AcceptDirName(first.c_str()));
    EXPECT_TRUE(checker->AcceptDirName(second.c_str()));
    // Unfiltered input: the mangler itself turns the leading dot into an underscore, then cuts at
    // the next dot.
    EXPECT_EQ(MangleDirName(mangler, u".A.B"), u"_A");
}

TEST(NameManglerTest, LongLimitsCutBaseThenExtension)
{
    NameMangler joliet(kJolietLimits, kJolietLimits);
    // The base gives way first: 60 characters plus ".txt" fill the 64 allowed.
    const std::u16string longJoliet = MangleFileName(joliet, std::u16string(70, u'j') + u".txt");
    EXPECT_EQ(longJoliet, std::u16string(60, u'j') + u".txt");

    NameMangler level2(kISOLevel2FileLimits, kISOLevel2DirLimits);
    // The result is 30 characters, one below the total of 31.
    EXPECT_EQ(MangleFileName(level2, std::u16string(40, u'B') + u".TXT"), std::u16string(26, u'B') + u".TXT");
    // A short base leaves the extension to be cut: 3 + 1 + 27 = 31.
    EXPECT_EQ(MangleFileName(level2, u"ABC." + std::u16string(40, u'E')), u"ABC." + std::u16string(27, u'E'));
    EXPECT_EQ(MangleDirName(level2, std::u16string(40, u'D')), std::u16string(31, u'D'));

    NameMangler wide(kJolietLongLimits, kJolietLongLimits);
    EXPECT_EQ(MangleFileName(wide, std::u16string(120, u'w')).size(), 103u);
    EXPECT_EQ(MangleFileName(joliet, std::u16string(70, u'v')).size(), 64u);
    EXPECT_EQ(MangleFileName(joliet, U(JolietNameFilter(u"a:b?.txt"))), u"a_b_.txt");
}

TEST(NameManglerTest, LongLimitClashesAreMadeUnique)
{
    NameMangler joliet(kJolietLimits, kJolietLimits);
    // All three characters become an underscore, so the names clash. Numbering starts at 1 here,
    // not at 0 as with the level 1 names above.
    EXPECT_EQ(MangleFileName(joliet, U(JolietNameFilter(u"a:b.txt"))), u"a_b.txt");
    EXPECT_EQ(MangleFileName(joliet, U(JolietNameFilter(u"a?b.txt"))), u"a_b1.txt");
    EXPECT_EQ(MangleFileName(joliet, U(JolietNameFilter(u"a*b.txt"))), u"a_b2.txt");

    // Names cut to the limit clash too; the number replaces the last
    // characters so the result still fits.
    std::set<std::u16string> names;
    for (int i = 0; i < 30; ++i) {
        // The differing letter is the 81st character and is cut away, so all 30 inputs reach the
        // mangler's limit as the same text.
        const std::u16string name =
            MangleFileName(joliet, std::u16string(80, u'x') + std::u16string(1, char16_t(u'a' + i)) + u".dat");
        EXPECT_LE(name.size(), 64u);
        EXPECT_TRUE(names.insert(name).second);
    }
}

TEST(NameManglerTest, ManyClashingNamesStayDistinct)
{
    // One folder of 20,000 names sharing their first eight characters,
    // interleaved with unique names that reset the numbering counter. Its
    // speed is measured by the image-build benchmark, not here.
    NameMangler iso = Level1();
    NameMangler joliet(kJolietLimits, kJolietLimits);
    std::set<std::u16string> isoNames;
    for (int i = 0; i < 20000; ++i) {
        // Zero padding keeps the length fixed, so "U00007" has six characters and is never cut at
        // level 1.
        const std::u16string number = U(KString::Formatted("%05d", i));
        ASSERT_TRUE(isoNames.insert(MangleFileName(iso, u"SHAREDPR_" + number + u".TXT")).second);
        // Goes into the same set as the shared names, so a clash between the two groups would fail
        // as well.
        ASSERT_TRUE(isoNames.insert(MangleFileName(iso, u"U" + number + u".TXT")).second);
        MangleFileName(joliet, std::u16string(70, u's') + number + u".txt");
    }
}

TEST(NameFilterTest, ReplaceRejectedCharacters)
{
    EXPECT_EQ(U(ISONameFilter(u"H\u00e9llo w\u00f6rld.txt", false)), u"H_LLO_W_RLD.TXT");
    EXPECT_EQ(U(ISONameFilter(u"Report.Doc", true)), u"Report.Doc");
    EXPECT_EQ(U(ISONameFilter(u"a-b", true)), u"a_b");
    // Six rejected characters in a row give six underscores: each is replaced singly, and the
    // length stays the same.
    EXPECT_EQ(U(JolietNameFilter(u"a\tb*/:;?\\\u00e9")), u"a_b______\u00e9");
    EXPECT_EQ(U(RockRidgeNameFilter(u"\u00e9t\u00e9:x*?.")), u"\u00e9t\u00e9:x*?.");
    EXPECT_EQ(U(RockRidgeNameFilter(u"a/b")), u"a_b");
    EXPECT_EQ(U(UDFNameFilter(u"\u00e9<a>|\"b", false)), u"__a___b");
    // The flag lets the accented letter through, but "<" is still replaced.
    EXPECT_EQ(U(UDFNameFilter(u"\u00e9<a", true)), u"\u00e9_a");
}

TEST(FieldWriterTest, AnsiAndUcs2Fields)
{
    std::uint8_t field[8];
    // A filler that no writer produces here shows which bytes were left untouched.
    std::memset(field, 0xEE, sizeof(field));
    WriteAnsiField(u"VOL", field, 6);
    EXPECT_EQ(std::memcmp(field, "VOL   ", 6), 0);
    EXPECT_EQ(field[6], 0xEE);
    WriteAnsiField(u"ab\u00e9", field, 3); // never half a character
    EXPECT_EQ(std::memcmp(field, "ab ", 3), 0);
    WriteAnsiField(u"TOOLONGTEXT", field, 4);
    EXPECT_EQ(std::memcmp(field, "TOOL", 4), 0);

    std::memset(field, 0xEE, sizeof(field));
    // Returns the bytes written, two per character, and does not pad the rest as the ANSI writer
    // does.
    EXPECT_EQ(WriteUcs2BEField(u"A\u20ac", field, 8), 4u);
    const std::uint8_t expected[] = {0x00, 0x41, 0x20, 0xAC, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(field, expected, sizeof(expected)), 0);
    EXPECT_EQ(WriteUcs2BEField(u"ABCDEFGH", field, 4), 4u);
    // An empty extension adds no dot.
    EXPECT_EQ(U(JoinNameExt(u"a", u"")), u"a");
    EXPECT_EQ(U(JoinNameExt(u"a", u"b")), u"a.b");
}
