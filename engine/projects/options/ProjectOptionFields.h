#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/projects/options/ProjectOptions.h"
#include "engine/support/text/KString.h"

namespace Projects {

// How a field of the options is taken and written to the options file.
enum class OptionKind {
    Text,        // cut to the field's units
    WriteMethod, // 0..2; other values are not taken
    CacheSize,   // bytes; taken rounded to whole sectors
    Count,
    Flag,
};

// One option; the member that holds it is the one its kind names.
struct OptionField {
    const char* name; // also the element of the options file
    OptionKind kind;
    std::optional<KString> ProjectOptions::*text;
    std::optional<std::int32_t> ProjectOptions::*number;
    std::optional<bool> ProjectOptions::*flag;
    std::size_t units;       // Text: the most UTF-16 units kept
    std::uint32_t mask;      // OptionMask bit; 0: honoured by every type
    bool offWhileContinuing; // forced off while the project continues a disc
};

// The sixteen fields in the options' order, which is also the options file's order.
std::span<const OptionField> OptionFields();

bool IsFieldSet(const ProjectOptions& options, const OptionField& field);
void MarkFieldNotSet(ProjectOptions& options, const OptionField& field);

// The text cut to `units` UTF-16 units, never inside a surrogate pair.
KString CutOptionText(const KString& text, std::size_t units);

} // namespace Projects
