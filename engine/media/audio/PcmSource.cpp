/*
 * Decodes an audio file on demand into a byte buffer of CD samples. Read empties State::pending
 * and calls Pump when it runs dry; Pump moves packets from the demuxer to the decoder until a
 * frame comes out, and TakeFrame resamples that frame into pending. State owns the file and the
 * FFmpeg objects, and its ended and failed flags stop further pumping. LoadFfmpeg has to succeed
 * before a State is created, because even its destructor calls through the function table.
 */
#include "engine/media/audio/PcmSource.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

#include "engine/media/audio/FfmpegLibrary.h"
#include "engine/support/files/KFile.h"
#include "engine/support/files/KStat.h"

namespace Media {

namespace {

// What the resampler was set up for; a stream may change it midway.
struct InputShape {
    int rate = 0;
    int format = -1;
    AVChannelLayout layout{};

    bool Matches(const AVFrame& frame) const
    {
        return frame.sample_rate == rate && frame.format == format &&
               Ffmpeg().av_channel_layout_compare(&frame.ch_layout, &layout) == 0;
    }
};

// FFmpeg prints every damaged frame to standard error; the engine reports
// what fails through its own results. A host that set its own level keeps it.
void QuietLibraryMessages()
{
    // AV_LOG_INFO is FFmpeg's default, so another level means the host chose it. Running once also
    // leaves alone a level the host sets later.
    static std::once_flag once;
    std::call_once(once, [] {
        if (Ffmpeg().av_log_get_level() == AV_LOG_INFO)
            Ffmpeg().av_log_set_level(AV_LOG_FATAL);
    });
}

constexpr int kIoBufferBytes = 65536;

// FFmpeg reads the file the engine opened, never a path of its own: what it
// decodes is the regular file that was checked.
int ReadFromFile(void* opaque, std::uint8_t* buffer, int size)
{
    // FFmpeg expects the end of the file as AVERROR_EOF, not as a read of 0 bytes.
    const int n = static_cast<KFile*>(opaque)->Read(buffer, static_cast<unsigned>(size));
    if (n < 0)
        return AVERROR(EIO);
    return n == 0 ? AVERROR_EOF : n;
}

std::int64_t SeekInFile(void* opaque, std::int64_t offset, int whence)
{
    auto* file = static_cast<KFile*>(opaque);
    // A size query, not a move: the file position must stay where it is.
    if (whence & AVSEEK_SIZE)
        return static_cast<std::int64_t>(file->GetSize());
    // The force flag may be combined with the origin and would defeat the comparisons below.
    whence &= ~AVSEEK_FORCE;
    const int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : -1;
    if (origin < 0 || file->Seek(offset, origin) != 0)
        return AVERROR(EINVAL);
    return file->Tell();
}

} // namespace

struct PcmSource::State {
    KFile file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    InputShape shape;
    bool draining = false; // the file is read to its end, the decoder is emptied
    bool ended = false;
    bool failed = false;
    std::vector<std::uint8_t> pending; // converted bytes not yet delivered
    std::size_t pendingAt = 0;

    // The body runs before the members are destroyed, so the file is still open while FFmpeg lets
    // go of it. The free functions accept pointers that are still null, which lets a half-finished
    // Open end here too.
    ~State()
    {
        Ffmpeg().swr_free(&resampler);
        Ffmpeg().av_frame_free(&frame);
        Ffmpeg().av_packet_free(&packet);
        Ffmpeg().avcodec_free_context(&codec);
        Ffmpeg().avformat_close_input(&format);
        // Closing the format leaves a caller-supplied io alone, so it is freed here. The buffer is
        // taken from io because FFmpeg may have replaced the one Open allocated.
        if (io) {
            Ffmpeg().av_freep(&io->buffer);
            Ffmpeg().avio_context_free(&io);
        }
        Ffmpeg().av_channel_layout_uninit(&shape.layout);
    }

