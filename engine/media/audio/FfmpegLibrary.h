// FFmpeg's functions as the audio layer calls them, resolved from its
// libraries the first time a file is decoded or encoded. Loading the engine
// then does not load FFmpeg and the hundred libraries it pulls in, which a
// host that only burns or reads discs never needs.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Media {

// The one list from which both the table and its loading are built: a user passes a macro as X and
// has it applied to each name. An entry has to be spelled exactly as the headers declare the
// function, because it serves as a C++ identifier, as the field's name and, quoted, as the symbol
// to look up. It must also be exported by one of the opened libraries; a macro or a header-only
// inline function cannot be resolved. A single name that is not found makes LoadFfmpeg return
// false, which costs the whole table and not just that call.
#define KORVANE_FFMPEG_FUNCTIONS(X)                                                                                    \
    X(av_audio_fifo_alloc)                                                                                             \
    X(av_audio_fifo_free)                                                                                              \
    X(av_audio_fifo_read)                                                                                              \
    X(av_audio_fifo_size)                                                                                              \
    X(av_audio_fifo_write)                                                                                             \
    X(av_channel_layout_compare)                                                                                       \
    X(av_channel_layout_copy)                                                                                          \
    X(av_channel_layout_default)                                                                                       \
    X(av_channel_layout_uninit)                                                                                        \
    X(av_dict_set)                                                                                                     \
    X(av_find_best_stream)                                                                                             \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_get_buffer)                                                                                             \
    X(av_frame_unref)                                                                                                  \
    X(av_freep)                                                                                                        \
    X(av_interleaved_write_frame)                                                                                      \
    X(av_log_get_level)                                                                                                \
    X(av_log_set_level)                                                                                                \
    X(av_malloc)                                                                                                       \
    X(av_opt_set)                                                                                                      \
    X(av_opt_set_int)                                                                                                  \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_rescale_ts)                                                                                            \
    X(av_packet_unref)                                                                                                 \
    X(av_read_frame)                                                                                                   \
    X(av_samples_alloc)                                                                                                \
    X(av_write_trailer)                                                                                                \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_find_encoder_by_name)                                                                                    \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_from_context)                                                                                 \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_receive_packet)                                                                                          \
    X(avcodec_send_frame)                                                                                              \
    X(avcodec_send_packet)                                                                                             \
    X(avformat_alloc_context)                                                                                          \
    X(avformat_alloc_output_context2)                                                                                  \
    X(avformat_close_input)                                                                                            \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_free_context)                                                                                           \
    X(avformat_new_stream)                                                                                             \
    X(avformat_open_input)                                                                                             \
    X(avformat_write_header)                                                                                           \
    X(avio_alloc_context)                                                                                              \
    X(avio_closep)                                                                                                     \
    X(avio_context_free)                                                                                               \
    X(avio_open)                                                                                                       \
    X(swr_alloc_set_opts2)                                                                                             \
    X(swr_convert)                                                                                                     \
    X(swr_free)                                                                                                        \
    X(swr_get_out_samples)                                                                                             \
    X(swr_init)

// Holds one pointer per listed function under the function's own name, so a call such as
// Ffmpeg().av_frame_alloc() differs from a direct one only in its prefix. The fields start as
// null, and Resolve assigns the struct as a whole, so the shared table holds either no pointers or
// the full set. Nothing here tests for null: code that runs without a successful LoadFfmpeg, a
// destructor included, would call a null pointer. The struct owns nothing, so copying it is cheap
// and needs no cleanup.
struct FfmpegFunctions {
// Turns a name into a field with the type of the declared function: av_frame_alloc becomes
// decltype(&::av_frame_alloc) av_frame_alloc = nullptr. The leading :: makes the lookup start in
// the global scope, where the C headers put the function; without it the name would clash with the
// field being declared. Since the type comes from the headers, a wrong argument is a compile error
// just as in a direct call. decltype does not evaluate its operand, so this adds no link-time
// reference to FFmpeg.
#define KORVANE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    // Expands to the fields in list order. The list has no separators, so the macro handed to it
    // must end its own statement, as the semicolon after nullptr does. The helper is undefined
    // right afterwards because macros ignore struct and namespace scope and would reach whatever
    // includes this header. The list macro stays defined, since FfmpegLibrary.cpp applies it again
    // to look the functions up; a new entry gets both its field and its lookup from that one edit.
    KORVANE_FFMPEG_FUNCTIONS(KORVANE_FFMPEG_POINTER)
#undef KORVANE_FFMPEG_POINTER
};

// Loads the libraries once; false when one of them or one function is
// missing (audio files then fail to open, as an unreadable file does).
bool LoadFfmpeg();
// The functions; only valid after LoadFfmpeg returned true.
const FfmpegFunctions& Ffmpeg();

} // namespace Media
