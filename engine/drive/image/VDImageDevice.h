// An existing disc image presented as a finished disc in a read-only drive.
// The format readers turn the image (and its side files) into a track
// layout; this device completes that layout and answers every read and
// query from it. Images are outside input: a layout that does not fit the
// file is refused when the device is made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drive/disc/DiscLayout.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/image/ImageDeviceBase.h"
#include "engine/support/files/KFile.h"

namespace DrvLib {

class VDImageDevice : public ImageDeviceBase, public ITrackIndexSource, public ITrackStorageSource {
public:
    // Throws KException 16 when the file cannot be examined, 15 when it is
    // no image this device can read, or a CUE sheet error. A BIN image
    // needs no file of its own name when its CUE sheet lies beside it.
    VDImageDevice(const KString& path, bool freshImage);

    // 1 for a track number out of range, 2 for a track without index
    // positions; positions are frames from the start of the data file.
    int GetTrackIndexes(uint16_t track, std::vector<uint32_t>& positions) override;
    int GetTrackIndexCount(uint16_t track, int& count) override;
    int GetStoredTrack(uint16_t track, StoredTrack& stored) override;

    bool WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) override;
    bool Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    bool Blank(uint8_t blankingType) override;
    bool Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    bool ReadCD(uint32_t lba, uint16_t blockCount, uint8_t byte9, uint8_t byte10, ScsiBuffer& buffer) override;
    bool ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control) override;
    bool ReadDiscInformation(uint8_t block[kDiscInformationBytes]) override;
    bool ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType) override;
    bool ReadCapacity(uint32_t* lastLba, uint32_t* blockLength) override;
    bool ReadDVDStructure(uint8_t, uint8_t, uint8_t, ScsiBuffer&) override { return Fail(SenseInvalidCommand); }
    MediumType GetMediumType() override { return MediumType(m_layout.mediumType); }

    const DiscLayout& Layout() const { return m_layout; }

private:
    // The track the disc numbers `number`, null when there is none.
    const LayoutTrack* TrackNumbered(uint32_t number) const;
    // The disc's number of the track at `place` (1-based).
    uint8_t NumberOf(uint32_t place) const;
    bool ParseImage();
    // Opens the files the tracks lie in: the image, or the files its CUE
    // sheet names.
    bool OpenDataFiles();
    bool CompleteLayout();
    // Sectors of the track's pregap that the file holds just before the
    // track's first sector (an INDEX 00 kept in a BIN file, an NRG's index
    // 0): they are read as the disc's sectors before the track's start, as
    // far as the previous track leaves room.
    int32_t StoredPregapSectors(size_t place) const;
    // Index of the track holding lba (or its stored pregap), or -1.
    // Beyond the end of the disc (not in a gap between tracks).
    bool PastLastTrack(uint32_t lba) const;
    int FindTrack(uint32_t lba) const;
    // Reads the stored sectors [lba, lba + count) of one track into `raw`.
    bool ReadStored(const LayoutTrack& track, uint32_t lba, uint32_t count, uint8_t* raw);
    bool ReadSectors(uint32_t lba, uint16_t count, uint8_t* out, uint32_t outBytes, bool readCd);
    void BuildRawSector(const LayoutTrack& track, uint32_t lba, const uint8_t* stored, uint8_t* sector) const;

    struct DataFile {
        std::unique_ptr<KFile> file;
        uint64_t size = 0;
    };

    DiscLayout m_layout;
    std::vector<DataFile> m_dataFiles; // as m_layout.dataFiles
    std::vector<uint8_t> m_scratch;
    bool m_readCdUserData = false;
};

// Bytes per block a ReadCD sector selection (command byte 9) returns for a
// track: the user data alone (10h) or the whole 2352-byte sector.
constexpr uint8_t kReadCDUserData = 0x10;

} // namespace DrvLib
