#include "engine/media/video/MpegBitstream.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kPackCode = 0xBA;
constexpr std::uint8_t kSystemHeaderCode = 0xBB;
constexpr std::uint8_t kPaddingCode = 0xBE;
constexpr std::uint8_t kAudio0Code = 0xC0;
constexpr std::uint8_t kAudio1Code = 0xC1;
constexpr std::uint8_t kVideo0Code = 0xE0;
// Codes from here on start a system-layer unit; below are video codes.
constexpr std::uint8_t kFirstSystemCode = 0xB9;

} // namespace

CMPEGBitstream::~CMPEGBitstream()
{
    Close();
}

bool CMPEGBitstream::Open(const KString& path, unsigned blockSize)
{
    Close();
    m_blockSize = std::clamp(blockSize, 1u, kBlockSize);
    m_errorLevel = 0;
    m_totalBytes = 0;
    m_blocksRead = 0;
    m_position = 0;
    m_length = 0;
    m_sourceDone = false;
    m_payloadLeft = 0;
    m_window = 0;
    m_validBits = 0;
    // A FIFO or a device would block the scan waiting for a writer.
    if (!m_file.OpenRegularForReading(path))
        return false;
    m_totalBlocks = m_file.GetSize() / m_blockSize;
    ReadBlock();
    m_programStream =
        m_length >= 4 && m_buffer[0] == 0 && m_buffer[1] == 0 && m_buffer[2] == 1 && m_buffer[3] == kPackCode;
    Refill();
    return true;
}

void CMPEGBitstream::Close()
{
    m_file.Close();
}

bool CMPEGBitstream::ReadBlock()
{
    m_position = 0;
    m_length = 0;
    if (m_sourceDone || !m_file.IsOpen() || LoadingStopped())
        return false;
    const int got = m_file.Read(m_buffer, m_blockSize);
    if (got > 0) {
        m_length = static_cast<unsigned>(got);
        m_totalBytes += m_length;
        ++m_blocksRead;
        OnProgress(m_totalBytes / m_blockSize, m_totalBlocks);
    }
    // The bytes of a short last block are still looked at; only loading
    // stops.
    if (got < static_cast<int>(m_blockSize))
        m_sourceDone = true;
    return m_length != 0;
}

bool CMPEGBitstream::RawWord(std::uint16_t& word)
{
    std::uint8_t high = 0, low = 0;
    if (!RawByte(high) || !RawByte(low))
        return false;
    word = static_cast<std::uint16_t>(high << 8 | low);
    return true;
}

bool CMPEGBitstream::SkipRaw(std::uint64_t n)
{
    while (n > 0) {
        if (m_position == m_length && !ReadBlock())
            return false;
        const unsigned step = static_cast<unsigned>(std::min<std::uint64_t>(n, m_length - m_position));
        m_position += step;
        n -= step;
    }
    return true;
}

bool CMPEGBitstream::ReadPackHeader()
{
    std::uint8_t first = 0;
    if (!RawByte(first))
        return false;
    OnPack();
    if ((first >> 6) == 1) {
        // MPEG-2: ten bytes, the last one giving the stuffing that follows.
        if (!SkipRaw(8))
            return false;
        std::uint8_t stuffing = 0;
        return RawByte(stuffing) && SkipRaw(stuffing & 7);
    }
    return SkipRaw(7); // MPEG-1: eight bytes
}

