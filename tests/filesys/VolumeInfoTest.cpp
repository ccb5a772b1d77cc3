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
    EXPECT_EQ(date.year, static_cast<std::uint8_t>(year - 1900));
    EXPECT_EQ(date.month, month);
    EXPECT_EQ(date.day, day);
    EXPECT_EQ(date.hour, hour);
    EXPECT_EQ(date.minute, minute);
    EXPECT_EQ(date.second, second);
    for (std::uint8_t byte : date.reserved)
        EXPECT_EQ(byte, 0);
}

// Packed record fields are handled as bytes (they may sit at odd addresses).
void PutText(void* field, std::size_t bytes, const std::u16string& text)
{
    std::memset(field, 0, bytes);
    std::memcpy(field, text.data(), std::min(bytes, text.size() * sizeof(char16_t)));
}

std::u16string Units(const void* field, std::size_t bytes)
{
    std::u16string text(bytes / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), field, bytes);
    return text;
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
    ExpectDate(ParseVolumeDateText(u"2024061512304599"), 2024, 6, 15, 12, 30, 45);
}

TEST(PackedDateTest, SummerDatesKeepTheirHourInDaylightSavingZones)
{
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    ExpectDate(ParseVolumeDateText(u"2024061512304599"), 2024, 6, 15, 12, 30, 45);
    ExpectDate(ParseVolumeDateText(u"2024011512304500"), 2024, 1, 15, 12, 30, 45);
}

TEST(ISOVolumeInfoTest, DefaultsAndCopyTo)
{
    ISOVolumeInfo info;
    EXPECT_EQ(info.level, 1);
    EXPECT_FALSE(info.addSuffix);
    EXPECT_FALSE(info.useCreationDate);
    EXPECT_NE(info.creationDate.month, 0); // the current time

    info.abstractFileId = KString(std::u16string(40, u'x').c_str());
    info.systemId = u"LINUX";
    info.level = 3;
    info.allowLowercaseNames = true;
    info.allowLongJolietNames = true;
    info.useExpirationDate = true;
    info.expirationDate = PackedDateFromTime(0);
    ISOInfoEx record;
    std::memset(&record, 0xCC, sizeof(record));
    info.CopyTo(record);
    EXPECT_EQ(Units(record.AbstractFileIdentifier, sizeof(record.AbstractFileIdentifier)),
              std::u16string(35, u'x') + u'\0'); // always terminated
    EXPECT_EQ(Units(record.SystemIdentifier, sizeof(record.SystemIdentifier)), u"LINUX" + std::u16string(26, u'\0'));
    EXPECT_EQ(Units(record.ApplicationIdentifier, sizeof(record.ApplicationIdentifier)), std::u16string(128, u'\0'));
    EXPECT_EQ(+record.Level, 3);
    EXPECT_EQ(+record.AllowLowercaseNames, 0); // never reported
    EXPECT_EQ(+record.AllowLongJolietNames, 1);
    EXPECT_EQ(+record.UseExpirationDateTime, 1);
    EXPECT_EQ(+record.UseCreationDateTime, 0);
    EXPECT_EQ(std::memcmp(&record.ExpirationDateTime, &info.expirationDate, sizeof(PackedDate)), 0);
    for (std::uint8_t byte : record.Reserved)
        ASSERT_EQ(byte, 0xCC) << "the reserved tail is the caller's";
}

TEST(ISOVolumeInfoTest, CopyFromTakesOnlyWhatIsSet)
{
    ISOVolumeInfo info;
    info.publisherId = u"Keep";
    info.level = 2;
    info.addSuffix = true;
    info.useModificationDate = true;

    ISOInfoEx record;
    std::memset(&record, 0xFF, sizeof(record));
    std::memcpy(record.AbstractFileIdentifier, u"BS_NDEF", 8 * sizeof(char16_t));
    std::memcpy(record.BiblioIdentifier, u"BS_NDEF", 8 * sizeof(char16_t));
    std::memcpy(record.CopyrightFileIdentifier, u"BS_NDEF", 8 * sizeof(char16_t));
    PutText(record.ApplicationIdentifier, sizeof(record.ApplicationIdentifier), u"BS_NDEF");
    PutText(record.DataPreparerIdentifier, sizeof(record.DataPreparerIdentifier), u"BS_NDEF");
    PutText(record.PublisherIdentifier, sizeof(record.PublisherIdentifier), u"BS_NDEF");
    PutText(record.SetIdentifier, sizeof(record.SetIdentifier), u"BS_NDEF");
    PutText(record.SystemIdentifier, sizeof(record.SystemIdentifier), u"BS_NDEF");
    record.Level = 5;
    record.CreationDateTime = PackedDateFromTime(0);
    info.CopyFrom(record);
    EXPECT_EQ(std::u16string(info.publisherId.WideStr()), u"Keep");
    EXPECT_EQ(info.level, 2);
    EXPECT_TRUE(info.addSuffix);
    EXPECT_TRUE(info.useModificationDate);
    EXPECT_EQ(std::memcmp(&info.creationDate, &record.CreationDateTime, sizeof(PackedDate)), 0); // dates always

    PutText(record.PublisherIdentifier, sizeof(record.PublisherIdentifier), u"New publisher");
    std::memset(record.SystemIdentifier, 'S', sizeof(record.SystemIdentifier)); // full field, no terminator
    record.Level = 0;
    record.AddSuffix = 0;
    record.UseModificationDateTime = 0;
    record.AllowManyDirectories = 7;
    info.CopyFrom(record);
    EXPECT_EQ(std::u16string(info.publisherId.WideStr()), u"New publisher");
    EXPECT_EQ(info.systemId.GetLength(), 31);
    EXPECT_EQ(info.level, 2);
    EXPECT_FALSE(info.addSuffix);
    EXPECT_FALSE(info.useModificationDate);
    EXPECT_TRUE(info.allowManyDirectories);
    record.Level = 4;
    info.CopyFrom(record);
    EXPECT_EQ(info.level, 4);
}

TEST(DiscNamesTest, BuiltNamesWinOverTheObjectsOwn)
{
    std::unique_ptr<File> file = NewFile(u"/src", FileTimes(), 0, 1);
    file->SetName(u"Report.document");
    EXPECT_EQ(std::u16string(GetISOName(*file).WideStr()), u"Report.document");
    auto iso = std::make_unique<ISOLib::ISOJolAttribs>();
    iso->name = u"REPORT.DOC;1";
    file->SetAttribute(&ISOLib::kISOAttributesKey, std::move(iso));
    EXPECT_EQ(std::u16string(GetISOName(*file).WideStr()), u"REPORT.DOC;1");
    EXPECT_EQ(std::u16string(GetJolietName(*file).WideStr()), u"Report.document");
}
