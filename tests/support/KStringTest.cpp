/*
 * Pins down the behaviour of a UTF-16 string class: how it clamps indexes, treats null and empty
 * text, converts to and from UTF-8, and formats within a fixed limit. Tests build small strings,
 * apply a call and compare through U with standard strings. Narrow text is read as UTF-8, strictly
 * by the constructors, assignment and append, and leniently by FromUtf8. The last test covers the
 * exception type that carries such a string with a code.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/support/errors/KException.h"
#include "engine/support/text/KString.h"
#include "engine/support/text/Utf8.h"
#include "tests/testkit/WideText.h"

namespace {

TEST(KString, EmptyFormsAreAlike)
{
    KString def;
    KString emptied(u"abc");
    emptied.Empty();
    KString cut(u"abc");
    cut.Truncate(0);
    KString fromNull(static_cast<const char16_t*>(nullptr));
    KString narrowNull(static_cast<const char*>(nullptr));
    // Whichever way a string became empty, it must compare, convert and order like a default one,
    // and a null pointer on the right counts as empty text.
    for (const KString* s : {&def, &emptied, &cut, &fromNull, &narrowNull}) {
        EXPECT_EQ(0, s->GetLength());
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_TRUE(*s == def);
        EXPECT_TRUE(*s == u"");
        EXPECT_TRUE(*s == static_cast<const char16_t*>(nullptr));
        EXPECT_STREQ("", s->AnsiStr());
        EXPECT_EQ(u'\0', s->WideStr()[0]);
        EXPECT_EQ(0, s->CompareNoCase(def));
        EXPECT_FALSE(*s < def);
        EXPECT_FALSE(*s != static_cast<const char*>(nullptr));
    }
    EXPECT_TRUE(KString(u"x") != static_cast<const char*>(nullptr));
}

TEST(KString, IndexAccessClamps)
{
    KString abc(u"abc");
    // Reading past the end gives the last unit, so index 100 acts as index 2. Counting from the
    // end does not clamp: index 3 gives the null unit.
    EXPECT_EQ(u'c', abc.GetAt(100));
    EXPECT_EQ(u'c', abc[100]);
    EXPECT_EQ(u'a', abc[0]);
    EXPECT_EQ(u'\0', KString().GetAt(0));
    EXPECT_EQ(u'c', abc.GetAtFromEnd(0));
    EXPECT_EQ(u'a', abc.GetAtFromEnd(2));
    EXPECT_EQ(u'\0', abc.GetAtFromEnd(3));
    // Writing clamps the same way and replaces the last unit; an empty string has no unit to
    // replace and stays empty.
    abc.SetAt(50, u'z');
    EXPECT_EQ(u"abz", U(abc));
    KString none;
    none.SetAt(0, u'q');
    EXPECT_TRUE(none.IsEmpty());
}

TEST(KString, ExtractionAndDelete)
{
    const KString s(u"abcdef");
    // A negative start becomes 0 and the count is kept whole, so this gives two units, not none.
    EXPECT_EQ(u"ab", U(s.Mid(-2, 2)));
    EXPECT_TRUE(s.Mid(10).IsEmpty());
    EXPECT_TRUE(s.Mid(6, 1).IsEmpty());
    EXPECT_EQ(u"def", U(s.Mid(3)));
    EXPECT_EQ(u"ef", U(s.Mid(4, 99)));
    EXPECT_EQ(u"abc", U(s.Left(3)));
    EXPECT_EQ(u"abcdef", U(s.Left(10)));
    EXPECT_TRUE(s.Left(0).IsEmpty());
    EXPECT_EQ(u"def", U(s.Right(3)));
    EXPECT_EQ(u"abcdef", U(s.Right(6)));

    KString d(u"abcdef");
    // Delete returns the length that remains. The count is cut to the two units left after index
    // 4, hence 4.
    EXPECT_EQ(4, d.Delete(4, 10));
    EXPECT_EQ(u"abcd", U(d));
    // A negative index acts as 0, whereas an index equal to the length, as in the next Delete,
    // removes nothing.
    EXPECT_EQ(3, d.Delete(-5, 1));
    EXPECT_EQ(u"bcd", U(d));
    EXPECT_EQ(3, d.Delete(3, 1));
    EXPECT_EQ(2, d.Delete(1, 1));
    EXPECT_EQ(u"bd", U(d));

    KString k(u"abcdef");
    k.KeepRight(2);
    EXPECT_EQ(u"ef", U(k));
    k.KeepRight(5);
    EXPECT_EQ(u"ef", U(k));
    k.Truncate(1);
    EXPECT_EQ(u"e", U(k));
    // SetLength can shorten but not lengthen: asking for 4 leaves the single unit.
    k.SetLength(4);
    EXPECT_EQ(u"e", U(k));
}

TEST(KString, Searching)
{
    const KString s(u"abcabc");
    EXPECT_EQ(1, s.Find(u'b'));
    // The result counts from the beginning of the string, not from the start index.
    EXPECT_EQ(4, s.Find(u'b', 2));
    EXPECT_EQ(-1, KString(u"abc").Find(u'b', 5));
    EXPECT_EQ(-1, s.Find(u'z'));
    EXPECT_EQ(4, s.Find('b', 2));
    EXPECT_EQ(2, s.Find(u"ca"));
    EXPECT_EQ(3, s.Find(u"abc", 1));
    EXPECT_EQ(-1, s.Find(u"abcd"));
    EXPECT_EQ(-1, KString().Find(u"a"));
    // Unlike std::u16string, an empty string does not find even the empty text in itself.
    EXPECT_EQ(-1, KString().Find(u""));
    EXPECT_EQ(-1, KString().Find(u'a'));
    EXPECT_EQ(4, s.ReverseFind(u'b'));
    EXPECT_EQ(5, s.ReverseFind('c'));
    EXPECT_EQ(-1, s.ReverseFind(u'x'));
}

TEST(KString, AppendAssignAndConcatenate)
{
    KString s(u"ab");
    s += KString();
    s += static_cast<const char16_t*>(nullptr);
    s += static_cast<const char*>(nullptr);
    s += "";
    EXPECT_EQ(u"ab", U(s));
    s += u'c';
    s += u"de";
    // The last two bytes are one character, so this adds two units and the final length is 2 + 1 +
    // 2 + 2 + 1 = 8.
    s += "f\xC3\xA9";
    s += KString(u"!");
    EXPECT_EQ(u"abcdef\u00E9!", U(s));
    s += "\xFF"; // not UTF-8: nothing appended
    EXPECT_EQ(8, s.GetLength());

    EXPECT_EQ(u"xy", U(KString(u"x") + KString(u"y")));
    EXPECT_EQ(u"xy", U(KString(u"x") + u"y"));
    EXPECT_EQ(u"xy", U(KString(u"x") + u'y'));
    EXPECT_EQ(u"xy", U(u"x" + KString(u"y")));

    KString self(u"same");
    // The alias names the same object, so the assignment must not discard its text before copying
    // it.
    const KString& alias = self;
    self = alias;
    EXPECT_EQ(u"same", U(self));
    self = u'q';
    EXPECT_EQ(u"q", U(self));
    self = "n\xC3\xA9";
    EXPECT_EQ(u"n\u00E9", U(self));
    // Assigning text that does not convert empties the string, while appending such text leaves it
    // alone.
    self = "\xC3"; // cut short
    EXPECT_TRUE(self.IsEmpty());

    KString moved(std::move(s));
    EXPECT_EQ(8, moved.GetLength());
}

TEST(KString, Constructors)
{
    EXPECT_EQ(u"a", U(KString('a')));
    // A byte above 0x7F is not a whole UTF-8 character by itself, so nothing is stored.
    EXPECT_TRUE(KString('\xE9').IsEmpty());
    EXPECT_EQ(u"\u20AC", U(KString(u'\u20AC')));
    EXPECT_EQ(u"xxx", U(KString(u'x', 3)));
    // The fill constructor keeps null units as content: the length is 2, and the string differs
    // from empty text although its first unit is a terminator.
    const KString zeros(u'\0', 2);
    EXPECT_EQ(2, zeros.GetLength());
    EXPECT_FALSE(zeros == u"");
    EXPECT_TRUE(zeros != u"");
    EXPECT_TRUE(KString(u'x', 0).IsEmpty());
    EXPECT_EQ(u"ab", U(KString("abcdef", 2)));
    // The text ends at the first null byte even when the byte count reaches further.
    EXPECT_EQ(u"ab", U(KString("ab\0cd", 5)));
    EXPECT_TRUE(KString("abc", 0).IsEmpty());
    // A byte count that cuts a character leaves text that does not convert.
    EXPECT_TRUE(KString("\xC3\xA9", 1).IsEmpty());
    EXPECT_EQ(u"\U0001F600", U(KString("\xF0\x9F\x98\x80")));
}

TEST(KString, Comparison)
{
    EXPECT_TRUE(KString(u"abc") == u"abc");
    EXPECT_FALSE(KString(u"abc") == u"ab");
    EXPECT_FALSE(KString(u"ab") == u"abc");
    EXPECT_TRUE(KString(u"a") == u'a');
    EXPECT_TRUE(KString(u"ab") != u'a');
    EXPECT_FALSE(KString(u"abc") != "abc");
    EXPECT_TRUE(KString(u"abc") != "abd");
    // Text that does not convert is not taken for empty text, so it differs even from an empty
    // string.
    EXPECT_TRUE(KString() != "\xFF");

    // Ordinal, unsigned units, shorter prefix first.
    EXPECT_TRUE(KString(u"ab") < KString(u"abc"));
    EXPECT_FALSE(KString(u"abc") < KString(u"ab"));
    EXPECT_TRUE(KString(u"Z") < KString(u"a"));
    // As a signed 16-bit value 0xFFFF would be -1 and sort before 'a'; units compare as unsigned.
    EXPECT_TRUE(KString(u"a") < KString(u"\uFFFF"));
    std::map<KString, int> m{{KString(u"b"), 2}, {KString(u"a"), 1}};
    EXPECT_EQ(1, m.begin()->second);

    // Case folding reaches beyond ASCII, here to the accented e.
    EXPECT_EQ(0, KString(u"Hello\u00E9").CompareNoCase(u"hELLO\u00C9"));
    EXPECT_LT(KString(u"abc").CompareNoCase(u"ABD"), 0);
    EXPECT_GT(KString(u"abd").CompareNoCase(KString(u"ABC")), 0);
    EXPECT_GT(KString(u"abc").CompareNoCase(u"AB"), 0);
    EXPECT_LT(KString().CompareNoCase(u"a"), 0);
    EXPECT_GT(KString(u"a").CompareNoCase(KString()), 0);
}

TEST(KString, CaseAndTrim)
{
    // The sharp s has no single-unit capital here and stays, so the length does not change.
    KString s(u"stra\u00DFe \u00E9t\u00E9 x1");
    s.MakeUpper();
    EXPECT_EQ(u"STRA\u00DFE \u00C9T\u00C9 X1", U(s));
    EXPECT_EQ(u"ABC", U(KString(u"aBc").Upper()));

    // The ideographic space U+3000 counts as white space too; the space between the letters is
    // kept.
    KString t(u" \t\r\n a b\u3000 ");
    t.Trim();
    EXPECT_EQ(u"a b", U(t));
    KString l(u"  x  ");
    l.TrimLeft();
    EXPECT_EQ(u"x  ", U(l));
    l.TrimRight();
    EXPECT_EQ(u"x", U(l));
    KString c(u"\\\\a\\\\");
    // Given a unit, trimming removes each leading or trailing copy of that unit, on the named side
    // alone.
    c.TrimLeft(u'\\');
    EXPECT_EQ(u"a\\\\", U(c));
    c.TrimRight(u'\\');
    EXPECT_EQ(u"a", U(c));
    KString all(u"   ");
    all.Trim();
    EXPECT_TRUE(all.IsEmpty());
}

TEST(KString, GetBufferRoundTrip)
{
    KString s(u"ab");
    // The length becomes 5 at once and the units past the old text are zero. ReleaseBuffer then
    // cuts at the first null unit, so filling indexes 2 and 3 gives length 4.
    char16_t* buf = s.GetBuffer(5);
    EXPECT_EQ(5, s.GetLength());
    EXPECT_EQ(u'a', buf[0]);
    EXPECT_EQ(u'\0', buf[2]);
    buf[2] = u'c';
    buf[3] = u'd';
    s.ReleaseBuffer();
    EXPECT_EQ(u"abcd", U(s));

    // A copy filled to the last unit is bounded by its own size.
    KString full;
    // Asking for 3 units leaves a fourth for the terminator. Overwriting it too leaves no null to
    // find, so ReleaseBuffer stops after 4 units.
    buf = full.GetBuffer(3);
    for (int i = 0; i < 4; ++i)
        buf[i] = u'z';
    full.ReleaseBuffer();
    EXPECT_EQ(u"zzzz", U(full));

    // Without a buffer handed out, nothing happens.
    KString plain(u"keep");
    plain.AnsiStr();
    plain.ReleaseBuffer();
    EXPECT_EQ(u"keep", U(plain));
}

TEST(KString, Utf8Output)
{
    struct Case {
        std::u16string in;
        std::string utf8;
    };
    // One case for each UTF-8 length from one to four bytes, plus U+07FF, the highest character
    // that fits in two. The four-byte one is a surrogate pair in UTF-16.
    const Case cases[] = {
        {u"a", "a"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"x\u07FFy", "x\xDF\xBFy"},
    };
    for (const Case& c : cases) {
        const KString s(c.in.c_str());
        EXPECT_EQ(c.utf8, s.Utf8Str());
        EXPECT_EQ(c.utf8, s.AnsiStr());
        EXPECT_EQ(c.utf8, Utf16ToUtf8String(c.in.data(), c.in.size()));
        EXPECT_EQ(c.in, U(KString::FromUtf8(c.utf8.c_str())));
        EXPECT_EQ(c.in, U(KString(c.utf8.c_str())));
    }
    // A lone surrogate: its own 3-byte form in UTF-8, no conversion to ANSI.
    const KString lone(u"a\xD800");
    // 0xD800 splits into the bits 1101, 100000 and 000000, which give the bytes ED A0 80.
    EXPECT_EQ(std::string("a\xED\xA0\x80"), lone.Utf8Str());
    EXPECT_STREQ("", lone.AnsiStr());
    EXPECT_EQ("", Utf16ToUtf8String(u"a\xD800", 2));
}

TEST(KString, FromUtf8IsLenient)
{
    // A stray continuation byte is taken as the unit of the same value. In the next check 0xC3
    // gives 0xC0 and '(' gives 0x28, together 0xE8.
    EXPECT_EQ(std::u16string(1, u'\x80'), U(KString::FromUtf8("\x80")));
    // Continuation bytes are not checked.
    EXPECT_EQ(u"\u00E8", U(KString::FromUtf8("\xC3(")));
    // Cut short by the terminator: the broken sequence is dropped.
    EXPECT_EQ(u"ab", U(KString::FromUtf8("ab\xE2\x82")));
    EXPECT_EQ(u"ab", U(KString::FromUtf8("ab\xC3")));
    EXPECT_EQ(u"ab", U(KString::FromUtf8("ab\xF0\x9F\x98")));
    EXPECT_TRUE(KString::FromUtf8(nullptr).IsEmpty());
    EXPECT_TRUE(KString::FromUtf8("").IsEmpty());
    // Narrow constructors are strict.
    EXPECT_TRUE(KString("\x80").IsEmpty());
    // C0 AF is an overlong form of '/', and ED A0 80 encodes a surrogate; strict UTF-8 forbids
    // both.
    EXPECT_TRUE(KString("\xC0\xAF").IsEmpty());
    EXPECT_TRUE(KString("\xED\xA0\x80").IsEmpty());
}

TEST(KString, FormatCutsAtWorkBuffer)
{
    const std::u16string big(40000, u'w');
    const KString wide = KString::Formatted(u"%ls", big.c_str());
    // Output that is too long is cut, not refused: 31,999 of the 40,000 units remain.
    EXPECT_EQ(31999, wide.GetLength());

    const std::string narrow(40000, 'n');
    EXPECT_EQ(31999, KString::Formatted("%s", narrow.c_str()).GetLength());

    // A cut inside a multi-byte character keeps the text before it.
    std::string accents(31998, 'a');
    accents += "\xC3\xA9\xC3\xA9";
    EXPECT_EQ(31998, KString::Formatted("%s", accents.c_str()).GetLength());
}

TEST(KString, FormatKinds)
{
    KString s;
    // In a narrow format %ls takes UTF-16 text and %s takes UTF-8; the wide format below also
    // takes UTF-16 for %ls.
    EXPECT_EQ(u"7 x \u00E9", U(s.Format("%d %ls %s", 7, u"x", "\xC3\xA9")));
    EXPECT_EQ(u"07:\u20AC", U(s.Format(u"%02d:%ls", 7, u"\u20AC")));
    const KString fmt(u"<%ls>");
    EXPECT_EQ(u"<in>", U(s.Format(fmt, u"in")));
    EXPECT_EQ(u"<in>", U(KString::Formatted(fmt, u"in")));
    EXPECT_TRUE(s.Format(KString()).IsEmpty());
    // Formatting with the string's own text as the format.
    KString own(u"%d!");
    // The format text belongs to the string being replaced, so the result must be complete before
    // the old text goes.
    own.Format(own.WideStr(), 5);
    EXPECT_EQ(u"5!", U(own));
    // One argument that is not UTF-8 spoils the narrow result as a whole, which comes out empty.
    EXPECT_TRUE(KString::Formatted("%s", "\xFF").IsEmpty());
}

TEST(KException, CarriesCodeAndMessage)
{
    try {
        throw KException(27, KString(u"busy"));
    } catch (const KException& e) {
        EXPECT_EQ(27, e.code);
        EXPECT_EQ(u"busy", U(e.message));
    }
    // The message is optional and is empty when left out.
    const KException plain(4);
    EXPECT_TRUE(plain.message.IsEmpty());
}

} // namespace
