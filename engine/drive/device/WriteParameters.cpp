/*
 * Prepares a drive's write-parameters page for one write by reading the current page, changing it
 * and sending it back. The fields pass through three stages: a general setting, a switch that
 * overrides it per medium, and a final pass that clears leftover bits and fills in link size,
 * pause length, catalogue number and ISRC. The order matters, because later stages overwrite or
 * mask what earlier ones set.
 */
#include "engine/drive/device/WriteParameters.h"

#include "discformat/DiscAddress.h"
#include "discformat/WriteParametersPage.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/commands/MmcRecords.h"

#include <cstring>

namespace DrvLib {
namespace {

using namespace WriteParamsPage;

void SetBit(uint8_t& byte, uint8_t bit, bool on)
{
    byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

// Media listed here get a link size of 16 in the page; the others get 0.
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
        // Drops the test-write bit the drive may still hold; the caller's choice is put back after
        // the switch.
        page[kWriteTypeByte] = uint8_t((page[kWriteTypeByte] & ~(kTestWrite | kLinkSizeValid)) | kBufferUnderrunFree);
        page[kTrackModeByte] = uint8_t((page[kTrackModeByte] & ~kTrackModeMask) | 5);
        if (keepOpen) {
            SetWriteType(page, Incremental);
            // 0xE5 joins the two multi-session bits (0xC0), the fixed-packet bit (0x20) and track
            // mode 5.
            page[kTrackModeByte] = 0xE5;
        } else {
            page[kTrackModeByte] &= uint8_t(~kMultiSessionMask);
            // A disc that already has sessions is continued with fixed packets; otherwise the disc
            // is written session-at-once.
            const bool hasSessions = GetSessionCount(device) != 0;
            SetWriteType(page, hasSessions ? Incremental : SessionAtOnce);
            SetBit(page[kTrackModeByte], kFixedPacket, hasSessions);
        }
    } else {
        // The mask 0x81 drops bits 1 to 6, so neither a test-write nor an underrun setting of an
        // earlier job survives.
        page[kWriteTypeByte] = uint8_t((page[kWriteTypeByte] & 0x81) | TrackAtOnce);
        page[kTrackModeByte] = dataBlockType != 0 ? 4 : 0; // data uninterrupted, or two-channel audio
    }

    page[kLinkSizeByte] = 0;
    std::memset(page + kPacketSize, 0, 4);
    page[kDataBlockTypeByte] = uint8_t((page[kDataBlockTypeByte] & 0xF0) | (dataBlockType & 0x0F));

    switch (mediumType) {
    // Leaves before SetWriteParams, so the edits made so far are dropped with the local page.
    case MediumType::DVDRWRestrictedOverwrite: return true; // overwritable: nothing to announce
    case MediumType::DVDRWSequential:
        page[kWriteTypeByte] |= kBufferUnderrunFree;
        if (keepOpen) {
            SetWriteType(page, Incremental);
            page[kWriteTypeByte] |= kLinkSizeValid;
            page[kTrackModeByte] = 0xE5;
        } else {
            SetWriteType(page, SessionAtOnce);
            page[kWriteTypeByte] &= uint8_t(~kLinkSizeValid);
            page[kTrackModeByte] = 0x05;
        }
        break;
    case MediumType::DVDRAM:
        page[kWriteTypeByte] |= kBufferUnderrunFree | kLinkSizeValid;
        SetWriteType(page, Incremental);
        // The two values differ just in the multi-session bits: 0xE5 is 0x25 with 0xC0 added.
        page[kTrackModeByte] = keepOpen ? 0xE5 : 0x25;
        break;
    case MediumType::DVDPlusR:
    case MediumType::DVDPlusRW:
    case MediumType::DVDPlusRDL:
        SetWriteType(page, SessionAtOnce);
        page[kWriteTypeByte] &= uint8_t(~(kBufferUnderrunFree | kTestWrite));
        page[kTrackModeByte] = keepOpen ? 0xC4 : 0x04;
        break;
    default: break;
    }

    if (mediumType.IsCD()) {
        // In a test write the multi-session bits stay zero, as the track mode assignment above
        // left them, whatever keepOpen says.
        if (!testWrite)
            page[kTrackModeByte] =
                uint8_t((page[kTrackModeByte] & ~kMultiSessionMask) | (keepOpen ? kMultiSessionOpen : 0));
        uint64_t mask = 0;
        const uint64_t wanted = CapabilityMask(CapUnderrunProtection) | CapabilityMask(CapWriteTest);
        if (!device.GetCapabilities(mask, wanted))
            return false;
        // Both requests are granted only if the drive reports the capability; an unsupported one
        // is turned off without an error.
        SetBit(page[kWriteTypeByte], kBufferUnderrunFree,
               underrunProtection && (mask & CapabilityMask(CapUnderrunProtection)));
        SetBit(page[kWriteTypeByte], kTestWrite, testWrite && (mask & CapabilityMask(CapWriteTest)));
    }
    if (mediumType == MediumType::DVDR || mediumType == MediumType::DVDRWSequential)
        SetBit(page[kWriteTypeByte], kTestWrite, testWrite);

    std::memset(page + 6, 0, 4);
    page[kWriteTypeByte] &= 0x7F;
    page[kDataBlockTypeByte] &= 0x0F;
    std::memset(page + kPacketSize, 0, 4);
    page[kLinkSizeByte] = UsesLinkSize16(mediumType) ? 0x10 : 0;
    Bytes::PutBE16(page + kAudioPauseLength, DiscAddress::kPregapSectors);
    // The page came from the drive and may carry an earlier job's number, so an empty argument
    // must clear the field.
    if (catalogNumber.IsEmpty())
        ClearSubChannelField(page + kCatalogNumber);
    else
        SetMediaCatalogNumber(page + kCatalogNumber, catalogNumber);
    if (isrc.IsEmpty())
        ClearSubChannelField(page + kTrackIsrc);
    else
        SetTrackISRC(page + kTrackIsrc, isrc);

    return device.SetWriteParams(page);
}

} // namespace DrvLib
