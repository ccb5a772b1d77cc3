// The entries of a PLS playlist as the audio tools read it: "File<k>" and
// "Title<k>" of section "playlist" for k = 1.."NumberOfEntries".
#pragma once

#include <string>
#include <vector>

#include "tools/framework/IniDocument.h"

namespace Quorvex {

struct PlsEntry {
    std::string file;
    std::string title; // empty when the entry has none
};

// The entries in the order of k, those without a file left out. The count
// only bounds k: a file claiming two billion entries costs no more than the
// keys it holds.
std::vector<PlsEntry> ReadPlsEntries(const IniDocument& playlist);

} // namespace Quorvex
