// The job steps that read one track of the disc in the read device: ripping
// an audio track into an encoded file, saving a track as a WAVE, ISO, BIN
// (with its CUE sheet) or MPEG file, and playing an audio track on the
// sound device.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/drive/jobs/ITask.h"
#include "engine/support/public/kestrom.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace DrvLib {
class MMDevice;
}

namespace Media {

// The texts of a title lookup, by the network-tags handle a host got from
// it; the engine interface supplies them.
class INetworkTrackTags {
public:
    virtual ~INetworkTrackTags() = default;
    // False when the tag cannot be read (the text is then left alone).
    virtual bool GetTrackTag(int handle, int track, int tag, KString& text) = 0;
    virtual void CloseHandle(int handle) = 0;
};

// Where the tags of a rip come from (TagExtraction).
enum TagSource : std::uint8_t {
    kTagsNone = 0,
    kTagsCDText = 1,
    kTagsNetwork = 2,
    kTagsNetworkThenCDText = 3,
    kTagsCDTextThenNetwork = 4,
};

// File formats of SaveTrackToFile.
enum TrackFileFormat : int { kTrackWave = 0, kTrackIso = 1, kTrackBin = 2, kTrackMpeg = 3 };

// The rip of one audio track. `spinDownDevice` (may be null) is a second
// handle on the drive that stops the disc two seconds after the rip unless
// the next rip starts first.
std::unique_ptr<Projects::ITask> CreateAudioGrabbingTask(const AudioGrabParameters& parameters, std::uint16_t track,
                                                         const KString& outputPath, CallBacks* callbacks,
                                                         INetworkTrackTags* networkTags,
                                                         std::unique_ptr<DrvLib::MMDevice> spinDownDevice);

// Whether the track may be saved in the format: 0, 1 (drive not ready, BIN
// of a disc that is no CD, a format that does not fit the track's mode) or
// the track query's code.
int CheckTrackForSave(int format, std::uint16_t track, DrvLib::MMDevice& device);
std::unique_ptr<Projects::ITask> CreateSaveTrackTask(std::uint16_t track, int format, const KString& outputPath,
                                                     CallBacks* callbacks);

std::unique_ptr<Projects::ITask> CreateAudioTrackPlayTask(std::uint16_t track, CallBacks* callbacks);

// A spin-down still waiting is dropped (at engine shutdown).
void CancelPendingSpinDown();

} // namespace Media
