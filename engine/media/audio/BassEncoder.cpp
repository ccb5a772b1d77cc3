/*
 * Encodes CD audio into MP3, AAC, Ogg Vorbis, Opus or FLAC files through FFmpeg. Each output file
 * has a session, and samples pass through it from the resampler to a fifo, then in frames of the
 * encoder's size to the codec and on to the container. The file grows under a .part name and takes
 * its final name once everything has been flushed and closed, so a failed or discarded session
 * leaves no half-written file under the final name. A command line describing the same settings is
 * built alongside as text; the encoding itself takes its options from the parameters.
 */
#include "engine/media/audio/BassEncoder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "engine/media/audio/FfmpegLibrary.h"

#include "engine/media/audio/PcmSource.h"
#include "engine/support/errors/EngineErrors.h"

namespace Media {

namespace {

std::atomic<bool> g_unavailable{false};

enum BitrateType : std::uint8_t {
    kVariable = KESTROM_BITRATE_VARIABLE,
    kConstant = KESTROM_BITRATE_CONSTANT,
    kAverage = KESTROM_BITRATE_AVERAGE,
};

// What each kind is made with: FFmpeg's encoder and the container.
struct KindTraits {
    const char* encoder;
    const char* container;
};

KindTraits TraitsOf(EncoderKind kind, const KString& path)
{
    switch (kind) {
    case EncoderKind::Mp3: return {"libmp3lame", "mp3"};
    case EncoderKind::Aac: {
        // An .m4a or .mp4 name asks for the MP4 file that carries tags; any
        // other name gets a raw AAC stream.
        const KString lower = path.Right(4).Upper();
        // Despite its name, lower holds the last four characters in upper case, so the test
        // ignores case: "song.m4a" gives ".M4A" and the "ipod" container.
        const bool mp4 = lower == KString(".M4A") || lower == KString(".MP4");
        return {"aac", mp4 ? "ipod" : "adts"};
    }
    case EncoderKind::OggVorbis: return {"libvorbis", "ogg"};
    case EncoderKind::Opus: return {"libopus", "opus"};
    case EncoderKind::Flac: return {"flac", "flac"};
    }
    // Reached for a value outside the enumeration; StartFile filters those with KnownKind before a
    // session is made.
    return {nullptr, nullptr};
}

bool KnownKind(std::uint8_t type)
{
    // Relies on Flac having the highest value of the kinds. A kind numbered after it would be
    // turned away until this test changes.
    return type <= static_cast<std::uint8_t>(EncoderKind::Flac);
}

// The tag options of the Ogg encoders' and the MP3 encoder's command lines.
KString OggTagOptions(const EncoderTags& t)
{
    return KString::Formatted(u" --title \"%ls\" --album \"\" --artist \"%ls\" --comment \"%ls\" --date \"%ls\" "
                              u"--tg \"%ls\"",
                              t.title.WideStr(), t.artist.WideStr(), t.comment.WideStr(), t.year.WideStr(),
                              t.genre.WideStr());
}

KString Mp3TagOptions(const EncoderTags& t)
{
    return KString::Formatted(u" --tt \"%ls\" --ta \"%ls\" --tl \"\" --ty \"%ls\" --tc \"%ls\" --tg \"%ls\" "
                              u"--id3v2-only --ignore-tag-errors",
                              t.title.WideStr(), t.artist.WideStr(), t.year.WideStr(), t.comment.WideStr(),
                              t.genre.WideStr());
}

KString BuildCommandLine(const AudioGrabParameters& p, const EncoderTags& t)
{
    // Keep each case in step with ApplySettings, which sets the same choices on the codec. A
    // bitrate type a kind has no form for falls out of the switch and gives an empty string.
    switch (p.EncoderType) {
    case static_cast<std::uint8_t>(EncoderKind::Flac):
        return KString::Formatted(u"--compression-level-%i --tag=\"TITLE=%ls\" --tag=\"ARTIST=%ls\" "
                                  u"--tag=\"COMMENT=%ls\" --tag=\"YEAR=%ls\" --tag=\"GENRE=%ls\"",
                                  p.Quality, t.title.WideStr(), t.artist.WideStr(), t.comment.WideStr(),
                                  t.year.WideStr(), t.genre.WideStr());
    case static_cast<std::uint8_t>(EncoderKind::OggVorbis):
        if (p.BitrateType == kConstant)
            return KString::Formatted(u"-b %i --managed", p.BitRate) + OggTagOptions(t);
        if (p.BitrateType == kVariable)
            return KString::Formatted(u"-m %i -M %i", p.MinBitRate, p.MaxBitRate) + OggTagOptions(t);
        break;
    case static_cast<std::uint8_t>(EncoderKind::Mp3):
        if (p.BitrateType == kConstant)
            return KString::Formatted(u"-b %i", p.BitRate) + Mp3TagOptions(t);
        if (p.BitrateType == kVariable)
            return KString::Formatted(u"-V 0 -v --vbr-new -b %i -B %i", p.MinBitRate, p.MaxBitRate) + Mp3TagOptions(t);
        if (p.BitrateType == kAverage)
            return KString::Formatted(u"--abr %i", p.BitRate) + Mp3TagOptions(t);
        break;
    case static_cast<std::uint8_t>(EncoderKind::Aac):
        // The record holds kilobits and this option takes bits: 128 becomes "--bitrate 128000".
        // The AAC forms carry no tag options.
        if (p.BitrateType == kConstant)
            return KString::Formatted(u"--vbr 0 --bitrate %i", p.BitRate * 1000);
        if (p.BitrateType == kVariable)
            return KString::Formatted(u"--vbr %i", p.Quality);
        break;
    case static_cast<std::uint8_t>(EncoderKind::Opus):
        if (p.BitrateType == kVariable || p.BitrateType == kConstant)
            return KString::Formatted(u"--cvbr --bitrate %i --comp %i", p.BitRate, p.Quality) + OggTagOptions(t);
        break;
    default: break;
    }
    return KString();
}

// The tags under the names each format's readers know them by; empty
// texts are left out.
void SetTags(AVDictionary** metadata, EncoderKind kind, const EncoderTags& t)
{
    const bool vorbisComments = kind == EncoderKind::OggVorbis || kind == EncoderKind::Opus;
    const bool flac = kind == EncoderKind::Flac;
    const std::pair<const char*, const KString*> tags[] = {
        {flac || vorbisComments ? "TITLE" : "title", &t.title},
        {flac || vorbisComments ? "ARTIST" : "artist", &t.artist},
        {flac || vorbisComments ? "COMMENT" : "comment", &t.comment},
        {flac             ? "YEAR"
         : vorbisComments ? "DATE"
                          : "date",
         &t.year},
        {flac || vorbisComments ? "GENRE" : "genre", &t.genre},
    };
    // av_dict_set copies key and text when its flags are 0, so the tags need not outlive this
    // call.
    for (const auto& [key, text] : tags)
        if (!text->IsEmpty())
            Ffmpeg().av_dict_set(metadata, key, text->Utf8Str(), 0);
}

} // namespace

bool BassEncoderAvailable()
{
    // Reports the test switch alone; whether FFmpeg can be loaded is found out in StartFile.
    return !g_unavailable.load();
}

void SetEncoderUnavailableForTesting(bool unavailable)
{
    g_unavailable = unavailable;
}

// One output file being encoded.
struct BassEncoder::Session {
    // Owned by the session, as are the objects below except stream, which belongs to output and is
    // freed with it.
    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<std::uint8_t*> planes; // converted samples before the fifo
    // Samples per channel that planes can hold.
    int planeCapacity = 0;
    // Samples per channel handed to the encoder at a time.
    int frameSize = 0;
    // Timestamp of the next frame, counted in samples because the codec's time base is one over
    // the sample rate.
    std::int64_t nextPts = 0;
    // Set while a .part file exists that the destructor has to remove; empty before it is opened
    // and after the rename.
    std::string partPath;
    std::string finalPath;
    // Stays set after the first failed write, so later writes and Finish refuse.
    bool failed = false;

