// The wrapper's own enumerations, sets and texts, shared by its units and
// the tools. Byte layouts the engine sees live only in kestrom.h.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Quorvex {

using SdkString = std::u16string;

// The one exception the wrapper raises; its message is one of the texts below.
class EQuorvexSDK : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Wrapper error codes, kept in LastError beside the engine's own codes.
inline constexpr std::int32_t kErrSdkNotInitialized = 4096;
inline constexpr std::int32_t kErrSdkLibraryNotFound = 4097;
inline constexpr std::int32_t kErrSdkExportsMissing = 4098;
inline constexpr std::int32_t kErrSdkEncoderNotSupported = 4099;

inline constexpr const char* kTextNotInitialized = "SDK DLL is not initialized";
inline constexpr const char* kTextLibraryNotFound = "SDK DLL file not found";
inline constexpr const char* kTextExportsMissing = "Structure error in SDK DLL: functions not found";
inline constexpr const char* kTextEncoderNotSupported = "The SDK DLL has no encoder for this format";
inline constexpr const char* kTextOnlyOneInstance = "Only one instance of internal module can be active at a time";
inline constexpr const char* kTextMustBeActive = "internal module must be active for this function";

// The engine library's file name unless the tool names another.
inline constexpr const char* kDefaultEngineLibrary = "libKestrom.so";

enum TASPIType : std::uint8_t { atInternal = 0, atWinASPI = 1, atFrogASPI = 2 };
enum TInfoTextLevel : std::uint8_t { ilInfo = 0, ilLowDebug = 1, ilMediumDebug = 2, ilHighDebug = 3 };

// A set over a small enumeration, kept as bits.
template <class Enum, class Bits = std::uint32_t>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<Enum> members)
    {
        for (Enum member : members)
            Include(member);
    }
    constexpr bool Contains(Enum member) const { return (m_bits >> static_cast<unsigned>(member)) & 1u; }
    constexpr void Include(Enum member) { m_bits |= static_cast<Bits>(Bits{1} << static_cast<unsigned>(member)); }
    constexpr void Exclude(Enum member) { m_bits &= static_cast<Bits>(~(Bits{1} << static_cast<unsigned>(member))); }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr Bits ToBits() const { return m_bits; }
    static constexpr EnumSet FromBits(Bits bits)
    {
        EnumSet set;
        set.m_bits = bits;
        return set;
    }
    constexpr bool operator==(const EnumSet&) const = default;

private:
    Bits m_bits = 0;
};

// Date and time as days since 30 December 1899 (local wall clock), the
// fraction being the time of day; 0 or below means no date.
using TDateTime = double;

} // namespace Quorvex