bool CMPEGBitstream::ReadVideoPacketHeader(std::uint16_t length)
{
    // The header is read into a buffer a byte at a time, never past the
    // packet: a header longer than its packet leaves no payload.
    std::uint8_t head[3 + 255] = {};
    unsigned have = 0;
    bool endOfFile = false;
    auto reach = [&](unsigned count) {
        while (have < count && have < length && have < sizeof head) {
            if (!RawByte(head[have])) {
                endOfFile = true;
                return false;
            }
            ++have;
        }
        return have >= count;
    };
    bool hasPts = false;
    std::uint32_t pts = 0;
    bool complete = false;
    if (reach(1) && (head[0] >> 6) == 2) {
        // MPEG-2: flags, flags, header data length, then the header data.
        if (reach(3) && reach(3u + head[2])) {
            complete = true;
            const unsigned ptsDts = head[1] >> 6;
            hasPts = (ptsDts == 2 || ptsDts == 3) && head[2] >= 5;
            const std::uint8_t* stamp = head + 3;
            pts = (std::uint32_t(stamp[0] >> 1 & 7) << 30) | (std::uint32_t(stamp[1]) << 22) |
                  (std::uint32_t(stamp[2] >> 1) << 15) | (std::uint32_t(stamp[3]) << 7) | (stamp[4] >> 1);
        }
    } else if (have == 1) {
        // MPEG-1: stuffing, a buffer size, then a time stamp form. It
        // carries no MPEG-2 header: no scan point comes from it.
        unsigned at = 0;
        while (head[at] == 0xFF && reach(at + 2))
            ++at;
        if (head[at] != 0xFF && (head[at] >> 6) == 1 && reach(at + 3))
            at += 2;
        if (have > at) {
            const unsigned form = head[at] >> 4;
            const unsigned size = form == 2 ? 5 : form == 3 ? 10 : 1;
            complete = reach(at + size);
        }
    }
    if (endOfFile)
        return false;
    OnVideoPacket(complete && hasPts, pts);
    m_payloadLeft = complete ? length - have : 0;
    return complete || SkipRaw(length - have);
}

bool CMPEGBitstream::NextVideoPayload()
{
    while (m_payloadLeft == 0) {
        // The next unit's start code; damage, and a video start code
        // outside a packet, are passed over byte by byte.
        std::uint32_t code = 0xFFFFFFFF;
        std::uint8_t byte = 0;
        do {
            if (!RawByte(byte))
                return false;
            code = code << 8 | byte;
        } while ((code >> 8) != 1 || byte < kFirstSystemCode);
        const std::uint8_t id = byte;
        if (id == kPackCode) {
            if (!ReadPackHeader())
                return false;
            continue;
        }
        if (id == kFirstSystemCode) // end of the program stream
            continue;
        std::uint16_t length = 0;
        if (!RawWord(length))
            return false;
        switch (id) {
        case kSystemHeaderCode: OnSystemHeader(); break;
        case kPaddingCode: OnPadding(length); break;
        case kAudio0Code:
        case kAudio1Code: OnAudioPacket(); break;
        case kVideo0Code:
            if (!ReadVideoPacketHeader(length))
                return false;
            continue;
        default: break;
        }
        if (!SkipRaw(length))
            return false;
    }
    return true;
}

void CMPEGBitstream::Refill()
{
    while (m_validBits <= 24) {
        if (m_programStream) {
            if (m_payloadLeft == 0 && !NextVideoPayload()) {
                m_payloadLeft = 0;
                if (m_validBits < 32)
                    m_errorLevel = kEndOfFile;
                return;
            }
            --m_payloadLeft;
        }
        std::uint8_t byte = 0;
        if (!RawByte(byte)) {
            // Nothing more to load: once no whole window is left, a start
            // code can no longer follow.
            if (m_validBits < 32)
                m_errorLevel = kEndOfFile;
            return;
        }
        m_window |= static_cast<std::uint32_t>(byte) << (24 - m_validBits);
        m_validBits += 8;
    }
}

void CMPEGBitstream::SkipBytes(unsigned n)
{
    while (n-- > 0 && m_errorLevel < kStopLevel)
        FlushBits(8);
}

void CMPEGBitstream::NextStartCode()
{
    FlushBits(m_validBits & 7);
    while (m_errorLevel < kStopLevel) {
        if ((m_window >> 8) == 0x000001 && m_validBits == 32)
            return;
        // While the packet and the buffer hold bytes the window stays full:
        // shift them in directly instead of through the refill.
        if (m_validBits == 32) {
            const unsigned inBuffer = m_length - m_position;
            const unsigned run =
                m_programStream ? static_cast<unsigned>(std::min<std::uint64_t>(inBuffer, m_payloadLeft)) : inBuffer;
            const std::uint8_t* p = m_buffer + m_position;
            const std::uint8_t* end = p + run;
            std::uint32_t window = m_window;
            while (p != end && (window >> 8) != 0x000001)
                window = (window << 8) | *p++;
            const auto used = static_cast<unsigned>(p - (m_buffer + m_position));
            m_position += used;
            if (m_programStream)
                m_payloadLeft -= used;
            m_window = window;
            if ((m_window >> 8) == 0x000001)
                return;
        }
        FlushBits(8);
    }
}
