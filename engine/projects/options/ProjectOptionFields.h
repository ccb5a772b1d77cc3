#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/projects/options/ProjectOptions.h"
#include "engine/support/text/KString.h"

namespace Projects {

// How a field of the options record is read, marked not set, taken and
// written to the options file.
enum class OptionKind {
    Text,        // UTF-16 array; not set: "BS_NDEF"
    WriteMethod, // int32 0..2; not set: -1; other values are not taken
    CacheSize,   // int32 bytes; not set: -1; taken rounded to whole sectors
    Count,       // int32; not set: -1
    Flag,        // byte; not set: 255
};

struct OptionField {
    const char* name; // also the element of the options file
    std::size_t offset;
    OptionKind kind;
    std::size_t units;       // Text: the array's length in UTF-16 units
    std::uint32_t mask;      // OptionMask bit; 0: honoured by every type
    bool offWhileContinuing; // forced off while the project continues a disc
};

// The sixteen fields in record order, which is also the options file's order.
std::span<const OptionField> OptionFields();

bool IsFieldSet(const ProjectOptions& options, const OptionField& field);
void MarkFieldNotSet(ProjectOptions& options, const OptionField& field);

// Field access by byte copies: packed fields may sit at odd addresses.
KString GetTextField(const ProjectOptions& options, const OptionField& field);
// Cut to the array less its terminator (never inside a surrogate pair),
// the rest of the array cleared.
void SetTextField(ProjectOptions& options, const OptionField& field, const KString& text);
std::int32_t GetNumberField(const ProjectOptions& options, const OptionField& field);
void SetNumberField(ProjectOptions& options, const OptionField& field, std::int32_t value);
std::uint8_t GetFlagField(const ProjectOptions& options, const OptionField& field);
void SetFlagField(ProjectOptions& options, const OptionField& field, std::uint8_t value);

} // namespace Projects