    // Also runs for a session whose Start failed halfway, so pointers may still be null, which
    // these FFmpeg calls accept. The output is closed before its .part file is removed.
    ~Session()
    {
        // av_samples_alloc makes one block for all planes and the first pointer is its start, so
        // freeing that one frees them all.
        if (!planes.empty())
            Ffmpeg().av_freep(&planes[0]);
        Ffmpeg().av_audio_fifo_free(fifo);
        Ffmpeg().av_frame_free(&frame);
        Ffmpeg().av_packet_free(&packet);
        Ffmpeg().swr_free(&resampler);
        Ffmpeg().avcodec_free_context(&codec);
        if (output) {
            Ffmpeg().avio_closep(&output->pb);
            Ffmpeg().avformat_free_context(output);
        }
        if (!partPath.empty())
            std::remove(partPath.c_str());
    }

    bool SetUpCodec(const AVCodec* encoder, const AudioGrabParameters& p, EncoderKind kind)
    {
        codec = Ffmpeg().avcodec_alloc_context3(encoder);
        if (!codec)
            return false;
        codec->sample_rate = kCdSampleRate;
        // Prefers 44100, then 48000, then the encoder's first rate. For a zero-ended list of
        // 32000, 48000, 44100 the choice moves through all three and ends at 44100; for 44100,
        // 48000 it stays at 44100.
        if (encoder->supported_samplerates) {
            codec->sample_rate = encoder->supported_samplerates[0];
            for (const int* r = encoder->supported_samplerates; *r; ++r)
                if (*r == kCdSampleRate || (*r == 48000 && codec->sample_rate != kCdSampleRate))
                    codec->sample_rate = *r;
        }
        codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        if (encoder->sample_fmts)
            for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == AV_SAMPLE_FMT_S16)
                    codec->sample_fmt = *f; // CD audio as it is, where the encoder takes it
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (Ffmpeg().av_channel_layout_copy(&codec->ch_layout, &stereo) < 0)
            return false;
        // Makes one tick equal one sample, which nextPts depends on.
        codec->time_base = AVRational{1, codec->sample_rate};
        codec->thread_count = 1;
        // Options and flags have to be in place before avcodec_open2, which reads them.
        ApplySettings(p, kind);
        // Such containers keep the codec's headers once in the file header instead of in the
        // stream. This needs output to have been allocated already.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (Ffmpeg().avcodec_open2(codec, encoder, nullptr) < 0)
            return false;
        // Read after opening, since the encoder fills in frame_size then. Encoders that take
        // frames of varying length get 4096 samples at a time.
        frameSize = (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || codec->frame_size <= 0
                        ? 4096
                        : codec->frame_size;
        return true;
    }

