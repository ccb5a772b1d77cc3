// Profile numbers of GET CONFIGURATION: what kind of medium a drive holds
// (the current profile) and which kinds it can handle. The engine maps them
// to its medium types; the software recorder reports them.
#pragma once

#include <cstdint>

namespace MmcProfile {

inline constexpr std::uint16_t None = 0x0000;
inline constexpr std::uint16_t CdRom = 0x0008;
inline constexpr std::uint16_t CdR = 0x0009;
inline constexpr std::uint16_t CdRw = 0x000A;
inline constexpr std::uint16_t DvdRom = 0x0010;
inline constexpr std::uint16_t DvdMinusR = 0x0011;
inline constexpr std::uint16_t DvdRam = 0x0012;
inline constexpr std::uint16_t DvdMinusRwRestricted = 0x0013;
inline constexpr std::uint16_t DvdMinusRwSequential = 0x0014;
inline constexpr std::uint16_t DvdMinusRDualLayerSequential = 0x0015;
inline constexpr std::uint16_t DvdMinusRDualLayerJump = 0x0016;
inline constexpr std::uint16_t DvdPlusRw = 0x001A;
inline constexpr std::uint16_t DvdPlusR = 0x001B;
inline constexpr std::uint16_t DdCdRom = 0x0020;
inline constexpr std::uint16_t DdCdR = 0x0021;
inline constexpr std::uint16_t DdCdRw = 0x0022;
inline constexpr std::uint16_t DvdPlusRwDualLayer = 0x002A;
inline constexpr std::uint16_t DvdPlusRDualLayer = 0x002B;
inline constexpr std::uint16_t BdRom = 0x0040;
inline constexpr std::uint16_t BdRSequential = 0x0041;
inline constexpr std::uint16_t BdRRandom = 0x0042;
inline constexpr std::uint16_t BdRe = 0x0043;
inline constexpr std::uint16_t HdDvdRom = 0x0050;
inline constexpr std::uint16_t HdDvdR = 0x0051;
inline constexpr std::uint16_t HdDvdRam = 0x0052;
inline constexpr std::uint16_t HdDvdRw = 0x0053;
inline constexpr std::uint16_t HdDvdRDualLayer = 0x0058;
inline constexpr std::uint16_t HdDvdRwDualLayer = 0x005A;

} // namespace MmcProfile
