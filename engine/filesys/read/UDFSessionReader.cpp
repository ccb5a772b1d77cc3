/*
 * Turns the UDF volume of one disc session into a tree of Directory and file objects.
 * DescribeSession first fixes the readable address range, then ReadVolume goes from anchor to
 * descriptor sequence to partitions to file set, and ReadRoot walks the directories from there.
 * Each stage leaves its result in members that the next one needs (m_lastLBA, m_anchor, m_set,
 * m_fileSet), so the order of calls matters. Every structure on the disc is bounded by a budget, a
 * set of visited addresses or both, because its links may form loops. Damage mostly ends a list
 * early or yields an empty result; exceptions are left for device errors, a bad session number and
 * too many extents. Addresses and counts collected on the way are attached to the root as session
 * information, from which FillUDFVolumeInformation later fills a plain structure.
 */
#include "engine/filesys/read/UDFSessionReader.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>

#include "discformat/ByteFields.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/filesys/DirectoryAllocAttr.h"
#include "engine/filesys/read/TreeBuilding.h"
#include "engine/filesys/read/UDFParser.h"
#include "engine/filesys/udf/UdfTime.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys {

using namespace UDFLib;

namespace {

constexpr std::uint32_t kBlock = kUDFBlockSize;
// 32 MiB. UDFDescriptorLength returns 0 for anything larger, just as for an unknown tag.
constexpr std::uint32_t kMaxDescriptorBytes = 0x2000000;
// Bounds on what a crafted disc can make the reader follow.
constexpr int kMaxFollowedExtents = 64;
// Counts loop passes, not descriptors found: unreadable sectors and jumps to another extent use it
// up too. The integrity sequence has the same limit.
constexpr int kMaxSequenceDescriptors = 4096;
constexpr int kMaxFileSetDescriptors = 256;
// Continuation blocks one file's extent list may run through, besides the list in the file entry
// itself.
constexpr int kMaxExtentDescriptors = 4096;
constexpr std::size_t kMaxExtents = 1 << 20;
// Extents all objects of a session may keep together (8 bytes each).
constexpr std::uint64_t kMaxSessionExtents = 4ull << 20;
// The root is depth 0, so directories at depth 256 still have their entries read and those at 257
// stay empty.
constexpr int kMaxDirectoryDepth = 256;
constexpr std::uint64_t kMaxDirectoryBytes = 64ull << 20; // about a million entries
// Counts file identifiers over the whole session, parent entries included.
constexpr std::uint64_t kMaxNodes = 10'000'000;

// Rounds up: 0 bytes give 0 blocks, a full block gives 1 and a single byte more gives 2.
std::uint32_t BlocksOf(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>((bytes + kBlock - 1) / kBlock);
}

// Stands in where no recorded time is at hand: for the root and for children whose file entry
// can't be read.
FileTimes NowTimes()
{
    FileTimes times;
    times.SetNow();
    return times;
}

// Does no bounds check. Callers pass offsets inside the fixed part of a file entry, which ReadICB
// guarantees because the accepted length starts from the size of that part.
std::int64_t StampAt(const std::vector<std::uint8_t>& entry, std::size_t at)
{
    UDFTimestamp stamp;
    std::memcpy(&stamp, entry.data() + at, sizeof stamp);
    return UDFTimestampToTime(stamp);
}

// Checks a tag before its descriptor is used: not all zero, the expected
// identifier, never a partition integrity entry.
bool CheckDescriptorTag(const std::uint8_t* bytes, std::size_t length, std::initializer_list<std::uint16_t> expected)
{
    // A descriptor tag takes 16 bytes, so anything shorter can't be judged.
    if (length < 16)
        return false;
    if (std::all_of(bytes, bytes + 16, [](std::uint8_t b) { return b == 0; }))
        return false;
    const std::uint16_t id = Bytes::GetLE16(bytes);
    if (id == kTagPartitionIntegrity)
        return false;
    return std::find(expected.begin(), expected.end(), id) != expected.end();
}

// Compares the half-open range from..to; a vector too short to hold it counts as different.
bool SameBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to)
{
    if (a.size() < to || b.size() < to)
        return false;
    return std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
}

// Leaves out the tag fields that vary between copies of one descriptor: the checksum in byte 4,
// the CRC fields in bytes 8 to 11 and the tag location in bytes 12 to 15. Copies recorded at
// different sectors therefore compare equal.
bool SameDescriptor(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    return a.size() == b.size() && a.size() >= 16 && Bytes::GetLE16(a.data()) == Bytes::GetLE16(b.data()) &&
           Bytes::GetLE16(a.data() + 2) == Bytes::GetLE16(b.data() + 2) && a[5] == b[5] &&
           Bytes::GetLE16(a.data() + 6) == Bytes::GetLE16(b.data() + 6) &&
           std::equal(a.begin() + 16, a.end(), b.begin() + 16);
}

// The offset comes from the primary volume descriptor but holds for the other kinds kept in a
// DescriptorSet as well, since they all place the number right after the tag. Needs at least 20
// bytes, which AddToDescriptorSet ensures with its check for 24.
std::uint32_t SequenceNumber(const std::vector<std::uint8_t>& d)
{
    return Bytes::GetLE32(d.data() + offsetof(PrimaryVolumeDescriptor, volumeDescriptorSequenceNumber));
}

} // namespace

