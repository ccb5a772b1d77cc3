// Partition maps on read: physical, sparable (with the packet length the
// map records), virtual (VAT) and metadata (with its mirror) partitions,
// and every block read after the volume descriptors.
#include <algorithm>
#include <cstring>

#include "engine/filesys/read/UDFParser.h"
#include "discformat/ByteFields.h"

namespace FileSys {

using namespace UDFLib;

namespace {

constexpr std::uint32_t kBlock = kUDFBlockSize;
constexpr std::size_t kMapTableStart = sizeof(LogicalVolumeDescriptor);
constexpr std::uint32_t kSparingEnd = 0xFFFFFFF0;
constexpr std::uint32_t kMaxRunBlocks = 32;

// The terminating zero is compared too, so a longer identifier that merely begins with the text
// does not match. A text of 23 characters fills the field and leaves no zero to compare.
bool IdentifierIs(const std::uint8_t* map, const char* text)
{
    const std::uint8_t* identifier =
        map + offsetof(Type2PartitionMap, partitionTypeIdentifier) + offsetof(EntityId, identifier);
    return std::memcmp(identifier, text, std::min<std::size_t>(23, std::strlen(text) + 1)) == 0 ||
           (std::strlen(text) == 23 && std::memcmp(identifier, text, 23) == 0);
}

// Rounds up, so kBlock + 1 bytes take 2 blocks. The 64-bit parameter keeps the addition from
// wrapping for lengths near 4 GiB.
std::uint32_t BlocksOf(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>((bytes + kBlock - 1) / kBlock);
}

} // namespace

// Works in three stages whose order matters: one record per map, then the sparing tables, then the
// link between a virtual or metadata map and the partition beneath it. The last stage reads the
// VAT or metadata files through Resolve, which by then needs the partner's length and sparing
// entries. A map of unknown type or identifier fails the whole volume, since later references are
// indices into this list.
bool TUDFParser::PreparePartitions()
{
    const std::vector<std::uint8_t>& lvd = m_set.lvd;
    if (lvd.size() < kMapTableStart)
        return false;
    const std::uint32_t mapCount = RecordOf<LogicalVolumeDescriptor>(lvd).numberOfPartitionMaps;
    // The bound also keeps map indices well away from 0xFFFF, which marks m_virtualMap and
    // m_metadataMap as unset.
    if (mapCount == 0 || mapCount > 64)
        return false;
    m_partitions.clear();
    std::size_t at = kMapTableStart;
    for (std::uint32_t i = 0; i < mapCount; ++i) {
        if (at + 2 > lvd.size())
            return false;
        const std::uint8_t type = lvd[at];
        const std::uint8_t length = lvd[at + 1];
        if (length < 6 || at + length > lvd.size())
            return false;
        PartitionRecord record;
        record.map.assign(lvd.begin() + at, lvd.begin() + at + length);
        // A record is its own partner until the pairing at the end links two of them.
        record.partner = static_cast<std::uint16_t>(i);
        std::uint16_t number = 0;
        if (type == 1 && length == 6) {
            record.kind = PartitionRecord::Physical;
            number = RecordOf<Type1PartitionMap>(record.map).partitionNumber;
        } else if (type == 2 && length == 64) {
            const std::uint8_t* map = record.map.data();
            const auto type2 = RecordOf<Type2PartitionMap>(record.map);
            number = type2.partitionNumber;
            if (IdentifierIs(map, kVirtualPartitionIdentifier)) {
                // A virtual or metadata map excludes a second map of either kind, which is why a
                // single index is enough for the pairing below.
                if (m_virtualMap != 0xFFFF || m_metadataMap != 0xFFFF)
                    return false;
                record.kind = PartitionRecord::Virtual;
                m_virtualMap = static_cast<std::uint16_t>(i);
            } else if (IdentifierIs(map, kSparablePartitionIdentifier)) {
                if (m_virtualMap != 0xFFFF)
                    return false;
                record.kind = PartitionRecord::Sparable;
                // The map records its packet length; a zero one cannot address anything.
                const auto sparable = RecordAt<SparablePartitionFields>(type2.kindSpecific, sizeof type2.kindSpecific);
                record.packetLength = sparable.packetLength;
                if (record.packetLength == 0 || sparable.numberOfSparingTables == 0)
                    return false;
                record.sparingLocation = sparable.sparingTableLocations[0];
            } else if (IdentifierIs(map, kMetadataPartitionIdentifier)) {
                if (m_metadataMap != 0xFFFF || m_virtualMap != 0xFFFF)
                    return false;
                record.kind = PartitionRecord::Metadata;
                m_metadataMap = static_cast<std::uint16_t>(i);
            } else {
                return false;
            }
        } else {
            return false;
        }
        // The partition descriptor of the map's number, or the only one.
        const std::vector<std::uint8_t>* descriptor = nullptr;
        // There is no early exit, so the last descriptor with a matching number is taken.
        for (const auto& pd : m_set.partitions)
            if (RecordOf<PartitionDescriptor>(pd).partitionNumber == number)
                descriptor = &pd;
        // With this fallback the record holds a descriptor whose number may differ from the map's.
        // The pairing below compares descriptor numbers, so two maps that both fall back to the
        // only descriptor still find each other.
        if (!descriptor && m_set.partitions.size() == 1)
            descriptor = &m_set.partitions.front();
        if (!descriptor)
            return false;
        std::memcpy(&record.descriptor, descriptor->data(), sizeof record.descriptor);
        // Final for physical and sparable maps. ReadVAT and ReadMetadataFiles replace it for their
        // own kinds with the number of blocks that can be addressed through them.
        record.length = record.descriptor.partitionLength;
        m_partitions.push_back(std::move(record));
        at += length;
    }

    for (PartitionRecord& record : m_partitions) {
        if (record.kind != PartitionRecord::Sparable)
            continue;
        const auto sparable = RecordAt<SparablePartitionFields>(
            record.map.data() + offsetof(Type2PartitionMap, kindSpecific), sizeof(SparablePartitionFields));
        // The table's location is a disc address, so it is read with kPhysicalReference and needs
        // no partition to be ready. Only the first recorded location is used.
        const std::vector<std::uint8_t> table =
            ReadDescriptor(record.sparingLocation, kPhysicalReference, BlocksOf(sparable.sizeOfEachSparingTable) + 1);
        if (table.size() < sizeof(SparingTableHeader) || Bytes::GetLE16(table.data()) != kTagSparingTable)
            return false;
        const auto header = RecordOf<SparingTableHeader>(table);
        if (std::memcmp(header.sparingIdentifier.identifier, kSparingTableIdentifier,
                        std::strlen(kSparingTableIdentifier)) != 0)
            return false;
        const std::uint16_t entries = header.reallocationTableLength;
        constexpr std::size_t kFirstEntry = sizeof(SparingTableHeader);
        // Bounded both by the count in the header and by the bytes really read, so a header that
        // claims more entries than the table holds yields just the whole ones present.
        for (std::uint32_t e = 0; e < entries && kFirstEntry + (e + 1) * sizeof(SparingMapEntry) <= table.size(); ++e) {
            SparingMapEntry entry;
            std::memcpy(&entry, table.data() + kFirstEntry + e * sizeof(SparingMapEntry), sizeof entry);
            // Values from kSparingEnd up name no packet, and the list ends at the first of them.
            // Resolve searches the entries as a list ascending by originalLocation, so the order
            // of the table must be kept.
            if (entry.originalLocation >= kSparingEnd)
                break;
            record.sparing.push_back(entry);
        }
    }

    const std::uint16_t special = m_virtualMap != 0xFFFF ? m_virtualMap : m_metadataMap;
    if (special == 0xFFFF)
        return true;
    PartitionRecord& specialRecord = m_partitions[special];
    // Exactly one other map must share the partition number; none or several make the volume
    // unreadable, as the blocks beneath could not be told.
    int partner = -1;
    for (std::size_t i = 0; i < m_partitions.size(); ++i) {
        if (i == special || m_partitions[i].descriptor.partitionNumber != specialRecord.descriptor.partitionNumber)
            continue;
        if (partner >= 0)
            return false;
        partner = static_cast<int>(i);
    }
    if (partner < 0)
        return false;
    // A metadata partition may lie on a physical or a sparable one, a virtual partition only on a
    // physical one.
    const auto partnerKind = m_partitions[partner].kind;
    if (partnerKind != PartitionRecord::Physical &&
        !(partnerKind == PartitionRecord::Sparable && specialRecord.kind == PartitionRecord::Metadata))
        return false;
    specialRecord.partner = static_cast<std::uint16_t>(partner);
    m_partitions[partner].partner = special;
    return specialRecord.kind == PartitionRecord::Virtual ? ReadVAT() : ReadMetadataFiles();
}

// Finds the VAT through the file entry in the last block before m_endLBA and turns it into a plain
// array, indexed by virtual block. All reads go through the physical partner, so none depends on
// the table being built.
bool TUDFParser::ReadVAT()
{
    PartitionRecord& virtualRecord = m_partitions[m_virtualMap];
    const PartitionRecord& physical = m_partitions[virtualRecord.partner];
    const std::uint32_t start = physical.descriptor.partitionStartingLocation;
    if (m_endLBA < start + 1)
        return false;
    // Relative to the partition: with a start of 257 and m_endLBA of 1000 this is block 742, disc
    // address 999.
    m_vatBlock = m_endLBA - start - 1;
    m_vatNode = UDFNode();
    m_vatNode.flags = 4;
    if (!ReadICB(m_vatNode, m_vatBlock, virtualRecord.partner) || m_vatNode.entry.empty())
        return false;
    const std::uint8_t type = m_vatNode.FileType();
    if (type != 0 && type != kFileTypeVAT20)
        return false;
    const std::uint64_t size = m_vatNode.informationLength;
    // The size comes from the disc, so it is held against the disc's capacity before a buffer of
    // that size is allocated.
    if (size >= (std::uint64_t(1) << 32) || size > DiscBytes())
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::uint64_t done = 0;
    if (!ReadFileData(m_vatNode, 0, size, bytes.data(), done) || done != size)
        return false;
    // The table lies between `first` and `end`. File type 0 has it at the front with a trailer
    // behind, so a file of sizeof(VATTrailer150) + 40 bytes holds 10 entries. The other type puts
    // a header and its implementation use in front.
    std::size_t first = 0, end = bytes.size();
    if (type == 0) {
        if (bytes.size() < sizeof(VATTrailer150))
            return false;
        end -= sizeof(VATTrailer150);
        virtualRecord.vatForm = 0x150;
    } else {
        if (bytes.size() < sizeof(VATHeader))
            return false;
        const std::uint16_t implementationUse = RecordOf<VATHeader>(bytes).lengthOfImplementationUse;
        if (implementationUse % 4 != 0 || bytes.size() < sizeof(VATHeader) + implementationUse)
            return false;
        first = sizeof(VATHeader) + implementationUse;
        virtualRecord.vatForm = 0x200;
    }
    if ((end - first) % 4 != 0)
        return false;
    virtualRecord.vat.resize((end - first) / 4);
    for (std::size_t i = 0; i < virtualRecord.vat.size(); ++i)
        virtualRecord.vat[i] = Bytes::GetLE32(bytes.data() + first + 4 * i);
    virtualRecord.length = static_cast<std::uint32_t>(virtualRecord.vat.size());
    // Set last, because Resolve refuses virtual blocks until the table is complete.
    m_vatRead = true;
    return true;
}

// Reads the file entries of main, mirror and bitmap, in that order, through the partner partition.
// Slot 0 must end up usable; a bitmap that is absent or unreadable does not fail the volume.
bool TUDFParser::ReadMetadataFiles()
{
    PartitionRecord& record = m_partitions[m_metadataMap];
    const auto fields = RecordAt<MetadataPartitionFields>(record.map.data() + offsetof(Type2PartitionMap, kindSpecific),
                                                          sizeof(MetadataPartitionFields));
    const std::uint32_t locations[3] = {fields.metadataFileLocation, fields.metadataMirrorFileLocation,
                                        fields.metadataBitmapFileLocation};
    for (int i = 0; i < 3; ++i) {
        UDFNode& node = m_metadataFiles[i];
        node = UDFNode();
        node.flags = std::uint16_t(0x400 << i);
        if (i == 2 && locations[i] == 0xFFFFFFFF)
            continue; // no bitmap file
        m_metadataUsable[i] = ReadICB(node, locations[i], record.partner) && !node.entry.empty() &&
                              !node.extents.empty() && node.informationLength > 0 &&
                              node.informationLength < (std::uint64_t(1) << 32);
    }
    // From here on slot 0 is the file in use, whichever of the two it was on disc. If only the
    // mirror could be read it moves there, and no spare is left for ReadBlocks to switch to.
    if (!m_metadataUsable[0] && m_metadataUsable[1]) {
        std::swap(m_metadataFiles[0], m_metadataFiles[1]);
        std::swap(m_metadataUsable[0], m_metadataUsable[1]);
    }
    if (!m_metadataUsable[0])
        return false;
    record.length = BlocksOf(m_metadataFiles[0].informationLength);
    record.metadataExtents = m_metadataFiles[0].extents;
    record.metadataKind = m_metadataFiles[0].kind;
    return true;
}

// Gives the disc address of a block and how many blocks from there on are contiguous. Virtual and
// metadata blocks are first turned into blocks of the partner, then take the same last step as
// physical and sparable ones. True with kNotRecorded as address means a hole, so callers must test
// for it before reading.
bool TUDFParser::Resolve(std::uint16_t reference, std::uint32_t block, std::uint32_t& lba, std::uint32_t& count) const
{
    if (reference == kPhysicalReference) {
        if (block > m_lastLBA)
            return false;
        lba = block;
        count = m_lastLBA - block + 1;
        return true;
    }
    if (reference >= m_partitions.size())
        return false;
    const PartitionRecord* record = &m_partitions[reference];
    if (block >= record->length)
        return false;
    // Starts as the distance to the end of the partition asked for; each later step can only
    // shorten it.
    count = record->length - block;
    const bool virtualAsked = record->kind == PartitionRecord::Virtual;
    if (record->kind == PartitionRecord::Virtual) {
        if (!m_vatRead || block >= record->vat.size() || record->vat[block] == 0xFFFFFFFF)
            return false;
        block = record->vat[block];
        record = &m_partitions[record->partner];
    } else if (record->kind == PartitionRecord::Metadata) {
        if (record->metadataKind != UDFAllocationKind::Short && record->metadataKind != UDFAllocationKind::Long)
            return false;
        std::uint64_t first = 0;
        bool found = false;
        // `first` is the metadata block at which the current extent begins. With extents of 32 and
        // 64 blocks, block 40 skips the first, lands 8 blocks into the second and has 56 blocks
        // left there. An extent of length 0 is passed over.
        for (const UDFExtent& extent : record->metadataExtents) {
            const std::uint32_t blocks = BlocksOf(extent.length & kExtentLengthMask);
            if (block >= first + blocks) {
                first += blocks;
                continue;
            }
            // Short descriptors carry no partition, so the partner is meant. Long ones name
            // theirs, and any but the partner is refused.
            const std::uint16_t partition =
                record->metadataKind == UDFAllocationKind::Short ? record->partner : extent.partition;
            if (partition != record->partner)
                return false;
            const std::uint32_t left = static_cast<std::uint32_t>(first + blocks - block);
            if ((extent.length & ~kExtentLengthMask) == kExtentNotAllocated) {
                lba = kNotRecorded;
                count = std::min(count, left);
                return true;
            }
            block = extent.block + static_cast<std::uint32_t>(block - first);
            count = std::min(count, left);
            found = true;
            break;
        }
        if (!found)
            return false;
        record = &m_partitions[record->partner];
    }
    // The block may have been replaced by a value from the VAT or an extent, both read from the
    // disc, so it is checked again, now against the partner's length.
    if ((record->kind != PartitionRecord::Physical && record->kind != PartitionRecord::Sparable) ||
        block >= record->length)
        return false;
    const std::uint32_t start = record->descriptor.partitionStartingLocation;
    if (record->kind == PartitionRecord::Physical) {
        lba = start + block;
        count = std::min(count, record->length - block);
    } else {
        // With packets of 32, block 70 has offset 6 in the packet starting at 64. If that packet
        // is spared to 5000, the address is 5006 and at most 26 blocks follow. The mapped location
        // is already a disc address, so the partition start is not added. If the next entry is for
        // packet 96 instead, the run from 70 ends after 26 blocks, just before it.
        const std::uint32_t packet = record->packetLength;
        const std::uint32_t offset = block % packet;
        const std::uint32_t packetStart = block - offset;
        const auto entry = std::find_if(record->sparing.begin(), record->sparing.end(),
                                        [&](const SparingMapEntry& e) { return e.originalLocation >= packetStart; });
        if (entry != record->sparing.end() && entry->originalLocation == packetStart) {
            lba = entry->mappedLocation + offset;
            count = std::min(count, packet - offset);
        } else {
            lba = start + block;
            // A table entry inside this packet but not at its start is not
            // a spared packet; it only stops the run.
            const std::uint32_t run = entry == record->sparing.end()    ? record->length - block
                                      : entry->originalLocation > block ? entry->originalLocation - block
                                                                        : 1;
            count = std::min(count, run);
        }
    }
    // Neighbouring virtual blocks may be mapped to places far apart, so each must be resolved on
    // its own.
    if (virtualAsked)
        count = 1;
    return count > 0;
}

// Returns how many blocks from the front were read, fewer than asked when a block cannot be
// resolved, is a hole or fails to read. Each run is resolved anew, since contiguous blocks of a
// partition may be scattered on the disc. A run read only in part counts as not read at all.
std::uint32_t TUDFParser::ReadBlocks(std::uint8_t* buffer, std::uint16_t reference, std::uint32_t block,
                                     std::uint32_t count)
{
    if (reference != kPhysicalReference && reference >= m_partitions.size())
        return 0;
    std::uint32_t done = 0;
    bool switchedToMirror = false;
    while (done < count) {
        std::uint32_t lba = 0, run = 0;
        if (!Resolve(reference, block + done, lba, run) || lba == kNotRecorded)
            break;
        // At most 256 blocks go into one call, however long the contiguous run is.
        run = std::min({run, count - done, kMaxRunBlocks * 8});
        const std::uint32_t got = ReadSectors(lba, run, buffer + std::size_t(done) * kBlock);
        if (got == run) {
            done += run;
            continue;
        }
        // A metadata read that fails on the main file gets one more try on
        // the mirror, which stays in use afterwards.
        const bool metadata = reference == m_metadataMap && reference != kPhysicalReference;
        // The physical reference is ruled out above because an unset m_metadataMap has the same
        // value, 0xFFFF.
        if (!metadata || switchedToMirror || !m_metadataUsable[0] || !m_metadataUsable[1])
            break;
        std::swap(m_metadataFiles[0], m_metadataFiles[1]);
        PartitionRecord& record = m_partitions[m_metadataMap];
        // Resolve works from the copies in the partition record, so swapping the files alone would
        // change nothing. The loop then resolves the failed block again, keeping the blocks
        // already read.
        record.metadataExtents = m_metadataFiles[0].extents;
        record.metadataKind = m_metadataFiles[0].kind;
        switchedToMirror = true;
    }
    return done;
}

// The request is cut at the end of the file, so a true result can come with fewer bytes than
// asked; callers that need all of them compare `done`, as ReadVAT does. On false, `done` counts
// the bytes delivered before the failure. Starting at or past the end succeeds only for a length
// of 0.
bool TUDFParser::ReadFileData(const UDFNode& node, std::uint64_t offset, std::uint64_t length, std::uint8_t* buffer,
                              std::uint64_t& done)
{
    done = 0;
    if (offset >= node.informationLength)
        return length == 0;
    length = std::min(length, node.informationLength - offset);
    if (node.kind == UDFAllocationKind::Embedded) {
        const std::uint32_t at = node.EmbeddedDataOffset();
        // Testing `at` first keeps the subtraction from wrapping below zero.
        if (at > node.entry.size() || node.entry.size() - at < offset + length)
            return false;
        std::memcpy(buffer, node.entry.data() + at + offset, length);
        done = length;
        return true;
    }
    std::vector<std::uint8_t> scratch;
    std::uint64_t extentStart = 0;
    for (const UDFExtent& extent : node.extents) {
        if (done == length)
            break;
        // Extents are counted in whole blocks, so one whose length ends inside a block still
        // covers that block to its end in the file's positions.
        const std::uint64_t extentBytes = std::uint64_t(BlocksOf(extent.length & kExtentLengthMask)) * kBlock;
        std::uint64_t position = offset + done;
        if (position >= extentStart + extentBytes) {
            extentStart += extentBytes;
            continue;
        }
        // Short extents lie in the node's partition and long ones in the partition they name; for
        // the remaining kind the block is used as a disc address.
        const std::uint16_t reference = node.kind == UDFAllocationKind::Short  ? node.partition
                                        : node.kind == UDFAllocationKind::Long ? extent.partition
                                                                               : kPhysicalReference;
        // Both unrecorded types, allocated or not, read as zeros without touching the disc.
        const bool recorded = (extent.length & ~kExtentLengthMask) == kExtentRecorded;
        while (done < length && position < extentStart + extentBytes) {
            const std::uint64_t inExtent = position - extentStart;
            const std::uint32_t within = static_cast<std::uint32_t>(inExtent % kBlock);
            const std::uint64_t want = std::min(length - done, extentStart + extentBytes - position);
            if (!recorded) {
                std::memset(buffer + done, 0, want);
                done += want;
                position += want;
                continue;
            }
            const std::uint32_t firstBlock = extent.block + static_cast<std::uint32_t>(inExtent / kBlock);
            // The cap of 256 blocks also bounds the scratch buffer. If blocks are 2048 bytes, 5000
            // bytes wanted from byte 100 of a block need 3 blocks, and all 5000 are taken in one
            // pass.
            const std::uint32_t blocks =
                static_cast<std::uint32_t>(std::min<std::uint64_t>((within + want + kBlock - 1) / kBlock, 256));
            const std::uint64_t take = std::min<std::uint64_t>(want, std::uint64_t(blocks) * kBlock - within);
            // Reading straight into the caller's buffer is possible only for whole blocks from a
            // block boundary. Otherwise a full block would overwrite bytes beyond the requested
            // range, so the piece goes through scratch.
            if (within == 0 && take % kBlock == 0) {
                if (ReadBlocks(buffer + done, reference, firstBlock, blocks) != blocks)
                    return false;
            } else {
                scratch.resize(std::size_t(blocks) * kBlock);
                if (ReadBlocks(scratch.data(), reference, firstBlock, blocks) != blocks)
                    return false;
                std::memcpy(buffer + done, scratch.data() + within, take);
            }
            done += take;
            position += take;
        }
        extentStart += extentBytes;
    }
    // False when the extents end before the length is reached.
    return done == length;
}

} // namespace FileSys
