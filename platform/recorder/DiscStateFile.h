// The small text file beside a backing file that remembers the disc's
// structure, so that another program opening the same backing file sees
// the same tracks and sessions.
#pragma once

#include "platform/recorder/DiscModel.h"

#include <string>

namespace Platform::DiscStateFile {

std::string PathFor(const std::string& backingFile); // backing file + ".state"

// Written to a temporary file and renamed, so a reader never sees half a state.
bool Save(const std::string& path, const Disc& disc, uint32_t stride, std::string& error);
// false with `error` when the file is missing (`missing` set) or damaged.
bool Load(const std::string& path, Disc& disc, uint32_t& stride, bool& missing, std::string& error);

} // namespace Platform::DiscStateFile
