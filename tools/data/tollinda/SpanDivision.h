// The division of a compilation over discs of one size: the disc list, the
// files no disc can hold, the size panel's texts, and the texts of the disc
// choice before a run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationDocument.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

// The compilation's size on disc: data and the file system's cost of every
// file and folder. It sets the panel's free space and wheel, not the disc count.
std::int64_t SpanEstimate(const CompilationTotals& totals, int fileSystem);

// One disc of the division.
struct SpanDisc {
    std::int64_t bytes = 0; // cost of its files included
    std::int64_t files = 0;
};

// The running state of one division: the disc being filled and the lists.
struct DiscFill {
    std::int64_t capacity = 0;
    int fileSystem = 0;
    SpanDisc current;
    std::vector<SpanDisc> discs;
    // "\Folder\name [1,024 MB]" of every file no disc can hold, in walk order.
    std::vector<std::string> unfit;
};

// Adds the files below node to the fill, depth first in document order.
void FillDiscs(const CompilationElement& node, DiscFill& fill);

// The whole division and the size panel, recomputed from nothing.
struct SpanInfo {
    std::vector<SpanDisc> discs;
    std::vector<std::string> unfit;
    std::int64_t dataSize = 0;
    int copies = 1;
    // The panel: "x3", wheel percent and hint, size on disc, free space.
    std::string required;
    int percent = 0;
    std::string hint;
    std::string total;
    std::string free;

    // The disc list as text, one "bytes-files" line per disc.
    std::vector<std::string> FileListTexts() const;
};

// root may be null (no compilation loaded); totals are the editor's.
SpanInfo ComputeSpanInfo(const CompilationElement* root, const CompilationTotals& totals, int discIndex, int fileSystem,
                         const FormServices& services);

// The disc dialog keeps the chosen discs as their indexes in decimal text.
bool IsDiscSelected(const std::vector<std::string>& chosenDiscs, int disc);

// The error box text when files fit no disc (the first 20 named); empty
// when every file fits. discText is the disc box's text.
std::string UnfitFilesMessage(const std::vector<std::string>& unfit, const std::string& discText,
                              const FormServices& services);

// The disc dialog's lines: "Disc 1  [700 MB,  12 files]".
std::vector<std::string> DiscChoiceLines(const std::vector<SpanDisc>& discs, const FormServices& services);

} // namespace Quorvex