    // The settings the command line stands for, as the encoder's options.
    void ApplySettings(const AudioGrabParameters& p, EncoderKind kind)
    {
        // Rates in the record are kilobits and the codec wants bits, so 320 becomes 320000; the
        // 64-bit factor also makes the product 64-bit.
        const std::int64_t kbit = 1000;
        // A copy: the packed record's field cannot be bound to std::clamp's reference.
        const int quality = p.Quality;
        switch (kind) {
        case EncoderKind::Flac: codec->compression_level = std::clamp(quality, 0, 12); break;
        case EncoderKind::Mp3:
            if (p.BitrateType == kConstant) {
                codec->bit_rate = p.BitRate * kbit;
            } else if (p.BitrateType == kVariable) {
                codec->flags |= AV_CODEC_FLAG_QSCALE; // -V 0: the best variable quality
                codec->global_quality = 0;
                codec->rc_min_rate = p.MinBitRate * kbit;
                codec->rc_max_rate = p.MaxBitRate * kbit;
            } else if (p.BitrateType == kAverage) {
                codec->bit_rate = p.BitRate * kbit;
                // "abr" is a private option of the MP3 encoder, so it goes to priv_data; bit_rate
                // then serves as the average to aim for.
                Ffmpeg().av_opt_set_int(codec->priv_data, "abr", 1, 0);
            }
            break;
        case EncoderKind::Aac:
            if (p.BitrateType == kConstant) {
                codec->bit_rate = p.BitRate * kbit;
            } else if (p.BitrateType == kVariable) {
                // Variable modes 1-5 as the encoder's quality scale (0.4-2).
                codec->flags |= AV_CODEC_FLAG_QSCALE;
                // FF_QP2LAMBDA is 118, so mode 1 gives 47, mode 3 gives 141 and mode 5 gives 236
                // after truncation. Values outside 1 to 5 take the nearer end.
                codec->global_quality = static_cast<int>(std::clamp(quality, 1, 5) * 0.4 * FF_QP2LAMBDA);
            }
            break;
        case EncoderKind::OggVorbis:
            if (p.BitrateType == kConstant) {
                codec->bit_rate = p.BitRate * kbit; // managed around the rate
            } else if (p.BitrateType == kVariable) {
                // Variable Vorbis is given limits and no target rate, like -m and -M on the
                // command line.
                codec->rc_min_rate = p.MinBitRate * kbit;
                codec->rc_max_rate = p.MaxBitRate * kbit;
            }
            break;
        case EncoderKind::Opus:
            if (p.BitrateType == kVariable || p.BitrateType == kConstant) {
                codec->bit_rate = p.BitRate * kbit;
                codec->compression_level = std::clamp(quality, 0, 10);
                // Matches --cvbr: the rate varies but is held close to bit_rate. Both accepted
                // bitrate types use it.
                Ffmpeg().av_opt_set(codec->priv_data, "vbr", "constrained", 0);
            }
            break;
        }
    }

