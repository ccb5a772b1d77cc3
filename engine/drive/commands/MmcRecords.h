// Parameter lists and answer blocks of MMC commands that the engine fills
// or reads field by field, and the small operations on their fields.
#pragma once

#include <cstdint>

#include "engine/support/text/KString.h"

namespace DrvLib {

#pragma pack(push, 1)
// FORMAT UNIT parameter list, host order in memory; sent big-endian.
struct FormatUnitList {
    uint8_t reserved = 0;
    uint8_t flags = 0x82; // FOV and Immed
    uint16_t descriptorLength = 8;
    uint32_t blocks = 0;
    uint8_t formatType = 0;    // type in bits 2-7, subtype in bits 0-1
    uint8_t parameterHigh = 0; // top byte of the 24-bit parameter
    uint16_t parameterLow = 0; // its low 16 bits

    // Clears the 8-byte descriptor (blocks, type and parameter).
    void ZeroDescriptor();
    void ToBigEndian(uint8_t out[12]) const;
};
static_assert(sizeof(FormatUnitList) == 12);

// SET STREAMING performance descriptor, host order in memory.
struct StreamingDescriptor {
    uint8_t flags = 0;
    uint8_t reserved[3] = {};
    uint32_t startLba = 0;
    uint32_t endLba = 0;
    uint32_t readSize = 0;
    uint32_t readTime = 0;
    uint32_t writeSize = 0;
    uint32_t writeTime = 0;

    void ToBigEndian(uint8_t out[28]) const;
};
static_assert(sizeof(StreamingDescriptor) == 28);
#pragma pack(pop)

// GET PERFORMANCE write-speed answer: 8-byte header, 16-byte descriptors
// {flags, 3 reserved, end LBA, read speed, write speed}.
constexpr uint32_t kPerformanceAnswerBytes = 520;
constexpr uint32_t kPerformanceHeaderBytes = 8;
constexpr uint32_t kPerformanceDescriptorBytes = 16;
// Converts the data length and each descriptor's three 32-bit values to host
// order in place and returns the number of descriptors. The count comes
// from the drive's data length but never reaches past the buffer.
uint32_t ConvertPerformanceAnswer(uint8_t* answer, uint32_t answerBytes);

// Sub-channel fields of mode page 05h (16 bytes each; byte 15 untouched).
// Texts of another length throw KException 4.
void SetMediaCatalogNumber(uint8_t field[16], const KString& mcn);
void SetTrackISRC(uint8_t field[16], const KString& isrc);
void ClearSubChannelField(uint8_t field[16]);
// The ISRC text packed in bytes 1-8 of a mode-3 Q sub-channel frame.
KString ISRCFromQFrame(const uint8_t frame[9]);

// Disc information block (56 bytes).
int CompleteSessionCount(const uint8_t discInfo[56]);
void SetDiscSessionCount(uint8_t discInfo[56], uint16_t count);
void SetDiscFirstTrackOfLastSession(uint8_t discInfo[56], uint16_t track);
void SetDiscLastTrackOfLastSession(uint8_t discInfo[56], uint16_t track);

// Track information block (38 bytes).
void SetTrackInfoTrackNumber(uint8_t trackInfo[38], uint16_t track);
void SetTrackInfoSessionNumber(uint8_t trackInfo[38], uint16_t session);

} // namespace DrvLib
