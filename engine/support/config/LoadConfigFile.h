#pragma once

#include <string>

class KConfigContainer;

// Reads a sectioned key=value text file (the engine's language file) into
// the container, storing each entry under "section.key" with the file's
// bytes unconverted. An optional UTF-8 byte-order mark is skipped; LF and
// CR LF line ends are both accepted; '#' starts a comment unless written
// as "\#". Returns false when the file cannot be opened or on a line that
// is not blank, a section or key=value; entries read before stay.
bool LoadConfigFile(KConfigContainer& container, const char* path);

// Copy without leading and trailing spaces and tabs.
std::string TrimSpaceTab(const std::string& text);