// Works out the full size from the tag and the descriptor's own length fields. The result may
// exceed the bytes available, so callers compare the two and read more or give up. Returns 0 for
// an unknown tag, too few bytes or an oversized descriptor.
std::uint32_t UDFDescriptorLength(const std::uint8_t* d, std::size_t available)
{
    if (available < 24)
        return 0;
    // Yields 0 for a field beyond the available bytes. The 64-bit result keeps the sums and
    // products below from wrapping before the final limit is applied.
    auto field32 = [&](std::size_t at) -> std::uint64_t { return at + 4 <= available ? Bytes::GetLE32(d + at) : 0; };
    std::uint64_t length = 0;
    switch (Bytes::GetLE16(d)) {
    case kTagSparingTable:
        length = sizeof(SparingTableHeader) +
                 sizeof(SparingMapEntry) *
                     std::uint64_t(Bytes::GetLE16(d + offsetof(SparingTableHeader, reallocationTableLength)));
        break;
    case kTagPrimaryVolume:
    case kTagAnchor:
    case 3:
    case kTagImplementationUseVolume:
    case kTagPartition:
    case kTagTerminating:
    case kTagFileSet: length = 512; break;
    case kTagLogicalVolume:
        length = sizeof(LogicalVolumeDescriptor) + field32(offsetof(LogicalVolumeDescriptor, mapTableLength));
        break;
    case kTagUnallocatedSpace:
        length = sizeof(UnallocatedSpaceDescriptor) +
                 sizeof(ExtentAd) * field32(offsetof(UnallocatedSpaceDescriptor, numberOfAllocationDescriptors));
        break;
    case kTagLogicalVolumeIntegrity:
        length = sizeof(LogicalVolumeIntegrityDescriptor) +
                 8 * field32(offsetof(LogicalVolumeIntegrityDescriptor, numberOfPartitions)) +
                 field32(offsetof(LogicalVolumeIntegrityDescriptor, lengthOfImplementationUse));
        break;
    case kTagFileIdentifier:
        if (available < sizeof(FileIdentifierDescriptor))
            return 0;
        // Padded to a multiple of 4. With a 38-byte header, no implementation use and 9 name
        // bytes: 38 + 9 + 3 = 50, which the mask lowers to 48.
        length = (sizeof(FileIdentifierDescriptor) +
                  Bytes::GetLE16(d + offsetof(FileIdentifierDescriptor, lengthOfImplementationUse)) +
                  d[offsetof(FileIdentifierDescriptor, lengthOfFileIdentifier)] + 3) &
                 ~std::uint64_t(3);
        break;
    case kTagAllocationExtent:
    // Both have a 24-byte header whose last four bytes give the length of what follows.
    case kTagSpaceBitmap: length = 24 + field32(20); break;
    case kTagIndirectEntry: length = 52; break;
    case kTagTerminalEntry: length = 36; break;
    case kTagFileEntry:
        length = sizeof(FileEntryRecord) + field32(offsetof(FileEntryRecord, lengthOfExtendedAttributes)) +
                 field32(offsetof(FileEntryRecord, lengthOfAllocationDescriptors));
        break;
    case kTagExtendedAttributeHeader: length = 24; break;
    case kTagUnallocatedSpaceEntry: length = 40 + field32(36); break;
    case kTagExtendedFileEntry:
        length = sizeof(ExtendedFileEntryRecord) +
                 field32(offsetof(ExtendedFileEntryRecord, lengthOfExtendedAttributes)) +
                 field32(offsetof(ExtendedFileEntryRecord, lengthOfAllocationDescriptors));
        break;
    default: return 0;
    }
    return length > kMaxDescriptorBytes ? 0 : static_cast<std::uint32_t>(length);
}

// The first byte selects the coding: 8 or 254 means one byte per character, anything else is taken
// as big-endian pairs. In hex, 08 41 42 gives "AB" and 10 00 41 gives "A". Empty input gives empty
// text.
KString DecodeCS0(const std::uint8_t* bytes, std::size_t length)
{
    KString text;
    if (length == 0)
        return text;
    const std::uint8_t id = bytes[0];
    if (id == 8 || id == 254) {
        for (std::size_t i = 1; i < length; ++i)
            text += char16_t(bytes[i]);
        return text;
    }
    // An odd byte at the end becomes the high half of a last character whose low half is 0.
    for (std::size_t i = 1; i < length; i += 2)
        text += char16_t(bytes[i] << 8 | (i + 1 < length ? bytes[i + 1] : 0));
    return text;
}

// The area for allocation descriptors follows the extended attributes, and embedded files keep
// their data there. A node without an entry gives 0.
std::uint32_t UDFNode::EmbeddedDataOffset() const
{
    if (IsExtended() && entry.size() >= sizeof(ExtendedFileEntryRecord))
        return sizeof(ExtendedFileEntryRecord) + RecordOf<ExtendedFileEntryRecord>(entry).lengthOfExtendedAttributes;
    if (entry.size() >= sizeof(FileEntryRecord))
        return sizeof(FileEntryRecord) + RecordOf<FileEntryRecord>(entry).lengthOfExtendedAttributes;
    return 0;
}

TUDFParser::TUDFParser(DrvLib::MMDevice& device, int session) : m_device(device), m_session(session) {}

TUDFParser::~TUDFParser() = default;

// Counts from sector 0, not from the session start, because addresses are absolute. Serves as a
// plausibility limit for sizes read from the disc, before memory is set aside for them.
std::uint64_t TUDFParser::DiscBytes() const
{
    return (std::uint64_t(m_lastLBA) + 1) * kBlock;
}

// An ordinary read error returns false, so that callers can skip the sector or try another one.
// There is no check against m_lastLBA here; callers choose the address.
bool TUDFParser::ReadSector(std::uint32_t lba, std::uint8_t* buffer)
{
    DrvLib::ScsiBuffer data(buffer, kBlock);
    if (m_device.Read10(lba, 1, data))
        return true;
    // Sense key 0 with this particular code pair ends the whole operation with an exception
    // instead of counting as one bad sector.
    const std::uint8_t* sense = m_device.GetSenseData();
    if (sense && (sense[2] & 0x0F) == 0 && sense[12] == 0xFF && sense[13] == 0x01)
        throw KException(DrvLib::ErrorCodeFromDeviceSense(m_device));
    return false;
}

// All or nothing: returns count or 0, never a partial number.
std::uint32_t TUDFParser::ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer)
{
    // The count must fit the 16-bit length of a READ(10) command, and the range must end by
    // m_lastLBA. With m_lastLBA 99, two sectors from 98 pass (98 + 2 <= 100) and three are
    // refused. The sum is made in 64 bits so that a high address can't wrap.
    if (count == 0 || count > 0xFFFF || std::uint64_t(lba) + count > std::uint64_t(m_lastLBA) + 1)
        return 0;
    DrvLib::ScsiBuffer data(buffer, count * kBlock);
    return m_device.Read10(lba, static_cast<std::uint16_t>(count), data) ? count : 0;
}

// Reads one block to learn the length, then the remaining blocks through the same partition
// reference. The result is cut to the exact descriptor length, so callers can test size() against
// a record size; it is empty on any failure. maxBlocks is what the enclosing extent still holds.
std::vector<std::uint8_t> TUDFParser::ReadDescriptor(std::uint32_t block, std::uint16_t reference,
                                                     std::uint32_t maxBlocks)
{
    std::vector<std::uint8_t> bytes(kBlock);
    if (ReadBlocks(bytes.data(), reference, block, 1) != 1)
        return {};
    const std::uint32_t length = UDFDescriptorLength(bytes.data(), bytes.size());
    if (length == 0)
        return {};
    const std::uint32_t blocks = BlocksOf(length);
    // Has to come before the resize below, as the length is taken from the disc.
    if (blocks > maxBlocks || std::uint64_t(blocks) * kBlock > DiscBytes())
        return {};
    if (blocks > 1) {
        bytes.resize(std::size_t(blocks) * kBlock);
        if (ReadBlocks(bytes.data() + kBlock, reference, block + 1, blocks - 1) != blocks - 1)
            return {};
    }
    bytes.resize(length);
    return bytes;
}

// Allows a jump to another extent once per location and length pair. The set is shared by the
// main, reserve and integrity sequences, so the limit of 64 covers all of them together.
bool TUDFParser::FollowExtent(std::uint32_t location, std::uint32_t length)
{
    if (m_followedExtents.size() >= kMaxFollowedExtents)
        return false;
    return m_followedExtents.insert({location, length}).second;
}

