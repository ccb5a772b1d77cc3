/*
 * Builds file entries in a caller's buffer: a fixed record, then optional extended attributes,
 * then allocation descriptors. A Fill function moves a tree object's build attributes into a
 * pending record, and Serialize lays out a copy of that record with its lengths and checksums.
 * Reset belongs between two objects, because ICB flags, the object size and the added stream
 * directory link accumulate in the pending record.
 */
#include "engine/filesys/udf/FileEntryBuilder.h"

#include <cstring>
#include <ctime>
#include <type_traits>

#include "engine/filesys/StreamDirectory.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfIdentifiers.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/UdfTags.h"
#include "engine/filesys/udf/UdfTime.h"
#include "engine/support/files/KStat.h"

namespace FileSys::UDFLib {

namespace {

// Read and execute for owner, group and others; nobody may write, change
// attributes or delete.
constexpr std::uint32_t kReadOnlyPermissions = 0x14A5;
constexpr std::uint32_t kExtendedAttributeSpace = 132;
constexpr std::uint32_t kImplementationUseAttribute = 2048;
constexpr std::uint32_t kFreeEASpaceOffset = 24;
constexpr std::uint32_t kCGMSInfoOffset = kFreeEASpaceOffset + sizeof(FreeEASpaceAttribute);
// Both attributes lie back to back behind the 24-byte header and must end exactly at 132, the
// length Serialize records. A change in either struct's size stops the build here.
static_assert(kCGMSInfoOffset + sizeof(CGMSInfoAttribute) == kExtendedAttributeSpace);

// Lays out the header and two implementation use attributes at fixed offsets. Each attribute is
// filled first, then gets its checksum, then is copied, so the bytes in the buffer already carry
// the sum.
void WriteExtendedAttributes(std::uint8_t* space, std::uint32_t room, std::uint16_t revision, std::uint32_t block)
{
    if (room < kExtendedAttributeSpace)
        FailLayout();
    ExtendedAttributeHeaderDescriptor header{};
    header.implementationAttributesLocation = kFreeEASpaceOffset;
    // There are no application attributes. Below 2.00 that is shown by an offset just past the
    // space, 132; from 2.00 on by all ones.
    header.applicationAttributesLocation = revision < 0x200 ? kExtendedAttributeSpace : 0xFFFFFFFF;
    std::memcpy(space, &header, sizeof header);
    StampDescriptor(space, kTagExtendedAttributeHeader, TagVersionFor(revision), block, sizeof header);

    auto fillHeader = [revision](ImplementationUseExtendedAttribute& attribute, std::uint32_t length,
                                 std::uint32_t useLength, const char* identifier) {
        attribute.attributeType = kImplementationUseAttribute;
        attribute.attributeSubtype = 1;
        attribute.attributeLength = length;
        attribute.implementationUseLength = useLength;
        SetRevisionIdentifier(attribute.implementationIdentifier, identifier, revision);
    };
    FreeEASpaceAttribute free{};
    fillHeader(free.header, sizeof free, 4, kFreeEASpaceIdentifier);
    SetEAHeaderChecksum(&free.header);
    std::memcpy(space + kFreeEASpaceOffset, &free, sizeof free);
    CGMSInfoAttribute cgms{};
    fillHeader(cgms.header, sizeof cgms, 8, kCGMSInfoIdentifier);
    SetEAHeaderChecksum(&cgms.header);
    std::memcpy(space + kCGMSInfoOffset, &cgms, sizeof cgms);
}

// Writes the descriptors; returns their length.
std::uint32_t WriteAllocationDescriptors(std::uint8_t* at, std::uint32_t room, const AllocationDescriptors* list,
                                         bool shortDescriptors)
{
    // After a Reset without SetExtents there is no list; the entry then records no descriptors and
    // an information length of zero.
    if (!list)
        return 0;
    const std::uint32_t each = shortDescriptors ? sizeof(ShortAd) : sizeof(LongAd);
    const std::uint32_t total = each * static_cast<std::uint32_t>(list->extents.size());
    if (total > room)
        FailLayout();
    for (const Extent& extent : list->extents) {
        // An empty extent is recorded with block 0 even when the list gives it an address, so the
        // descriptor does not point at a block that holds none of the file's data.
        const std::uint32_t block = extent.length == 0 ? 0 : extent.lba;
        if (shortDescriptors) {
            const ShortAd ad{extent.length, block};
            std::memcpy(at, &ad, sizeof ad);
        } else {
            LongAd ad{};
            ad.extentLength = extent.length;
            ad.extentLocation = {block, list->partition};
            std::memcpy(at, &ad, sizeof ad);
        }
        at += each;
    }
    return total;
}

// One implementation for both record layouts; kExtended picks the parts that only the extended
// record has. m_record is the entry being prepared, and m_fresh is the copy Reset goes back to.
template <class Record>
class EntryBuilder : public IFileEntryBuilder {
    static constexpr bool kExtended = std::is_same_v<Record, ExtendedFileEntryRecord>;

public:
    EntryBuilder(std::uint16_t revision, std::uint16_t icbFlags, const KString& implementationId)
        : IFileEntryBuilder(revision, icbFlags, implementationId)
    {
        // Every entry starts from the same record, stamped with the time
        // the builder was made.
        m_record.tag.tagIdentifier = kExtended ? kTagExtendedFileEntry : kTagFileEntry;
        m_record.tag.descriptorVersion = kExtended ? 3 : 2;
        m_record.tag.tagSerialNumber = 1;
        m_record.icbTag.strategyType = 4;
        m_record.icbTag.maximumNumberOfEntries = 1;
        m_record.icbTag.flags = m_icbFlags;
        // All ones in uid and gid mean that no owner or group is specified.
        m_record.uid = 0xFFFFFFFF;
        m_record.gid = 0xFFFFFFFF;
        m_record.permissions = kReadOnlyPermissions;
        m_record.fileLinkCount = 1;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        SetTimes(FileTimes(now, now, now));
        m_record.checkpoint = 1;
        SetImplementationIdentifier(m_record.implementationIdentifier, m_implementationId);
        // Taken last: a field set after this copy would be lost at the first Reset.
        m_fresh = m_record;
    }

