// The audio-file operations behind the engine's media exports: each gives
// 164 when the decoding library is missing, 15 when the file cannot be
// decoded or played; a path that is no regular file is also reported to
// the host by name.
#pragma once

#include <cstdint>

#include "engine/support/text/KString.h"

class CallBacks;

namespace Media {

// Size of the file as CD audio: whole frames, at least one sector;
// `pcmBytes`, when given, gets the bytes of CD audio the file decodes to.
int AudioFileSizeOnDisc(const KString& path, std::uint64_t& bytes, CallBacks* callbacks = nullptr,
                        std::uint64_t* pcmBytes = nullptr);
int AudioFilePlayTime(const KString& path, int& seconds, CallBacks* callbacks = nullptr);
int AudioFilePrecisePlayTime(const KString& path, double& seconds, CallBacks* callbacks = nullptr);
int AudioFilePlay(const KString& path, CallBacks* callbacks = nullptr);
int AudioFileStopPlayback();
// 184 when the plug-in does not load.
int AudioPluginLoad(const KString& path);

} // namespace Media
