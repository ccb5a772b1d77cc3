/*
 * Prepares the drive's write parameters page (05h) for one recording. The current page is read,
 * changed in place and sent back, so the order of the steps counts: a general setup comes first,
 * the switch then overrides it for single media, and the CD and test-write steps follow. The last
 * block clears leftover bits and fills the fields common to the media that get that far. Nothing
 * reaches the drive before the final call, so an earlier failure leaves its settings as they were.
 */
#include "engine/drive/WriteParameters.h"

#include "engine/drive/DiscQueries.h"
#include "engine/drive/MmcRecords.h"

#include <cstring>

namespace DrvLib {
namespace {

// Page byte 2.
constexpr uint8_t kBUFE = 0x40;
constexpr uint8_t kLSV = 0x20;
constexpr uint8_t kTestWrite = 0x10;
constexpr uint8_t kWriteTypeMask = 0x0F;
// Page byte 3.
constexpr uint8_t kMultiSessionMask = 0xC0;
constexpr uint8_t kMultiSessionOpen = 0xC0;
constexpr uint8_t kFP = 0x20;
constexpr uint8_t kTrackModeMask = 0x0F;

enum WriteType : uint8_t { Incremental = 0, TrackAtOnce = 1, SessionAtOnce = 2 };

void SetWriteType(uint8_t* page, uint8_t type)
{
    page[2] = uint8_t((page[2] & ~kWriteTypeMask) | type);
}
void SetBit(uint8_t& byte, uint8_t bit, bool on)
{
    byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

bool UsesLinkSize16(MediumType type)
{
    return type == MediumType::DVDR || type == MediumType::DVDRAM || type == MediumType::DVDRWRestrictedOverwrite ||
           type == MediumType::DVDRW || type == MediumType::DVDRWSequential;
}

} // namespace

bool SetupWriteParameters(MMDevice& device, bool testWrite, bool underrunProtection, bool keepOpen,
                          MediumType mediumType, uint8_t dataBlockType, const KString& catalogNumber,
                          const KString& isrc)
{
    uint8_t page[kWriteParamsPageBytes] = {};
    if (!device.GetWriteParams(page))
        return false;

    if (mediumType == MediumType::DVDR) {
        page[2] = uint8_t((page[2] & ~(kTestWrite | kLSV)) | kBUFE);
        page[3] = uint8_t((page[3] & ~kTrackModeMask) | 5);
        if (keepOpen) {
            SetWriteType(page, Incremental);
            // Multi-session open (0xC0), fixed packets (0x20) and track mode 5 in one value.
            page[3] = 0xE5;
        } else {
            page[3] &= uint8_t(~kMultiSessionMask);
            // When the disc is to be closed, one that already has sessions is continued
            // incrementally in fixed packets, while a blank one is written session-at-once.
            const bool hasSessions = GetSessionCount(device) != 0;
            SetWriteType(page, hasSessions ? Incremental : SessionAtOnce);
            SetBit(page[3], kFP, hasSessions);
        }
    } else {
        // Only bits 7 and 0 survive, and bit 0 is then set, so the write type is 1 whatever the
        // drive answered: 0x52 becomes 0x01. This also clears BUFE, LSV and test write for the
        // cases below.
        page[2] = uint8_t((page[2] & 0x81) | TrackAtOnce);
        page[3] = dataBlockType != 0 ? 4 : 0; // data uninterrupted, or two-channel audio
    }

    page[5] = 0;
    std::memset(page + 10, 0, 4);
    page[4] = uint8_t((page[4] & 0xF0) | (dataBlockType & 0x0F));

    switch (mediumType) {
    // The edited page is dropped without being sent, though the read at the top must still have
    // succeeded.
    case MediumType::DVDRWRestrictedOverwrite: return true; // overwritable: nothing to announce
    case MediumType::DVDRWSequential:
        page[2] |= kBUFE;
        if (keepOpen) {
            SetWriteType(page, Incremental);
            page[2] |= kLSV;
            page[3] = 0xE5;
        } else {
            SetWriteType(page, SessionAtOnce);
            page[2] &= uint8_t(~kLSV);
            page[3] = 0x05;
        }
        break;
    case MediumType::DVDRAM:
        // Together with the write type this gives 0x60 once bit 7 is cleared below.
        page[2] |= kBUFE | kLSV;
        SetWriteType(page, Incremental);
        page[3] = keepOpen ? 0xE5 : 0x25;
        break;
    case MediumType::DVDPlusR:
    case MediumType::DVDPlusRW:
    case MediumType::DVDPlusRDL:
        SetWriteType(page, SessionAtOnce);
        // Buffer underrun protection and test write stay off for these media, whatever the caller
        // asked for.
        page[2] &= uint8_t(~(kBUFE | kTestWrite));
        page[3] = keepOpen ? 0xC4 : 0x04;
        break;
    default: break;
    }

    if (mediumType.IsCD()) {
        // In a test write the multi-session bits stay 0, as the assignment of page[3] above left
        // them, even with keepOpen.
        if (!testWrite)
            page[3] = uint8_t((page[3] & ~kMultiSessionMask) | (keepOpen ? kMultiSessionOpen : 0));
        uint64_t mask = 0;
        const uint64_t wanted = CapabilityMask(CapUnderrunProtection) | CapabilityMask(CapWriteTest);
        if (!device.GetCapabilities(mask, wanted))
            return false;
        // A feature the drive lacks is turned off quietly; only a failed capability query ends the
        // setup.
        SetBit(page[2], kBUFE, underrunProtection && (mask & CapabilityMask(CapUnderrunProtection)));
        SetBit(page[2], kTestWrite, testWrite && (mask & CapabilityMask(CapWriteTest)));
    }
    // Must follow the medium setup, which leaves this bit clear for both media.
    if (mediumType == MediumType::DVDR || mediumType == MediumType::DVDRWSequential)
        SetBit(page[2], kTestWrite, testWrite);

    std::memset(page + 6, 0, 4);
    page[2] &= 0x7F;
    page[4] &= 0x0F;
    std::memset(page + 10, 0, 4);
    // Link size in blocks: 16 for the media listed in UsesLinkSize16, otherwise 0.
    page[5] = UsesLinkSize16(mediumType) ? 0x10 : 0;
    page[14] = 0;
    // 150 blocks are two seconds of audio at 75 blocks per second.
    page[15] = 150; // audio pause length, big-endian
    // A catalog number that is not 13 characters long, or an ISRC that is not 12, throws here,
    // before the page is sent.
    if (catalogNumber.IsEmpty())
        ClearSubChannelField(page + 16);
    else
        SetMediaCatalogNumber(page + 16, catalogNumber);
    if (isrc.IsEmpty())
        ClearSubChannelField(page + 32);
    else
        SetTrackISRC(page + 32, isrc);

    return device.SetWriteParams(page);
}

} // namespace DrvLib