// Sets the address range that later reads are checked against. The session number is used as a
// track number (address type 1). m_endLBA is exclusive and m_lastLBA inclusive.
void TUDFParser::DescribeSession(int number)
{
    std::uint8_t track[DrvLib::kTrackInformationBytes] = {};
    if (!m_device.ReadTrackInformation(static_cast<std::uint32_t>(number), track, 1))
        throw KException(DrvLib::ErrorCodeFromDeviceSense(m_device));
    m_sessionStart = DrvLib::LoadHost32(track + 8);
    const std::uint32_t size = DrvLib::LoadHost32(track + 24);
    // Bit 1 of byte 7 says that the last recorded address in bytes 28 to 31 is valid. For a track
    // at 0 with size 1000 and last recorded address 599, the end is 600; without the bit it is
    // 1000.
    m_endLBA = (track[7] & 0x02) ? DrvLib::LoadHost32(track + 28) + 1 : m_sessionStart + size;
    // An end of 0 must not wrap to the highest address. Callers test m_endLBA for 0 to recognise a
    // session with nothing in it.
    m_lastLBA = m_endLBA == 0 ? 0 : m_endLBA - 1;
    m_mediumType = m_device.GetMediumType();
    // A BD-R in pseudo-overwrite holds one volume over all its tracks: its
    // last anchor ends the last track.
    const int tracks = DrvLib::GetTrackCount(m_device);
    if (m_sessionStart == 0 && tracks > number && m_device.IsPOWActive() &&
        m_device.ReadTrackInformation(static_cast<std::uint32_t>(tracks), track, 1)) {
        const std::uint32_t last = (track[7] & 0x02) ? DrvLib::LoadHost32(track + 28) + 1
                                                     : DrvLib::LoadHost32(track + 8) + DrvLib::LoadHost32(track + 24);
        // The range only grows. If the last track can't be described, the values of the first one
        // stand.
        if (last > m_endLBA) {
            m_endLBA = last;
            m_lastLBA = last - 1;
        }
    }
}

// A session of -1 selects the last one. Returns null when the disc has no tracks or no readable
// UDF volume, and throws for a number out of range, which is checked against the track count.
std::unique_ptr<Directory> TUDFParser::Open()
{
    const int tracks = DrvLib::GetTrackCount(m_device);
    if (tracks == 0)
        return nullptr;
    const int number = m_session == -1 ? tracks : m_session;
    if (number <= 0 || number > tracks)
        throw KException(ErrInvalidSession, KString(u"Invalid session number has been passed in."));
    DescribeSession(number);
    if (m_endLBA == 0 || !ReadVolume())
        return nullptr;
    // Runs after ReadVolume because it takes the extent from m_set.lvd. Its outcome isn't checked:
    // without an integrity descriptor only the counts and the next unique id are missing from the
    // session information.
    ReadIntegritySequence();
    std::unique_ptr<Directory> root = NewDirectory(NowTimes(), kAttributeDirectory);
    if (!ReadRoot(*root))
        return nullptr;
    return root;
}

// Stops after the file set: no integrity sequence, no root and no tree. Always uses the last
// track.
bool TUDFParser::ReadVolumeOnly()
{
    const int tracks = DrvLib::GetTrackCount(m_device);
    if (tracks == 0)
        return false;
    DescribeSession(tracks);
    return m_endLBA != 0 && ReadVolume();
}

// Tries up to three places for an anchor. For a session from 0 to 1000 these are 744, 1000 and
// 256, in that order, with the middle one left out on overwritable media. Sectors that can't be
// read or carry another tag are passed over.
bool TUDFParser::FindAnchors()
{
    std::vector<std::uint32_t> candidates;
    const std::uint32_t s = m_sessionStart, n = m_lastLBA;
    if (n >= 256)
        candidates.push_back(n - 256);
    // Compared in 64 bits so that s + 256 can't wrap; below it the sum is known to be at most n.
    if (std::uint64_t(n) >= std::uint64_t(s) + 256) {
        if (!m_mediumType.IsOverwritable())
            candidates.push_back(n);
        candidates.push_back(s + 256);
    }
    std::uint8_t sector[kBlock];
    for (std::uint32_t lba : candidates) {
        if (!ReadSector(lba, sector) || Bytes::GetLE16(sector) != kTagAnchor)
            continue;
        std::vector<std::uint8_t> anchor(sector, sector + 512);
        // Bytes 16 to 31 hold the main and reserve extents. An anchor that names different extents
        // replaces the one found before, so the candidate tried last, s + 256, wins a
        // disagreement.
        if (m_anchor.empty() || !std::equal(anchor.begin() + 16, anchor.begin() + 32, m_anchor.begin() + 16))
            m_anchor = std::move(anchor);
    }
    return !m_anchor.empty();
}

// Leaves m_set, the partitions and m_fileSet ready for the walk. A logical volume descriptor is
// required, since the partition maps and the location of the file set come from it.
bool TUDFParser::ReadVolume()
{
    if (!FindAnchors())
        return false;
    // Two separate sets, so that descriptors from a main sequence that failed halfway don't mix
    // with those of the reserve.
    DescriptorSet main, reserve;
    const auto anchor = RecordOf<AnchorVolumeDescriptorPointer>(m_anchor);
    const bool mainRead = ReadDescriptorSequence(main, anchor.mainVolumeDescriptorSequence.location,
                                                 anchor.mainVolumeDescriptorSequence.length);
    // The reserve sequence is read only after the main one has failed.
    const bool reserveRead =
        !mainRead && ReadDescriptorSequence(reserve, anchor.reserveVolumeDescriptorSequence.location,
                                            anchor.reserveVolumeDescriptorSequence.length);
    if (!mainRead && !reserveRead)
        return false;
    m_set = mainRead ? std::move(main) : std::move(reserve);
    if (m_set.lvd.empty() || !PreparePartitions())
        return false;
    return ReadFileSet();
}

