#include "engine/projects/options/ProjectOptionFields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/projects/ProjectType.h"
#include "engine/support/text/Utf8.h"

namespace Projects {

namespace {

#define KORVANE_OPTION(field, kind, mask, offWhileContinuing)                                                          \
    OptionField                                                                                                        \
    {                                                                                                                  \
#field, offsetof(ProjectOptions, field), OptionKind::kind, sizeof(ProjectOptions::field) / sizeof(char16_t),   \
            mask, offWhileContinuing                                                                                   \
    }

const std::array<OptionField, 16> kFields = {
    KORVANE_OPTION(VolumeLabel, Text, kOptionVolumeLabel, false),
    KORVANE_OPTION(WriteMethod, WriteMethod, kOptionWriteMethod, false),
    KORVANE_OPTION(JolietFileSystem, Flag, kOptionJoliet, false),
    KORVANE_OPTION(Bootable, Flag, kOptionBoot, false),
    KORVANE_OPTION(BootImage, Text, kOptionBoot, false),
    KORVANE_OPTION(Finalize, Flag, kOptionFinalize, false),
    KORVANE_OPTION(TestBurn, Flag, 0, false),
    KORVANE_OPTION(PerformOPC, Flag, 0, false),
    KORVANE_OPTION(VerifyAfterBurn, Flag, kOptionVerify, false),
    KORVANE_OPTION(CacheSize, CacheSize, 0, false),
    KORVANE_OPTION(UnderrunProtection, Flag, 0, false),
    KORVANE_OPTION(EjectAfterBurn, Flag, kOptionEject, false),
    KORVANE_OPTION(AutoErase, Flag, 0, true),
    KORVANE_OPTION(RockRidgeFileSystem, Flag, kOptionRockRidge, false),
    KORVANE_OPTION(NCopies, Count, 0, false),
    KORVANE_OPTION(PadDataTracks, Flag, kOptionPadDataTracks, false),
};

#undef KORVANE_OPTION

const std::uint8_t* FieldBytes(const ProjectOptions& options, const OptionField& field)
{
    return reinterpret_cast<const std::uint8_t*>(&options) + field.offset;
}

std::uint8_t* FieldBytes(ProjectOptions& options, const OptionField& field)
{
    return reinterpret_cast<std::uint8_t*>(&options) + field.offset;
}

constexpr char16_t kNotSetText[] = KESTROM_NOT_SET_TEXT;

} // namespace

std::span<const OptionField> OptionFields()
{
    return kFields;
}

bool IsFieldSet(const ProjectOptions& options, const OptionField& field)
{
    switch (field.kind) {
    case OptionKind::Text: return GetTextField(options, field) != kNotSetText;
    case OptionKind::Flag: return IsSet(GetFlagField(options, field));
    default: return GetNumberField(options, field) != -1;
    }
}

void MarkFieldNotSet(ProjectOptions& options, const OptionField& field)
{
    switch (field.kind) {
    case OptionKind::Text: SetTextField(options, field, kNotSetText); break;
    case OptionKind::Flag: SetFlagField(options, field, KESTROM_NOT_SET_FLAG); break;
    default: SetNumberField(options, field, -1); break;
    }
}

KString GetTextField(const ProjectOptions& options, const OptionField& field)
{
    std::u16string text(field.units, u'\0');
    std::memcpy(text.data(), FieldBytes(options, field), field.units * sizeof(char16_t));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return KString(text.c_str());
}

void SetTextField(ProjectOptions& options, const OptionField& field, const KString& text)
{
    std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), field.units - 1);
    if (units > 0 && units < static_cast<std::size_t>(text.GetLength()) &&
        IsHighSurrogate(text.GetAt(static_cast<int>(units) - 1)))
        --units;
    std::uint8_t* bytes = FieldBytes(options, field);
    std::memset(bytes, 0, field.units * sizeof(char16_t));
    std::memcpy(bytes, text.WideStr(), units * sizeof(char16_t));
}

std::int32_t GetNumberField(const ProjectOptions& options, const OptionField& field)
{
    std::int32_t value;
    std::memcpy(&value, FieldBytes(options, field), sizeof(value));
    return value;
}

void SetNumberField(ProjectOptions& options, const OptionField& field, std::int32_t value)
{
    std::memcpy(FieldBytes(options, field), &value, sizeof(value));
}

std::uint8_t GetFlagField(const ProjectOptions& options, const OptionField& field)
{
    return *FieldBytes(options, field);
}

void SetFlagField(ProjectOptions& options, const OptionField& field, std::uint8_t value)
{
    *FieldBytes(options, field) = value;
}

} // namespace Projects
