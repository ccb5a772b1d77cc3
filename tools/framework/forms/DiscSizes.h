// The disc sizes the data tools offer in their disc box (cb_Disc), by box
// index: label, capacity, the reserve kept free when a compilation is
// divided over discs, and the medium a message asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvex {

enum DiscSizeIndex : int { bdCD = 0, bdDVD, bdDVDDL, bdBD25, bdBD50, bdBD100, bdBD128 };

struct DiscSize {
    // The box text before its unit word.
    const char* label;
    // The unit word is "GB" (else "MB").
    bool gigabytes;
    std::int64_t capacity;
    std::int64_t reserve;
    // Named in "Disc required" messages.
    const char* medium;
    std::int64_t Usable() const { return capacity - reserve; }
};

inline constexpr int kDiscSizeCount = 7;

inline constexpr DiscSize kDiscSizes[kDiscSizeCount] = {
    {"CD 700", false, 737277952LL, 7LL << 20, "CD-R/RW"},
    {"DVD 4.7", true, 4706074624LL, 40LL << 20, "DVD\xC2\xB1R/RW"},
    {"DVD DL 8.5", true, 8547991552LL, 80LL << 20, "DVD\xC2\xB1R/RW DL"},
    {"Blu-ray 25", true, 25025314816LL, 100LL << 20, "BD-R/RE"},
    {"Blu-ray DL 50", true, 50050629632LL, 100LL << 20, "BD-R/RE DL"},
    {"Blu-ray XL 100", true, 100103356416LL, 150LL << 20, "BD-R/RE XL"},
    {"Blu-ray XL 128", true, 128001769472LL, 150LL << 20, "BD-R/RE XL"},
};

// The entry of an index, the nearest one when it is out of range.
const DiscSize& DiscSizeAt(int index);

// The box's items: each label followed directly by its unit word.
std::vector<std::string> DiscSizeItems(const std::string& mb, const std::string& gb);

// The box entry for a medium in the drive: CD, DVD, double-layer DVD or
// Blu-ray by its type code, a Blu-ray's layers by its size; the current
// one when the code says nothing.
int DiscSizeFor(int code, double mediumSize, int current);

// "CD-R/RW", "DVD±R/RW", ... by box index; empty out of range.
std::string RequiredMediumName(int discIndex);

} // namespace Quorvex