// Collects the descriptors of one sequence and follows pointers to further extents. Returns true
// if the sequence ended normally and gave at least one usable descriptor. A foreign tag, a
// descriptor that can't be read whole or an address past the session makes it false even when some
// were added already; the caller then drops the set.
bool TUDFParser::ReadDescriptorSequence(DescriptorSet& set, std::uint32_t location, std::uint32_t length)
{
    if (length == 0)
        return false;
    std::uint32_t lba = location;
    std::uint32_t remaining = BlocksOf(length);
    bool added = false;
    std::set<std::uint32_t> seen;
    for (int budget = kMaxSequenceDescriptors; remaining > 0 && budget > 0; --budget) {
        if (lba > m_lastLBA)
            return false;
        if (!seen.insert(lba).second)
            break; // a pointer back into the sequence
        std::uint8_t sector[kBlock];
        // A bad sector costs only itself; the descriptors after it are still collected.
        if (!ReadSector(lba, sector)) {
            ++lba;
            --remaining;
            continue;
        }
        const std::uint16_t tag = Bytes::GetLE16(sector);
        if (tag == kTagTerminating)
            break;
        if (tag == 3) { // volume descriptor pointer: the sequence goes on elsewhere
            const std::uint32_t nextLength = Bytes::GetLE32(sector + 20), nextLocation = Bytes::GetLE32(sector + 24);
            // The new extent replaces what was left of the current one. A refused jump ends the
            // sequence but keeps what was found.
            if (nextLength == 0 || !FollowExtent(nextLocation, nextLength))
                break;
            lba = nextLocation;
            remaining = BlocksOf(nextLength);
            continue;
        }
        // A blank sector has tag 0 and so fails here too: the sequence has to end by its length, a
        // terminating descriptor or a pointer.
        if (tag != kTagPrimaryVolume && tag != kTagImplementationUseVolume && tag != kTagPartition &&
            tag != kTagLogicalVolume && tag != kTagUnallocatedSpace)
            return false;
        std::vector<std::uint8_t> descriptor = ReadDescriptor(lba, kPhysicalReference, remaining);
        if (descriptor.empty())
            return false;
        const std::uint32_t blocks = BlocksOf(descriptor.size());
        if (AddToDescriptorSet(set, std::move(descriptor)))
            added = true;
        // A logical volume descriptor with many maps can span blocks. One of two blocks at 300
        // moves on to 302, so that its second block isn't taken for a descriptor.
        lba += blocks;
        remaining -= std::min(remaining, blocks);
    }
    return added;
}

// Decides which of several descriptors of one kind prevails. True means that the descriptor was of
// a usable kind and size, even if an equal or newer one was already there and this one is dropped.
bool TUDFParser::AddToDescriptorSet(DescriptorSet& set, std::vector<std::uint8_t> d)
{
    if (d.size() < 24)
        return false;
    switch (Bytes::GetLE16(d.data())) {
    case kTagPrimaryVolume:
        if (d.size() < sizeof(PrimaryVolumeDescriptor))
            return false;
        if (set.pvd.empty()) {
            set.pvd = std::move(d);
        } else {
            // Bytes 24 to 55 are the volume identifier, 72 to 199 the volume set identifier and
            // 200 to 263 the character set. The volume numbers and interchange levels in between
            // take no part.
            const bool sameVolume = SameBytes(set.pvd, d, 24, 56) && SameBytes(set.pvd, d, 72, 264);
            if (sameVolume ? SequenceNumber(d) != SequenceNumber(set.pvd)
                           : SequenceNumber(d) >= SequenceNumber(set.pvd))
                set.pvd = std::move(d);
        }
        return true;
    case kTagLogicalVolume:
        if (d.size() < sizeof(LogicalVolumeDescriptor))
            return false;
        // Bytes 20 to 211 hold the character set and the logical volume identifier. A descriptor
        // with another identifier replaces the kept one whatever its sequence number. With the
        // same identifier it is dropped only if its number is lower or it is an identical copy, so
        // of two different ones with equal numbers the later wins.
        if (set.lvd.empty() || !SameBytes(set.lvd, d, 20, 212)) {
            set.lvd = std::move(d);
        } else if (!(SequenceNumber(d) < SequenceNumber(set.lvd) ||
                     (SequenceNumber(d) == SequenceNumber(set.lvd) && SameDescriptor(d, set.lvd)))) {
            set.lvd = std::move(d);
        }
        return true;
    case kTagUnallocatedSpace:
        // Same rule as for the logical volume, without comparing an identifier: one descriptor is
        // kept per set.
        if (set.usd.empty() || !(SequenceNumber(d) < SequenceNumber(set.usd) ||
                                 (SequenceNumber(d) == SequenceNumber(set.usd) && SameDescriptor(d, set.usd))))
            set.usd = std::move(d);
        return true;
    case kTagPartition: {
        if (d.size() < sizeof(PartitionDescriptor))
            return false;
        const std::uint16_t number = RecordOf<PartitionDescriptor>(d).partitionNumber;
        for (auto& kept : set.partitions) {
            if (RecordOf<PartitionDescriptor>(kept).partitionNumber != number)
                continue;
            if (SequenceNumber(d) != SequenceNumber(kept) ||
                (!SameDescriptor(d, kept) && SequenceNumber(d) >= SequenceNumber(kept)))
                kept = std::move(d);
            return true;
        }
        // Partitions beyond 64 are dropped without failing the sequence. Those kept stay in the
        // order in which their numbers first appeared, and BuildSessionInfo reports the first.
        if (set.partitions.size() < 64)
            set.partitions.push_back(std::move(d));
        return true;
    }
    case kTagImplementationUseVolume:
        if (d.size() < 512)
            return false;
        // Starts at byte 16 to leave out the tag, so a copy at another sector counts as a
        // duplicate.
        for (const auto& kept : set.implementationUse)
            if (SequenceNumber(kept) == SequenceNumber(d) && SameBytes(kept, d, 16, 512))
                return true;
        if (set.implementationUse.size() < 64)
            set.implementationUse.push_back(std::move(d));
        return true;
    default: return false;
    }
}

// The last valid descriptor of the chain wins: each one replaces m_integrity, and a break in the
// chain leaves the most recent one in place.
void TUDFParser::ReadIntegritySequence()
{
    const ExtentAd sequence = RecordOf<LogicalVolumeDescriptor>(m_set.lvd).integritySequenceExtent;
    std::uint32_t length = sequence.length;
    std::uint32_t location = sequence.location;
    std::set<std::uint32_t> seen;
    for (int budget = kMaxSequenceDescriptors; length > 0 && budget > 0; --budget) {
        if (!seen.insert(location).second)
            return;
        std::vector<std::uint8_t> lvid = ReadDescriptor(location, kPhysicalReference, BlocksOf(length));
        if (lvid.size() < sizeof(LogicalVolumeIntegrityDescriptor) ||
            Bytes::GetLE16(lvid.data()) != kTagLogicalVolumeIntegrity)
            return;
        const std::uint32_t blocks = BlocksOf(lvid.size());
        const ExtentAd next = RecordOf<LogicalVolumeIntegrityDescriptor>(lvid).nextIntegrityExtent;
        const std::uint32_t nextLength = next.length, nextLocation = next.location;
        m_integrity = std::move(lvid);
        // A link to a next extent takes precedence over whatever follows in the current one.
        if (nextLength != 0) {
            if (!FollowExtent(nextLocation, nextLength))
                return;
            location = nextLocation;
            length = nextLength;
            continue;
        }
        location += blocks;
        // Clamped at 0, because the last descriptor may use up more than the rest of the extent.
        length = length > blocks * kBlock ? length - blocks * kBlock : 0;
    }
}

