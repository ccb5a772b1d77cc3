// Encodes CD audio into MP3, AAC, Ogg Vorbis, Opus or FLAC through FFmpeg's
// encoders. The settings of a rip come as the encoder command line the
// ripping options stand for (kept as text, it is what the log shows); the
// settings themselves go to the encoder as its options and the tags into the
// format's metadata, never through a command line.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/support/text/KString.h"
#include "engine/support/public/kestrom.h"

namespace Media {

enum class EncoderKind : std::uint8_t {
    Mp3 = KESTROM_ENCODER_MP3,
    Aac = KESTROM_ENCODER_AAC,
    OggVorbis = KESTROM_ENCODER_OGG_VORBIS,
    Opus = KESTROM_ENCODER_OPUS,
    Flac = KESTROM_ENCODER_FLAC,
};

struct EncoderTags {
    KString artist;
    KString title;
    KString comment;
    KString genre;
    KString year;
};

// The encoders are part of the engine; only the switch below makes them
// report themselves missing (for the paths that answer "not found").
bool BassEncoderAvailable();
void SetEncoderUnavailableForTesting(bool unavailable);

class BassEncoder {
public:
    BassEncoder(const AudioGrabParameters& parameters, const EncoderTags& tags);
    ~BassEncoder();
    BassEncoder(const BassEncoder&) = delete;
    BassEncoder& operator=(const BassEncoder&) = delete;

    // The encoder's command line for these settings; empty for settings the
    // encoder has no line for (it then runs with its defaults).
    const KString& CommandLine() const { return m_commandLine; }

    // 0, or 16 when the output cannot be created. The file appears under
    // its name only once Stop has finished it.
    int StartFile(const KString& path);
    // 0, or an error code when the encoder refused the data.
    int Write(const void* data, unsigned length);
    // Finishes and closes the file: 0, or an error code when it could not
    // be finished (the unfinished file is removed).
    int Stop();
    // Ends an unfinished file: nothing is left under the file's name.
    void Discard();

private:
    struct Session;

    AudioGrabParameters m_parameters;
    EncoderTags m_tags;
    KString m_commandLine;
    std::unique_ptr<Session> m_session;
};

} // namespace Media
