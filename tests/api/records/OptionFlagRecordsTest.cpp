// The flag bytes of the packing and DVD-Video records: 255 arrives as not
// set, 0 as off, anything else as on, and goes back as 255, 0 or 1.
#include <gtest/gtest.h>

#include <optional>

#include "engine/api/records/CompressEncryptRecord.h"
#include "engine/api/records/DVDVideoOptionsRecord.h"
#include "tests/testkit/PackedField.h"

namespace {

// The byte a host writes, the value the engine should see, and the byte that returns. The last can
// differ from the first: 2 arrives as on and goes back as 1.
struct FlagCase {
    std::uint8_t byte;
    std::optional<bool> value;
    std::uint8_t back;
};

// 254 sits right beside the marker and must still count as on.
const FlagCase kFlagCases[] = {
    {255, std::nullopt, 255}, {0, false, 0}, {1, true, 1}, {2, true, 1}, {254, true, 1},
};

// One flag runs through the cases while the other holds the marker, then they change places. A
// conversion that mixed the two up would show in the one that should be empty.
TEST(OptionFlagRecords, CompressEncryptFlagsAndWhatComesWithThem)
{
    for (const FlagCase& c : kFlagCases) {
        ::CompressEncryptInfo record{};
        record.Compression = c.byte;
        record.Encryption = KESTROM_NOT_SET_FLAG;
        record.CompressionLevel = 7;
        Projects::CompressEncryptInfo info = RavIZA::CompressEncryptFromRecord(record);
        EXPECT_EQ(info.Compression, c.value) << int(c.byte);
        EXPECT_FALSE(info.Encryption) << int(c.byte);
        EXPECT_EQ(info.CompressionLevel, 7);
        EXPECT_EQ(RavIZA::RecordFromCompressEncrypt(info).Compression, c.back) << int(c.byte);

        record.Compression = KESTROM_NOT_SET_FLAG;
        record.Encryption = c.byte;
        // Narrow text with a letter outside ASCII, so the conversion to the engine's UTF-16 is
        // tested and not just a widening of bytes.
        record.Password = "pässword";
        info = RavIZA::CompressEncryptFromRecord(record);
        EXPECT_FALSE(info.Compression) << int(c.byte);
        EXPECT_EQ(info.Encryption, c.value) << int(c.byte);
        EXPECT_EQ(info.Password, KString(u"pässword"));
        const ::CompressEncryptInfo back = RavIZA::RecordFromCompressEncrypt(info);
        EXPECT_EQ(back.Encryption, c.back) << int(c.byte);
        EXPECT_EQ(FieldValue(back.Password), nullptr) << "the password is never handed out";
    }
    ::CompressEncryptInfo noPassword{};
    // The zeroed record has a null password pointer, which must give an empty text even with
    // encryption on.
    noPassword.Encryption = 1;
    EXPECT_TRUE(RavIZA::CompressEncryptFromRecord(noPassword).Password.IsEmpty());
}

// The same exchange of roles as above, for the two DVD-Video flags.
TEST(OptionFlagRecords, DVDVideoFlags)
{
    for (const FlagCase& c : kFlagCases) {
        ::DVDVideoOptions record{};
        record.Padding = c.byte;
        record.ForceUppercase = KESTROM_NOT_SET_FLAG;
        Projects::DVDVideoOptions options = RavIZA::DVDVideoOptionsFromRecord(record);
        EXPECT_EQ(options.Padding, c.value) << int(c.byte);
        // Tests for presence: the marker must give an empty optional, not off.
        EXPECT_FALSE(options.ForceUppercase);
        EXPECT_EQ(RavIZA::RecordFromDVDVideoOptions(options).Padding, c.back) << int(c.byte);

        record.Padding = KESTROM_NOT_SET_FLAG;
        record.ForceUppercase = c.byte;
        options = RavIZA::DVDVideoOptionsFromRecord(record);
        EXPECT_FALSE(options.Padding);
        EXPECT_EQ(options.ForceUppercase, c.value) << int(c.byte);
        const ::DVDVideoOptions back = RavIZA::RecordFromDVDVideoOptions(options);
        EXPECT_EQ(back.ForceUppercase, c.back) << int(c.byte);
        // The returned record's reserved bytes must be zero, whatever the flags were.
        for (const std::uint8_t byte : back.Reserved)
            ASSERT_EQ(byte, 0);
    }
}

} // namespace
