// Image devices that behave like a blank recordable disc, so a write task
// can burn a project into a file: a CD recorder that records the track
// layout of what is written, a DVD+RW recorder and a BD-RE recorder.
#pragma once

#include <cstdint>

#include "engine/drive/disc/DiscLayout.h"
#include "engine/drive/image/ImageDeviceBase.h"

namespace DrvLib {

class CDImageDevice : public ImageDeviceBase {
public:
    using ImageDeviceBase::ImageDeviceBase;

    bool WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) override;
    bool FlushCache(uint32_t timeoutMs, bool immed) override;
    bool ReadDiscInformation(uint8_t block[kDiscInformationBytes]) override;
    bool ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType) override;
    // Answers the ATIP (format 4) with the lead-out of a 70-minute disc,
    // which is the capacity the image stands for.
    bool ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control) override;
    MediumType GetMediumType() override { return MediumType::CDRW; }

    // Sectors up to the lead-out the ATIP reports: 70:00:00.
    static constexpr uint32_t kCapacitySectors = 70u * 60u * 75u;

    const DiscLayout& Layout() const { return m_layout; }

protected:
    // Opens a layout track at lba when none is open.
    void OpenTrackAt(int32_t lba);
    // Ends the open layout track at the write position.
    void CloseLayoutTrack();
    // Writes count blocks of blockBytes each where lba lies in the file;
    // blocks before LBA 0 (a pregap sent in session-at-once) are dropped.
    bool WriteAt(int32_t lba, uint32_t count, const uint8_t* data, uint32_t blockBytes);
    // Appends count zero-filled sectors of sectorBytes at the end of what
    // was written.
    bool AppendZeroSectors(uint32_t sectorBytes, uint32_t count);

    DiscLayout m_layout;
    bool m_trackOpen = false;
    // Bytes each block of the last write took in the file.
    uint32_t m_lastStoredBlockBytes = 0;

private:
    // Where the next block after the last one written lies: its LBA, file
    // offset and write position.
    int32_t m_anchorLba = 0;
    uint64_t m_anchorOffset = 0;
    uint32_t m_anchorPosition = 0;
    uint64_t m_fileEnd = 0;
};

// Writes 2048-byte blocks at their own positions in the file.
class BlockImageRecorder : public ImageDeviceBase {
public:
    using ImageDeviceBase::ImageDeviceBase;

    bool WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) override;
    // Opening, closing and reading move the stream: the next write seeks.
    bool OpenFile(int mode) override;
    void CloseFile() override;
    bool Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    // Writing into a file needs no flush to be complete; answering as a
    // recorder does lets write tasks that flush finish.
    bool FlushCache(uint32_t timeoutMs, bool immed) override;
    bool ReadDiscInformation(uint8_t block[kDiscInformationBytes]) override;

protected:
    uint32_t m_highestBlock = 0; // highest block written plus one

private:
    static constexpr int64_t kStreamOffsetUnknown = -1;
    // Where the stream stands after the last write, when nothing has moved
    // it since; asking the stream instead would cost a system call.
    int64_t m_streamOffset = kStreamOffsetUnknown;
};

class DVDImageDevice : public BlockImageRecorder {
public:
    using BlockImageRecorder::BlockImageRecorder;
    static constexpr uint32_t kTrackSize = 2295104;

    bool ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType) override;
    MediumType GetMediumType() override { return MediumType::DVDPlusRW; }
};

class BDREImageDevice : public BlockImageRecorder {
public:
    using BlockImageRecorder::BlockImageRecorder;
    static constexpr uint32_t kEmptyTrackSize = 20000000;

    bool ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType) override;
    MediumType GetMediumType() override { return MediumType::BDRE; }
};

// The recorder a data image of this many sectors is written on: the
// 70-minute CD when it fits, else the BD-RE, whose empty image sets no
// bound and ends where the data ends, so images of every disc size up to
// the largest BD can be written. (A DVD+RW image would be as large as the
// whole disc: its last anchor goes on the disc's last sector.)
MediumType ImageMediumForSectors(uint64_t sectors);

} // namespace DrvLib