// Goes through the file set descriptors and keeps the one with the highest file set number, and
// among equals the highest descriptor number. Number 1 with descriptor 0 thus beats number 0 with
// descriptor 5. A broken chain is no failure as long as one was found.
bool TUDFParser::ReadFileSet()
{
    const LongAd fileSet = RecordOf<LogicalVolumeDescriptor>(m_set.lvd).logicalVolumeContentsUse;
    // The top two bits of an extent length hold the extent type, so they are masked off before the
    // value is used as a length.
    std::uint32_t length = fileSet.extentLength & kExtentLengthMask;
    std::uint32_t block = fileSet.extentLocation.logicalBlockNumber;
    std::uint16_t reference = fileSet.extentLocation.partitionReferenceNumber;
    if (length == 0)
        return false;
    std::set<std::pair<std::uint16_t, std::uint32_t>> seen;
    for (int budget = kMaxFileSetDescriptors; length > 0 && budget > 0; --budget) {
        if (!seen.insert({reference, block}).second)
            break;
        std::vector<std::uint8_t> fsd = ReadDescriptor(block, reference, BlocksOf(length));
        if (fsd.size() < sizeof(FileSetDescriptor) || Bytes::GetLE16(fsd.data()) != kTagFileSet)
            break;
        const auto found = RecordOf<FileSetDescriptor>(fsd);
        const auto kept = RecordOf<FileSetDescriptor>(m_fileSet);
        const bool better =
            m_fileSet.empty() || found.fileSetNumber > kept.fileSetNumber ||
            (found.fileSetNumber == kept.fileSetNumber && found.fileSetDescriptorNumber > kept.fileSetDescriptorNumber);
        const std::uint32_t nextLength = found.nextExtent.extentLength & kExtentLengthMask;
        const std::uint32_t nextBlock = found.nextExtent.extentLocation.logicalBlockNumber;
        const std::uint16_t nextReference = found.nextExtent.extentLocation.partitionReferenceNumber;
        if (better)
            m_fileSet = std::move(fsd);
        if (nextLength != 0) {
            block = nextBlock;
            reference = nextReference;
            length = nextLength;
            continue;
        }
        ++block;
        length = length > kBlock ? length - kBlock : 0;
    }
    return !m_fileSet.empty();
}

// Reads the file entry at a logical block and fills the node with its header data and extents.
// True does not mean that there is an entry: terminal and unallocated space entries also succeed,
// with node.entry left empty, so callers test that as well.
bool TUDFParser::ReadICB(UDFNode& node, std::uint32_t block, std::uint16_t reference)
{
    node.icbBlock = block;
    node.icbPartition = reference;
    node.partition = reference;
    std::uint32_t lba = 0, count = 0;
    if (!Resolve(reference, block, lba, count) || lba == kNotRecorded)
        return false;
    // Notes the entry's block in m_metadataBitmap, before the read and the tag check, so a block
    // that fails those is noted too.
    if (reference == m_metadataMap && reference != kPhysicalReference && m_metadataUsable[2])
        MarkBitmapBlock(m_metadataBitmap, block, false);
    std::uint8_t sector[kBlock];
    if (ReadBlocks(sector, reference, block, 1) != 1)
        return false;
    if (!CheckDescriptorTag(sector, kBlock,
                            {kTagTerminalEntry, kTagFileEntry, kTagUnallocatedSpaceEntry, kTagExtendedFileEntry}))
        return false;
    // The ICB tag has the same offset in plain and extended file entries, so it can be read before
    // the two are told apart.
    const std::uint16_t strategy =
        Bytes::GetLE16(sector + offsetof(FileEntryRecord, icbTag) + offsetof(ICBTag, strategyType));
    if (strategy != 4 && strategy != 4096)
        return false;
    // This length sums the header, the extended attributes and the allocation descriptors. Once it
    // is known to fit the block, adStart + adLength also lies within the copy in node.entry.
    const std::uint32_t length = UDFDescriptorLength(sector, kBlock);
    if (length == 0 || length > kBlock)
        return false; // a file entry must fit in its block
    const std::uint16_t tag = Bytes::GetLE16(sector);
    if (tag != kTagFileEntry && tag != kTagExtendedFileEntry)
        return true; // a terminal or unallocated space entry: no file entry
    node.entry.assign(sector, sector + length);
    // The low three bits of the ICB flags tell how the data are located: short descriptors, long
    // descriptors, extended ones or embedded in the entry.
    node.kind = static_cast<UDFAllocationKind>(
        Bytes::GetLE16(sector + offsetof(FileEntryRecord, icbTag) + offsetof(ICBTag, flags)) & 7);
    node.informationLength = Bytes::GetLE64(sector + offsetof(FileEntryRecord, informationLength));
    const bool extended = tag == kTagExtendedFileEntry;
    const std::uint32_t eaLength =
        Bytes::GetLE32(sector + (extended ? offsetof(ExtendedFileEntryRecord, lengthOfExtendedAttributes)
                                          : offsetof(FileEntryRecord, lengthOfExtendedAttributes)));
    const std::uint32_t adLength =
        Bytes::GetLE32(sector + (extended ? offsetof(ExtendedFileEntryRecord, lengthOfAllocationDescriptors)
                                          : offsetof(FileEntryRecord, lengthOfAllocationDescriptors)));
    const std::uint32_t adStart = (extended ? sizeof(ExtendedFileEntryRecord) : sizeof(FileEntryRecord)) + eaLength;
    switch (node.kind) {
    case UDFAllocationKind::Embedded:
        // Embedded data can't be longer than the area that holds them: a claimed length of 900 in
        // an area of 300 bytes becomes 300.
        node.informationLength = std::min<std::uint64_t>(node.informationLength, adLength);
        return true;
    case UDFAllocationKind::Short:
    case UDFAllocationKind::Long: return BuildExtentList(node, node.entry.data() + adStart, adLength);
    default: return true; // extended_ad lists are not read
    }
}

