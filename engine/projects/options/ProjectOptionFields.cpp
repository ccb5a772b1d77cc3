/*
 * Describes the project options as a table, so that code taking, hiding or storing them can loop
 * over fields instead of naming each one. An entry carries one member pointer matching its kind,
 * and the helpers below pick that pointer by kind to test or clear the field. Text limits are
 * applied by a separate cut that respects surrogate pairs.
 */
#include "engine/projects/options/ProjectOptionFields.h"

#include <array>

#include "engine/projects/ProjectType.h"
#include "engine/support/text/Utf8.h"

namespace Projects {

namespace {

// The three builders leave the member pointers of other kinds null, so an entry must be read
// through the pointer its kind names; using a null one is undefined.
constexpr OptionField Text(const char* name, std::optional<KString> ProjectOptions::*member, std::size_t units,
                           std::uint32_t mask)
{
    return {name, OptionKind::Text, member, nullptr, nullptr, units, mask, false};
}

constexpr OptionField Number(const char* name, OptionKind kind, std::optional<std::int32_t> ProjectOptions::*member)
{
    return {name, kind, nullptr, member, nullptr, 0, 0, false};
}

constexpr OptionField Flag(const char* name, std::optional<bool> ProjectOptions::*member, std::uint32_t mask,
                           bool offWhileContinuing = false)
{
    return {name, OptionKind::Flag, nullptr, nullptr, member, 0, mask, offWhileContinuing};
}

// A new option needs an entry here and a larger array size. With the size too large, the spare
// entries would have a null name and null member pointers.
const std::array<OptionField, 16> kFields = {
    Text("VolumeLabel", &ProjectOptions::VolumeLabel, kVolumeLabelUnits, kOptionVolumeLabel),
    Number("WriteMethod", OptionKind::WriteMethod, &ProjectOptions::WriteMethod),
    Flag("JolietFileSystem", &ProjectOptions::JolietFileSystem, kOptionJoliet),
    Flag("Bootable", &ProjectOptions::Bootable, kOptionBoot),
    Text("BootImage", &ProjectOptions::BootImage, kBootImageUnits, kOptionBoot),
    Flag("Finalize", &ProjectOptions::Finalize, kOptionFinalize),
    Flag("TestBurn", &ProjectOptions::TestBurn, 0),
    Flag("PerformOPC", &ProjectOptions::PerformOPC, 0),
    Flag("VerifyAfterBurn", &ProjectOptions::VerifyAfterBurn, kOptionVerify),
    Number("CacheSize", OptionKind::CacheSize, &ProjectOptions::CacheSize),
    Flag("UnderrunProtection", &ProjectOptions::UnderrunProtection, 0),
    Flag("EjectAfterBurn", &ProjectOptions::EjectAfterBurn, kOptionEject),
    Flag("AutoErase", &ProjectOptions::AutoErase, 0, true),
    Flag("RockRidgeFileSystem", &ProjectOptions::RockRidgeFileSystem, kOptionRockRidge),
    Number("NCopies", OptionKind::Count, &ProjectOptions::NCopies),
    Flag("PadDataTracks", &ProjectOptions::PadDataTracks, kOptionPadDataTracks),
};

} // namespace

std::span<const OptionField> OptionFields()
{
    return kFields;
}

bool IsFieldSet(const ProjectOptions& options, const OptionField& field)
{
    switch (field.kind) {
    case OptionKind::Text: return (options.*field.text).has_value();
    case OptionKind::Flag: return (options.*field.flag).has_value();
    // WriteMethod, CacheSize and Count all keep their value in the number member; a new kind
    // stored elsewhere needs its own case here and in MarkFieldNotSet.
    default: return (options.*field.number).has_value();
    }
}

void MarkFieldNotSet(ProjectOptions& options, const OptionField& field)
{
    switch (field.kind) {
    case OptionKind::Text: (options.*field.text).reset(); break;
    case OptionKind::Flag: (options.*field.flag).reset(); break;
    default: (options.*field.number).reset(); break;
    }
}

KString CutOptionText(const KString& text, std::size_t units)
{
    const auto length = static_cast<std::size_t>(text.GetLength());
    if (length <= units)
        return text;
    std::size_t kept = units;
    // A high surrogate as the last kept unit would lose its partner. With a limit of 127, a pair
    // at indexes 126 and 127 is dropped whole and 126 units remain. The test for 0 keeps the index
    // from going negative.
    if (kept > 0 && IsHighSurrogate(text.GetAt(static_cast<int>(kept) - 1)))
        --kept;
    return text.Left(static_cast<int>(kept));
}

} // namespace Projects
