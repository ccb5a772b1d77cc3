/*
 * Sets the write state of objects on a UDF disc, marks blocks in a free-block bitmap and
 * deep-copies the session data a continuing project takes over.
 */
#include "engine/filesys/udf/AllocAttributes.h"

namespace FileSys::UDFLib {

namespace {

std::unique_ptr<AllocAttributes> CloneOf(const std::unique_ptr<AllocAttributes>& attributes)
{
    return attributes ? std::make_unique<AllocAttributes>(*attributes) : nullptr;
}

} // namespace

// The address, extents and embedded offset are left alone, so they keep whatever was set before.
void AllocAttributes::MarkRecorded()
{
    entryOnDisc = true;
    dataOnDisc = true;
    writeEntry = false;
    writeData = false;
    uniqueId = 0;
}

void AllocAttributes::SetUniqueId(std::uint32_t low, std::uint32_t high)
{
    entryOnDisc = false;
    dataOnDisc = false;
    writeEntry = true;
    writeData = true;
    // The high half is widened first because a 32-bit value cannot be shifted by 32; high 1 and
    // low 5 give 0x100000005.
    uniqueId = (static_cast<std::uint64_t>(high) << 32) | low;
}

void MarkBitmapBlock(std::vector<std::uint32_t>& bitmap, std::uint32_t block, bool free)
{
    const std::size_t word = block / 32;
    // Marking used block 70 in an empty bitmap makes three words of free blocks, then clears bit 6
    // of word 2, leaving 0xFFFFFFBF there.
    if (bitmap.size() <= word)
        bitmap.resize(word + 1, 0xFFFFFFFF);
    const std::uint32_t bit = 1u << (block % 32);
    bitmap[word] = free ? bitmap[word] | bit : bitmap[word] & ~bit;
}

UDFSessionInfo::UDFSessionInfo() : recordingDate(PackedDateNow()) {}

// Spelled out because the unique_ptr members cannot be copied; CloneOf gives the copy its own
// objects and keeps null as null. A field added to the class must be added here too, or clones get
// its default value.
UDFSessionInfo::UDFSessionInfo(const UDFSessionInfo& other)
    : IAttribute(other), revision(other.revision), mapKind(other.mapKind), fileCount(other.fileCount),
      directoryCount(other.directoryCount), preparer(other.preparer), volumeLabel(other.volumeLabel),
      nextUniqueId(other.nextUniqueId), mainSequence(other.mainSequence), reserveSequence(other.reserveSequence),
      integritySequence(other.integritySequence), fsdLength(other.fsdLength), metadataBitmap(other.metadataBitmap),
      metadataFile(CloneOf(other.metadataFile)), metadataMirror(CloneOf(other.metadataMirror)),
      metadataBitmapFile(CloneOf(other.metadataBitmapFile)), partitionKind(other.partitionKind),
      rootAddress(other.rootAddress), rootEntryAddress(other.rootEntryAddress),
      partitionAddress(other.partitionAddress), partitionLength(other.partitionLength), lvdAddress(other.lvdAddress),
      pvdAddress(other.pvdAddress), fsdAddress(other.fsdAddress), vatAddress(other.vatAddress),
      metadataAddress(other.metadataAddress), sparingAddress(other.sparingAddress), recordingDate(other.recordingDate)
{
}

} // namespace FileSys::UDFLib
