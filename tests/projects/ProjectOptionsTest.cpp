#include "engine/projects/options/ProjectOptionRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Projects::NotSetOptions;
using Projects::ProjectOptions;

constexpr std::uint32_t kAudioMask = 0x42; // write method and eject only
constexpr std::uint32_t kAllOptions = 0x1FF;

std::u16string OptionText(const char16_t* field)
{
    return std::u16string(field);
}

// A record with a value in every field, none of them "not set".
ProjectOptions EveryFieldSet()
{
    ProjectOptions options = NotSetOptions();
    std::memcpy(options.VolumeLabel, u"DISC", sizeof(u"DISC"));
    std::memcpy(options.BootImage, u"/boot.img", sizeof(u"/boot.img"));
    options.WriteMethod = 1;
    options.JolietFileSystem = options.Bootable = options.Finalize = options.TestBurn = 1;
    options.PerformOPC = options.VerifyAfterBurn = options.UnderrunProtection = 1;
    options.EjectAfterBurn = options.AutoErase = options.RockRidgeFileSystem = options.PadDataTracks = 1;
    options.CacheSize = 8 * 1024 * 1024;
    options.NCopies = 3;
    return options;
}

TEST(ProjectOptionsTest, NotSetRecordHasEveryMarker)
{
    const ProjectOptions options = NotSetOptions();
    EXPECT_EQ(OptionText(options.VolumeLabel), u"BS_NDEF");
    EXPECT_EQ(OptionText(options.BootImage), u"BS_NDEF");
    EXPECT_EQ(+options.WriteMethod, -1);
    EXPECT_EQ(+options.CacheSize, -1);
    EXPECT_EQ(+options.NCopies, -1);
    for (std::uint8_t flag :
         {options.JolietFileSystem, options.Bootable, options.Finalize, options.TestBurn, options.PerformOPC,
          options.VerifyAfterBurn, options.UnderrunProtection, options.EjectAfterBurn, options.AutoErase,
          options.RockRidgeFileSystem, options.PadDataTracks})
        EXPECT_EQ(flag, 255);
}

TEST(ProjectOptionsTest, UnsupportedFieldsReadAsNotSet)
{
    ProjectOptions options = EveryFieldSet();
    Projects::HideUnsupportedOptions(options, kAudioMask, false);
    EXPECT_EQ(OptionText(options.VolumeLabel), u"BS_NDEF");
    EXPECT_EQ(OptionText(options.BootImage), u"BS_NDEF");
    for (std::uint8_t flag : {options.JolietFileSystem, options.Bootable, options.Finalize, options.VerifyAfterBurn,
                              options.RockRidgeFileSystem, options.PadDataTracks})
        EXPECT_EQ(flag, 255);
    // Masked in, or honoured by every type.
    EXPECT_EQ(+options.WriteMethod, 1);
    EXPECT_EQ(options.EjectAfterBurn, 1);
    EXPECT_EQ(options.AutoErase, 1);
    EXPECT_EQ(options.TestBurn, 1);
    EXPECT_EQ(+options.CacheSize, 8 * 1024 * 1024);
    EXPECT_EQ(+options.NCopies, 3);

    ProjectOptions continuing = EveryFieldSet();
    Projects::HideUnsupportedOptions(continuing, kAllOptions, true);
    EXPECT_EQ(continuing.AutoErase, 255);
    EXPECT_EQ(continuing.Finalize, 1);
}

TEST(ProjectOptionsTest, TakesOnlySetAndHonouredFields)
{
    const ProjectOptions before = EveryFieldSet();

    ProjectOptions current = before;
    Projects::TakeOptions(current, NotSetOptions(), kAllOptions, false);
    EXPECT_EQ(std::memcmp(&current, &before, sizeof(current)), 0) << "a not-set record changed something";

    ProjectOptions incoming = NotSetOptions();
    std::memcpy(incoming.VolumeLabel, u"NEW", sizeof(u"NEW"));
    incoming.JolietFileSystem = 0;
    incoming.TestBurn = 0;
    incoming.NCopies = 0;
    current = before;
    Projects::TakeOptions(current, incoming, kAudioMask, false);
    EXPECT_EQ(OptionText(current.VolumeLabel), u"DISC") << "label is not honoured by this type";
    EXPECT_EQ(current.JolietFileSystem, 1);
    EXPECT_EQ(current.TestBurn, 0);
    EXPECT_EQ(+current.NCopies, 0);
}

TEST(ProjectOptionsTest, NumbersAreCheckedWhenTaken)
{
    struct Case {
        std::int32_t writeMethod, cacheSize;
        std::int32_t wantWriteMethod, wantCacheSize;
    } cases[] = {
        {3, -1, 1, 8 * 1024 * 1024}, // unknown method ignored, cache not set
        {2, -5, 2, 524288},          // negative cache: the minimum
        {0, 1000, 0, 524288},        // small cache: the minimum
        {-2, 524289, 1, 524288},     // rounded down to whole sectors
        {1, 1000000, 1, 999424},     {1, 0x7FFFFFFF, 1, 0x7FFFF800},
    };
    for (const Case& c : cases) {
        ProjectOptions current = EveryFieldSet();
        ProjectOptions incoming = NotSetOptions();
        incoming.WriteMethod = c.writeMethod;
        incoming.CacheSize = c.cacheSize;
        Projects::TakeOptions(current, incoming, kAllOptions, false);
        EXPECT_EQ(+current.WriteMethod, c.wantWriteMethod) << c.writeMethod;
        EXPECT_EQ(+current.CacheSize, c.wantCacheSize) << c.cacheSize;
    }
}

TEST(ProjectOptionsTest, AutoEraseIsOffWhileContinuingADisc)
{
    for (std::uint8_t sent : {std::uint8_t{1}, std::uint8_t{255}}) {
        ProjectOptions current = EveryFieldSet();
        ProjectOptions incoming = NotSetOptions();
        incoming.AutoErase = sent;
        Projects::TakeOptions(current, incoming, kAllOptions, true);
        EXPECT_EQ(current.AutoErase, 0) << int(sent);
    }
}

TEST(ProjectOptionsTest, LongTextsKeepTheirTerminator)
{
    ProjectOptions incoming = NotSetOptions();
    for (char16_t& unit : incoming.VolumeLabel)
        unit = u'A'; // no terminator: outside the contract, still kept inside the array
    ProjectOptions current = EveryFieldSet();
    Projects::TakeOptions(current, incoming, kAllOptions, false);
    EXPECT_EQ(OptionText(current.VolumeLabel), std::u16string(127, u'A'));
    EXPECT_EQ(+current.WriteMethod, 1) << "the text spilled into the next field";
}

} // namespace
