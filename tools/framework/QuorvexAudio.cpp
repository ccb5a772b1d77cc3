// Audio properties of tracks, play times and previews, saving and ripping
// tracks, and the raw project's track layout.
#include <cstddef>

#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

namespace {

// Stands for a wrapper value the engine has no number for. EngineNumber also returns it for a
// value missing from the table, so callers test for one result.
constexpr int kNotInEngine = -1;

// The wrapper's encoder and bit-rate numbers differ from the engine's, whose
// numbers are the library's contract: each is turned into the engine's here.
template <class Wrapper>
struct EngineNumberOf {
    Wrapper wrapper;
    int engine;
};

// MP4 is the engine's AAC encoder, which writes an MP4 file for a name
// ending in .m4a or .mp4; there is no WMA encoder.
constexpr EngineNumberOf<TEncoderType> kEncoders[] = {
    {etMP3, KESTROM_ENCODER_MP3},        {etWMA, kNotInEngine},        {etAAC, KESTROM_ENCODER_AAC},
    {etOGG, KESTROM_ENCODER_OGG_VORBIS}, {etMP4, KESTROM_ENCODER_AAC}, {etOPUS, KESTROM_ENCODER_OPUS},
    {etFLAC, KESTROM_ENCODER_FLAC},
};

constexpr EngineNumberOf<TBitrateType> kBitrates[] = {
    {btVariable, KESTROM_BITRATE_VARIABLE},
    {btConstant, KESTROM_BITRATE_CONSTANT},
    {btAverage, KESTROM_BITRATE_AVERAGE},
};

// The array's length is deduced, so a table can gain rows without a change here. The first
// matching row decides.
template <class Wrapper, std::size_t N>
int EngineNumber(const EngineNumberOf<Wrapper> (&table)[N], Wrapper value)
{
    for (const auto& entry : table)
        if (entry.wrapper == value)
            return entry.engine;
    return kNotInEngine;
}

} // namespace

bool TQuorvexSDK::SetAudioFileProperty(const SdkString& sourceFilePath, const SdkString& title,
                                       const SdkString& performer, const SdkString& songWriter,
                                       const SdkString& composer, const SdkString& arranger, const SdkString& message,
                                       const SdkString& mcnIsrc, std::int32_t pause,
                                       const std::vector<std::int32_t>& indexes)
{
    // The record only borrows the memory of the strings and the vector, which the caller keeps
    // alive until this method returns. It must not be kept beyond the call.
    AudioFileProperty record{};
    record.SourceFilePath = sourceFilePath.c_str();
    record.Title = title.c_str();
    record.Performer = performer.c_str();
    record.SongWriter = songWriter.c_str();
    record.Composer = composer.c_str();
    record.Arranger = arranger.c_str();
    record.Message = message.c_str();
    record.MCN_ISRC = mcnIsrc.c_str();
    record.Pause = pause;
    // data() of an empty vector may or may not be null, so null is passed explicitly to go with an
    // IndexCount of 0.
    record.Indexes = indexes.empty() ? nullptr : indexes.data();
    record.IndexCount = static_cast<std::int32_t>(indexes.size());
    return Engine([&](const EngineEntryPoints& fn) { return fn.SetAudioFileProperty(record); });
}

std::int32_t TQuorvexSDK::GetPlayTime(const SdkString& fileName)
{
    CheckActive();
    std::int32_t seconds = 0;
    m_lastError = m_library.Fn().GetPlayTime(fileName.c_str(), &seconds);
    // A failure also gives 0, so a caller that must tell it from a play time of 0 has to look at
    // the last error.
    return m_lastError == 0 ? seconds : 0;
}

bool TQuorvexSDK::LoadBassPlugin(const SdkString& fileName)
{
    return Engine([&](const EngineEntryPoints& fn) { return fn.LoadBassPlugin(fileName.c_str()); });
}

bool TQuorvexSDK::PlayAudioFile(const SdkString& fileName)
{
    CheckActive();
    // A running preview is stopped first and the result of that stop is not looked at. The flag
    // then follows the new start alone, so a failed start leaves it false.
    if (m_audioPlaying)
        m_library.Fn().AudioFileStop();
    m_audioPlaying = CheckResult(m_library.Fn().PlayAudioFile(fileName.c_str()));
    return m_audioPlaying;
}

bool TQuorvexSDK::AudioFileStop()
{
    // Stopping when nothing plays counts as success and does not reach the engine, not even
    // through CheckActive.
    if (!m_audioPlaying)
        return true;
    CheckActive();
    m_audioPlaying = false;
    return CheckResult(m_library.Fn().AudioFileStop());
}

bool TQuorvexSDK::SaveTrackToFile(std::int32_t index, std::int32_t trackNumber, const SdkString& fileName,
                                  TFileFormat fileFormat)
{
    return Engine([&](const EngineEntryPoints& fn) {
        // The track number is passed on as 16 bits, so trackNumber must fit into that range.
        return fn.SaveTrackToFile(index, static_cast<std::int16_t>(trackNumber), fileName.c_str(), fileFormat);
    });
}

