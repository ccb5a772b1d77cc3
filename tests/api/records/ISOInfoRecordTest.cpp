// The ISO settings record: what a set takes, and what a get fills.
#include "engine/api/records/ISOInfoRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/filesys/PackedDate.h"

namespace {

// Packed record fields are handled as bytes (they may sit at odd addresses).
void PutText(void* field, std::size_t bytes, const std::u16string& text)
{
    // The size is in bytes, not units. Zeroing first terminates a shorter text and clears the rest
    // of the field; a text that fills the field exactly leaves no terminator.
    std::memset(field, 0, bytes);
    std::memcpy(field, text.data(), std::min(bytes, text.size() * sizeof(char16_t)));
}

std::u16string Units(const void* field, std::size_t bytes)
{
    // Takes the whole field, zeros included, so a comparison also checks the padding behind the
    // text.
    std::u16string text(bytes / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), field, bytes);
    return text;
}

// Fills a record that starts out as a known byte pattern, so that a byte the fill writes can be
// told from one it leaves alone.
TEST(ISOInfoRecord, AGetFillsTheTextsTerminatedAndLeavesTheTail)
{
    FileSys::ISOVolumeInfo info;
    // Longer than the field's 36 units, so 35 units and a terminator are expected back.
    info.abstractFileId = KString(std::u16string(40, u'x').c_str());
    info.systemId = u"LINUX";
    info.level = 3;
    info.allowLowercaseNames = true;
    info.allowLongJolietNames = true;
    info.useExpirationDate = true;
    info.expirationDate = FileSys::PackedDateFromTime(0);
    ::ISOInfoEx record;
    // Neither 0 nor 1, so a flag that the fill skipped would fail the checks below.
    std::memset(&record, 0xCC, sizeof(record));
    RavIZA::FillISOInfoRecord(info, record);
    EXPECT_EQ(Units(record.AbstractFileIdentifier, sizeof(record.AbstractFileIdentifier)),
              std::u16string(35, u'x') + u'\0'); // always terminated
    // Five letters and 26 zeros make up the field's 31 units: what follows the text is cleared,
    // not left at 0xCC.
    EXPECT_EQ(Units(record.SystemIdentifier, sizeof(record.SystemIdentifier)), u"LINUX" + std::u16string(26, u'\0'));
    EXPECT_EQ(Units(record.ApplicationIdentifier, sizeof(record.ApplicationIdentifier)), std::u16string(128, u'\0'));
    // The unary plus makes a copy of the value, because the macro takes its arguments by reference
    // and a packed field can't be bound to one.
    EXPECT_EQ(+record.Level, 3);
    EXPECT_EQ(+record.AllowLowercaseNames, 0); // never reported
    EXPECT_EQ(+record.AllowLongJolietNames, 1);
    EXPECT_EQ(+record.UseExpirationDateTime, 1);
    // Not set in info above, so its default must come out as 0.
    EXPECT_EQ(+record.UseCreationDateTime, 0);
    EXPECT_EQ(std::memcmp(&record.ExpirationDateTime, &info.expirationDate, sizeof(PackedDate)), 0);
    for (std::uint8_t byte : record.Reserved)
        ASSERT_EQ(byte, 0xCC) << "the reserved tail is the caller's";
}

TEST(ISOInfoRecord, MarkersArriveAsNotSetAndEverythingElseAsSet)
{
    ::ISOInfoEx record;
    // The same fill makes Level read as -1, which is checked below as no level.
    std::memset(&record, 0xFF, sizeof(record)); // every flag byte 255
    // Copies the seven letters and their terminator only, so the rest of these three fields stays
    // 0xFF. The marker must be recognised by the text up to the terminator, not by the whole
    // field. The fields written with PutText have zeros behind it instead.
    for (void* field : {static_cast<void*>(record.AbstractFileIdentifier), static_cast<void*>(record.BiblioIdentifier),
                        static_cast<void*>(record.CopyrightFileIdentifier)})
        std::memcpy(field, u"BS_NDEF", 8 * sizeof(char16_t));
    PutText(record.ApplicationIdentifier, sizeof(record.ApplicationIdentifier), u"BS_NDEF");
    PutText(record.DataPreparerIdentifier, sizeof(record.DataPreparerIdentifier), u"BS_NDEF");
    PutText(record.PublisherIdentifier, sizeof(record.PublisherIdentifier), u"BS_NDEF");
    PutText(record.SetIdentifier, sizeof(record.SetIdentifier), u"BS_NDEF");
    PutText(record.SystemIdentifier, sizeof(record.SystemIdentifier), u"BS_NDEF");
    record.CreationDateTime = FileSys::PackedDateFromTime(0);
    FileSys::ISOVolumeInfoChange change = RavIZA::ISOInfoChangeFromRecord(record);
    FileSys::ISOVolumeInfoChange notSet;
    notSet.creationDate = change.creationDate;
    notSet.modificationDate = change.modificationDate;
    notSet.expirationDate = change.expirationDate;
    notSet.effectiveDate = change.effectiveDate;
    for (const auto* text : {&change.abstractFileId, &change.applicationId, &change.biblioId, &change.copyrightFileId,
                             &change.dataPreparerId, &change.publisherId, &change.volumeSetId, &change.systemId})
        EXPECT_FALSE(*text);
    // These are optionals, so the check asks whether a value is present. A flag that arrived as
    // off would fail it.
    for (const auto* flag :
         {&change.addSuffix, &change.allowManyDirectories, &change.allowLongISO9660Names, &change.allowLongJolietNames,
          &change.useCreationDate, &change.useModificationDate, &change.useExpirationDate, &change.useEffectiveDate})
        EXPECT_FALSE(*flag);
    EXPECT_FALSE(change.level) << "-1 is no level";
    // An assertion rather than an expectation, since the next line dereferences the optional.
    ASSERT_TRUE(change.creationDate) << "dates are always taken";
    EXPECT_EQ(std::memcmp(&*change.creationDate, &record.CreationDateTime, sizeof(PackedDate)), 0);

    // Both edges of the accepted range: 1 and 4 are taken, while 0 and 5 arrive as not set rather
    // than being clamped.
    struct LevelCase {
        std::int32_t level;
        bool set;
    } levels[] = {{0, false}, {1, true}, {3, true}, {4, true}, {5, false}};
    for (const LevelCase& c : levels) {
        record.Level = c.level;
        EXPECT_EQ(RavIZA::ISOInfoChangeFromRecord(record).level.has_value(), c.set) << c.level;
    }

    PutText(record.PublisherIdentifier, sizeof(record.PublisherIdentifier), u"New publisher");
    // Each unit becomes 0x5353, so no zero ends the text within the field. The length of 31
    // expected below shows that reading stops at the field's end and doesn't run into the next
    // one.
    std::memset(record.SystemIdentifier, 'S', sizeof(record.SystemIdentifier)); // full field, no terminator
    record.AddSuffix = 0;
    record.UseModificationDateTime = 0;
    // Neither 0, 1 nor 255: any such byte has to arrive as on.
    record.AllowManyDirectories = 7;
    change = RavIZA::ISOInfoChangeFromRecord(record);
    EXPECT_EQ(change.publisherId, KString(u"New publisher"));
    ASSERT_TRUE(change.systemId);
    EXPECT_EQ(change.systemId->GetLength(), 31);
    // An empty optional doesn't equal false, so this also proves that the flag arrived as set.
    EXPECT_EQ(change.addSuffix, false);
    EXPECT_EQ(change.useModificationDate, false);
    EXPECT_EQ(change.allowManyDirectories, true);
}

} // namespace
