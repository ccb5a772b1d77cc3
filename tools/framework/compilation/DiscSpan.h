// Which files of a compilation go on which disc when it is divided over
// several discs. The division (the disc list shown before a run) and the
// preparation of each disc walk the compilation in the same order with the
// same per-file cost and the same test, so disc n of a run holds exactly
// the files the division counted for it.
#pragma once

#include <cstdint>
#include <functional>

#include "tools/framework/compilation/CompilationDocument.h"

namespace Quorvex {

// Bytes a file takes on a disc: its size and the file system's cost per entry.
std::int64_t SpanFileCost(const CompilationElement& file, int fileSystem);

// A file no disc can hold: even an empty disc would be full with it.
inline bool FitsNoDisc(std::int64_t cost, std::int64_t capacity)
{
    return cost >= capacity;
}

// The file does not go on a disc already holding `used` bytes; a file that
// would fill the disc exactly goes on the next one.
inline bool ClosesDisc(std::int64_t used, std::int64_t cost, std::int64_t capacity)
{
    return used + cost >= capacity;
}

// The preparation of one disc: where the walk stands.
struct DiscPlacement {
    // Number (from 1, in walk order) of the file this disc starts with; 0
    // for the first disc.
    std::int64_t spanNode = 0;
    std::int64_t spanFiles = 0;
    std::int64_t currentSize = 0;
    // Capacity of one disc in bytes.
    std::int64_t dataSize = 0;
};

enum class SpanPlace : unsigned char {
    EarlierDisc, // counted on an earlier disc: passed over
    ThisDisc,    // placed: spanFiles and currentSize count it
    DiscFull,    // starts the next disc (spanNode is now its number); the walk stops
};

// The decision for the file numbered `number` in walk order (a fresh count
// from 1 for every disc).
SpanPlace PlaceSpanFile(DiscPlacement& disc, std::int64_t number, std::int64_t cost);

// The first file of a later disc: its folders are made on the disc first.
inline bool StartsLaterDisc(const DiscPlacement& disc, std::int64_t number)
{
    return disc.spanNode > 0 && number == disc.spanNode;
}

// What one disc holds, walked as its preparation walks it: folders in
// document order from the disc's start on (a folder met before the disc
// fills is made even when its files fall on a later disc), the folder chain
// of a later disc's first file, and the disc's files.
struct DiscContentVisitor {
    std::function<void(const CompilationElement& folder)> folder;
    // The folders of the first file's path, from the top down.
    std::function<void(const CompilationElement& file)> folderChain;
    std::function<void(const CompilationElement& file)> file;
};

// Walks one disc and leaves `disc` ready for the next one (currentSize is
// the caller's to reset). True when the disc filled and another follows.
// A file that fits no disc would start every later disc: runs refuse such
// compilations before any disc is walked.
bool WalkDiscContent(const CompilationElement& root, int fileSystem, DiscPlacement& disc,
                     const DiscContentVisitor& visitor);

} // namespace Quorvex
