/*
 * Builds the identity of the disc in a drive and compares two identities, with null standing for a
 * drive that is not ready or a medium that cannot be queried.
 */
#include "engine/drive/disc/SingleDiscID.h"

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"

#include <memory>

namespace DrvLib {

bool SingleDiscID::IsSameDisc(const IDiscID* other) const
{
    const auto* single = dynamic_cast<const SingleDiscID*>(other);
    // A null or a different kind of ID fails the cast and counts as another disc.
    return single && single->m_firstSession == m_firstSession && single->m_blocks == m_blocks;
}

IDiscID* MMDevice::GetDiscID()
{
    if (!TestUnitReady(5000))
        return nullptr;
    MediumInformation info;
    if (QueryMediumInformation(*this, info) != 0)
        return nullptr;
    auto id = std::make_unique<SingleDiscID>(info.mediumType, info.firstSession);
    if (info.lastSession != 0) {
        for (int i = 0; i < 3; ++i) {
            // A block that cannot be read stays zero.
            ScsiBuffer block(id->Block(i), SingleDiscID::kBlockBytes);
            if (!Read10(SingleDiscID::kBlockAddresses[i], 1, block))
                block.Clear();
        }
    }
    // The caller takes ownership.
    return id.release();
}

} // namespace DrvLib
