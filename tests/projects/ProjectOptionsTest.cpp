/*
 * Checks the rules that decide which project options count for a project type and how incoming
 * values are merged into the current ones. HideUnsupportedOptions blanks the fields a type's mask
 * leaves out, while TakeOptions copies fields that are both set and honoured, correcting numbers
 * and cutting long texts on the way. Both also take a flag for continuing a disc, which rules out
 * auto-erase. The tests start from a record with every field filled, so a field wrongly cleared,
 * kept or overwritten stands out.
 */
#include "engine/projects/options/ProjectOptionRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Projects::ProjectOptions;

// 0x42 is 0x40 + 0x02, so two of the nine bits in kAllOptions are set.
constexpr std::uint32_t kAudioMask = 0x42; // write method and eject only
constexpr std::uint32_t kAllOptions = 0x1FF;

// Options with a value in every field, none of them "not set".
ProjectOptions EveryFieldSet()
{
    ProjectOptions options;
    options.VolumeLabel = KString(u"DISC");
    options.BootImage = KString(u"/boot.img");
    options.WriteMethod = 1;
    options.JolietFileSystem = options.Bootable = options.Finalize = options.TestBurn = true;
    options.PerformOPC = options.VerifyAfterBurn = options.UnderrunProtection = true;
    options.EjectAfterBurn = options.AutoErase = options.RockRidgeFileSystem = options.PadDataTracks = true;
    options.CacheSize = 8 * 1024 * 1024;
    options.NCopies = 3;
    return options;
}

TEST(ProjectOptionsTest, UnsupportedFieldsReadAsNotSet)
{
    ProjectOptions options = EveryFieldSet();
    Projects::HideUnsupportedOptions(options, kAudioMask, false);
    EXPECT_FALSE(options.VolumeLabel);
    EXPECT_FALSE(options.BootImage);
    // An optional converts to true even when it holds false, so this tests that the value is gone,
    // not that the flag is off.
    for (const std::optional<bool>& flag :
         {options.JolietFileSystem, options.Bootable, options.Finalize, options.VerifyAfterBurn,
          options.RockRidgeFileSystem, options.PadDataTracks})
        EXPECT_FALSE(flag);
    // Masked in, or honoured by every type.
    EXPECT_EQ(options.WriteMethod, 1);
    EXPECT_EQ(options.EjectAfterBurn, true);
    EXPECT_EQ(options.AutoErase, true);
    EXPECT_EQ(options.TestBurn, true);
    EXPECT_EQ(options.CacheSize, 8 * 1024 * 1024);
    EXPECT_EQ(options.NCopies, 3);

    // With every option supported, continuing a disc still removes AutoErase and leaves Finalize
    // as it was.
    ProjectOptions continuing = EveryFieldSet();
    Projects::HideUnsupportedOptions(continuing, kAllOptions, true);
    EXPECT_FALSE(continuing.AutoErase);
    EXPECT_EQ(continuing.Finalize, true);
}

TEST(ProjectOptionsTest, TakesOnlySetAndHonouredFields)
{
    const ProjectOptions before = EveryFieldSet();

    ProjectOptions current = before;
    Projects::TakeOptions(current, ProjectOptions{}, kAllOptions, false);
    EXPECT_EQ(current, before) << "options not set changed something";

    // False and 0 are values like any other: TestBurn and NCopies must be overwritten by them, and
    // only an empty optional means "keep the current one".
    ProjectOptions incoming;
    incoming.VolumeLabel = KString(u"NEW");
    incoming.JolietFileSystem = false;
    incoming.TestBurn = false;
    incoming.NCopies = 0;
    current = before;
    Projects::TakeOptions(current, incoming, kAudioMask, false);
    EXPECT_EQ(current.VolumeLabel, KString(u"DISC")) << "label is not honoured by this type";
    EXPECT_EQ(current.JolietFileSystem, true);
    EXPECT_EQ(current.TestBurn, false);
    EXPECT_EQ(current.NCopies, 0);
}

TEST(ProjectOptionsTest, NumbersAreCheckedWhenTaken)
{
    // Cache sizes are cut to multiples of 2048 with 524288 as the floor: 1000000 / 2048 is 488
    // whole sectors, and 488 * 2048 = 999424. An unknown write method leaves the current 1 in
    // place instead of being corrected.
    struct Case {
        std::optional<std::int32_t> writeMethod, cacheSize;
        std::int32_t wantWriteMethod, wantCacheSize;
    } cases[] = {
        {3, std::nullopt, 1, 8 * 1024 * 1024}, // unknown method ignored, cache not set
        {2, -5, 2, 524288},                    // negative cache: the minimum
        {0, 1000, 0, 524288},                  // small cache: the minimum
        {-2, 524289, 1, 524288},               // rounded down to whole sectors
        {1, 1000000, 1, 999424},
        {1, 0x7FFFFFFF, 1, 0x7FFFF800},
    };
    for (const Case& c : cases) {
        ProjectOptions current = EveryFieldSet();
        ProjectOptions incoming;
        incoming.WriteMethod = c.writeMethod;
        incoming.CacheSize = c.cacheSize;
        Projects::TakeOptions(current, incoming, kAllOptions, false);
        EXPECT_EQ(current.WriteMethod, c.wantWriteMethod) << c.writeMethod.value_or(-1);
        EXPECT_EQ(current.CacheSize, c.wantCacheSize) << c.cacheSize.value_or(-1);
    }
}

TEST(ProjectOptionsTest, AutoEraseIsOffWhileContinuingADisc)
{
    // AutoErase starts out true and must become false even when nothing was sent, although an
    // unset field otherwise leaves the current value alone.
    for (std::optional<bool> sent : {std::optional<bool>(true), std::optional<bool>()}) {
        ProjectOptions current = EveryFieldSet();
        ProjectOptions incoming;
        incoming.AutoErase = sent;
        Projects::TakeOptions(current, incoming, kAllOptions, true);
        EXPECT_EQ(current.AutoErase, false) << sent.has_value();
    }
}

TEST(ProjectOptionsTest, LongTextsAreCutToTheirField)
{
    ProjectOptions incoming;
    incoming.VolumeLabel = KString(std::u16string(200, u'A').c_str());
    // A pair cut in two would leave half a character behind.
    incoming.BootImage = KString((std::u16string(258, u'b') + u"\U0001F600").c_str());
    ProjectOptions current = EveryFieldSet();
    Projects::TakeOptions(current, incoming, kAllOptions, false);
    EXPECT_EQ(current.VolumeLabel, KString(std::u16string(127, u'A').c_str()));
    // 258 letters and a surrogate pair make 260 UTF-16 units. A cut after 259 would keep the first
    // half of the pair, so the whole pair goes and 258 units remain.
    EXPECT_EQ(current.BootImage, KString(std::u16string(258, u'b').c_str()));
}

} // namespace
