#pragma once

#include "engine/support/public/kestrom.h"

namespace Projects {

using AudioFileProperty = ::AudioFileProperty;

// Per-track and per-disc audio settings (CD-Text, MCN/ISRC, pauses,
// indexes) of a project that writes audio tracks; the media exports reach
// it by a checked cast.
class ISupportAudioProperties {
public:
    virtual ~ISupportAudioProperties() = default;
    // 0 or an engine code (9 unknown track, 169/170 bad code, 173/174 bad
    // indexes).
    virtual int SetAudioFileProperty(const AudioFileProperty& property) = 0;
    virtual void SetWriteCDTextInUnicode(bool unicode) = 0;
    virtual bool GetWriteCDTextInUnicode() = 0;
};

} // namespace Projects