bool TQuorvexSDK::GrabAudioTrack(std::int32_t trackNumber, std::int32_t bitRate, std::int32_t minBitRate,
                                 std::int32_t maxBitRate, std::int32_t quality, const SdkString& savePath,
                                 TBitrateType bitrateType, TEncoderType encoderType, TTagExtraction tagExtraction)
{
    CheckActive();
    const int encoder = EngineNumber(kEncoders, encoderType);
    const int bitrate = EngineNumber(kBitrates, bitrateType);
    // Decided before any dialog opens. etMP4 becomes KESTROM_ENCODER_AAC and goes on, while etWMA
    // has no engine number and ends here with kErrSdkEncoderNotSupported.
    if (encoder == kNotInEngine || bitrate == kNotInEngine)
        return CheckResult(kErrSdkEncoderNotSupported);
    const EngineEntryPoints& fn = m_library.Fn();
    std::int32_t tags = -1;
    if (tagExtraction == teNetwork || tagExtraction == teCDTextNetwork || tagExtraction == teNetworkCDText) {
        std::int32_t handle = -1;
        // A nonzero result is not fatal: tags stays -1 and the rip goes on without network titles.
        // teNone and teCDText do not open the dialog at all.
        if (fn.TagsFromNetworkDialog(KESTROM_READ_DEVICE, &handle) == 0)
            tags = handle;
    }

    AudioGrabParameters record{};
    record.BitRate = bitRate;
    record.MinBitRate = minBitRate;
    record.MaxBitRate = maxBitRate;
    record.Quality = quality;
    record.BitrateType = static_cast<std::uint8_t>(bitrate);
    record.EncoderType = static_cast<std::uint8_t>(encoder);
    record.TagExtraction = tagExtraction;
    record.NetworkTagsHandle = tags;
    // The job reads the titles while it runs: the handle is closed when it
    // ends (the job-done callback), so it is in place before the job starts.
    if (tags != -1) {
        // Closes a handle still held from an earlier rip; overwriting the member would lose its
        // number and leave it open.
        CloseRipTagsHandle();
        m_ripTagsHandle = tags;
    }
    const bool started =
        CheckResult(fn.GrabAudioTrack(record, static_cast<std::int16_t>(trackNumber), savePath.c_str()));
    // After a failed start the handle is given back here instead of being left to the job-done
    // callback.
    if (!started)
        CloseRipTagsHandle();
    return started;
}

void TQuorvexSDK::CloseRipTagsHandle()
{
    // exchange takes the handle and leaves -1 in one step. The job-done callback and a failed
    // start can both come here, and just one of them gets the number to close.
    const std::int32_t handle = m_ripTagsHandle.exchange(-1);
    // Once the library is unloaded there is no function left to call, so the number is simply
    // dropped.
    if (handle != -1 && m_library.IsLoaded())
        m_library.Fn().CloseNetworkTagsHandle(handle);
}

bool TQuorvexSDK::AddRawTrack(std::int32_t number, std::int32_t index, TRawwriteTrackFormat format,
                              std::int32_t dataTypeMask, std::int32_t ignoreDataMask, std::int32_t startAddress,
                              std::int32_t length, std::int64_t offset)
{
    CheckActive();
    RAWTrack track{};
    track.Number = number;
    track.Index = index;
    track.Format = format;
    track.DataTypeMask = dataTypeMask;
    track.IgnoreDataMask = ignoreDataMask;
    track.StartAddress = startAddress;
    track.Length = length;
    track.Offset = offset;
    m_rawTracks.push_back(track);
    // The engine is given the whole list after each addition, not just the new track: a third call
    // hands over all three. data() is taken after push_back, which may have moved the vector's
    // storage.
    return CheckResult(m_library.Fn().SetRAWStructure(m_rawTracks.data(), RawTrackCount()));
}

bool TQuorvexSDK::ClearRawTracks()
{
    // The engine takes the new list with the next AddRawTrack.
    m_rawTracks.clear();
    return true;
}

bool TQuorvexSDK::SetRawDataFile(const SdkString& dataFile)
{
    // The braces zero every field not set below. The raw data file goes in through the same
    // AddFile entry point as other files, with only its path and spDontSavePath filled in.
    AddFileRecord record{};
    record.SourceFilePath = dataFile.c_str();
    record.SavePath = spDontSavePath;
    return Engine([&](const EngineEntryPoints& fn) { return fn.AddFile(record); });
}

void TQuorvexSDK::SetWriteCDTextInUnicode(bool value)
{
    CheckActive();
    m_library.Fn().SetWriteCDTextInUnicode(value ? 1 : 0);
}

} // namespace Quorvex
