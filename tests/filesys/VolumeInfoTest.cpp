/*
 * Checks the packed date conversions, the volume settings with their partial updates, and the
 * choice of names written to a disc. The date tests fix the time zone before converting, so their
 * expected hours hold on whatever machine runs them. The settings test applies changes one after
 * another to the same object, so each check depends on the steps before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "engine/filesys/DiscNames.h"
#include "engine/filesys/ISOVolumeInfo.h"
#include "engine/filesys/iso/ISOJolAttribs.h"
#include "engine/filesys/PackedDate.h"
#include "tests/testkit/ZoneGuard.h"

using namespace FileSys;

namespace {

void ExpectDate(const PackedDate& date, int year, int month, int day, int hour, int minute, int second)
{
    // The cast wraps as the stored byte does: 1970 gives 70, and 2156 would give 256, which
    // becomes 0.
    EXPECT_EQ(date.year, static_cast<std::uint8_t>(year - 1900));
    EXPECT_EQ(date.month, month);
    EXPECT_EQ(date.day, day);
    EXPECT_EQ(date.hour, hour);
    EXPECT_EQ(date.minute, minute);
    EXPECT_EQ(date.second, second);
    for (std::uint8_t byte : date.reserved)
        EXPECT_EQ(byte, 0);
}

} // namespace

TEST(PackedDateTest, FromTimeAndVolumeDateText)
{
    ZoneGuard zone("UTC0");
    PackedDate date;
    date = PackedDateFromTime(0);
    ExpectDate(date, 1970, 1, 1, 0, 0, 0);
    date = PackedDateFromTime(5846643200); // 2155-04-10
    EXPECT_EQ(date.year, 255);
    date = PackedDateFromTime(5869785600); // 2156-01-01: the year byte wraps
    EXPECT_EQ(date.year, 0);

    ExpectDate(ParseVolumeDateText(u"0000000000000000"), 1971, 1, 1, 0, 0, 0);
    // The text is sixteen digits, YYYYMMDDHHMMSS and two for hundredths; the final 99 must not
    // round the seconds up to 46.
    ExpectDate(ParseVolumeDateText(u"2024061512304599"), 2024, 6, 15, 12, 30, 45);
}

TEST(PackedDateTest, SummerDatesKeepTheirHourInDaylightSavingZones)
{
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // June lies in daylight time and January does not; a conversion that took every date as
    // standard time would return 13:30 for the June text.
    ExpectDate(ParseVolumeDateText(u"2024061512304599"), 2024, 6, 15, 12, 30, 45);
    ExpectDate(ParseVolumeDateText(u"2024011512304500"), 2024, 1, 15, 12, 30, 45);
}

TEST(ISOVolumeInfoTest, DefaultsAndTakingOnlyWhatIsSet)
{
    ISOVolumeInfo info;
    EXPECT_EQ(info.level, 1);
    EXPECT_FALSE(info.addSuffix);
    EXPECT_FALSE(info.useCreationDate);
    EXPECT_NE(info.creationDate.month, 0); // the current time

    info.publisherId = u"Keep";
    info.level = 2;
    info.addSuffix = true;
    info.useModificationDate = true;
    // Copied before Take so that the last comparison can show that a date absent from the change
    // stays as it was.
    const PackedDate modification = info.modificationDate;
    ISOVolumeInfoChange change;
    change.creationDate = PackedDateFromTime(0);
    change.level = 5;
    info.Take(change);
    EXPECT_EQ(std::u16string(info.publisherId.WideStr()), u"Keep");
    EXPECT_EQ(info.level, 2) << "only levels 1 to 4 are taken";
    EXPECT_TRUE(info.addSuffix);
    EXPECT_TRUE(info.useModificationDate);
    EXPECT_EQ(std::memcmp(&info.creationDate, &*change.creationDate, sizeof(PackedDate)), 0);
    EXPECT_EQ(std::memcmp(&info.modificationDate, &modification, sizeof(PackedDate)), 0);

    // Starting from an empty change drops the earlier creation date and level. The false values
    // below are set, not absent, so Take must copy them over the true ones.
    change = ISOVolumeInfoChange();
    change.publisherId = KString(u"New publisher");
    change.level = 0;
    change.addSuffix = false;
    change.useModificationDate = false;
    change.allowManyDirectories = true;
    info.Take(change);
    EXPECT_EQ(std::u16string(info.publisherId.WideStr()), u"New publisher");
    EXPECT_EQ(info.level, 2);
    EXPECT_FALSE(info.addSuffix);
    EXPECT_FALSE(info.useModificationDate);
    EXPECT_TRUE(info.allowManyDirectories);
    change.level = 4;
    info.Take(change);
    EXPECT_EQ(info.level, 4);
}

TEST(DiscNamesTest, BuiltNamesWinOverTheObjectsOwn)
{
    std::unique_ptr<File> file = NewFile(u"/src", FileTimes(), 0, 1);
    file->SetName(u"Report.document");
    EXPECT_EQ(std::u16string(GetISOName(*file).WideStr()), u"Report.document");
    auto iso = std::make_unique<ISOLib::ISOJolAttribs>();
    iso->name = u"REPORT.DOC;1";
    // Ownership of the attributes moves to the file, so iso is null from here on. Only the ISO
    // name is affected; the Joliet name still comes from the object itself.
    file->SetAttribute(&ISOLib::kISOAttributesKey, std::move(iso));
    EXPECT_EQ(std::u16string(GetISOName(*file).WideStr()), u"REPORT.DOC;1");
    EXPECT_EQ(std::u16string(GetJolietName(*file).WideStr()), u"Report.document");
}
