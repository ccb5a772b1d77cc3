// The options record of the hosts turned into the engine's options and
// back: each "not set" marker arrives as an empty field and goes back as
// the marker, every other value as itself.
#include "engine/api/records/ProjectOptionsRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "tests/testkit/PackedField.h"

namespace {

using RavIZA::OptionsFromRecord;
using RavIZA::RecordFromOptions;
// The hosts' record, named so that a member pointer to it parses.
using OptionsRecord = ::ProjectOptions;

// Ties a flag byte of the record to its optional in the engine's options through member pointers,
// so one loop can test them all. The name only serves the failure messages.
struct FlagField {
    const char* name;
    std::uint8_t OptionsRecord::*record;
    std::optional<bool> Projects::ProjectOptions::*engine;
};

// Both pointers in a row must mean the same flag. A flag without a row is not covered by the tests
// that loop over this table.
const FlagField kFlags[] = {
    {"JolietFileSystem", &OptionsRecord::JolietFileSystem, &Projects::ProjectOptions::JolietFileSystem},
    {"Bootable", &OptionsRecord::Bootable, &Projects::ProjectOptions::Bootable},
    {"Finalize", &OptionsRecord::Finalize, &Projects::ProjectOptions::Finalize},
    {"TestBurn", &OptionsRecord::TestBurn, &Projects::ProjectOptions::TestBurn},
    {"PerformOPC", &OptionsRecord::PerformOPC, &Projects::ProjectOptions::PerformOPC},
    {"VerifyAfterBurn", &OptionsRecord::VerifyAfterBurn, &Projects::ProjectOptions::VerifyAfterBurn},
    {"UnderrunProtection", &OptionsRecord::UnderrunProtection, &Projects::ProjectOptions::UnderrunProtection},
    {"EjectAfterBurn", &OptionsRecord::EjectAfterBurn, &Projects::ProjectOptions::EjectAfterBurn},
    {"AutoErase", &OptionsRecord::AutoErase, &Projects::ProjectOptions::AutoErase},
    {"RockRidgeFileSystem", &OptionsRecord::RockRidgeFileSystem, &Projects::ProjectOptions::RockRidgeFileSystem},
    {"PadDataTracks", &OptionsRecord::PadDataTracks, &Projects::ProjectOptions::PadDataTracks},
};

// Starts from a record with nothing set and changes one byte, so anything else that turns up in
// the options comes from a wrong mapping.
TEST(ProjectOptionsRecord, EachFlagByteIsNotSetOffOrOn)
{
    struct Case {
        std::uint8_t byte;
        std::optional<bool> value;
        std::uint8_t back;
    } cases[] = {
        {255, std::nullopt, 255}, {0, false, 0}, {1, true, 1}, {2, true, 1}, {254, true, 1},
    };
    for (const FlagField& field : kFlags)
        for (const Case& c : cases) {
            ::ProjectOptions record = RavIZA::NotSetOptionsRecord();
            // The dot binds tighter than .*, so this picks the member pointer out of the row first
            // and then applies it to the record.
            record.*field.record = c.byte;
            const Projects::ProjectOptions options = OptionsFromRecord(record);
            EXPECT_EQ(options.*field.engine, c.value) << field.name << " " << int(c.byte);
            // Only this field is set.
            Projects::ProjectOptions others = options;
            // With the tested field emptied again, the options must equal default ones. This
            // catches a byte read into two fields, which the check of the field alone would miss.
            others.*field.engine = std::nullopt;
            EXPECT_EQ(others, Projects::ProjectOptions{}) << field.name << " spilled into another field";
            EXPECT_EQ(RecordFromOptions(options).*field.record, c.back) << field.name << " " << int(c.byte);
        }
}

// The three numbers share one value per round, and the trip back must return it unchanged, -1
// included.
TEST(ProjectOptionsRecord, MinusOneIsTheOnlyNumberNotSet)
{
    // -2 and INT32_MIN show that other negative numbers are kept, so a test for "below zero" in
    // the conversion would fail here.
    for (const std::int32_t value : {-1, 0, 1, -2, INT32_MIN, INT32_MAX}) {
        ::ProjectOptions record = RavIZA::NotSetOptionsRecord();
        record.WriteMethod = value;
        record.CacheSize = value;
        record.NCopies = value;
        const Projects::ProjectOptions options = OptionsFromRecord(record);
        // For -1 the expected value is an empty optional; for 0 it is an optional that holds 0,
        // and the two don't compare equal.
        const std::optional<std::int32_t> want = value == -1 ? std::nullopt : std::optional<std::int32_t>(value);
        EXPECT_EQ(options.WriteMethod, want) << value;
        EXPECT_EQ(options.CacheSize, want) << value;
        EXPECT_EQ(options.NCopies, want) << value;
        const ::ProjectOptions back = RecordFromOptions(options);
        EXPECT_EQ(FieldValue(back.WriteMethod), value);
        EXPECT_EQ(FieldValue(back.CacheSize), value);
        EXPECT_EQ(FieldValue(back.NCopies), value);
    }
}

// Returns the whole array, with whatever follows the terminator, so callers can check its last
// unit too. The bytes are copied from the field's offset because a packed array may sit at an
// address unfit for char16_t.
std::u16string RecordLabel(const ::ProjectOptions& record)
{
    std::u16string text(std::size(record.VolumeLabel), u'\0');
    std::memcpy(text.data(), reinterpret_cast<const char*>(&record) + offsetof(::ProjectOptions, VolumeLabel),
                text.size() * sizeof(char16_t));
    return text;
}

// Clears the array first so that a shorter text ends in zeros. A text of 128 units fills it and
// leaves no terminator, which one of the cases below relies on.
void SetRecordLabel(::ProjectOptions& record, const std::u16string& text)
{
    std::memset(reinterpret_cast<char*>(&record) + offsetof(::ProjectOptions, VolumeLabel), 0,
                sizeof(record.VolumeLabel));
    std::memcpy(reinterpret_cast<char*>(&record) + offsetof(::ProjectOptions, VolumeLabel), text.data(),
                std::min(text.size() * sizeof(char16_t), sizeof(record.VolumeLabel)));
}

// The marker has to match whole and in its exact case: one more letter or lower case makes it an
// ordinary label.
TEST(ProjectOptionsRecord, TheMarkerIsTheOnlyTextNotSet)
{
    struct Case {
        std::u16string inRecord;
        std::optional<KString> value;
    } cases[] = {
        {u"BS_NDEF", std::nullopt},
        {u"", KString()},
        {u"BS_NDEFX", KString(u"BS_NDEFX")},
        {u"bs_ndef", KString(u"bs_ndef")},
        // No terminator: read to the end of the array, cut when taken.
        {std::u16string(128, u'A'), KString(std::u16string(128, u'A').c_str())},
    };
    for (const Case& c : cases) {
        ::ProjectOptions record = RavIZA::NotSetOptionsRecord();
        SetRecordLabel(record, c.inRecord);
        // The label is narrowed unit by unit for the message, which is enough as the cases are
        // plain ASCII.
        EXPECT_EQ(OptionsFromRecord(record).VolumeLabel, c.value) << std::string(c.inRecord.begin(), c.inRecord.end());
        // The label must not reach the other text field, which still holds its marker.
        EXPECT_FALSE(OptionsFromRecord(record).BootImage);
    }
}

// The array has 128 units and the last is kept for the terminator. 200 letters are cut to 127; 126
// letters and a surrogate pair need 128, so the pair is dropped whole and 126 remain.
TEST(ProjectOptionsRecord, TextsGoBackCutToTheirArrayWithATerminator)
{
    struct Case {
        std::optional<KString> value;
        std::u16string inRecord; // up to the terminator
    } cases[] = {
        {std::nullopt, u"BS_NDEF"},
        {KString(), u""},
        {KString(std::u16string(200, u'A').c_str()), std::u16string(127, u'A')},
        // A pair is not cut in two.
        {KString((std::u16string(126, u'b') + u"\U0001F600").c_str()), std::u16string(126, u'b')},
    };
    for (const Case& c : cases) {
        Projects::ProjectOptions options;
        options.VolumeLabel = c.value;
        const std::u16string label = RecordLabel(RecordFromOptions(options));
        // If no terminator were found, find would return npos and substr the whole array, so the
        // comparison would fail instead of reading on.
        EXPECT_EQ(label.substr(0, label.find(u'\0')), c.inRecord);
        // Holds for the short texts as well, so the end of the array must be zero and not left
        // unwritten.
        EXPECT_EQ(label.back(), u'\0');
    }
}

TEST(ProjectOptionsRecord, NotSetOptionsMakeTheNotSetRecordWithAZeroTail)
{
    const ::ProjectOptions record = RecordFromOptions(Projects::ProjectOptions{});
    // The explicit length of 8 keeps the zero after the marker in the comparison, so its
    // terminator is checked as well.
    EXPECT_EQ(RecordLabel(record).substr(0, 8), std::u16string(u"BS_NDEF\0", 8));
    EXPECT_EQ(FieldValue(record.WriteMethod), -1);
    EXPECT_EQ(FieldValue(record.CacheSize), -1);
    EXPECT_EQ(FieldValue(record.NCopies), -1);
    for (const FlagField& field : kFlags)
        EXPECT_EQ(record.*field.record, KESTROM_NOT_SET_FLAG) << field.name;
    for (const std::uint8_t byte : record.Reserved)
        ASSERT_EQ(byte, 0);
    // Closes the circle: the record made from empty options must read back as empty options.
    EXPECT_EQ(OptionsFromRecord(record), Projects::ProjectOptions{});
}

} // namespace