// Gathers a file's extents from the entry and from any continuation blocks. Short descriptors take
// 8 bytes and use the node's own partition; long ones take 16 and name theirs. A zero length ends
// the list with success. Unreadable or malformed continuations and too many extents or hops give
// false.
bool TUDFParser::BuildExtentList(UDFNode& node, const std::uint8_t* descriptors, std::uint32_t length)
{
    const std::size_t size = node.kind == UDFAllocationKind::Short ? 8 : 16;
    // A copy, because each continuation block replaces the list being read while node.entry must
    // stay as it is.
    std::vector<std::uint8_t> current(descriptors, descriptors + length);
    std::set<std::pair<std::uint16_t, std::uint32_t>> seen;
    for (int hops = 0; hops <= kMaxExtentDescriptors; ++hops) {
        bool next = false;
        for (std::size_t at = 0; at + size <= current.size(); at += size) {
            const std::uint8_t* ad = current.data() + at;
            const std::uint32_t field = Bytes::GetLE32(ad);
            if ((field & kExtentLengthMask) == 0)
                return true;
            const std::uint32_t block = Bytes::GetLE32(ad + 4);
            const std::uint16_t partition = size == 16 ? Bytes::GetLE16(ad + 8) : node.partition;
            if ((field & ~kExtentLengthMask) == kExtentNextExtent) {
                // The list goes on in an allocation extent descriptor.
                if (!seen.insert({partition, block}).second)
                    return true; // a chain back into itself ends the list
                std::uint8_t sector[kBlock];
                if (ReadBlocks(sector, partition, block, 1) != 1 || Bytes::GetLE16(sector) != kTagAllocationExtent)
                    return false;
                const std::uint32_t aedLength = Bytes::GetLE32(sector + 20);
                // The descriptors follow a 24-byte header and have to end within the same block.
                if (aedLength > kBlock - 24)
                    return false;
                // Besides recording the block, this marks the node as chained, which
                // ReadChildEntry uses to decide what to keep.
                node.extentDescriptorBlocks.push_back(block);
                current.assign(sector + 24, sector + 24 + aedLength);
                next = true;
                break;
            }
            if (node.extents.size() >= kMaxExtents)
                return false;
            // The length is stored with its type bits; MakeAllocAttributes needs them to tell
            // recorded extents from unrecorded ones.
            node.extents.push_back({field, block, partition});
        }
        if (!next)
            return true;
    }
    return false;
}

// Loads the whole directory and splits it into one child per file identifier. A directory too
// large for the limits gives no children. The first bad identifier ends the list, since the place
// of the next depends on its length.
void TUDFParser::ReadDirectoryEntries(const UDFNode& directory, std::vector<UDFNode>& children)
{
    const std::uint64_t size = directory.informationLength;
    if (size >= (std::uint64_t(1) << 32) || size > kMaxDirectoryBytes || size > DiscBytes())
        return;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    std::uint64_t done = 0;
    // Only the first done bytes are parsed, so a read that stops early still gives the entries
    // before that point.
    ReadFileData(directory, 0, size, data.data(), done);
    std::size_t at = 0;
    // 40 is the smallest identifier: a 38-byte header with an empty name, padded to a multiple of
    // 4. The difference can't wrap, because at moves only by lengths that fit in what is left.
    while (done - at >= 40 && m_nodesRead < kMaxNodes) {
        const std::uint8_t* fid = data.data() + at;
        if (!CheckDescriptorTag(fid, done - at, {kTagFileIdentifier}))
            break;
        const std::uint32_t length = UDFDescriptorLength(fid, done - at);
        if (length < sizeof(FileIdentifierDescriptor) || length > done - at)
            break;
        const auto record = RecordAt<FileIdentifierDescriptor>(fid, length);
        const std::uint16_t implementationUse = record.lengthOfImplementationUse;
        const std::uint8_t nameLength = record.lengthOfFileIdentifier;
        if (sizeof(FileIdentifierDescriptor) + implementationUse + nameLength > length)
            break;
        UDFNode child;
        child.characteristics = record.fileCharacteristics;
        // Bit 0 marks the entry for the parent directory, which WalkDirectory skips.
        child.flags = (record.fileCharacteristics & kFidParent) ? 1 : 0;
        child.name = DecodeCS0(fid + sizeof(FileIdentifierDescriptor) + implementationUse, nameLength);
        // The child's ICB: length, block, partition.
        child.icbBlock = record.icb.extentLocation.logicalBlockNumber;
        child.icbPartition = record.icb.extentLocation.partitionReferenceNumber;
        child.informationLength = record.icb.extentLength & kExtentLengthMask; // ICB length until the entry is read
        children.push_back(std::move(child));
        ++m_nodesRead;
        at += length;
    }
}

bool TUDFParser::ReadRoot(Directory& root)
{
    UDFNode node;
    const LogicalBlockAddress rootICB = RecordOf<FileSetDescriptor>(m_fileSet).rootDirectoryICB.extentLocation;
    const std::uint32_t block = rootICB.logicalBlockNumber;
    const std::uint16_t reference = rootICB.partitionReferenceNumber;
    // ReadICB also succeeds for entries that are not files, hence the separate test for an empty
    // entry.
    if (!ReadICB(node, block, reference) || node.entry.empty() || node.FileType() != kFileTypeDirectory)
        return false;
    ReplaceAttribute(root, &kAllocAttributesKey, MakeAllocAttributes(node));
    // Entered before the walk, so that an entry somewhere below that points back to the root isn't
    // walked again.
    m_walkedDirectories.insert({reference, block});
    WalkDirectory(node, root, 0);
    // Has to follow the walk: ReadICB updates m_metadataBitmap for each entry it visits, and the
    // session information takes a copy of it.
    BuildSessionInfo(root, node);
    return true;
}

// Gives 0 for a block that doesn't resolve and passes kNotRecorded on unchanged.
std::uint32_t TUDFParser::PhysicalOf(std::uint32_t block, std::uint16_t reference) const
{
    std::uint32_t lba = 0, count = 0;
    return Resolve(reference, block, lba, count) ? lba : 0;
}

// Only long descriptors carry a partition of their own. Short ones use the partition of the node,
// and for other kinds the block is taken as a physical address.
std::uint32_t TUDFParser::ExtentPhysical(const UDFNode& node, const UDFExtent& extent) const
{
    const std::uint16_t reference = node.kind == UDFAllocationKind::Short  ? node.partition
                                    : node.kind == UDFAllocationKind::Long ? extent.partition
                                                                           : kPhysicalReference;
    return PhysicalOf(extent.block, reference);
}

std::unique_ptr<AllocAttributes> TUDFParser::MakeAllocAttributes(const UDFNode& node) const
{
    auto attributes = std::make_unique<AllocAttributes>();
    attributes->MarkRecorded();
    attributes->icbAddress = PhysicalOf(node.icbBlock, node.icbPartition);
    if (!node.entry.empty()) {
        if (node.kind == UDFAllocationKind::Embedded)
            attributes->embeddedOffset = static_cast<std::uint16_t>(node.EmbeddedDataOffset());
        // The unique id sits at byte 200 of an extended file entry and at byte 160 of a plain one.
        attributes->uniqueId = Bytes::GetLE64(node.entry.data() + (node.IsExtended() ? 200 : 160));
    }
    for (const UDFExtent& extent : node.extents) {
        std::uint32_t lba = 0, count = 0;
        const std::uint16_t reference = node.kind == UDFAllocationKind::Short  ? node.partition
                                        : node.kind == UDFAllocationKind::Long ? extent.partition
                                                                               : kPhysicalReference;
        // Extents without recorded data stay in the list with address 0, so that the extents after
        // them keep their offset in the file.
        if ((extent.length & ~kExtentLengthMask) != kExtentRecorded) {
            attributes->extents.Append(extent.length, 0); // nothing on the disc to resolve
            continue;
        }
        if (Resolve(reference, extent.block, lba, count) && lba != kNotRecorded)
            attributes->extents.Append(extent.length, lba);
    }
    return attributes;
}