    bool Start(const AudioGrabParameters& p, const EncoderTags& tags, const KString& path)
    {
        const EncoderKind kind = static_cast<EncoderKind>(p.EncoderType);
        const KindTraits traits = TraitsOf(kind, path);
        const AVCodec* encoder = Ffmpeg().avcodec_find_encoder_by_name(traits.encoder);
        finalPath = path.Utf8Str();
        const std::string part = finalPath + ".part";
        // The container is named outright because the .part ending tells FFmpeg nothing about the
        // format. A null encoder means the loaded FFmpeg was built without it.
        if (!encoder || Ffmpeg().avformat_alloc_output_context2(&output, nullptr, traits.container, part.c_str()) < 0)
            return false;
        stream = Ffmpeg().avformat_new_stream(output, nullptr);
        if (!stream || !SetUpCodec(encoder, p, kind) ||
            Ffmpeg().avcodec_parameters_from_context(stream->codecpar, codec) < 0)
            return false;
        // A request to the container, which may settle on another time base when the header is
        // written; Encode rescales for that reason.
        stream->time_base = codec->time_base;
        // Containers differ in whether they write the file's tags or the stream's, so both get
        // them. This must come before the header is written.
        SetTags(&output->metadata, kind, tags);
        SetTags(&stream->metadata, kind, tags);
        if (Ffmpeg().avio_open(&output->pb, part.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        // Recorded once the file is open, so an earlier failure does not make the destructor
        // delete a file this session never opened.
        partPath = part;
        if (Ffmpeg().avformat_write_header(output, nullptr) < 0)
            return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Output format first, then input: 16-bit interleaved stereo at the CD rate. It runs even
        // when both sides match, so Convert has one path for all encoders.
        if (Ffmpeg().swr_alloc_set_opts2(&resampler, &codec->ch_layout, codec->sample_fmt, codec->sample_rate, &stereo,
                                         AV_SAMPLE_FMT_S16, kCdSampleRate, 0, nullptr) < 0 ||
            Ffmpeg().swr_init(resampler) < 0)
            return false;
        // The size is a starting point; the fifo grows when a write needs more room.
        fifo = Ffmpeg().av_audio_fifo_alloc(codec->sample_fmt, codec->ch_layout.nb_channels, frameSize * 2);
        frame = Ffmpeg().av_frame_alloc();
        packet = Ffmpeg().av_packet_alloc();
        return fifo && frame && packet;
    }

    // Converts CD audio (none: the resampler's tail) into the fifo.
    bool Convert(const std::uint8_t* data, int samples)
    {
        // An upper bound that includes samples the resampler still holds from earlier calls, so
        // the output below cannot overrun the planes.
        const int room = Ffmpeg().swr_get_out_samples(resampler, samples);
        if (room < 0)
            return false;
        // The buffer is kept between calls and replaced only when a larger one is needed.
        if (room > planeCapacity) {
            if (!planes.empty())
                Ffmpeg().av_freep(&planes[0]);
            planes.assign(static_cast<std::size_t>(codec->ch_layout.nb_channels), nullptr);
            if (Ffmpeg().av_samples_alloc(planes.data(), nullptr, codec->ch_layout.nb_channels, room, codec->sample_fmt,
                                          0) < 0)
                return false;
            planeCapacity = room;
        }
        const std::uint8_t* input[1] = {data};
        // A null input asks the resampler for the samples it has held back. Interleaved input
        // needs a single pointer, whatever the channel count.
        const int made = Ffmpeg().swr_convert(resampler, planes.data(), room, data ? input : nullptr, samples);
        return made >= 0 && Ffmpeg().av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes.data()), made) == made;
    }

