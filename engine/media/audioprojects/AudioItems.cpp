/*
 * Supplies the data of an audio CD to the burn: decoded track audio and the repeating CD-Text
 * packs. Each item creates a reader on request, and the reader then delivers bytes through
 * successive Read calls. An AudioReader owns its decoder, counts down the track's size in m_left
 * and tells the host the outcome when it is destroyed. CD-Text is encoded once, when its item is
 * constructed, so later changes to the texts need a new item.
 */
#include "engine/media/audioprojects/AudioItems.h"

#include <algorithm>
#include <cstring>

#include "engine/filesys/FSObject.h"
#include "engine/media/audio/AudioDecoder.h"
#include "engine/media/cdtext/CDTextEncoder.h"
#include "engine/media/audioprojects/AudioAttribs.h"
#include "engine/media/audioprojects/AudioTrackList.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"

namespace Media {

namespace {

// Buffer units the decoder is opened with: one read block of 27 sectors.
constexpr unsigned kDecoderUnits = 63504;
constexpr std::int32_t kFirstPregapSector = -150;

CDTextEntry EntryOf(FileSys::FSObject& object)
{
    CDTextEntry entry;
    // GetAudioAttribs attaches an empty attribute to an object without one, so such an object
    // yields empty texts.
    const AudioAttribs& attribs = GetAudioAttribs(object);
    for (int tag = 0; tag < kCDTextTagCount; ++tag)
        entry.texts[static_cast<std::size_t>(tag)] = attribs.texts[static_cast<std::size_t>(tag)];
    return entry;
}

} // namespace

KString AudioTrackItem::GetName()
{
    const KString& path = m_track->GetSourcePath();
    return path.Mid(path.ReverseFind(u'/') + 1);
}

std::unique_ptr<Projects::IReader> AudioTrackItem::CreateReader(std::int32_t)
{
    // The start sector is ignored: a reader begins at the start of the source.
    std::unique_ptr<gBassLib::BDecoder> decoder = gBassLib::CreateDecoder(m_callbacks);
    decoder->SetSource(m_track->GetSourcePath());
    if (!decoder->Open(kDecoderUnits) || !decoder->Start()) {
        const KException failure(ErrCannotOpenFile,
                                 ReportFilledText(m_callbacks, ErrCannotOpenFile, {m_track->GetSourcePath()}));
        // No AudioReader exists yet to report from its destructor, so the host is told here before
        // the throw.
        if (m_callbacks)
            m_callbacks->OnAudioDecodeDone(m_track->GetSourcePath(), failure.code);
        throw failure;
    }
    return std::make_unique<AudioReader>(std::move(decoder), m_track, m_callbacks);
}

// Takes ownership of the decoder, already opened and started. The track and callbacks are borrowed
// and must outlive the reader, as the destructor still uses them.
AudioReader::AudioReader(std::unique_ptr<gBassLib::BDecoder> decoder, FileSys::File* track, CallBacks* callbacks)
    : m_decoder(std::move(decoder)), m_track(track), m_left(track->GetSize()), m_callbacks(callbacks)
{
}

AudioReader::~AudioReader()
{
    // The outcome is the recorded failure if there is one, success if the whole track was read,
    // and ErrGeneral if reading stopped early, as when a burn is abandoned.
    m_decoder->Stop();
    m_decoder->Close();
    if (m_callbacks)
        m_callbacks->OnAudioDecodeDone(m_track->GetSourcePath(), m_failure != ErrNone ? m_failure
                                                                 : m_left == 0        ? ErrNone
                                                                                      : ErrGeneral);
}

std::int32_t AudioReader::Read(void* buffer, std::uint32_t length)
{
    // Once the track is used up, m_left makes the length 0 and Read returns 0.
    length = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, m_left));
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    bool ended = false;
    // The decoder may give less than asked for, so it is called until the request is filled or it
    // reports no more.
    while (done < length) {
        int got = 0;
        if (!m_decoder->Read(out + done, length - done, &got)) {
            ended = true;
            break;
        }
        done += static_cast<std::uint32_t>(got);
    }
    m_decoded += done;
    // Damage is tested before the length check below, since a source that breaks off is short too
    // and would be reported as changed. A measured size of 0 can never exceed m_decoded, so an
    // unmeasured source passes that check.
    if (m_decoder->Failed())
        Fail(ErrInvalidFileFormat);
    // Fewer bytes than measured when the file was added: it was cut or
    // replaced since.
    if (const std::uint64_t measured = GetAudioAttribs(*m_track).sourceBytes; ended && m_decoded < measured)
        Fail(ErrSourceChanged, KString(u"it ended after ") + AudioSeconds(m_decoded) + u" of its " +
                                   AudioSeconds(measured) + u" of audio");
    // The source ended: the rest of the track is silence.
    std::memset(out + done, 0, length - done);
    // Silence counts as delivered. If 4704 bytes are left and the source ends properly after 3000,
    // 1704 zero bytes follow and m_left becomes 0.
    m_left -= length;
    if (m_callbacks) {
        const auto size = static_cast<double>(m_track->GetSize());
        // An empty track reports 1.0 instead of dividing by zero.
        const float fraction = size > 0 ? static_cast<float>(1.0 - static_cast<double>(m_left) / size) : 1.0f;
        m_callbacks->OnAudioDecoderProgress(fraction, m_track->GetSourcePath(), 0);
    }
    return static_cast<std::int32_t>(length);
}