// Adds the entries of one directory to the tree and descends into subdirectories at once. All
// identifiers are parsed before the first child entry is read. A child whose file entry can't be
// read still appears, as an empty file with the current time.
void TUDFParser::WalkDirectory(const UDFNode& node, Directory& into, int depth)
{
    if (node.FileType() != kFileTypeDirectory || depth > kMaxDirectoryDepth)
        return;
    std::vector<UDFNode> children;
    ReadDirectoryEntries(node, children);
    SessionChildAdder adder(into);
    for (UDFNode& child : children) {
        if ((child.flags & 1) || child.informationLength == 0)
            continue; // the parent entry, or an identifier without a file entry
        const std::uint32_t block = child.icbBlock;
        const std::uint16_t reference = child.icbPartition;
        // Up to here the field held the ICB length from the identifier. Cleared so that it can't
        // pass for a file size.
        child.informationLength = 0;
        const bool read = ReadChildEntry(child, block, reference);
        // Runs before the attributes are built, so the limit takes effect before another extent
        // list is copied.
        if (read)
            KeepExtents(child);
        FileTimes times = NowTimes();
        if (read) {
            // An extended entry holds creation time at 104, modification at 92 and access at 80. A
            // plain entry has no creation time, so its modification time at 84 serves for both;
            // access is at 72.
            if (child.IsExtended())
                times = FileTimes(StampAt(child.entry, 104), StampAt(child.entry, 92), StampAt(child.entry, 80));
            else
                times = FileTimes(StampAt(child.entry, 84), StampAt(child.entry, 84), StampAt(child.entry, 72));
        }
        const std::uint32_t bits = (child.characteristics & kFidHidden) ? kAttributeHidden : 0;
        // The identifier and the file entry must both call it a directory. If they disagree, the
        // object is added as a file.
        if (read && (child.characteristics & kFidDirectory) && child.FileType() == kFileTypeDirectory) {
            auto* directory = adder.Add(child.name, NewDirectory(times, bits));
            // When Add returns no directory, nothing below this entry is read.
            if (!directory)
                continue;
            // A directory without extents, such as one embedded in its file entry, is located by
            // the block of that entry.
            const std::uint32_t extent =
                child.extents.empty() ? PhysicalOf(block, reference) : ExtentPhysical(child, child.extents.front());
            ReplaceAttribute(*directory, &kAllocAttributesKey, MakeAllocAttributes(child));
            ReplaceAttribute(*directory, &kDirectoryAllocAttrKey,
                             std::make_unique<DirectoryAllocAttr>(extent, std::uint32_t(child.informationLength)));
            // A directory reached twice (a loop or a shared entry) is walked once.
            if (m_walkedDirectories.insert({reference, block}).second)
                WalkDirectory(child, *directory, depth + 1);
            continue;
        }
        // Embedded data start in the file entry; otherwise at the first extent.
        const std::uint32_t start = !read                                       ? 0
                                    : child.kind == UDFAllocationKind::Embedded ? PhysicalOf(block, reference)
                                    : child.extents.empty()                     ? 0
                                                            : ExtentPhysical(child, child.extents.front());
        auto file = MakeReadFile(times, bits, read ? child.informationLength : 0, start);
        if (read)
            ReplaceAttribute(*file, &kAllocAttributesKey, MakeAllocAttributes(child));
        adder.Add(child.name, std::move(file));
    }
}

// Reads a child's file entry, or takes it from m_chainedEntries when another name has already led
// to the same entry. False means that there is no usable file entry.
bool TUDFParser::ReadChildEntry(UDFNode& child, std::uint32_t block, std::uint16_t reference)
{
    const auto key = std::make_pair(reference, block);
    if (const auto found = m_chainedEntries.find(key); found != m_chainedEntries.end()) {
        UDFNode shared = *found->second;
        // Name, characteristics and flags belong to the identifier, not to the shared entry, so
        // they are carried over before the child is replaced.
        shared.name = std::move(child.name);
        shared.characteristics = child.characteristics;
        shared.flags = child.flags;
        child = std::move(shared);
        return true;
    }
    if (!ReadICB(child, block, reference) || child.entry.empty())
        return false;
    // Only entries with continuation blocks are kept, since reading those again means following
    // the whole chain. Others cost a single block.
    if (!child.extentDescriptorBlocks.empty())
        m_chainedEntries.emplace(key, std::make_shared<const UDFNode>(child));
    return true;
}

// Adds up extents over the whole session. An entry reached by several names counts each time,
// because every name gets its own list. Past 4,194,304 the session is given up with an exception.
void TUDFParser::KeepExtents(const UDFNode& node)
{
    m_extentsKept += node.extents.size();
    if (m_extentsKept > kMaxSessionExtents)
        throw KException(ErrInvalidFileFormat,
                         KString("The UDF file system lists more file extents than a session may hold."));
}