    // The file is open; the path only names it (its extension helps probing).
    bool Open(const char* path)
    {
        auto* buffer = static_cast<std::uint8_t*>(Ffmpeg().av_malloc(kIoBufferBytes));
        if (!buffer)
            return false;
        io = Ffmpeg().avio_alloc_context(buffer, kIoBufferBytes, 0, &file, &ReadFromFile, nullptr, &SeekInFile);
        if (!io) {
            Ffmpeg().av_freep(&buffer);
            return false;
        }
        format = Ffmpeg().avformat_alloc_context();
        if (!format)
            return false;
        // Set before opening, so that FFmpeg reads through the callbacks instead of opening the
        // path.
        format->pb = io;
        // On failure this frees the context and nulls format, so the destructor does not free it
        // twice.
        if (Ffmpeg().avformat_open_input(&format, path, nullptr, nullptr) < 0)
            return false;
        if (Ffmpeg().avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        stream = Ffmpeg().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (static_cast<int>(i) != stream)
                format->streams[i]->discard = AVDISCARD_ALL;
        codec = Ffmpeg().avcodec_alloc_context3(decoder);
        if (!codec || Ffmpeg().avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0)
            return false;
        codec->thread_count = 1;
        if (Ffmpeg().avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        packet = Ffmpeg().av_packet_alloc();
        frame = Ffmpeg().av_frame_alloc();
        return packet && frame;
    }

    bool SetUpResampler(const AVFrame& input)
    {
        AVChannelLayout layout{};
        // The resampler needs a definite layout: one channel without a layout becomes mono, and a
        // count of 0 is taken as stereo.
        if (input.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || input.ch_layout.nb_channels == 0)
            Ffmpeg().av_channel_layout_default(&layout,
                                               input.ch_layout.nb_channels > 0 ? input.ch_layout.nb_channels : 2);
        else if (Ffmpeg().av_channel_layout_copy(&layout, &input.ch_layout) < 0)
            return false;
        Ffmpeg().swr_free(&resampler);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int made =
            Ffmpeg().swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kCdSampleRate, &layout,
                                         static_cast<AVSampleFormat>(input.format), input.sample_rate, 0, nullptr);
        Ffmpeg().av_channel_layout_uninit(&layout);
        if (made < 0 || Ffmpeg().swr_init(resampler) < 0)
            return false;
        Ffmpeg().av_channel_layout_uninit(&shape.layout);
        shape.rate = input.sample_rate;
        shape.format = input.format;
        // Keeps the frame's own layout, not the substituted one. Matches compares against raw
        // frames, so storing the default would rebuild the resampler for each frame without a
        // layout.
        return Ffmpeg().av_channel_layout_copy(&shape.layout, &input.ch_layout) >= 0;
    }

    // Converts `count` input samples (none: the resampler's tail) into pending.
    bool Convert(const std::uint8_t** input, int count)
    {
        // An upper bound that includes samples the resampler still holds. The buffer grows by that
        // much and is then cut to what was made: 1,058 samples keep 4,232 bytes.
        const int room = Ffmpeg().swr_get_out_samples(resampler, count);
        if (room < 0)
            return false;
        if (pendingAt > 0 && pendingAt == pending.size()) {
            pending.clear();
            pendingAt = 0;
        }
        const std::size_t used = pending.size();
        pending.resize(used + std::size_t(room) * kCdFrameBytes);
        std::uint8_t* out = pending.data() + used;
        const int made = Ffmpeg().swr_convert(resampler, &out, room, input, count);
        if (made < 0)
            return false;
        pending.resize(used + std::size_t(made) * kCdFrameBytes);
        return true;
    }

    bool TakeFrame()
    {
        if (!resampler || !shape.Matches(*frame)) {
            // A changed stream: what the old resampler still holds comes first.
            if (resampler && !Convert(nullptr, 0))
                return false;
            if (!SetUpResampler(*frame))
                return false;
        }
        // extended_data reaches the planes of planar audio with more than 8 channels, which data
        // cannot hold.
        const bool ok = Convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        Ffmpeg().av_frame_unref(frame);
        return ok;
    }

    // One step of demuxing and decoding; false when nothing more comes.
    bool Pump()
    {
        // Receiving comes before sending: a decoder that answers EAGAIN has no frame left and can
        // take the next packet.
        for (;;) {
            const int received = Ffmpeg().avcodec_receive_frame(codec, frame);
            if (received == 0)
                return TakeFrame() || Fail();
            if (received == AVERROR_EOF) {
                // The resampler's tail goes into pending although false is returned; Read looks
                // there before it stops.
                if (resampler && !Convert(nullptr, 0))
                    return Fail();
                ended = true;
                return false;
            }
            if (received != AVERROR(EAGAIN))
                return Fail();
            if (draining)
                return Fail(); // a drained decoder must end with EOF
            const int read = Ffmpeg().av_read_frame(format, packet);
            if (read == AVERROR_EOF) {
                draining = true;
                // A null packet starts draining, so the frames the decoder holds back still come
                // out.
                if (Ffmpeg().avcodec_send_packet(codec, nullptr) < 0)
                    return Fail();
                continue;
            }
            if (read < 0)
                return Fail();
            int sent = 0;
            if (packet->stream_index == stream)
                sent = Ffmpeg().avcodec_send_packet(codec, packet);
            Ffmpeg().av_packet_unref(packet);
            if (sent < 0)
                return Fail();
        }
    }

    bool Fail()
    {
        failed = true;
        return false;
    }
};

PcmSource::PcmSource() = default;

// Defined here because unique_ptr needs the complete State to delete it.
PcmSource::~PcmSource() = default;

bool PcmSource::Open(const KString& path)
{
    Close();
    m_refusal = KString();
    if (!LoadFfmpeg())
        return false;
    QuietLibraryMessages();
    // Stays local until it is fully open, so a failed Open leaves the source closed.
    auto state = std::make_unique<State>();
    if (!state->file.OpenRegularForReading(path)) {
        // A missing file fails KStat and leaves the refusal empty; a directory or FIFO gets the
        // message.
        struct stat status {};
        if (KStat(path, &status) == 0 && !S_ISREG(status.st_mode))
            m_refusal = KString(u"\"") + path + KString(u"\": it is not a regular file");
        return false;
    }
    if (!state->Open(path.Utf8Str()))
        return false;
    m_state = std::move(state);
    return true;
}

void PcmSource::Close()
{
    m_state.reset();
}

bool PcmSource::IsOpen() const
{
    return m_state != nullptr;
}

std::size_t PcmSource::Read(std::uint8_t* destination, std::size_t length)
{
    if (!m_state)
        return 0;
    State& s = *m_state;
    // Rounds down to whole stereo samples: 10 becomes 8, and a length below 4 returns 0 as the end
    // does.
    length -= length % kCdFrameBytes;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t available = s.pending.size() - s.pendingAt;
        if (available > 0) {
            const std::size_t n = std::min(available, length - done);
            std::memcpy(destination + done, s.pending.data() + s.pendingAt, n);
            s.pendingAt += n;
            done += n;
            continue;
        }
        s.pending.clear();
        s.pendingAt = 0;
        // A successful Pump may add no bytes while the resampler fills, so the loop simply tries
        // again.
        if (s.ended || s.failed || !s.Pump()) {
            if (s.pending.empty())
                break;
        }
    }
    return done;
}

bool PcmSource::Ended() const
{
    // Can still be false after a Read filled exactly by the last bytes, as the end is noticed by
    // the next Pump.
    return m_state && m_state->ended && m_state->pendingAt == m_state->pending.size();
}

bool PcmSource::Failed() const
{
    return m_state && m_state->failed;
}

bool CountPlayTime(const KString& path, double& seconds, KString* refusal)
{
    PcmSource source;
    if (!source.Open(path)) {
        if (refusal)
            *refusal = source.Refusal();
        return false;
    }
    std::vector<std::uint8_t> scratch(1 << 16);
    std::uint64_t bytes = 0;
    while (const std::size_t n = source.Read(scratch.data(), scratch.size()))
        bytes += n;
    if (source.Failed())
        return false;
    // 1,764,000 bytes give 10 seconds. On failure seconds is left untouched.
    seconds = static_cast<double>(bytes) / kCdBytesPerSecond;
    return true;
}

} // namespace Media