    bool Encode(AVFrame* input)
    {
        // A null frame tells the encoder that no more input follows, and the loop below then
        // collects its remaining packets.
        if (Ffmpeg().avcodec_send_frame(codec, input) < 0)
            return false;
        for (;;) {
            const int got = Ffmpeg().avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, AVERROR_EOF that it is fully flushed.
            // Emptying it each time leaves it ready to accept the next frame.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            Ffmpeg().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the same one serves for
            // the next round.
            if (Ffmpeg().av_interleaved_write_frame(output, packet) < 0)
                return false;
        }
    }

    // Encodes whole frames from the fifo; `all` also the last short one.
    bool Drain(bool all)
    {
        // With a frameSize of 1152 and 3000 samples waiting, two frames are encoded and 696
        // samples stay for the next call; with all set they go out as a short third frame.
        while (Ffmpeg().av_audio_fifo_size(fifo) >= frameSize || (all && Ffmpeg().av_audio_fifo_size(fifo) > 0)) {
            const int samples = std::min(frameSize, Ffmpeg().av_audio_fifo_size(fifo));
            // The encoder may still hold the previous buffer, so each round drops the reference
            // and gets a new one. Unreferencing also resets the fields, so they are filled in
            // again before av_frame_get_buffer, which sizes the buffer from them.
            Ffmpeg().av_frame_unref(frame);
            frame->nb_samples = samples;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            if (Ffmpeg().av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 ||
                Ffmpeg().av_frame_get_buffer(frame, 0) < 0)
                return false;
            if (Ffmpeg().av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), samples) != samples)
                return false;
            frame->pts = nextPts;
            nextPts += samples;
            if (!Encode(frame))
                return false;
        }
        return true;
    }

    bool Write(const std::uint8_t* data, unsigned length)
    {
        // Only whole 4-byte sample frames are converted; bytes left over at the end of length are
        // ignored.
        if (failed || !Convert(data, static_cast<int>(length / kCdFrameBytes)) || !Drain(false))
            failed = true;
        return !failed;
    }

    bool Finish()
    {
        // The order empties each stage into the next: resampler, fifo with its short last frame,
        // encoder, then the trailer. Closing is checked too, since buffered data may fail to reach
        // the disk only then.
        if (failed || !Convert(nullptr, 0) || !Drain(true) || !Encode(nullptr) ||
            Ffmpeg().av_write_trailer(output) < 0 || Ffmpeg().avio_closep(&output->pb) < 0)
            return false;
        // Until this succeeds the destructor still deletes the .part file, so a failed rename
        // leaves no output behind.
        if (std::rename(partPath.c_str(), finalPath.c_str()) != 0)
            return false;
        partPath.clear();
        return true;
    }
};

BassEncoder::BassEncoder(const AudioGrabParameters& parameters, const EncoderTags& tags)
    : m_parameters(parameters), m_tags(tags), m_commandLine(BuildCommandLine(parameters, tags))
{
}

BassEncoder::~BassEncoder()
{
    // Completes a file still being written, and its error code is lost here. Call Stop first to
    // learn the result, or Discard to drop the file.
    Stop();
}

int BassEncoder::StartFile(const KString& path)
{
    // Answers ErrNone without opening a session, so no file is made.
    if (!BassEncoderAvailable() || !KnownKind(m_parameters.EncoderType))
        return ErrNone;
    if (!LoadFfmpeg())
        return ErrFileNotOpened;
    auto session = std::make_unique<Session>();
    if (!session->Start(m_parameters, m_tags, path))
        return ErrFileNotOpened;
    // Replacing a session destroys it unfinished, so Stop must come first if its file is to be
    // kept. A failed Start returns above and leaves the earlier session in place.
    m_session = std::move(session);
    return ErrNone;
}

int BassEncoder::Write(const void* data, unsigned length)
{
    if (!BassEncoderAvailable())
        return ErrNone;
    if (!m_session || !m_session->Write(static_cast<const std::uint8_t*>(data), length))
        return ErrGeneral;
    return ErrNone;
}

void BassEncoder::Discard()
{
    // Destroys the session without Finish, so its .part file is removed and nothing appears under
    // the final name.
    m_session.reset();
}

int BassEncoder::Stop()
{
    // With nothing open this succeeds, so the destructor may call it after an explicit Stop or
    // Discard.
    if (!m_session)
        return ErrNone;
    const bool finished = m_session->Finish();
    // The session goes whether or not it finished; after a failure this is what removes the .part
    // file.
    m_session.reset();
    return finished ? ErrNone : ErrWriteFailed;
}

} // namespace Media