    // The descriptor form and the extended attribute switch keep their last values here. The Fill
    // functions set both, but a caller that sets the fields by hand has to think of them.
    void Reset() override
    {
        m_record = m_fresh;
        m_extents = nullptr;
    }

    void SetFileType(std::uint8_t type) override { m_record.icbTag.fileType = type; }
    void AddICBFlags(std::uint16_t flags) override { m_record.icbTag.flags |= flags; }
    void SetLinkCount(std::uint16_t count) override { m_record.fileLinkCount = count; }
    void SetUniqueId(std::uint64_t id) override { m_record.uniqueId = id; }

    void SetTimes(const FileTimes& times) override
    {
        TimeToUDFTimestamp(times.access, m_record.accessTime);
        TimeToUDFTimestamp(times.modification, m_record.modificationTime);
        // The attribute time follows the modification time. A plain File Entry has no field for
        // the creation time, so that one is dropped.
        m_record.attributeTime = m_record.modificationTime;
        if constexpr (kExtended)
            TimeToUDFTimestamp(times.creation, m_record.creationTime);
    }

    void SetStreamDirectory(FSObject* streamDirectory) override
    {
        if constexpr (kExtended) {
            if (!streamDirectory)
                return;
            const UDFBuildAttribs* attributes = FindBuildAttribs(*streamDirectory);
            const Directory* directory = streamDirectory->AsDirectory();
            if (!attributes || !directory)
                return;
            // Adds only the streams; Serialize adds the main data. A file of 1000 bytes with
            // streams of 200 and 300 has 500 here and 1500 in the written entry.
            for (const FSObject* stream : *directory)
                m_record.objectSize += stream->GetSize();
            m_record.streamDirectoryICB.extentLength = kUDFBlockSize;
            m_record.streamDirectoryICB.extentLocation = {attributes->icbAddress.block,
                                                          attributes->icbAddress.partition};
            // Raises the count already set, so SetLinkCount has to run first; a file goes from 1
            // to 2.
            m_record.fileLinkCount = static_cast<std::uint16_t>(m_record.fileLinkCount + 1);
        }
    }

