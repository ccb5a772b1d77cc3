/*
 * Pins down how an error code becomes text. A lookup asks the host's callback first, and when that
 * answers unknown the engine's own text is used, which a language file can replace and a filled
 * text can override for one code. The tests use both ways in, GetText with its caller-owned buffer
 * and in/out length, and Text, which returns the string itself. Each test builds its own
 * EngineTexts, so no language, callback or filled text carries over.
 */
#include "engine/api/EngineTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/support/errors/EngineErrors.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WideText.h"

using RavIZA::EngineTexts;

namespace {

constexpr const char16_t* kBusy = u"Not allowed while burning.";

} // namespace

TEST(EngineTextsTest, LookupCopiesOnlyWhenTheTextFitsWithItsTerminator)
{
    EngineTexts texts;
    char16_t buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'x');

    std::int32_t length = 0;
    // On a refusal the length comes back as the number of characters without the terminator. A
    // caller told 26 must therefore offer 27.
    EXPECT_EQ(texts.GetText(ErrBusy, buffer, &length), ErrBufferTooSmall);
    EXPECT_EQ(length, 26);
    length = 26;
    // A capacity of 26 would hold the characters but not the terminator, so nothing is copied, not
    // even a shortened text.
    EXPECT_EQ(texts.GetText(ErrBusy, buffer, &length), ErrBufferTooSmall);
    EXPECT_EQ(buffer[0], u'x');
    length = 26;
    EXPECT_EQ(texts.GetText(ErrBusy, nullptr, &length), ErrBufferTooSmall);

    length = 27;
    EXPECT_EQ(texts.GetText(ErrBusy, buffer, &length), ErrNone);
    EXPECT_EQ(length, 26);
    EXPECT_EQ(std::u16string(buffer), kBusy);
}

TEST(EngineTextsTest, UnknownCodeWritesNothing)
{
    EngineTexts texts;
    char16_t buffer[8] = u"keep";
    std::int32_t length = 8;
    EXPECT_EQ(texts.GetText(14, buffer, &length), ErrTextUnknown);
    // Unlike a buffer that is too small, an unknown code leaves the caller's capacity in place.
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::u16string(buffer), u"keep");
    EXPECT_TRUE(texts.Text(14).IsEmpty());
}

TEST(EngineTextsTest, LanguageFileReplacesTextsButNotUntranslatedOnes)
{
    TempDir dir;
    // The section carries the language's name and each ID the error code: 23 is ErrNoMedium, 27 is
    // ErrBusy. Code page 65001 is UTF-8, so the bytes C3 BC must arrive as the single character
    // U+00FC. The row of # signs marks an entry as untranslated, which keeps the built-in text.
    const std::string path =
        dir.Write("de.lng", "[Language]\nCodepage=65001\n[Deutsch]\nID_0023 = Kein Medium \xC3\xBC\n"
                            "ID_0027 = #####\n");
    EngineTexts texts;
    EXPECT_EQ(texts.SetLanguage(u"Deutsch", KString::FromUtf8(path.c_str())), ErrNone);
    EXPECT_EQ(U(texts.Text(ErrNoMedium)), u"Kein Medium \u00fc");
    EXPECT_EQ(U(texts.Text(ErrBusy)), kBusy);
    EXPECT_EQ(U(texts.GetLanguagePath()), U(KString::FromUtf8(path.c_str())));

    // Another language name looks up another section of the same entries.
    EXPECT_EQ(texts.SetLanguage(u"English", KString::FromUtf8(path.c_str())), ErrNone);
    // The file has no [English] section. The call still succeeds, and the German text loaded
    // before must not linger.
    EXPECT_EQ(U(texts.Text(ErrNoMedium)), u"No medium");

    texts.Reset();
    EXPECT_EQ(U(texts.Text(ErrNoMedium)), u"No medium");
    EXPECT_TRUE(texts.GetLanguageName().IsEmpty());
}

