// The ripping tool's rules without a window: a track row and its caption,
// the file name a caption becomes, the status line, sorting, the output
// formats and the rip options with their keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/framework/QuorvexAudioTypes.h"
#include "tools/framework/SettingsFile.h"

namespace Ruskelt {

// One audio track of the disc in the chosen drive.
struct TrackRow {
    std::string caption;
    std::int64_t bytes = 0; // sectors x 2352
    int number = 0;
    std::string performer, title; // the track's CD-Text
    std::int64_t startSector = 0;
    bool selected = false;
};

// "Track 07".
std::string TrackText(int number);
// The CD-Text name of a track: "performer - title", the title, or "Track07"
// when both are empty.
std::string TagName(const std::string& performer, const std::string& title, int number);
// The caption a row takes: with useTags the tag name, else "Track 07".
std::string RowCaption(const TrackRow& row, bool useTags);
// The file name (without extension) a caption is written to: CD-Text comes
// from the disc, so path separators are dropped and a name that would be
// empty or only dots becomes "Track 07".
std::string SafeFileName(const std::string& caption, int number);

// Translated words of the status line.
struct StatusWords {
    std::string bytes = "bytes", kb = "KB", mb = "MB", selected = "Selected:", tracks = "Tracks:";
};
// The status line for the rows and their selection.
std::string StatusText(const std::vector<TrackRow>& rows, const StatusWords& words);

// Sorts by column (0 name, 1 size largest first, 2 type, 3 none); reversed
// turns each order round. Rows keep their own data.
void SortRows(std::vector<TrackRow>& rows, int column, bool reversed);

enum class OutputFormat : int { MP3 = 0, AAC = 1, OGG = 2, FLAC = 3, WAV = 4 };
// ".mp3", ".aac", ".ogg", ".flac", ".wav"; empty for other values.
std::string FormatExtension(int format);
// The encoder a format is ripped with (not WAV).
Quorvex::TEncoderType FormatEncoder(int format);
// kbit/s of a bit-rate index; other indexes give 320.
int BitrateOf(int index);

// The options of the options dialog, kept in section "Korvane".
struct RipOptions {
    bool lowRead = false;
    int format = 0;
    int bitrate = 5;
    int quality = 0;
    bool cueCDText = true;
    bool tags = true;
    bool name = true;
    bool cueTracks = false;
};

RipOptions ReadRipOptions(const Quorvex::TSettingsFile& file);
// In the order LowRead, GrabFormat, GrabBitrate, CueCDText, Tags, GrabName,
// Quality, CueTracks.
void WriteRipOptions(Quorvex::TSettingsFile& file, const RipOptions& options);

// "name(1).ext", "name(2).ext", ... the first that does not exist; the
// path itself when all up to 100000 exist.
std::string UniqueFileName(const std::string& path);

// "hh:nn:ss".
std::string ElapsedText(int seconds);

} // namespace Ruskelt
