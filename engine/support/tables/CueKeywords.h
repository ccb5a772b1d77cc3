/*
 * Holds fixed UTF-16 text as null-terminated arrays, so an array has one element more than its
 * text: FILE is 4 units in an array of 5. Being inline, each constant is one object across the
 * source files that include it.
 */
#pragma once

// Keywords and separators of CUE sheet text, shared by its reader and writer.
namespace CueKeyword {
inline constexpr char16_t Catalog[] = u"CATALOG";
inline constexpr char16_t CdTextFile[] = u"CDTEXTFILE";
inline constexpr char16_t File[] = u"FILE";
inline constexpr char16_t Binary[] = u"BINARY";
// Raw data like BINARY, but with the high byte of each sample first.
inline constexpr char16_t Motorola[] = u"MOTOROLA";
inline constexpr char16_t Aiff[] = u"AIFF";
inline constexpr char16_t Wave[] = u"WAVE";
inline constexpr char16_t Mp3[] = u"MP3";
inline constexpr char16_t Track[] = u"TRACK";
inline constexpr char16_t Audio[] = u"AUDIO";
inline constexpr char16_t Cdg[] = u"CDG";
// In this and the next five keywords the number after the slash is the sector size in bytes.
inline constexpr char16_t Mode1_2048[] = u"MODE1/2048";
inline constexpr char16_t Mode1_2352[] = u"MODE1/2352";
inline constexpr char16_t Mode2_2336[] = u"MODE2/2336";
inline constexpr char16_t Mode2_2352[] = u"MODE2/2352";
inline constexpr char16_t Cdi_2336[] = u"CDI/2336";
inline constexpr char16_t Cdi_2352[] = u"CDI/2352";
inline constexpr char16_t Flags[] = u"FLAGS";
inline constexpr char16_t Dcp[] = u"DCP";
// Named differently from its text because a C++ identifier can't begin with a digit.
inline constexpr char16_t FourChannel[] = u"4CH";
inline constexpr char16_t Pre[] = u"PRE";
inline constexpr char16_t Scms[] = u"SCMS";
inline constexpr char16_t Index[] = u"INDEX";
inline constexpr char16_t Isrc[] = u"ISRC";
inline constexpr char16_t Performer[] = u"PERFORMER";
inline constexpr char16_t Songwriter[] = u"SONGWRITER";
inline constexpr char16_t Title[] = u"TITLE";
inline constexpr char16_t Pregap[] = u"PREGAP";
inline constexpr char16_t Postgap[] = u"POSTGAP";
inline constexpr char16_t Rem[] = u"REM";

inline constexpr char16_t Quote[] = u"\"";
// Two units, carriage return then line feed, whatever the host's own line ending is.
inline constexpr char16_t LineEnd[] = u"\r\n";
inline constexpr char16_t Blank[] = u" ";
// Indent of the lines that belong to a track.
inline constexpr char16_t TrackIndent[] = u"   ";
} // namespace CueKeyword
