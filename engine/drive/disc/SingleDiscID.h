// The identity of the disc in one drive: its first session number and the
// sectors at LBA 16, 32 and 128 (volume descriptors of the usual file
// systems), all zero on a disc without sessions.
#pragma once

#include <array>
#include <cstdint>

#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscID.h"

namespace DrvLib {

class SingleDiscID : public IDiscID {
public:
    static constexpr int kBlockBytes = DiscFormat::kDataSectorSize;
    static constexpr uint32_t kBlockAddresses[3] = {16, 32, 128};

    SingleDiscID(uint32_t mediumType, uint32_t firstSession) : m_mediumType(mediumType), m_firstSession(firstSession) {}

    // The medium type is not compared: the same disc may be reported as
    // another type after a format or a firmware guess.
    bool IsSameDisc(const IDiscID* other) const override;

    uint32_t MediumType() const { return m_mediumType; }
    uint32_t FirstSession() const { return m_firstSession; }
    uint8_t* Block(int i) { return m_blocks[i].data(); }
    const uint8_t* Block(int i) const { return m_blocks[i].data(); }

private:
    uint32_t m_mediumType;
    uint32_t m_firstSession;
    std::array<std::array<uint8_t, kBlockBytes>, 3> m_blocks{};
};

} // namespace DrvLib
