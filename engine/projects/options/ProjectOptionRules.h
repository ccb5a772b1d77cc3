#pragma once

#include <cstdint>

#include "engine/projects/options/ProjectOptions.h"

namespace Projects {

// What a project does with an options record, given the option bits of its
// type (OptionMask) and whether it continues a disc.

// Marks not set every field the type does not honour, and AutoErase while
// a disc is continued.
void HideUnsupportedOptions(ProjectOptions& options, std::uint32_t supported, bool continuingDisc);

// Takes into `current` each field of `incoming` that is set and honoured:
// a write method only when it is 0, 1 or 2; a cache size below 512 KiB as
// 512 KiB, a larger one rounded down to whole 2048-byte sectors; AutoErase
// off while a disc is continued, whatever was sent; a text cut to its
// field's length.
void TakeOptions(ProjectOptions& current, const ProjectOptions& incoming, std::uint32_t supported, bool continuingDisc);

} // namespace Projects