    std::uint32_t Serialize(std::uint32_t block, std::uint8_t* buffer, std::uint32_t room) override
    {
        if (room < sizeof(Record))
            FailLayout();
        std::memset(buffer, 0, room);
        // Works on a copy, so the pending record stays as it was and a second call does not add
        // the information length to the object size twice.
        Record record = m_record;
        record.tag.tagLocation = block;
        record.informationLength = m_extents ? m_extents->TotalLength() : 0;
        if constexpr (kExtended)
            record.objectSize += record.informationLength;
        // Rounds up to whole blocks: with 2048-byte blocks, 5000 bytes give 3, and no data gives
        // 0.
        record.logicalBlocksRecorded = (record.informationLength + kUDFBlockSize - 1) / kUDFBlockSize;
        std::uint32_t used = sizeof(Record);
        record.lengthOfExtendedAttributes = 0;
        if (m_extendedAttributes) {
            WriteExtendedAttributes(buffer + used, room - used, m_revision, block);
            record.lengthOfExtendedAttributes = kExtendedAttributeSpace;
            used += kExtendedAttributeSpace;
        }
        record.lengthOfAllocationDescriptors =
            WriteAllocationDescriptors(buffer + used, room - used, m_extents, m_shortDescriptors);
        used += record.lengthOfAllocationDescriptors;
        // The allocation bits are replaced to match the descriptors just written, whatever the
        // caller's flags held there; the other flags stay.
        record.icbTag.flags =
            static_cast<std::uint16_t>((record.icbTag.flags & ~kICBAllocationMask) |
                                       (m_shortDescriptors ? kICBShortAllocation : kICBLongAllocation));
        // The record goes in front only now, when the lengths of the parts behind it are known.
        // The CRC then covers all used bytes, and the tag checksum comes last because it covers
        // the CRC field.
        std::memcpy(buffer, &record, sizeof record);
        DescriptorTag::SetCRC(buffer, used);
        DescriptorTag::UpdateChecksum(buffer);
        return used;
    }

private:
    Record m_record{};
    Record m_fresh{};
};

std::uint16_t SubdirectoryCount(const Directory& directory)
{
    std::uint32_t count = 0;
    for (const FSObject* child : directory)
        if (child->AsDirectory())
            ++count;
    return static_cast<std::uint16_t>(count);
}

// Gives null when the attribute is absent or of another type, which SetStreamDirectory takes as
// having no streams.
FSObject* StreamDirectoryOf(FSObject& object)
{
    return dynamic_cast<StreamDirectory*>(object.GetAttribute(&kStreamDirectoryKey));
}

// Times of a stream's source on this machine; the creation time never
// after the modification time.
bool SourceTimes(const File& stream, FileTimes& times)
{
    if (stream.IsSourcePathEmpty())
        return false;
    struct stat status {};
    if (KStat(stream.GetSourcePath(), &status) != 0)
        return false;
    times = FileTimes(status.st_ctime, status.st_mtime, status.st_atime);
    // On POSIX systems st_ctime is the last status change, which can fall after the last write. A
    // file written at 10:00 and renamed at 12:00 gets 10:00 as its creation time.
    if (times.creation > times.modification)
        times.creation = times.modification;
    return true;
}

} // namespace

bool IsRealTimeStreamFolder(const KString& path)
{
    return path == KString(u"\\\\BDMV\\STREAM") || path == KString(u"\\\\BDAV\\STREAM");
}

void IFileEntryBuilder::ChooseDescriptors(const FSObject& object)
{
    const UDFBuildAttribs* attributes = FindBuildAttribs(object);
    // A short descriptor has no partition number; its block is read in the entry's own partition.
    // An entry in metadata partition 1 with data in partition 0 therefore needs the long form, as
    // does an object without build attributes.
    m_shortDescriptors = attributes && attributes->icbAddress.partition == attributes->extents.partition;
}

void IFileEntryBuilder::FillForDirectory(Directory& directory)
{
    UDFBuildAttribs& attributes = GetBuildAttribs(directory);
    SetFileType(kFileTypeDirectory);
    // One link for the directory's own name and one for the parent entry in each direct
    // subdirectory: three subfolders give 4.
    SetLinkCount(static_cast<std::uint16_t>(1 + SubdirectoryCount(directory)));
    SetUniqueId(attributes.uniqueId);
    SetExtents(&attributes.extents);
    SetTimes(directory.GetTimes());
    SetStreamDirectory(StreamDirectoryOf(directory));
    SetExtendedAttributes(true);
    ChooseDescriptors(directory);
}

// A file is real-time only when it lies directly in one of the two stream folders; one in a folder
// below them, or without a parent, stays an ordinary file.
void IFileEntryBuilder::FillForFile(File& file)
{
    UDFBuildAttribs& attributes = GetBuildAttribs(file);
    const Directory* folder = file.GetParent();
    // The name first: building the path of every folder is not free.
    const bool realTime =
        m_revision >= 0x201 && folder && folder->GetName() == u"STREAM" && IsRealTimeStreamFolder(folder->GetPath());
    SetFileType(realTime ? kFileTypeRealTime : kFileTypeFile);
    SetLinkCount(1);
    SetUniqueId(attributes.uniqueId);
    SetExtents(&attributes.extents);
    SetTimes(file.GetTimes());
    SetStreamDirectory(StreamDirectoryOf(file));
    SetExtendedAttributes(true);
    ChooseDescriptors(file);
}

void IFileEntryBuilder::FillForStream(File& stream)
{
    UDFBuildAttribs& attributes = GetBuildAttribs(stream);
    SetFileType(kFileTypeFile);
    AddICBFlags(kICBStream);
    SetLinkCount(1);
    SetUniqueId(attributes.uniqueId);
    SetExtents(&attributes.extents);
    FileTimes times;
    // When the source has no path or cannot be queried, the stream keeps the builder's own time
    // from Reset.
    if (SourceTimes(stream, times))
        SetTimes(times);
    SetExtendedAttributes(false);
    ChooseDescriptors(stream);
}

void IFileEntryBuilder::FillForStreamDirectory(Directory& streamDirectory)
{
    UDFBuildAttribs& attributes = GetBuildAttribs(streamDirectory);
    SetFileType(kFileTypeStreamDirectory);
    // A stream directory is reached through the ICB in its owner's entry, not through a name in a
    // directory, so it counts no links. Its times are those of the fresh record.
    SetLinkCount(0);
    SetUniqueId(attributes.uniqueId);
    SetExtents(&attributes.extents);
    SetExtendedAttributes(false);
    ChooseDescriptors(streamDirectory);
}

std::unique_ptr<IFileEntryBuilder> CreateFileEntryBuilder(std::uint16_t revision, std::uint16_t icbFlags,
                                                          const KString& implementationId)
{
    // The revision is written in hex digits, 0x150 for 1.50 and 0x200 for 2.00, so a plain
    // comparison orders revisions correctly.
    if (revision < 0x200)
        return std::make_unique<EntryBuilder<FileEntryRecord>>(revision, icbFlags, implementationId);
    return std::make_unique<EntryBuilder<ExtendedFileEntryRecord>>(revision, icbFlags, implementationId);
}

} // namespace FileSys::UDFLib
