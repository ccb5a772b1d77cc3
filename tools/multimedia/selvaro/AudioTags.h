// Artist and title from an audio file's own tags: ID3, RIFF INFO, MP4
// items, Vorbis comments and the other forms FFmpeg's demuxers read.
#pragma once

#include <string>

namespace Selvaro {

struct AudioTags {
    std::string artist, title;
};

// Empty texts when the file has no such tags or cannot be opened.
AudioTags ReadAudioTags(const std::string& path);

} // namespace Selvaro
