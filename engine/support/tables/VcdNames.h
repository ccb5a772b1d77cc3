#pragma once

// Folder and file names of Video CD and Super Video CD structures.
namespace VcdName {
inline constexpr char16_t Vcd[] = u"VCD";
inline constexpr char16_t Svcd[] = u"SVCD";
inline constexpr char16_t MpegAv[] = u"MPEGAV";
inline constexpr char16_t Mpeg2[] = u"MPEG2";
inline constexpr char16_t Segment[] = u"SEGMENT";
inline constexpr char16_t Ext[] = u"EXT";
inline constexpr char16_t Cdi[] = u"CDI";
// The word GAP between two line feeds.
inline constexpr char16_t Gap[] = u"\nGAP\n";
} // namespace VcdName