void AudioReader::Fail(int code, const KString& change)
{
    // Must be set before the throw, because the destructor passes this code to the host.
    m_failure = code;
    KString text;
    if (!change.IsEmpty()) {
        text = ReportFilledText(m_callbacks, code, {m_track->GetSourcePath(), change});
    } else {
        text = m_track->GetSourcePath() + u": " + EngineText(m_callbacks, code);
        SendInfoText(m_callbacks, text, 0);
    }
    throw KException(code, text);
}

CDTextItem::CDTextItem(FileSys::Directory& root, std::uint8_t firstTrack, bool unicode)
{
    CDTextEntryList entries;
    entries.push_back(EntryOf(root));
    // The place in the list is the track number, with the disc at 0. For firstTrack 3, two empty
    // entries put the first track at position 3.
    for (int n = 1; n < firstTrack; ++n)
        entries.emplace_back();
    for (FileSys::FSObject* track : root)
        entries.push_back(EntryOf(*track));
    const CDTextEncoder encoder(entries, unicode);
    CDTextEncoder::ToRaw(encoder.Packs(), m_units);
}

std::unique_ptr<Projects::IReader> CDTextItem::CreateReader(std::int32_t startSector)
{
    // This test also keeps the subtraction below from going negative and wrapping to a huge count.
    // A start of -1150 gives 1000 sectors; a start of -150 gives a reader with none left.
    if (startSector >= kFirstPregapSector + 1 || m_units.empty())
        return nullptr;
    return std::make_unique<CDTextReader>(m_units, static_cast<std::uint32_t>(kFirstPregapSector - startSector));
}

std::int32_t CDTextReader::Read(void* buffer, std::uint32_t length)
{
    // Only whole sectors are delivered: a request for 1000 bytes yields at most 10 sectors, or 960
    // bytes.
    const std::uint32_t sectors = std::min(length / 96, m_sectorsLeft);
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t unit = 0; unit < sectors * 4; ++unit) {
        std::memcpy(out, m_units.data() + m_offset, kRawPackBytes);
        out += kRawPackBytes;
        m_offset += kRawPackBytes;
        // m_offset survives between calls, so the next Read continues with the following pack.
        // m_units must hold at least one pack and only whole ones, or the copy would run past its
        // end; CreateReader refuses an empty list.
        if (m_offset >= m_units.size())
            m_offset = 0;
    }
    m_sectorsLeft -= sectors;
    return static_cast<std::int32_t>(sectors * 96);
}

std::unique_ptr<Projects::IBurnItem> CreateAudioTrackItem(FileSys::File* track, CallBacks* callbacks)
{
    return std::make_unique<AudioTrackItem>(track, callbacks);
}

std::unique_ptr<Projects::IBurnItem> CreateCDTextItem(FileSys::Directory& root, std::uint8_t firstTrack, bool unicode)
{
    return std::make_unique<CDTextItem>(root, firstTrack, unicode);
}

} // namespace Media
