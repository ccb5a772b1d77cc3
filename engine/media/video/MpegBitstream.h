// A big-endian bit reader over the video of an MPEG file, read in blocks
// of one Mode 2 form 2 payload (2324 bytes).
//
// A program stream (the file starts with a pack header) is taken apart
// here: packs, system headers and packets are walked by their lengths and
// reported through the hooks, and only the payload of video stream 0 goes
// into the 32-bit window. So a start code split over two packets is still
// found, and bytes of audio packets that happen to look like one are not.
// Any other file is read as a bare video stream.
#pragma once

#include <cstdint>

#include "discformat/SectorSizes.h"
#include "engine/support/files/KFile.h"

class CMPEGBitstream {
public:
    static constexpr unsigned kBlockSize = DiscFormat::kForm2DataSize;
    // Reached once no byte of video is left; every scanning loop stops at
    // kStopLevel or above.
    static constexpr int kEndOfFile = 101;
    static constexpr int kStopLevel = 50;

    CMPEGBitstream() = default;
    virtual ~CMPEGBitstream();
    CMPEGBitstream(const CMPEGBitstream&) = delete;
    CMPEGBitstream& operator=(const CMPEGBitstream&) = delete;

    // Opens the file and loads the first block and the window; false when
    // the file cannot be opened.
    bool Open(const KString& path, unsigned blockSize = kBlockSize);
    void Close();

    std::uint32_t GetBits(int n)
    {
        const std::uint32_t value = ShowBits(n);
        FlushBits(n);
        return value;
    }
    std::uint32_t ShowBits(int n) const { return n == 0 ? 0 : m_window >> (32 - n); }
    void FlushBits(int n)
    {
        if (n >= 32) {
            m_window = 0;
            m_validBits = 0;
        } else {
            m_window <<= n;
            m_validBits -= n;
        }
        if (m_validBits <= 24)
            Refill();
    }
    // The whole window; 32 new bits follow.
    std::uint32_t GetBits32()
    {
        const std::uint32_t value = m_window;
        ReloadWindow();
        return value;
    }
    // Drops the window and loads the next 32 bits.
    void ReloadWindow() { FlushBits(32); }
    std::uint8_t GetByte() { return static_cast<std::uint8_t>(GetBits(8)); }
    std::uint16_t GetWord() { return static_cast<std::uint16_t>(GetBits(16)); }
    void SkipBytes(unsigned n);
    // Moves to the next byte boundary, then byte by byte until the window
    // starts with 00 00 01 or the error level stops the scan.
    void NextStartCode();

    int GetErrorLevel() const { return m_errorLevel; }
    std::uint64_t GetTotalBytesRead() const { return m_totalBytes; }
    std::uint64_t GetTotalBlocks() const { return m_totalBlocks; }

protected:
    // After every block read: blocks read so far and blocks of the file.
    virtual void OnProgress(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
    // The program stream as it is walked.
    virtual void OnPack() {}
    virtual void OnSystemHeader() {}
    virtual void OnPadding(std::uint16_t length) { (void)length; }
    virtual void OnAudioPacket() {}
    // A packet of video stream 0; its MPEG-2 header's time stamp when it
    // has one (90 kHz ticks, kept to 32 bits).
    virtual void OnVideoPacket(bool hasPts, std::uint32_t pts) { (void)hasPts, (void)pts; }
    // Asked before every block read: true ends the stream there, so a long
    // run without start codes cannot keep a stopped scan reading.
    virtual bool LoadingStopped() const { return false; }

private:
    // Tops the window up to more than 24 valid bits while video is left.
    void Refill();
    bool ReadBlock();
    // The next byte of the file; false at its end.
    bool RawByte(std::uint8_t& byte)
    {
        if (m_position == m_length && !ReadBlock())
            return false;
        byte = m_buffer[m_position++];
        return true;
    }
    bool RawWord(std::uint16_t& word);
    bool SkipRaw(std::uint64_t n);
    // Walks program-stream headers until video payload is at hand; false
    // at the end of the file.
    bool NextVideoPayload();
    bool ReadPackHeader();
    bool ReadVideoPacketHeader(std::uint16_t length);

    int m_errorLevel = 0;
    std::uint8_t m_buffer[kBlockSize] = {};
    unsigned m_blockSize = kBlockSize;
    unsigned m_position = 0;
    unsigned m_length = 0;
    bool m_sourceDone = false;
    // Program stream: bytes of video payload left in the current packet.
    bool m_programStream = false;
    std::uint64_t m_payloadLeft = 0;
    std::uint32_t m_window = 0;
    int m_validBits = 0;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_blocksRead = 0;
    std::uint64_t m_totalBlocks = 0;
    KFile m_file;
};
