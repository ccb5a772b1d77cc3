// CD recorders that write a BIN file with a CUE sheet beside it, for audio,
// mixed-mode and Video CD projects. The sheet comes from the cue sheet of a
// session-at-once write, or grows track by track in track-at-once writing.
#pragma once

#include "discformat/WriteParametersPage.h"
#include "discformat/ByteFields.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/image/CueDocument.h"
#include "engine/drive/image/ImageRecorders.h"

namespace DrvLib {

class CueBinImageDevice : public CDImageDevice {
public:
    CueBinImageDevice(const KString& path, bool freshImage);
    // A sheet written for an image that never became whole goes with it.
    ~CueBinImageDevice() override;

    bool WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) override;
    virtual bool WriteSAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length);
    virtual bool WriteTAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length);
    // Records the track just closed in the CUE document.
    virtual bool CloseCueTrack() = 0;

    bool CloseTrackSession(bool closeSession) override;
    bool SendCueSheet(CueSheet& sheet) override;

    // Writes the document beside the image; throws KException 1 when the
    // file cannot be created.
    void WriteCueSheetFile();
    bool WriteZeroSectors(uint32_t sectorBytes, uint32_t count) { return AppendZeroSectors(sectorBytes, count); }

    const CueDocument& Document() const { return m_document; }
    // The image path with its extension replaced by "cue".
    static KString CueFilePath(const KString& imagePath);

protected:
    // Whether a position entry that opens a track starts a data track.
    virtual bool IsDataTrackEntry(const CueSheetEntry&) const { return false; }
    CueTrack& AddCueTrack(int mode);
    uint16_t AudioPauseLength() const { return Bytes::GetBE16(m_writeParams + WriteParamsPage::kAudioPauseLength); }
    // Track-at-once blocks stored with their 4-byte EDC after each one.
    bool WriteWithEdc(int32_t lba, uint16_t count, const uint8_t* data, uint32_t blockBytes);

    CueDocument m_document;
    uint32_t m_nextTrackStart = 0;
    bool m_cueWritten = false;
};

class CDAudioImageDevice : public CueBinImageDevice {
public:
    using CueBinImageDevice::CueBinImageDevice;
    bool CloseCueTrack() override;
};

class CDMixedModeImageDevice : public CueBinImageDevice {
public:
    using CueBinImageDevice::CueBinImageDevice;
    bool WriteSAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) override;
    bool WriteTAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) override;
    bool CloseCueTrack() override;

protected:
    bool IsDataTrackEntry(const CueSheetEntry& entry) const override { return entry.MainDataForm() == 0x10; }

private:
    bool m_firstTrack = true;
};

class CDVCDImageDevice : public CueBinImageDevice {
public:
    using CueBinImageDevice::CueBinImageDevice;
    bool WriteTAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) override;
    bool CloseCueTrack() override;
    bool SendCueSheet(CueSheet& sheet) override;
};

} // namespace DrvLib
