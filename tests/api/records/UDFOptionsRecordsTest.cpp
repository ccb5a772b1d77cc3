// The UDF option records: the long record's mask says which fields a set
// takes and a get fills; the short record always means its four fields.
#include "engine/api/records/UDFOptionsRecords.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/testkit/PackedField.h"

namespace {

::UDFOptionsEx EveryField(std::uint32_t mask)
{
    ::UDFOptionsEx record{};
    record.Size = sizeof record;
    // All the fields below get a value whatever the mask says, so a field taken without its bit
    // shows up in the change.
    record.Mask = mask;
    record.Version = 0x250;
    record.PartitionType = 2;
    record.WriteFileStreams = 2; // any byte but 0 is on
    record.IsAvchdDisc = 1;
    // Six bytes without a terminator; the rest of the field stays zero from the initialisation.
    std::memcpy(record.ImplementationID, "*Maker", 6);
    return record;
}

// Tests both directions for each bit: what a set takes from a full record, then what a get writes
// into a patterned one.
TEST(UDFOptionsRecords, EachMaskBitBringsItsFieldAlone)
{
    // The leading 0 is the case of an empty mask, where no field may be taken or filled.
    for (const std::uint32_t bit : {0u, std::uint32_t{KESTROM_UDF_VERSION}, std::uint32_t{KESTROM_UDF_PARTITION_TYPE},
                                    std::uint32_t{KESTROM_UDF_FILE_STREAMS}, std::uint32_t{KESTROM_UDF_AVCHD},
                                    std::uint32_t{KESTROM_UDF_IMPLEMENTATION_ID}}) {
        const FileSys::UDFLib::UDFSettingsChange change = RavIZA::UDFChangeFromRecord(EveryField(bit));
        EXPECT_EQ(change.Version, bit == KESTROM_UDF_VERSION ? std::optional<std::int32_t>(0x250) : std::nullopt);
        EXPECT_EQ(change.PartitionType,
                  bit == KESTROM_UDF_PARTITION_TYPE ? std::optional<std::int32_t>(2) : std::nullopt);
        EXPECT_EQ(change.WriteFileStreams, bit == KESTROM_UDF_FILE_STREAMS ? std::optional<bool>(true) : std::nullopt);
        EXPECT_EQ(change.IsAvchdDisc, bit == KESTROM_UDF_AVCHD ? std::optional<bool>(true) : std::nullopt);
        EXPECT_EQ(change.ImplementationID.has_value(), bit == KESTROM_UDF_IMPLEMENTATION_ID) << bit;
        // The optional is empty for the other bits and must not be dereferenced then.
        if (change.ImplementationID) {
            EXPECT_EQ(std::memcmp(change.ImplementationID->data(), "*Maker", 6), 0);
        }

        // Version and partition type differ from those in EveryField, so values from the first
        // half can't pass for these. IsAvchdDisc and the implementation ID keep their defaults.
        FileSys::UDFLib::UDFSettings settings;
        settings.Version = 0x102;
        settings.PartitionType = 1;
        settings.WriteFileStreams = true;
        ::UDFOptionsEx back{};
        // The mask is written after the pattern, since the fill reads it to choose the fields.
        std::memset(&back, 0xEE, sizeof back);
        back.Mask = bit;
        RavIZA::FillUDFRecord(settings, back);
        // A version that was left alone still reads as four pattern bytes, 0xEEEEEEEE.
        EXPECT_EQ(FieldValue(back.Version), bit == KESTROM_UDF_VERSION ? 0x102 : static_cast<std::int32_t>(0xEEEEEEEE));
        EXPECT_EQ(back.WriteFileStreams, bit == KESTROM_UDF_FILE_STREAMS ? 1 : 0xEE) << bit;
        // The default value is off, so a filled field reads 0 and an untouched one 0xEE; a skipped
        // write can't be mistaken for off.
        EXPECT_EQ(back.IsAvchdDisc, bit == KESTROM_UDF_AVCHD ? 0 : 0xEE) << bit;
        EXPECT_EQ(back.ImplementationID[0], bit == KESTROM_UDF_IMPLEMENTATION_ID ? 0 : 0xEE) << bit;
    }
}

// Without a mask a zero can't mean "leave as it is": WriteFileStreams at 0 must arrive as set to
// off, and the 3 in IsAvchdDisc as on.
TEST(UDFOptionsRecords, TheShortRecordMeansItsFourFields)
{
    ::UDFOptions record{};
    record.Version = 0x201;
    record.PartitionType = 1;
    record.WriteFileStreams = 0;
    record.IsAvchdDisc = 3;
    const FileSys::UDFLib::UDFSettingsChange change = RavIZA::UDFChangeFromRecord(record);
    EXPECT_EQ(change.Version, 0x201);
    EXPECT_EQ(change.PartitionType, 1);
    EXPECT_EQ(change.WriteFileStreams, false);
    EXPECT_EQ(change.IsAvchdDisc, true);
    // The short record has no such field, so the change must leave the implementation ID not set.
    EXPECT_FALSE(change.ImplementationID);
}

} // namespace
