// Conversions between the engine's records and the wrapper's types: file
// entries, attribute bits and packed dates.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/support/public/kestrom.h"
#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

enum TFileAttribute : std::uint8_t {
    ftReadOnly = 0,
    ftHidden = 1,
    ftSystem = 2,
    ftDirectory = 3,
    ftArchive = 4,
    ftAdvancedHidden = 5,
    ftAll = 6,
};
using TFileAttributes = EnumSet<TFileAttribute, std::uint8_t>;

struct TFileEntry {
    SdkString FileName;
    SdkString FilePath;
    SdkString FileOrigin;
    std::int32_t Address = 0;
    std::int64_t FileSize = 0;
    std::uint32_t FileSizeHigh = 0;
    std::uint32_t FileSizeLow = 0;
    TDateTime DateTime = 0;
    TDateTime CreationTime = 0;
    TDateTime AccessTime = 0;
    TFileAttributes Attrib;
    std::uint32_t UserParam = 0;
};
using TFileEntryArray = std::vector<TFileEntry>;

// The engine's attribute bits of a set (ftAll has no bit of its own), and
// back; bits without a member are dropped.
std::int32_t AttributesToEngine(TFileAttributes attributes);
TFileAttributes AttributesFromEngine(std::uint32_t bits);

// The engine's packed date of a date-time: all zero for no date (0 or
// below) or a year the record cannot hold; the year 4501 is written as 2024.
PackedDate DateTimeToEngine(TDateTime value);
// A packed date that is no valid date and time reads as the current local
// date and time.
TDateTime DateTimeFromEngine(const PackedDate& date);
// The local date and time now.
TDateTime Now();

// A date-time by its civil parts (no range check), and its parts back to
// the second; false for a value outside the years 1..9999.
struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
TDateTime Encode(int year, int month, int day, int hour, int minute, int second);
bool Decode(TDateTime value, CivilTime& time);

TFileEntry FileEntryFromEngine(const FileEntryRecord& entry);

// Folders of real discs nest a few dozen levels at most; a walk of a
// crafted session stops here rather than run out of stack.
inline constexpr int kMaxSessionFolderDepth = 256;
// A session entry's name that a walk may follow or list: not empty, not
// "." or "..", no path separator (a crafted disc may hold any of them).
bool IsWalkableName(const SdkString& name);

} // namespace Quorvex
