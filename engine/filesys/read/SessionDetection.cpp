/*
 * Works out which file systems a recorded session carries by reading its sectors, without building
 * a directory tree. DetectSessionFileSystem turns a track number into a start sector, then asks
 * one SessionProbe in turn about blank media, ISO 9660 descriptors with their extensions, and UDF.
 * The probe's questions share a sector cache, except the Rock Ridge test, which reads the device
 * directly. An ordinary read failure counts as an answer inside the probe, while drives that
 * disagree raise a KException that becomes the returned code.
 */
#include "engine/filesys/read/SessionDetection.h"

#include <cstring>
#include <vector>

#include "discformat/ByteFields.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/filesys/read/SystemUseArea.h"
#include "engine/support/errors/KException.h"

namespace FileSys {

// Compared over its full sizeof at the start of a sector. With the bound spelled out, a dropped
// byte would not fail to compile but leave a zero at the end.
const std::uint8_t kBlankSectorPattern[55] = {
    0x00, 0x20, 0x62, 0x20, 0x01, 0x20, 0x6C, 0x20, 0x02, 0x20, 0x61, 0x20, 0x03, 0x20, 0x6E, 0x20, 0x04, 0x20, 0x6B,
    0x20, 0x05, 0x20, 0x20, 0x06, 0x20, 0x73, 0x20, 0x07, 0x20, 0x65, 0x20, 0x08, 0x20, 0x63, 0x20, 0x09, 0x20, 0x74,
    0x20, 0x0A, 0x20, 0x6F, 0x20, 0x0B, 0x20, 0x72, 0x20, 0x0C, 0x20, 0x0D, 0x20, 0x0E, 0x20, 0x0F, 0x00};

namespace {

constexpr std::uint32_t kDescriptorSearchSectors = 20;
constexpr std::uint32_t kRockRidgeSearchSectors = 21;
constexpr std::uint32_t kUDFSearchSectors = 13;
// Has to reach past sector 16: sectors 0 to 15 of an ISO disc may be all zero, and a shorter test
// would take such a disc for blank.
constexpr std::uint32_t kBlankTestSectors = 32;

// Sense data of a drive group whose drives answered differently.
bool IsDrivesDifferTriple(DrvLib::MMDevice& device)
{
    const std::uint8_t* sense = device.GetSenseData();
    return sense && (sense[2] & 0x0F) == 0x00 && sense[12] == 0xFF && sense[13] == 0x01;
}

// The text is accepted at byte 8 or byte 9.
bool HoldsEmptyMediaText(const std::uint8_t* sector)
{
    return std::memcmp(sector + 8, "EMPTY MEDIA", 11) == 0 || std::memcmp(sector + 9, "EMPTY MEDIA", 11) == 0;
}

// The detection as the disc queries call it.
int DetectForTrackInformation(DrvLib::MMDevice& device, std::uint16_t track, DrvLib::DetectedTrackFileSystems& out)
{
    // The encrypted and compressed flags are not passed on. The fields are copied even when the
    // result is an error code, so the code has to be looked at first.
    DetectedFileSystems found;
    const int result = DetectSessionFileSystem(&device, track, found);
    out.kind = found.kind;
    out.joliet = found.joliet;
    out.bootRecord = found.bootRecord;
    out.rockRidge = found.rockRidge;
    return result;
}

} // namespace

SessionProbe::SessionProbe(DrvLib::MMDevice& device)
    : m_device(device), m_slots(new std::uint8_t[kSlots * kIsoSectorBytes])
{
}

// False means this sector could not be read and the caller may carry on. Differing drives throw
// instead, since no single answer would hold for the group. The read is counted before it is
// tried, so failures count too.
bool SessionProbe::ReadUncached(std::uint32_t lba, std::uint8_t* buffer)
{
    DrvLib::ScsiBuffer data(buffer, kIsoSectorBytes);
    ++m_deviceReads;
    if (m_device.Read10(lba, 1, data))
        return true;
    if (IsDrivesDifferTriple(m_device))
        throw KException(DrvLib::ErrorCodeFromDeviceSense(m_device));
    return false;
}

bool SessionProbe::ReadSector(std::uint32_t lba, std::uint8_t buffer[kIsoSectorBytes])
{
    if (const auto cached = m_slotOf.find(lba); cached != m_slotOf.end()) {
        std::memcpy(buffer, m_slots.get() + cached->second * kIsoSectorBytes, kIsoSectorBytes);
        return true;
    }
    // Nothing is evicted: once the slots are full, new sectors go straight to the caller's buffer,
    // and those already held are still served from memory.
    if (m_filled >= kSlots)
        return ReadUncached(lba, buffer);
    std::uint8_t* slot = m_slots.get() + m_filled * kIsoSectorBytes;
    if (!ReadUncached(lba, slot))
        return false;
    // The slot is claimed only after a successful read, so a failed sector uses no space and is
    // tried again next time.
    m_slotOf[lba] = m_filled++;
    std::memcpy(buffer, slot, kIsoSectorBytes);
    return true;
}

// Tests the disc from sector 0, not the session. An unreadable sector or the first nonzero byte
// without a blank mark means not empty; 32 zero sectors mean empty.
bool SessionProbe::IsMediumEmpty()
{
    std::uint8_t sector[kIsoSectorBytes];
    for (std::uint32_t lba = 0; lba < kBlankTestSectors; ++lba) {
        if (!ReadSector(lba, sector))
            return false;
        if (HoldsEmptyMediaText(sector) || std::memcmp(sector, kBlankSectorPattern, sizeof kBlankSectorPattern) == 0)
            return true;
        for (std::uint32_t i = 0; i < kIsoSectorBytes; ++i) {
            if (sector[i] != 0)
                return false;
        }
    }
    return true;
}

bool SessionProbe::FindVolumeDescriptor(std::uint32_t sessionStart, int type)
{
    std::uint8_t sector[kIsoSectorBytes];
    for (std::uint32_t i = 0; i < kDescriptorSearchSectors; ++i) {
        // An unreadable sector is skipped, and a set terminator does not end the search, so all of
        // start + 16 to start + 35 may be read.
        if (!ReadSector(sessionStart + 16 + i, sector))
            continue;
        if (std::memcmp(sector + 1, "CD001", 5) == 0 && sector[0] == type)
            return true;
    }
    return false;
}

bool SessionProbe::HasRockRidge(std::uint32_t sessionStart)
{
    std::uint8_t descriptor[kIsoSectorBytes];
    bool found = false;
    // Testing found before the next read keeps the matching descriptor in the buffer, which is
    // needed below for the root extent.
    for (std::uint32_t i = 0; i < kRockRidgeSearchSectors && !found; ++i) {
        if (ReadUncached(sessionStart + 16 + i, descriptor) && std::memcmp(descriptor + 1, "CD001", 5) == 0 &&
            descriptor[0] == kPrimaryDescriptor)
            found = true;
    }
    if (!found)
        return false;
    // The ER entry sits in the root's "." record (or its continuation);
    // the first sector of the root extent holds it.
    std::uint8_t root[kIsoSectorBytes];
    // The root directory record starts at byte 156 of the primary descriptor, and its
    // little-endian extent is 2 bytes in, hence 158.
    if (!ReadUncached(Bytes::GetLE32(descriptor + 158), root))
        return false;
    ISOSessionReader reader = ISOSessionReader::AtSector(m_device, sessionStart);
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> area;
    // Steps through the records by their length byte: a first record of 136 bytes puts the next at
    // offset 136. A zero length ends the records, the 33-byte margin keeps the fixed fields inside
    // the sector, and a record running past its end stops the walk.
    while (offset < kIsoSectorBytes - 33 && root[offset] != 0 && offset + root[offset] <= kIsoSectorBytes) {
        area.clear();
        if (reader.ReadSystemUseArea(root, offset, area) && NamesRockRidgeExtension(area.data(), area.size()))
            return true;
        offset += root[offset];
    }
    return false;
}

// Looks for the three marks in consecutive sectors. Sectors before the first are passed over, so
// CD001, CD001, BEA, NSR, TEA takes stage through 0, 0, 1, 2, 3. Unlike the descriptor search, an
// unreadable sector ends the test with false.
bool SessionProbe::HasUDF(std::uint32_t sessionStart)
{
    std::uint8_t sector[kIsoSectorBytes];
    int stage = 0;
    static const char* const kSequence[] = {"BEA", "NSR", "TEA"};
    for (std::uint32_t i = 0; i < kUDFSearchSectors; ++i) {
        if (!ReadSector(sessionStart + 16 + i, sector))
            return false;
        if (std::memcmp(sector + 1, kSequence[stage], 3) == 0) {
            if (++stage == 3)
                return true;
        } else if (stage > 0) {
            // The sector that breaks a sequence may itself begin one: BEA, BEA, NSR, TEA still
            // succeeds, because the second BEA sets stage back to 1 rather than 0.
            stage = std::memcmp(sector + 1, kSequence[0], 3) == 0 ? 1 : 0;
        }
    }
    return false;
}

// Track 0 means the last one. Returns 0 when detection ran, including for an empty disc or a track
// number out of range, which both report Empty; otherwise an error code. After an error, found may
// hold flags set before the failure.
int DetectSessionFileSystem(DrvLib::MMDevice* device, int track, DetectedFileSystems& found)
{
    found = DetectedFileSystems();
    if (device == nullptr)
        return 0;
    try {
        const int tracks = DrvLib::GetTrackCount(*device);
        if (track < 0 || track > tracks) {
            found.kind = DetectedFileSystems::Empty;
            return 0;
        }
        // Track 0 on a disc without tracks passes the range check above and would otherwise be
        // looked up as number 0.
        if (tracks == 0) {
            found.kind = DetectedFileSystems::Empty;
            return 0;
        }
        const int number = track == 0 ? tracks : track;
        std::uint8_t block[DrvLib::kTrackInformationBytes] = {};
        if (!DrvLib::ReadTrackInfo(*device, static_cast<std::uint16_t>(number), block))
            return DrvLib::ErrorCodeFromDeviceSense(*device);
        const std::uint32_t start = DrvLib::LoadHost32(block + 8);
        SessionProbe probe(*device);
        if (probe.IsMediumEmpty()) {
            found.kind = DetectedFileSystems::Empty;
            return 0;
        }
        const bool iso = probe.FindVolumeDescriptor(start, kPrimaryDescriptor);
        // The extensions are looked for only beside a primary descriptor, so a boot record alone
        // leaves bootRecord unset.
        if (iso) {
            found.joliet = probe.FindVolumeDescriptor(start, kSupplementaryDescriptor);
            found.bootRecord = probe.FindVolumeDescriptor(start, kBootRecordDescriptor);
            found.rockRidge = probe.HasRockRidge(start);
        }
        const bool udf = probe.HasUDF(start);
        found.kind = iso && udf ? DetectedFileSystems::ISOAndUDF
                     : iso      ? DetectedFileSystems::ISO
                     : udf      ? DetectedFileSystems::UDF
                                : DetectedFileSystems::None;
        std::uint8_t first[kIsoSectorBytes];
        // Read from sector 0 of the disc, whichever session was asked for, and whatever kind was
        // found. After the six-byte mark, "ec" sets both flags.
        if (probe.ReadSector(0, first) && std::memcmp(first, "ORBISK", 6) == 0) {
            found.encrypted = first[6] == 'e';
            found.compressed = first[7] == 'c';
        }
        return 0;
    } catch (const KException& e) {
        return e.code;
    }
}

void RegisterSessionFileSystemDetector()
{
    // The adapter is registered because the callback fills a DrvLib structure, not
    // DetectedFileSystems.
    DrvLib::SetSessionFileSystemDetector(&DetectForTrackInformation);
}

// Answers from the project type alone, with no disc read: type 7 gives ISOAndUDF, and a type not
// listed gives None.
ProjectFileSystemDescription DescribeProjectFileSystem(int projectType, bool compressed, bool encrypted)
{
    ProjectFileSystemDescription description;
    switch (projectType) {
    case 2: description.kind = DetectedFileSystems::ISO; break;
    case 6:
    case 8: description.kind = DetectedFileSystems::UDF; break;
    case 7: description.kind = DetectedFileSystems::ISOAndUDF; break;
    default: description.kind = DetectedFileSystems::None; break;
    }
    description.compressed = compressed;
    description.encrypted = encrypted;
    return description;
}

} // namespace FileSys
