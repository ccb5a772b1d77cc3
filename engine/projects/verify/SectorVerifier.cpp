/*
 * Compares two discs by reading the same sector range from both and counting the sectors that
 * differ. Verify takes the sector count from the source disc, sizes two buffers for one chunk and
 * steps through the range, while CompareChunk reads, compares and, after a failed read, calls
 * itself for single sectors. The read mode fixes both the command and the bytes per sector, so
 * buffers and transfers agree. Abort takes effect between chunks.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/projects/verify/Verifiers.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

constexpr std::uint8_t kReadCdAnySectorAllFields = 0xF8;
constexpr std::uint8_t kReadCdNoSubchannel = 0x00;
constexpr std::uint8_t kReadCdRawSubchannel = 0x01;

class SectorVerifier : public IVerifier {
public:
    SectorVerifier(DrvLib::MMDevice* source, CallBacks* callbacks, int readMode, int sectorsPerRead, bool useCapacity)
        : m_source(source), m_callbacks(callbacks), m_readMode(readMode),
          m_sectorsPerRead(static_cast<std::uint32_t>(std::clamp(sectorsPerRead, 1, 0xFFFF))),
          m_useCapacity(useCapacity)
    {
    }

    bool Verify(DrvLib::MMDevice* target) override
    {
        m_target = target;
        if (m_callbacks)
            m_callbacks->OnStartVerify();
        target->LockMedium(true);
        const std::uint32_t total = SectorCount();
        const std::uint32_t sectorBytes = SectorBytes();
        std::vector<std::uint8_t> sourceData(std::size_t(sectorBytes) * m_sectorsPerRead);
        std::vector<std::uint8_t> targetData(sourceData.size());

        for (std::uint32_t i = 0; i < total && !m_abort;) {
            // The last chunk is read sector by sector, so a sector that
            // cannot be read does not hide its neighbours.
            const std::uint32_t n = total - i <= m_sectorsPerRead ? 1 : m_sectorsPerRead;
            const bool good = CompareChunk(i, n, sectorBytes, sourceData.data(), targetData.data());
            if (m_callbacks) {
                m_callbacks->OnVerifySector(i, total, good ? 1 : 0);
                m_callbacks->SetProgress(float(double(i) / total), float(m_errors / 100000.0), 0, i, total);
            }
            i += n;
        }
        // The loop reports the start of each chunk and so stays below 1; this call completes the
        // bar.
        if (m_callbacks)
            m_callbacks->SetProgress(1.0f, float(m_errors / 100000.0), 0, total, total);
        target->LockMedium(false);
        if (m_callbacks)
            m_callbacks->OnVerifyDone(m_errors);
        return true;
    }

    void Abort() override { m_abort = true; }

private:
    std::uint32_t SectorBytes() const
    {
        switch (m_readMode) {
        case kVerifyRawSectors: return DiscFormat::kRawSectorSize;
        case kVerifyRawWithSubchannel: return DiscFormat::kRawWithSubchannelSize;
        default: return DiscFormat::kDataSectorSize;
        }
    }

    // READ CAPACITY returns the address of the last sector, hence the added 1: a last address of
    // 359999 means 360000 sectors. Rewritable media use the used size from the medium information
    // instead, unless m_useCapacity is set. A failed query throws, as there is no range to
    // compare.
    std::uint32_t SectorCount()
    {
        if (m_useCapacity || !m_source->GetMediumType().IsRewritable()) {
            std::uint32_t lastLba = 0, blockLength = 0;
            if (!m_source->ReadCapacity(&lastLba, &blockLength))
                throw KException(DrvLib::ErrorCodeFromDeviceSense(*m_source));
            return lastLba + 1;
        }
        DrvLib::MediumInformation info;
        if (const int code = DrvLib::QueryMediumInformation(*m_source, info); code != 0)
            throw KException(code);
        return info.used;
    }

    bool Read(DrvLib::MMDevice& device, std::uint32_t lba, std::uint32_t n, std::uint8_t* data)
    {
        DrvLib::ScsiBuffer buffer(data, n * SectorBytes());
        switch (m_readMode) {
        case kVerifyRawSectors:
            return device.ReadCD(lba, std::uint16_t(n), kReadCdAnySectorAllFields, kReadCdNoSubchannel, buffer);
        case kVerifyRawWithSubchannel:
            return device.ReadCD(lba, std::uint16_t(n), kReadCdAnySectorAllFields, kReadCdRawSubchannel, buffer);
        default: return device.Read10(lba, std::uint16_t(n), buffer);
        }
    }

    // Counts one error for each sector that differs or that either disc
    // cannot give: two unreadable copies do not make a good one.
    bool CompareChunk(std::uint32_t lba, std::uint32_t n, std::uint32_t sectorBytes, std::uint8_t* sourceData,
                      std::uint8_t* targetData)
    {
        const std::size_t bytes = std::size_t(n) * sectorBytes;
        std::memset(sourceData, 0, bytes);
        std::memset(targetData, 0, bytes);
        // Both reads are made before either result is tested, so the target is read even when the
        // source fails.
        const bool sourceRead = Read(*m_source, lba, n, sourceData);
        const bool targetRead = Read(*m_target, lba, n, targetData);
        if (!sourceRead || !targetRead) {
            // Ends the recursion: a single sector that cannot be read is one error, whichever disc
            // failed.
            if (n == 1) {
                ++m_errors;
                return false;
            }
            // Find the sectors that failed the chunk.
            bool good = true;
            // The call stands before the && so that it runs even after a bad sector; the other way
            // round, the rest of the chunk would be skipped. A chunk of 32 with one unreadable
            // sector and 31 equal ones adds one error.
            for (std::uint32_t s = 0; s < n; ++s)
                good = CompareChunk(lba + s, 1, sectorBytes, sourceData, targetData) && good;
            return good;
        }
        int differing = 0;
        for (std::uint32_t s = 0; s < n; ++s)
            if (std::memcmp(sourceData + std::size_t(s) * sectorBytes, targetData + std::size_t(s) * sectorBytes,
                            sectorBytes) != 0)
                ++differing;
        // Counts sectors, not bytes: a sector with many wrong bytes is still one error.
        m_errors += differing;
        return differing == 0;
    }

    DrvLib::MMDevice* m_source;
    CallBacks* m_callbacks;
    int m_readMode;
    std::uint32_t m_sectorsPerRead;
    bool m_useCapacity;
    std::atomic<bool> m_abort{false};
    int m_errors = 0;
    // Set at the start of Verify, before CompareChunk needs it.
    DrvLib::MMDevice* m_target = nullptr;
};

} // namespace

// Source and callbacks are kept as raw pointers and must outlive the verifier; the target is
// passed later, to Verify.
std::unique_ptr<IVerifier> CreateSectorVerifier(DrvLib::MMDevice* source, CallBacks* callbacks, int readMode,
                                                int sectorsPerRead, bool useCapacity)
{
    return std::make_unique<SectorVerifier>(source, callbacks, readMode, sectorsPerRead, useCapacity);
}

} // namespace Projects