// Condenses what the parser gathered into one attribute on the root. Fields whose source is
// missing keep their defaults.
void TUDFParser::BuildSessionInfo(Directory& root, const UDFNode& rootNode)
{
    auto info = std::make_unique<UDFSessionInfo>();
    const std::vector<std::uint8_t>& lvd = m_set.lvd;
    std::vector<std::uint16_t> revisions;
    // Implementation identifiers carry operating-system codes in their
    // suffix: only values that are revisions take part.
    auto consider = [&](const std::vector<std::uint8_t>& d, std::size_t at) {
        if (d.size() < at + 2)
            return;
        const std::uint16_t value = Bytes::GetLE16(d.data() + at);
        // Revisions are written as hexadecimal digits: 0x250 stands for UDF 2.50.
        const bool known =
            value == 0x102 || value == 0x150 || value == 0x200 || value == 0x201 || value == 0x250 || value == 0x260;
        if (known && std::find(revisions.begin(), revisions.end(), value) == revisions.end())
            revisions.push_back(value);
    };
    constexpr std::size_t kRevision = offsetof(EntityId, identifierSuffix);
    if (!m_set.partitions.empty())
        consider(m_set.partitions.front(), offsetof(PartitionDescriptor, partitionContents) + kRevision);
    consider(lvd, offsetof(LogicalVolumeDescriptor, domainIdentifier) + kRevision);
    consider(lvd, offsetof(LogicalVolumeDescriptor, implementationIdentifier) + kRevision);
    if (!m_set.implementationUse.empty())
        consider(m_set.implementationUse.front(),
                 offsetof(ImplementationUseVolumeDescriptor, implementationIdentifier) + kRevision);
    // Reported only if all recognised values agree. 0x201 in one descriptor and 0x250 in another
    // give 0, as does no recognised value at all.
    info->revision = revisions.size() == 1 ? revisions.front() : 0;
    // mapKind ends up as the kind of the last partition and partitionKind as that of the last one
    // that isn't Metadata. A Sparable partition followed by a Metadata one gives Metadata and
    // Sparable.
    for (const PartitionRecord& record : m_partitions) {
        info->mapKind = record.kind;
        if (record.kind != PartitionRecord::Metadata)
            info->partitionKind = record.kind;
    }
    if (m_integrity.size() >= sizeof(LogicalVolumeIntegrityDescriptor)) {
        const auto integrity = RecordOf<LogicalVolumeIntegrityDescriptor>(m_integrity);
        // The implementation use follows the free space and size tables.
        const std::uint64_t use = sizeof(LogicalVolumeIntegrityDescriptor) + 8ull * integrity.numberOfPartitions;
        // Guards against a partition count or a short descriptor that would place the counts
        // outside the bytes read.
        if (use + sizeof(LVIDImplementationUse) <= m_integrity.size()) {
            const auto counts =
                RecordAt<LVIDImplementationUse>(m_integrity.data() + use, sizeof(LVIDImplementationUse));
            info->fileCount = counts.numberOfFiles;
            info->directoryCount = counts.numberOfDirectories;
        }
        info->nextUniqueId = integrity.uniqueId;
    }
    const auto volume = RecordOf<LogicalVolumeDescriptor>(lvd);
    // A d-string: its last byte holds the length of the text.
    info->volumeLabel =
        DecodeCS0(volume.logicalVolumeIdentifier, std::min<std::size_t>(volume.logicalVolumeIdentifier[127], 127));
    if (m_set.pvd.size() >= sizeof(PrimaryVolumeDescriptor)) {
        const auto primary = RecordOf<PrimaryVolumeDescriptor>(m_set.pvd);
        const char* id = primary.implementationIdentifier.identifier;
        // The identifier fills 23 bytes and need not end in a zero. The cast through an unsigned
        // byte keeps values above 127 from turning negative.
        for (int i = 0; i < 23 && id[i] != 0; ++i)
            info->preparer += char16_t(std::uint8_t(id[i]));
        info->recordingDate = PackedDateFromTime(UDFTimestampToTime(primary.recordingDateAndTime));
        // The address the descriptor states in its own tag, not the sector it was read from. The
        // same goes for lvdAddress below.
        info->pvdAddress = primary.tag.tagLocation;
    }
    const auto anchor = RecordOf<AnchorVolumeDescriptorPointer>(m_anchor);
    info->mainSequence = {anchor.mainVolumeDescriptorSequence.length, anchor.mainVolumeDescriptorSequence.location};
    info->reserveSequence = {anchor.reserveVolumeDescriptorSequence.length,
                             anchor.reserveVolumeDescriptorSequence.location};
    info->integritySequence = {volume.integritySequenceExtent.length, volume.integritySequenceExtent.location};
    if (!m_set.partitions.empty()) {
        const auto partition = RecordOf<PartitionDescriptor>(m_set.partitions.front());
        info->partitionAddress = partition.partitionStartingLocation;
        info->partitionLength = partition.partitionLength;
    }
    info->lvdAddress = volume.tag.tagLocation;
    info->fsdAddress = PhysicalOf(volume.logicalVolumeContentsUse.extentLocation.logicalBlockNumber,
                                  volume.logicalVolumeContentsUse.extentLocation.partitionReferenceNumber);
    if (m_vatRead)
        info->vatAddress = PhysicalOf(m_vatBlock, m_partitions[m_virtualMap].partner);
    if (info->partitionKind == PartitionRecord::Sparable && !m_partitions.empty() &&
        m_partitions[0].kind == PartitionRecord::Sparable)
        info->sparingAddress = m_partitions[0].sparingLocation;
    info->rootEntryAddress = PhysicalOf(rootNode.icbBlock, rootNode.icbPartition);
    info->rootAddress =
        rootNode.extents.empty() ? info->rootEntryAddress : ExtentPhysical(rootNode, rootNode.extents.front());
    // 0xFFFF means that the volume has no metadata partition map.
    if (m_metadataMap != 0xFFFF) {
        const std::uint8_t* map = m_partitions[m_metadataMap].map.data();
        std::unique_ptr<AllocAttributes>* targets[3] = {&info->metadataFile, &info->metadataMirror,
                                                        &info->metadataBitmapFile};
        // The index runs over main file, mirror and bitmap file. The map holds their locations as
        // three 32-bit values from byte 40, so the mirror's is at 44 and the bitmap's at 48; they
        // are resolved through partition reference 0.
        for (int i = 0; i < 3; ++i) {
            if (m_metadataFiles[i].entry.empty())
                continue;
            *targets[i] = MakeAllocAttributes(m_metadataFiles[i]);
            (*targets[i])->icbAddress = PhysicalOf(Bytes::GetLE32(map + 40 + 4 * i), 0);
        }
        if (info->metadataFile && !info->metadataFile->extents.Empty())
            info->metadataAddress = info->metadataFile->extents.extents.front().lba;
        info->metadataBitmap = m_metadataBitmap;
    }
    ReplaceAttribute(root, &kSessionInfoKey, std::move(info));
}

// The parser and its caches last only for this call; the caller owns the returned tree. Null means
// that no UDF volume could be read.
std::unique_ptr<Directory> OpenUDFSession(DrvLib::MMDevice& device, int session)
{
    TUDFParser parser(device, session);
    return parser.Open();
}

// Returns false and leaves out untouched if the root carries no UDF session information.
bool FillUDFVolumeInformation(const Directory& root, UDFVolumeInformation& out)
{
    const auto* info = dynamic_cast<const UDFSessionInfo*>(root.GetAttribute(&kSessionInfoKey));
    if (!info)
        return false;
    // Besides giving unset fields a defined value, this supplies the terminating zeros, since copy
    // below adds none. The label has at most 126 characters and the preparer 23, both under the
    // limit of 128.
    std::memset(&out, 0, sizeof out);
    auto copy = [](char16_t* field, const KString& text) {
        std::memcpy(field, text.WideStr(), sizeof(char16_t) * std::min(128, text.GetLength()));
    };
    copy(out.VolumeLabel, info->volumeLabel);
    copy(out.Preparer, info->preparer);
    out.Revision = info->revision;
    out.PartitionKind = info->partitionKind;
    out.MainSequenceAddress = info->mainSequence.location;
    out.ReserveSequenceAddress = info->reserveSequence.location;
    out.RootAddress = info->rootAddress;
    out.RootEntryAddress = info->rootEntryAddress;
    out.PartitionAddress = info->partitionAddress;
    out.PartitionLength = info->partitionLength;
    out.LvdAddress = info->lvdAddress;
    out.PvdAddress = info->pvdAddress;
    out.FsdAddress = info->fsdAddress;
    out.VatAddress = info->vatAddress;
    out.MetadataAddress = info->metadataAddress;
    out.SparingAddress = info->sparingAddress;
    out.FileCount = info->fileCount;
    out.DirectoryCount = info->directoryCount;
    out.RecordingDate = info->recordingDate;
    return true;
}

} // namespace FileSys
