// A BD-R in sequential recording mode over an image file, pseudo-overwrite
// included. Recording ranges, the spare range and the table of replaced
// clusters live in a side file beside the image (extension "bdi"), so an
// image can be formatted, written, closed and continued by another object.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/drive/image/ImageDeviceBase.h"

namespace DrvLib {

class BDRImageDevice : public ImageDeviceBase {
public:
    static constexpr uint32_t kBlocksPerCluster = 32;
    static constexpr uint32_t kClusterBytes = kBlocksPerCluster * kImageBlockBytes;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kFormattedClusters = 100000;

    struct Range {
        uint32_t start = 0;            // cluster
        uint32_t length = 0;           // clusters
        uint32_t lastRecorded = kNone; // LBA
        uint32_t nextWritable = kNone; // cluster; kNone when full
    };

    explicit BDRImageDevice(const KString& path);
    ~BDRImageDevice() override;

    bool OpenFile(int mode) override;
    void CloseFile() override;
    bool WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) override;

    void LoadState();
    // True writes the side file, false loads it.
    void SaveState(bool save);
    // 1-based number of the range holding cluster lba / 32, or 0.
    int FindRange(uint32_t lba) const;

    bool FormatUnit(const FormatUnitList& list) override;
    bool ReserveTrack(uint32_t value, bool valueIsLba) override;
    bool Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    bool ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control) override;
    bool ReadDiscInformation(uint8_t block[kDiscInformationBytes]) override;
    bool ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType) override;
    bool ReadCapacity(uint32_t* lastLba, uint32_t* blockLength) override;
    MediumType GetMediumType() override { return MediumType::BDR; }
    bool IsPOWActive() override { return true; }

    const std::vector<Range>& Ranges() const { return m_ranges; }
    const Range& Spare() const { return m_spare; }
    const std::map<uint32_t, uint32_t>& Remaps() const { return m_remap; }
    const KString& SideFilePath() const { return m_sidePath; }

private:
    bool WriteClusterPiece(uint32_t lba, uint32_t count, const uint8_t* data);
    bool Overwrite(uint32_t cluster, uint32_t lba, uint32_t count, const uint8_t* data);
    bool WriteBytesAt(uint64_t offset, const uint8_t* data, uint64_t bytes);
    void Advance(Range& range, uint32_t nextCluster);

    std::vector<Range> m_ranges;
    Range m_spare{0, 0, 0, 0};
    std::map<uint32_t, uint32_t> m_remap;
    KString m_sidePath;
};

} // namespace DrvLib
