// A finished disc of one session and one data track whose 2048-byte
// sectors come from memory or from an image file (read on demand, so
// sparse images of several GiB cost nothing). Counts the sectors read.
// Needs no test framework: the fuzz targets and benchmarks use it too.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/drive/commands/MmcRecords.h"
#include "tests/testkit/FakeDevice.h"

class MemoryDiscDevice : public FakeDevice {
public:
    // The sectors are the bytes given (a partial last sector reads zero-padded).
    explicit MemoryDiscDevice(std::vector<uint8_t> image, uint8_t mediumType = DrvLib::MediumType::DVDROM)
        : FakeDevice("E:"), m_image(std::move(image))
    {
        Describe((m_image.size() + 2047) / 2048, mediumType);
    }
    MemoryDiscDevice(const uint8_t* data, size_t size, uint8_t mediumType = DrvLib::MediumType::DVDROM)
        : MemoryDiscDevice(std::vector<uint8_t>(data, data + size), mediumType)
    {
    }
    // A disc of `totalSectors` whose listed sectors hold bytes and every
    // other one zeros.
    MemoryDiscDevice(std::map<uint32_t, std::vector<uint8_t>> sectors, uint32_t totalSectors,
                     uint8_t mediumType = DrvLib::MediumType::DVDROM)
        : FakeDevice("E:"), m_sparse(std::move(sectors)), m_sparseBlocks(totalSectors)
    {
        Describe(totalSectors, mediumType);
    }
    // The sectors of the image file; false from IsOpen when it cannot be read.
    static MemoryDiscDevice FromFile(const std::string& path, uint8_t mediumType = DrvLib::MediumType::DVDROM)
    {
        return MemoryDiscDevice(path, mediumType);
    }
    MemoryDiscDevice(MemoryDiscDevice&& other) noexcept
        : FakeDevice("E:"), m_image(std::move(other.m_image)), m_sparse(std::move(other.m_sparse)),
          m_sparseBlocks(other.m_sparseBlocks), m_fd(other.m_fd), m_fileBlocks(other.m_fileBlocks)
    {
        other.m_fd = -1;
        std::memcpy(discInfo, other.discInfo, sizeof discInfo);
        std::memcpy(trackInfo, other.trackInfo, sizeof trackInfo);
        medium = other.medium;
    }
    ~MemoryDiscDevice() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool IsOpen() const { return m_fd >= 0 || !m_image.empty() || m_sparseBlocks != 0; }
    uint64_t sectorsRead = 0;
    std::set<uint32_t> unreadable; // reads touching these fail with a medium error
    uint64_t readCommands = 0;

    bool Read10(uint32_t lba, uint16_t count, DrvLib::ScsiBuffer& buffer) override
    {
        ++readCommands;
        m_ownSense[2] = 0;
        const uint64_t blocks = Blocks();
        const auto bad = unreadable.lower_bound(lba);
        if (bad != unreadable.end() && *bad < uint64_t(lba) + count) {
            SetIllegalBlock();
            m_ownSense[2] = 0x03;
            m_ownSense[12] = 0x11;
            return false;
        }
        if (failing.count("Read10") || uint64_t(lba) + count > blocks || buffer.Length() < count * 2048u) {
            SetIllegalBlock();
            return false;
        }
        sectorsRead += count;
        const size_t bytes = size_t(count) * 2048;
        if (m_sparseBlocks != 0) {
            std::memset(buffer.Data(), 0, bytes);
            for (auto it = m_sparse.lower_bound(lba); it != m_sparse.end() && it->first < lba + count; ++it)
                std::memcpy(buffer.Data() + size_t(it->first - lba) * 2048, it->second.data(),
                            std::min<size_t>(2048, it->second.size()));
            return true;
        }
        if (m_fd >= 0) {
            std::memset(buffer.Data(), 0, bytes);
            if (::pread(m_fd, buffer.Data(), bytes, off_t(lba) * 2048) < 0)
                return SetIllegalBlock(), false;
            return true;
        }
        const size_t from = size_t(lba) * 2048;
        const size_t available = std::min(bytes, m_image.size() - from);
        std::memcpy(buffer.Data(), m_image.data() + from, available);
        std::memset(buffer.Data() + available, 0, bytes - available);
        return true;
    }
    bool ReadCapacity(uint32_t* lba, uint32_t* length) override
    {
        const uint64_t blocks = Blocks();
        if (lba)
            *lba = blocks ? uint32_t(blocks - 1) : 0;
        if (length)
            *length = 2048;
        return blocks != 0;
    }
    const uint8_t* GetSenseData() override { return m_ownSense[2] ? m_ownSense : FakeDevice::GetSenseData(); }

private:
    uint64_t Blocks() const
    {
        return m_sparseBlocks ? m_sparseBlocks : m_fd >= 0 ? m_fileBlocks : (m_image.size() + 2047) / 2048;
    }

    MemoryDiscDevice(const std::string& path, uint8_t mediumType) : FakeDevice("E:")
    {
        m_fd = ::open(path.c_str(), O_RDONLY);
        if (m_fd >= 0)
            m_fileBlocks = uint64_t(::lseek(m_fd, 0, SEEK_END) + 2047) / 2048;
        Describe(m_fileBlocks, mediumType);
    }

    void Describe(uint64_t blocks, uint8_t mediumType)
    {
        medium = mediumType;
        discInfo[2] = 0x0E; // complete disc, last session complete
        DrvLib::SetDiscSessionCount(discInfo, 1);
        DrvLib::SetDiscFirstTrackOfLastSession(discInfo, 1);
        DrvLib::SetDiscLastTrackOfLastSession(discInfo, 1);
        discInfo[3] = 1;
        DrvLib::SetTrackInfoTrackNumber(trackInfo, 1);
        DrvLib::SetTrackInfoSessionNumber(trackInfo, 1);
        trackInfo[5] = 0x04; // data track
        DrvLib::StoreHost32(trackInfo + 8, 0);
        DrvLib::StoreHost32(trackInfo + 24, uint32_t(blocks));
        trackInfo[7] = 0x02; // last recorded address valid
        DrvLib::StoreHost32(trackInfo + 28, blocks ? uint32_t(blocks - 1) : 0);
    }

    // ILLEGAL REQUEST, logical block address out of range.
    void SetIllegalBlock()
    {
        std::memset(m_ownSense, 0, sizeof m_ownSense);
        m_ownSense[0] = 0x70;
        m_ownSense[2] = 0x05;
        m_ownSense[12] = 0x21;
    }

    std::vector<uint8_t> m_image;
    std::map<uint32_t, std::vector<uint8_t>> m_sparse;
    uint64_t m_sparseBlocks = 0;
    int m_fd = -1;
    uint64_t m_fileBlocks = 0;
    uint8_t m_ownSense[DrvLib::kRequestSenseBytes] = {};
};