TEST(EngineTextsTest, BadLanguagePathsKeepTheNameAndTheBuiltInTexts)
{
    EngineTexts texts;
    EXPECT_EQ(texts.SetLanguage(u"Deutsch", u""), ErrInvalidPath);
    EXPECT_EQ(texts.SetLanguage(u"Deutsch", u"no-such-file-here.lng"), ErrInvalidPath);
    // The name is stored although the call failed, while the path stays empty, so an error here
    // does not mean that nothing changed.
    EXPECT_EQ(U(texts.GetLanguageName()), u"Deutsch");
    EXPECT_TRUE(texts.GetLanguagePath().IsEmpty());
    EXPECT_EQ(U(texts.Text(ErrBusy)), kBusy);
}

namespace {

// Script and call counter for HostText. The default answer makes the host step aside, and a test
// changes it between lookups.
struct HostTexts {
    int answer = ErrTextUnknown;
    int calls = 0;
};

// Plays the host's side of the GetText convention. It has a text for ErrBusy alone; for another
// code it returns the scripted answer without touching buffer or length, so with ErrNone scripted
// it should be asked for ErrBusy only.
int32_t HostText(int32_t code, char16_t* buffer, int32_t* length, void* user)
{
    auto* host = static_cast<HostTexts*>(user);
    ++host->calls;
    if (host->answer != ErrNone || code != ErrBusy)
        return host->answer;
    const std::u16string text = u"Busy!";
    const auto n = static_cast<int32_t>(text.size());
    // The null check comes first so that a size query works with any capacity. "Busy!" has 5
    // characters: a capacity of 5 is refused, 6 is enough.
    if (!buffer || n >= *length) {
        *length = n;
        return ErrBufferTooSmall;
    }
    // The extra element is the terminator, for which the check above has left room.
    std::copy(text.c_str(), text.c_str() + n + 1, buffer);
    *length = n;
    return ErrNone;
}

} // namespace

TEST(EngineTextsTest, HostCallbackComesFirstUnlessItAnswersUnknown)
{
    EngineTexts texts;
    HostTexts host;
    texts.SetHostCallback(HostText, &host);
    EXPECT_EQ(U(texts.Text(ErrBusy)), kBusy);
    EXPECT_GT(host.calls, 0);

    host.answer = ErrNone;
    char16_t buffer[32];
    std::int32_t length = 32;
    EXPECT_EQ(texts.GetText(ErrBusy, buffer, &length), ErrNone);
    EXPECT_EQ(std::u16string(buffer), u"Busy!");
    // The engine's own texts ask the host twice: size, then text.
    EXPECT_EQ(U(texts.Text(ErrBusy)), u"Busy!");
    // A host answer other than 25 is final, even for codes the engine knows.
    host.answer = ErrGeneral;
    EXPECT_EQ(texts.GetText(ErrNoMedium, buffer, &length), ErrGeneral);
}

// A failure that names its path leaves the filled text as the code's text:
// the host's GetText and the job's own done text both carry the path, and a
// later report of the code replaces it.
TEST(EngineTextsTest, FilledTextAnswersForItsCodeUntilTheNextReport)
{
    EngineTexts texts;
    texts.KeepFilled(ErrCannotOpenFile, KString(u"Could not open file \"/a\""));
    char16_t buffer[64];
    std::int32_t length = 64;
    EXPECT_EQ(texts.GetText(ErrCannotOpenFile, buffer, &length), ErrNone);
    EXPECT_EQ(std::u16string(buffer), u"Could not open file \"/a\"");
    EXPECT_EQ(U(texts.Text(ErrCannotOpenFile)), u"Could not open file \"/a\"");
    // A filled text is tied to its code; other codes keep theirs.
    EXPECT_EQ(U(texts.Text(ErrBusy)), kBusy);
    // An emptied filled text gives the template back for the next report.
    texts.KeepFilled(ErrCannotOpenFile, KString());
    // The placeholder is back, so the lookup returns the unfilled template and not the old path.
    // Searching for it avoids fixing the template's whole wording here.
    EXPECT_NE(U(texts.Text(ErrCannotOpenFile)).find(u"%ls"), std::u16string::npos);
}
