#include "tools/multimedia/selvaro/AudioTags.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace Selvaro {

namespace {

std::string Tag(const AVDictionary* tags, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

// The container's tags first; Ogg and some others keep them on the stream.
std::string FindTag(const AVFormatContext& file, const char* key)
{
    std::string value = Tag(file.metadata, key);
    for (unsigned i = 0; value.empty() && i < file.nb_streams; ++i)
        if (file.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            value = Tag(file.streams[i]->metadata, key);
    return value;
}

} // namespace

AudioTags ReadAudioTags(const std::string& path)
{
    AVFormatContext* file = nullptr;
    // The headers hold the tags: no packet is read.
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return {};
    AudioTags tags{FindTag(*file, "artist"), FindTag(*file, "title")};
    avformat_close_input(&file);
    return tags;
}

} // namespace Selvaro
