// The MPEG-1/2 program-stream analyser of the Video CD projects: it reads
// the system and video start codes only (no picture is decoded) and gives
// the video format, the picture counts and play time, the audio/video map
// of the file's 2324-byte packs and the half-second scan points.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/media/video/MpegBitstream.h"
#include "engine/support/text/MSF.h"

struct MPEGStreamInfo {
    std::int32_t bitRate = 0; // bits per second
    double frameRate = 0.0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t aspectRatio = 0; // the 4-bit code
    std::uint8_t reserved = 0;
    std::uint8_t vbvBufferSize = 0; // low 8 bits of the 10-bit value
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t iPictures = 0;
    std::int32_t bPictures = 0;
    std::int32_t pPictures = 0;
    std::int32_t longestBRun = 0;
};

class IAnalyzerCallback {
public:
    virtual void OnProgress(std::uint64_t blocksRead, std::uint64_t totalBlocks) = 0;

protected:
    ~IAnalyzerCallback() = default;
};

// One pack per bit: true for video, false for audio.
using MpegSectorMap = std::vector<bool>;
using MpegScanPoints = std::vector<MSF>;

class CMPEG2Analyzer : public CMPEGBitstream {
public:
    enum Result : int { kStopped = 0, kDone = 1, kCannotOpen = 2 };

    // 0 when the stop flag is already set, 2 when the file cannot be
    // opened, else 1 (also after a stop during the scan). A scan-point
    // list switches the full scan on (picture counts, map and points);
    // without one the scan ends at the first sequence header.
    int Analyze(const KString& path, MPEGStreamInfo* result, const std::atomic<char>* stopFlag,
                IAnalyzerCallback* callback, MpegScanPoints* scanPoints, MpegSectorMap* sectorMap);

    // The frame rate of a sequence header's code; 0 for 0 and the
    // reserved codes 9 to 15.
    static double FrameRateOf(unsigned code);

protected:
    void OnProgress(std::uint64_t done, std::uint64_t total) override;
    void OnPack() override;
    void OnSystemHeader() override { m_systemHeaderInPack = true; }
    void OnPadding(std::uint16_t length) override;
    void OnAudioPacket() override { MarkPack(false); }
    void OnVideoPacket(bool hasPts, std::uint32_t pts) override;

private:
    void Reset();
    void Scan();
    void ParsePicture();
    void ParseSequenceHeader();
    void SkipExtensions();
    void SkipExtension(unsigned id);
    void AddScanPoint(std::uint32_t pts);
    void MarkPack(bool video);
    bool Stopped() const { return m_stopFlag && *m_stopFlag; }

    IAnalyzerCallback* m_callback = nullptr;
    const std::atomic<char>* m_stopFlag = nullptr;
    bool m_fullScan = false;
    MpegScanPoints m_scanPoints;
    MpegSectorMap* m_sectorMap = nullptr;
    std::uint32_t m_packs = 0;
    bool m_systemHeaderInPack = false;
    bool m_sequenceSeen = false;

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint8_t m_aspectCode = 0;
    std::uint8_t m_frameRateCode = 0;
    double m_frameRate = 0.0;
    std::uint32_t m_bitRateValue = 0;
    std::uint32_t m_vbvValue = 0;

    std::int32_t m_iPictures = 0;
    std::int32_t m_pPictures = 0;
    std::int32_t m_bPictures = 0;
    std::int32_t m_bRun = 0;
    std::int32_t m_longestBRun = 0;

    bool m_firstPtsSeen = false;
    std::uint32_t m_firstPts = 0;
    // Of the last scan point, counted from the first time stamp.
    std::uint32_t m_lastPointPts = 0;
};
