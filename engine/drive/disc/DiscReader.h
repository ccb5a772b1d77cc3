// Reads a range of sectors in blocks of at most 64 KB and decides what a
// block that cannot be read becomes: with error correction each of its
// sectors is retried alone and zero-filled when it stays unreadable;
// without, the read fails and a medium error is reported.
#pragma once

#include "engine/drive/device/MMDevice.h"

#include <cstdint>
#include <memory>

namespace DrvLib {

struct ReadErrorCorrectionParams {
    uint8_t errorCorrection = 0;
    uint8_t blankBadSectors = 0;    // carried; unreadable sectors are always zero-filled
    uint8_t hardwareRetryCount = 0; // the drive's own retries, at most 20
    uint8_t softwareRetryCount = 0; // extra single-sector reads
};

class IReadErrorsCallBacks {
public:
    // A block failed with a medium error while correction is off.
    virtual void OnReadError(int32_t firstLba, uint32_t sectorCount) = 0;
    // A sector stayed unreadable after every retry and was zero-filled.
    virtual void OnUnreadableSector(uint32_t retries, int32_t lba) = 0;

protected:
    ~IReadErrorsCallBacks() = default;
};

class IDiscReader {
public:
    virtual ~IDiscReader() = default;
    // Reads up to `count` sectors (at most one 64 KB block) into `buffer`,
    // which holds `bufferBytes`; `read` tells how many were delivered.
    virtual bool Read(uint8_t* buffer, uint32_t bufferBytes, uint32_t count, uint32_t& read) = 0;
};

class IDiscReaderFactory {
public:
    virtual std::unique_ptr<IDiscReader> Create(MMDevice* device, int32_t startLba, uint32_t sectorCount,
                                                uint32_t sectorSize, const ReadErrorCorrectionParams& params,
                                                IReadErrorsCallBacks* callbacks) = 0;
    virtual ~IDiscReaderFactory() = default;
};

class DiscReader final : public IDiscReader {
public:
    static constexpr uint32_t kBlockBytes = 65536;
    static constexpr uint8_t kMaxHardwareRetries = 20;

    // Throws KException 4 for a missing device or a range beyond the medium,
    // and the drive's error (23 for an empty drive) when READ CAPACITY fails;
    // sets the drive's read retries through the error recovery page.
    DiscReader(MMDevice* device, int32_t startLba, uint32_t sectorCount, uint32_t sectorSize,
               const ReadErrorCorrectionParams& params, IReadErrorsCallBacks* callbacks);

    bool Read(uint8_t* buffer, uint32_t bufferBytes, uint32_t count, uint32_t& read) override;

    uint32_t SectorsPerRead() const { return m_sectorsPerRead; }
    int32_t CurrentLba() const { return m_currentLba; }

private:
    void SetUpErrorRecovery();
    bool ReadSectors(int32_t lba, uint32_t count, uint8_t* buffer);

    MMDevice* m_device;
    int32_t m_startLba;
    int32_t m_currentLba;
    uint32_t m_sectorCount;
    uint32_t m_sectorSize;
    uint32_t m_sectorsPerRead;
    ReadErrorCorrectionParams m_params;
    IReadErrorsCallBacks* m_callbacks;
};

class DiscReaderFactory final : public IDiscReaderFactory {
public:
    std::unique_ptr<IDiscReader> Create(MMDevice* device, int32_t startLba, uint32_t sectorCount, uint32_t sectorSize,
                                        const ReadErrorCorrectionParams& params,
                                        IReadErrorsCallBacks* callbacks) override;
};

} // namespace DrvLib
