// The fake's audio, ripping and raw-track exports: they log the records the
// wrapper builds, field by field.
#include <string>

#include "engine/support/public/kestrom.h"
#include "tests/fakeengine/FakeEngineState.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using FakeEngine::Narrow;
using std::to_string;

namespace {

// Different from 0, so a handle that was passed on can be told in the log from a field left at
// zero.
constexpr int32_t kNetworkTagsHandle = 9;

// Takes the fields already joined, since the records here need separators of their own inside a
// field. It ends in the same log and the same configured results as the other exports.
std::int32_t Log(const char* name, const std::string& fields)
{
    return FakeEngine::Record(std::string(name) + "(" + fields + ")", name);
}

} // namespace

FAKE_EXPORT int32_t SetAudioFileProperty(AudioFileProperty p)
{
    // Joined with ':' so that the list stays one field between commas: 0, 150 and 300 become
    // "0:150:300".
    std::string indexes;
    // A null list gives an empty field even if the count isn't 0; the count is logged separately,
    // so the two cases can be told apart.
    for (int32_t i = 0; p.Indexes && i < p.IndexCount; ++i)
        indexes += (i ? ":" : "") + to_string(p.Indexes[i]);
    return Log("SetAudioFileProperty", Narrow(p.SourceFilePath) + "," + Narrow(p.Title) + "," + Narrow(p.Performer) +
                                           "," + Narrow(p.MCN_ISRC) + "," + to_string(p.Pause) + "," +
                                           to_string(p.IndexCount) + "," + indexes + "," + to_string(p.PauseInFrames));
}

FAKE_EXPORT int32_t GetPlayTime(const char16_t* path, int32_t* seconds)
{
    *seconds = 215;
    // The play time is 215 seconds for any path, and it is written even when a failure is
    // configured.
    return Log("GetPlayTime", Narrow(path));
}

FAKE_EXPORT int32_t LoadBassPlugin(const char16_t* path)
{
    return Log("LoadBassPlugin", Narrow(path));
}

FAKE_EXPORT int32_t PlayAudioFile(const char16_t* path)
{
    return Log("PlayAudioFile", Narrow(path));
}

FAKE_EXPORT int32_t SaveTrackToFile(int32_t device, int32_t track, const char16_t* path, int32_t format)
{
    return Log("SaveTrackToFile",
               to_string(device) + "," + to_string(track) + "," + Narrow(path) + "," + to_string(format));
}

FAKE_EXPORT int32_t TagsFromNetworkDialog(int32_t device, int32_t* handle)
{
    const int32_t code = Log("TagsFromNetworkDialog", to_string(device));
    // The handle is written only on success; after a failure the caller's variable keeps its old
    // value.
    if (code == 0)
        *handle = kNetworkTagsHandle;
    return code;
}

FAKE_EXPORT int32_t CloseNetworkTagsHandle(int32_t handle)
{
    return Log("CloseNetworkTagsHandle", to_string(handle));
}

FAKE_EXPORT int32_t GrabAudioTrack(AudioGrabParameters p, int32_t track, const char16_t* outputPath)
{
    // The eight fields of the record come first, then the track and the path. Tests compare the
    // text, so changing this order changes what they must expect.
    return Log("GrabAudioTrack", to_string(p.BitRate) + "," + to_string(p.MinBitRate) + "," + to_string(p.MaxBitRate) +
                                     "," + to_string(p.Quality) + "," + to_string(p.BitrateType) + "," +
                                     to_string(p.EncoderType) + "," + to_string(p.TagExtraction) + "," +
                                     to_string(p.NetworkTagsHandle) + "," + to_string(track) + "," +
                                     Narrow(outputPath));
}

FAKE_EXPORT int32_t SetRAWStructure(const RAWTrack* tracks, int32_t count)
{
    // The count leads, then each track follows after a ';' with its eight fields joined by ':'.
    // Two tracks give "2;1:...;2:...", if they are numbered 1 and 2.
    std::string fields = to_string(count);
    // With a count of 0 the array is never read, and the log shows just "SetRAWStructure(0)".
    for (int32_t i = 0; i < count; ++i) {
        const RAWTrack& t = tracks[i];
        fields += ";" + to_string(t.Number) + ":" + to_string(t.Index) + ":" + to_string(t.Format) + ":" +
                  to_string(t.DataTypeMask) + ":" + to_string(t.IgnoreDataMask) + ":" + to_string(t.StartAddress) +
                  ":" + to_string(t.Length) + ":" + to_string(t.Offset);
    }
    return Log("SetRAWStructure", fields);
}

FAKE_EXPORT int32_t SetWriteCDTextInUnicode(int32_t unicode)
{
    return Log("SetWriteCDTextInUnicode", to_string(unicode));
}
