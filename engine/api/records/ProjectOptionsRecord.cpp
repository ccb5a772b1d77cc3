/*
 * Converts project options between the hosts' fixed-size record and a struct of optionals. Texts,
 * numbers and flags each have their own pair of conversions, and an empty optional is written as a
 * marker that the reader turns back into an empty optional. The blank record comes from the same
 * writer, so it holds the same markers.
 */
#include "engine/api/records/ProjectOptionsRecord.h"

#include <cstddef>
#include <cstring>
#include <optional>

#include "engine/api/records/RecordFields.h"

namespace RavIZA {

namespace {

#define KORVANE_TEXT_FIELD(field) offsetof(::ProjectOptions, field), sizeof(::ProjectOptions::field) / sizeof(char16_t)

// The comparison is made on the text up to its terminator, so leftovers behind it do not matter;
// an empty text counts as set.
std::optional<KString> TextFrom(const ::ProjectOptions& record, std::size_t offset, std::size_t units)
{
    const KString text = ReadRecordText(&record, offset, units);
    if (text == KESTROM_NOT_SET_TEXT)
        return std::nullopt;
    return text;
}

// The marker is cut like any other text, so an array needs at least 8 units to hold its 7
// characters and the terminator; from a shorter one it would read back as a set text.
void TextTo(::ProjectOptions& record, std::size_t offset, std::size_t units, const std::optional<KString>& text)
{
    WriteRecordText(&record, offset, units, text.value_or(KString(KESTROM_NOT_SET_TEXT)));
}

// Only -1 is special: 0 and -2 both come through as set numbers, unchecked here.
std::optional<std::int32_t> NumberFrom(std::int32_t value)
{
    return value == -1 ? std::nullopt : std::optional<std::int32_t>(value);
}

} // namespace

::ProjectOptions NotSetOptionsRecord()
{
    // Relies on default-constructed options holding empty optionals; a default value given to a
    // member would appear here as set.
    return RecordFromOptions(Projects::ProjectOptions{});
}

Projects::ProjectOptions OptionsFromRecord(const ::ProjectOptions& record)
{
    Projects::ProjectOptions options;
    options.VolumeLabel = TextFrom(record, KORVANE_TEXT_FIELD(VolumeLabel));
    options.WriteMethod = NumberFrom(record.WriteMethod);
    options.JolietFileSystem = FlagFromRecord(record.JolietFileSystem);
    options.Bootable = FlagFromRecord(record.Bootable);
    options.BootImage = TextFrom(record, KORVANE_TEXT_FIELD(BootImage));
    options.Finalize = FlagFromRecord(record.Finalize);
    options.TestBurn = FlagFromRecord(record.TestBurn);
    options.PerformOPC = FlagFromRecord(record.PerformOPC);
    options.VerifyAfterBurn = FlagFromRecord(record.VerifyAfterBurn);
    options.CacheSize = NumberFrom(record.CacheSize);
    options.UnderrunProtection = FlagFromRecord(record.UnderrunProtection);
    options.EjectAfterBurn = FlagFromRecord(record.EjectAfterBurn);
    options.AutoErase = FlagFromRecord(record.AutoErase);
    options.RockRidgeFileSystem = FlagFromRecord(record.RockRidgeFileSystem);
    options.NCopies = NumberFrom(record.NCopies);
    options.PadDataTracks = FlagFromRecord(record.PadDataTracks);
    return options;
}

::ProjectOptions RecordFromOptions(const Projects::ProjectOptions& options)
{
    ::ProjectOptions record;
    // Zero is a real value for flags and numbers, so a field without its own line below would read
    // back as set, to off or 0.
    std::memset(&record, 0, sizeof(record));
    TextTo(record, KORVANE_TEXT_FIELD(VolumeLabel), options.VolumeLabel);
    record.WriteMethod = options.WriteMethod.value_or(-1);
    record.JolietFileSystem = FlagToRecord(options.JolietFileSystem);
    record.Bootable = FlagToRecord(options.Bootable);
    TextTo(record, KORVANE_TEXT_FIELD(BootImage), options.BootImage);
    record.Finalize = FlagToRecord(options.Finalize);
    record.TestBurn = FlagToRecord(options.TestBurn);
    record.PerformOPC = FlagToRecord(options.PerformOPC);
    record.VerifyAfterBurn = FlagToRecord(options.VerifyAfterBurn);
    record.CacheSize = options.CacheSize.value_or(-1);
    record.UnderrunProtection = FlagToRecord(options.UnderrunProtection);
    record.EjectAfterBurn = FlagToRecord(options.EjectAfterBurn);
    record.AutoErase = FlagToRecord(options.AutoErase);
    record.RockRidgeFileSystem = FlagToRecord(options.RockRidgeFileSystem);
    record.NCopies = options.NCopies.value_or(-1);
    record.PadDataTracks = FlagToRecord(options.PadDataTracks);
    return record;
}

#undef KORVANE_TEXT_FIELD

} // namespace RavIZA
