/*
 * Lays out and writes one session of a UDF volume with a metadata partition, either on an empty
 * disc or on top of a session described by the previous record. The constructor does all the
 * planning: it fixes the volume areas, prepares names and attributes, allocates entries and
 * directories, then the metadata mirror, and finally places file contents. Build only writes the
 * structures at the addresses chosen then, so the tree must stay unchanged in between. The steps
 * share the UDFBuildAttribs of each object, which hold this session's addresses, and its
 * AllocAttributes, which tell what is already on the disc. The session record collects the areas
 * used here in absolute sectors for a later session to start from.
 */
#include "engine/filesys/udf/UDFBuilder2.h"

#include <ctime>

#include "engine/filesys/FileSysImage2.h"
#include "engine/filesys/StreamDirectory.h"
#include "engine/filesys/iso/NameFilters.h"
#include "engine/filesys/iso/NameMangler.h"
#include "engine/filesys/udf/EntryArea.h"
#include "engine/filesys/udf/FileEntryBuilder.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UDFBuilder.h"
#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/UdfTags.h"
#include "engine/filesys/udf/VolumeWriters.h"
#include "engine/support/time/Timestamp.h"

namespace FileSys::UDFLib {

namespace {

// A name of 127 sixteen-bit characters takes 254 bytes, or 255 with the compression ID byte, which
// still fits the one-byte length field of a file identifier descriptor.
constexpr ISOLib::NameLimits kUDFNameLimits{127, 127, 127};
constexpr std::uint32_t kSequenceBytes = 32768;
// The reserve sequence lies in the last 32 sectors of the disc.
constexpr std::uint32_t kReserveArea = 32;
constexpr std::uint32_t kAnchorSector = 256;

// Null when the object has no such attribute, or has one of another type, so the result doubles as
// the test for named streams.
StreamDirectory* StreamsOf(const FSObject& object)
{
    return dynamic_cast<StreamDirectory*>(object.GetAttribute(&kStreamDirectoryKey));
}

// An exact multiple stays as it is and zero stays zero; with 2048-byte blocks, 2049 becomes 4096.
std::uint64_t RoundUpToBlocks(std::uint64_t bytes)
{
    return (bytes + kUDFBlockSize - 1) / kUDFBlockSize * kUDFBlockSize;
}

// Absolute sectors of extents given in main-partition blocks.
AllocationDescriptors ToSectors(PhysicalPartition& main, const AllocationDescriptors& blocks)
{
    AllocationDescriptors sectors;
    for (const Extent& extent : blocks.extents)
        sectors.extents.push_back({extent.length, main.ToSector({extent.lba, 0})});
    return sectors;
}

} // namespace

// Finds the object's allocation record or attaches a new one, so callers never handle a missing
// attribute. The object owns the record, and the reference lasts only as long as the attribute
// stays attached.
AllocAttributes& GetAllocAttributes(FSObject& object)
{
    if (auto* found = dynamic_cast<AllocAttributes*>(object.GetAttribute(&kAllocAttributesKey)))
        return *found;
    auto created = std::make_unique<AllocAttributes>();
    // The reference is taken before the move, because created is empty once SetAttribute has
    // received it.
    AllocAttributes& attributes = *created;
    object.SetAttribute(&kAllocAttributesKey, std::move(created));
    return attributes;
}

UDFBuild2Params::UDFBuild2Params() : implementationId(kDefaultImplementationIdentifier) {}

UDFBuild2Params::UDFBuild2Params(const std::array<std::uint8_t, kImplementationIdBytes>& implementationOption)
    : implementationId(ImplementationIdentifierFromOption(implementationOption))
{
}

std::unique_ptr<UDFBuilder2> CreateUDFBuilder2(Directory& root, IImage& image,
                                               std::unique_ptr<IImageAllocator> allocator,
                                               const UDFBuild2Params& params)
{
    return std::make_unique<UDFBuilder2>(root, image, std::move(allocator), params);
}

// Without an allocator the session gets a standard one that starts at the image's first sector,
// and without a next record the results go into the builder's own fallback record. The order of
// the calls in the body matters, since each works from what the earlier ones stored.
UDFBuilder2::UDFBuilder2(Directory& root, IImage& image, std::unique_ptr<IImageAllocator> allocator,
                         const UDFBuild2Params& params)
    : m_root(root), m_image(image), m_params(params), m_record(params.next ? params.next : &m_fallbackRecord),
      m_allocator(allocator ? std::move(allocator) : std::make_unique<StdImageAllocator>(image.GetFirstLBA())),
      m_creationTime(static_cast<std::int64_t>(std::time(nullptr))), m_identifiers(true, params.revision)
{
    PlanSession();
    CreatePartitions();
    PrepareTree(m_root, nullptr);
    AllocateFileSet();
    AllocateDirectory(m_root);
    // By now every entry, directory and stream directory has its blocks in the metadata partition.
    // The placement of file data that follows takes space from the main partition only.
    m_metadata->AllocateMirror();
    // Files in dataOrder get their space first, in list order. The set lets the walk through the
    // tree skip them, so they are not placed a second time.
    const std::unordered_set<const File*> placed(m_params.dataOrder.begin(), m_params.dataOrder.end());
    for (File* file : m_params.dataOrder)
        PlaceFileWithStreams(*file);
    PlaceFileData(m_root, placed);
}

UDFBuilder2::~UDFBuilder2() = default;

// Fixes the volume areas relative to the image's first sector. With first sector 0 and 1000
// sectors, the main sequence starts at 32, the integrity sequence at 64 and the reserve sequence
// at 968. Sizes up to 288 are refused; at 289 the reserve area starts at 257, just past the anchor
// at 256. The new record is filled before the previous one is compared with it, so the two must be
// separate objects.
void UDFBuilder2::PlanSession()
{
    const std::int64_t size = m_image.GetSize();
    // Without a known size the reserve sequence and the last anchor would
    // land on a wrapped-around address.
    if (size <= static_cast<std::int64_t>(kAnchorSector) + kReserveArea)
        FailLayout("Image size is not known");
    const std::uint32_t first = m_image.GetFirstLBA();
    const std::uint32_t count = static_cast<std::uint32_t>(size);
    const bool rewritable = m_params.accessType == kAccessRewritable || m_params.accessType == kAccessOverwritable;
    m_record->mainSequence = {kSequenceBytes, first + 32};
    m_record->reserveSequence = {kSequenceBytes, first + count - kReserveArea};
    // Discs that can be rewritten get twice the room for integrity descriptors.
    m_record->integritySequence = {rewritable ? 8192u : 4096u, first + 64};
    const UDFSessionInfo* previous = m_params.previous;
    // A session that follows another keeps the file set descriptor already recorded and does not
    // write it again.
    m_writeFileSet = previous == nullptr;
    m_writeSequences = previous == nullptr;
    m_anchorsNeeded = previous == nullptr || !(previous->mainSequence == m_record->mainSequence) ||
                      !(previous->reserveSequence == m_record->reserveSequence);
}

// Creates the main partition first, because the metadata partition works on top of it and is
// handed a pointer to it.
void UDFBuilder2::CreatePartitions()
{
    m_main = std::make_unique<PhysicalPartition>(m_image, *m_allocator, m_params.revision, 0, 0, m_params.accessType);
    const UDFSessionInfo* previous = m_params.previous;
    if (!previous) {
        m_metadata =
            std::make_unique<MetaPartition>(m_params.revision, m_main.get(), 0, false, m_params.implementationId);
        return;
    }
    // The lines below dereference both records, so they rely on FailLayout not returning.
    if (!previous->metadataFile || !previous->metadataMirror || previous->metadataFile->extents.Empty())
        FailLayout("No metadata partition on the disc");
    const AllocAttributes& file = *previous->metadataFile;
    const AllocAttributes& mirror = *previous->metadataMirror;
    // The previous record holds absolute sectors, as RecordMetadataFiles stores them, while the
    // metadata partition works in main-partition addresses. Both the entry addresses and the
    // extents are therefore translated here.
    m_metadata = std::make_unique<MetaPartition>(
        m_main.get(), 0, m_params.implementationId, m_main->ToPartitionAddress(file.icbAddress),
        TranslateExtents(*m_main, file.extents), m_main->ToPartitionAddress(mirror.icbAddress), m_params.readRecorded);
}

// Resets the build attributes of the whole tree before anything is allocated, so no address from
// an earlier build of the same objects survives. Unique IDs are copied from the allocation
// attributes and not assigned here, so they must be set before the builder is created. Later steps
// dereference the previous pointer set here without a check.
void UDFBuilder2::PrepareTree(Directory& directory, Directory* parent)
{
    UDFBuildAttribs& own = GetBuildAttribs(directory);
    AllocAttributes& allocation = GetAllocAttributes(directory);
    own.previous = &allocation;
    own.icbAddress = PartitionAddress{};
    own.extents = AllocationDescriptors();
    // The root is its own parent and has unique ID 0, whatever its allocation attributes say.
    if (!parent) {
        own.uniqueId = 0;
        own.parent = &directory;
    } else {
        own.uniqueId = allocation.uniqueId;
        own.parent = parent;
    }
    // Each directory has its own mangler, so a name is only fitted against its siblings.
    ISOLib::NameMangler mangler(kUDFNameLimits, kUDFNameLimits);
    for (FSObject* child : directory) {
        UDFBuildAttribs& attributes = GetBuildAttribs(*child);
        // The name is set before the recursion, which fills in the other attributes of a
        // subdirectory but leaves its name alone.
        mangler.AddFileName(ISOLib::UDFNameFilter(child->GetName(), true), attributes.name);
        if (Directory* sub = child->AsDirectory()) {
            PrepareTree(*sub, &directory);
            continue;
        }
        AllocAttributes& childAllocation = GetAllocAttributes(*child);
        attributes.previous = &childAllocation;
        attributes.uniqueId = childAllocation.uniqueId;
        attributes.icbAddress = PartitionAddress{};
        attributes.extents = AllocationDescriptors();
        attributes.parent = &directory;
        // Streams take over the file's unique ID, so this must come after the ID is set above.
        if (StreamsOf(*child))
            PrepareStreams(*child->AsFile());
    }
}

// With streams switched off, the attribute is removed from the file itself, which changes the
// caller's tree. Otherwise the stream directory and its streams all share the file's unique ID,
// and stream names are used as they are, without filter or mangler.
void UDFBuilder2::PrepareStreams(File& file)
{
    if (!m_params.writeNamedStreams) {
        file.RemoveAttribute(&kStreamDirectoryKey);
        return;
    }
    StreamDirectory* streams = StreamsOf(file);
    const std::uint64_t uniqueId = GetBuildAttribs(file).uniqueId;
    UDFBuildAttribs& directory = GetBuildAttribs(*streams);
    directory.previous = &GetAllocAttributes(*streams);
    directory.uniqueId = uniqueId;
    directory.parent = &file;
    directory.icbAddress = PartitionAddress{};
    directory.extents = AllocationDescriptors();
    for (FSObject* stream : *streams) {
        UDFBuildAttribs& attributes = GetBuildAttribs(*stream);
        attributes.previous = &GetAllocAttributes(*stream);
        attributes.uniqueId = uniqueId;
        attributes.parent = streams;
        attributes.name = stream->GetName();
        attributes.icbAddress = PartitionAddress{};
        attributes.extents = AllocationDescriptors();
    }
}

// An entry already on the disc keeps its address, so the new version takes the place of the old
// one. Otherwise each call takes a fresh block, so call it once per object and store the result.
PartitionAddress UDFBuilder2::EntryOf(const AllocAttributes& previous)
{
    if (previous.entryOnDisc)
        return m_metadata->ToPartitionAddress(previous.icbAddress);
    const AllocationDescriptors block = m_metadata->Allocate(AllocationKind::FileEntry, kUDFBlockSize, 1);
    return {block.extents.front().lba, block.partition};
}

void UDFBuilder2::AllocateFileSet()
{
    if (m_writeFileSet) {
        m_record->fsdLength = kUDFBlockSize;
        const AllocationDescriptors block = m_metadata->Allocate(AllocationKind::Data, kUDFBlockSize, 1);
        m_fileSetAddress = {block.extents.front().lba, block.partition};
    } else if (m_params.previous) {
        m_record->fsdLength = m_params.previous->fsdLength;
    }
    // The root has no parent directory to allocate its entry, so that happens here. Every other
    // directory gets its entry from AllocateDirectory on its parent.
    GetBuildAttribs(m_root).icbAddress = EntryOf(GetAllocAttributes(m_root));
}

// Finds room for the directory's identifiers, then gives each child its entry and descends into
// subdirectories. The directory's own entry must have been assigned by the caller.
void UDFBuilder2::AllocateDirectory(Directory& directory)
{
    UDFBuildAttribs& attributes = GetBuildAttribs(directory);
    const AllocAttributes& previous = *attributes.previous;
    const std::uint32_t size = m_identifiers.DirectorySize(directory);
    // The recorded extents are reused when the new size fits in their whole blocks. With 2048-byte
    // blocks, 3000 recorded bytes round up to 4096, so a directory of 4000 bytes stays in place
    // and one of 4100 moves to new space.
    if (previous.dataOnDisc && !previous.extents.Empty() && RoundUpToBlocks(previous.extents.TotalLength()) >= size) {
        attributes.extents = TranslateExtents(*m_metadata, previous.extents);
        // The extents still carry the recorded length, which may be shorter or longer than the new
        // one.
        attributes.extents.SetLength(size);
    } else {
        attributes.extents = m_metadata->Allocate(AllocationKind::Data, size, 1);
    }
    for (FSObject* child : directory) {
        UDFBuildAttribs& childAttributes = GetBuildAttribs(*child);
        childAttributes.icbAddress = EntryOf(GetAllocAttributes(*child));
        if (File* file = child->AsFile(); file && m_params.writeNamedStreams && StreamsOf(*file))
            AllocateStreamDirectory(*file);
        if (Directory* sub = child->AsDirectory())
            AllocateDirectory(*sub);
    }
}

// The stream directory and the entries of its streams lie in the metadata partition. The contents
// of the streams go to the main partition later, through PlaceData.
void UDFBuilder2::AllocateStreamDirectory(File& file)
{
    StreamDirectory* streams = StreamsOf(file);
    UDFBuildAttribs& attributes = GetBuildAttribs(*streams);
    const AllocAttributes& previous = *attributes.previous;
    attributes.icbAddress = EntryOf(previous);
    if (previous.dataOnDisc && !previous.extents.Empty())
        attributes.extents = TranslateExtents(*m_metadata, previous.extents);
    else
        attributes.extents = m_metadata->Allocate(AllocationKind::Data, m_identifiers.DirectorySize(*streams), 1);
    for (FSObject* stream : *streams) {
        const AllocationDescriptors block = m_metadata->Allocate(AllocationKind::FileEntry, kUDFBlockSize, 1);
        GetBuildAttribs(*stream).icbAddress = {block.extents.front().lba, block.partition};
    }
}

// Gives one file or stream its extents in the main partition and, for new data, registers the
// items that supply its bytes. Build does not write file contents.
void UDFBuilder2::PlaceData(File& file)
{
    UDFBuildAttribs& attributes = GetBuildAttribs(file);
    const AllocAttributes& previous = *attributes.previous;
    // Data from an earlier session stays where it is: its sectors are translated for the new
    // entry, and no item is added to the image.
    if (previous.dataOnDisc) {
        attributes.extents = TranslateExtents(*m_main, previous.extents);
        return;
    }
    attributes.extents = m_main->ToPartitionAddressRange(file.GetSize());
    // Without extents there is nothing to map, so the file just gets the start of the partition as
    // its address, and neither the image type nor createFileItem is checked.
    if (attributes.extents.Empty()) {
        file.SetStartAddress(m_main->GetStart());
        return;
    }
    file.SetStartAddress(m_main->ToSector({attributes.extents.extents.front().lba, 0}));
    auto* map = dynamic_cast<FileSysImage2*>(&m_image);
    if (!map || !m_params.createFileItem)
        FailLayout("No place for file data");
    // Each extent gets its own item, starting where the one before ended. Extents of 4096 and 1000
    // bytes give items at file offsets 0 and 4096. The offset has 64 bits because the extents of a
    // large file can add up to more than 32 bits hold.
    std::int64_t offset = 0;
    for (const Extent& extent : attributes.extents.extents) {
        std::unique_ptr<Projects::IBurnItem> item = m_params.createFileItem(&file, offset, extent.length);
        if (!item)
            FailLayout("No item for file data");
        map->AddItem(m_main->ToSector({extent.lba, 0}), std::move(item));
        offset += extent.length;
    }
}

// Walks the tree depth first in its own order and places each file that dataOrder did not list.
void UDFBuilder2::PlaceFileData(Directory& directory, const std::unordered_set<const File*>& placed)
{
    for (FSObject* child : directory) {
        if (Directory* sub = child->AsDirectory())
            PlaceFileData(*sub, placed);
        else if (!placed.count(child->AsFile()))
            PlaceFileWithStreams(*child->AsFile());
    }
}

// Streams follow directly after their file, so a file moved forward by dataOrder takes its streams
// along.
void UDFBuilder2::PlaceFileWithStreams(File& file)
{
    PlaceData(file);
    if (StreamDirectory* streams = m_params.writeNamedStreams ? StreamsOf(file) : nullptr)
        for (FSObject* stream : *streams)
            if (File* streamFile = stream->AsFile())
                PlaceData(*streamFile);
}

// Stores where the metadata file and its mirror lie, in absolute sectors. This is the inverse of
// the translation in CreatePartitions, which reads these two records when the next session is
// built.
void UDFBuilder2::RecordMetadataFiles()
{
    auto record = [this](const PartitionAddress& entry, const AllocationDescriptors& extents) {
        auto allocation = std::make_unique<AllocAttributes>();
        allocation->MarkRecorded();
        allocation->icbAddress = m_main->ToSector(entry);
        allocation->extents = ToSectors(*m_main, extents);
        return allocation;
    };
    m_record->metadataFile = record(m_metadata->FileEntryAddress(), m_metadata->FileExtents());
    m_record->metadataMirror = record(m_metadata->MirrorEntryAddress(), m_metadata->MirrorExtents());
}

// Writes the structures at the addresses the constructor chose and allocates nothing itself. The
// order counts for the metadata partition: the file set descriptor and all entries go in before it
// is finished.
void UDFBuilder2::Build()
{
    const std::uint16_t tagVersion = TagVersionFor(m_params.revision);
    WriteRecognitionSequence(m_image, m_recognitionSector, tagVersion);

    VolumeDescription volume;
    volume.revision = m_params.revision;
    volume.label = m_params.volumeLabel;
    volume.sixteenBitNames = true;
    volume.implementationId = m_params.implementationId;
    volume.partitionContentsFlags = m_params.partitionContentsFlags;
    volume.accessType = m_params.accessType;
    volume.main = m_main.get();
    volume.second = m_metadata.get();
    volume.fileSetAddress = m_fileSetAddress;
    volume.recordingTime = m_creationTime;
    volume.volumeSetTime = m_creationTime;
    volume.integrity = m_record->integritySequence;

    if (m_writeFileSet)
        WriteFileSetDescriptor(m_image, volume, m_metadata->ToSector(m_fileSetAddress),
                               GetBuildAttribs(m_root).icbAddress, false);
    auto entries = CreateFileEntryBuilder(m_params.revision, 0, m_params.implementationId);
    WriteEntries(m_root, *entries, m_identifiers, *m_metadata, m_image);
    entries.reset();
    m_metadata->Finish(m_image);
    RecordMetadataFiles();

    // One writer produces both copies, so the main and reserve sequences describe the same volume.
    if (m_writeSequences) {
        const VolumeSequenceWriter sequence(volume);
        sequence.WriteSequence(m_image, m_record->mainSequence.location);
        sequence.WriteSequence(m_image, m_record->reserveSequence.location);
    }
    // The next unique ID and the two counts are read from the session record as it stands now. The
    // layout steps do not compute them, so they must be filled in before Build. The integrity
    // sequence is written in every session, also when the volume sequences are kept.
    const IntegrityWriter integrity(volume, kIntegrityClose, m_record->nextUniqueId, m_record->fileCount,
                                    m_record->directoryCount);
    integrity.WriteSequence(m_image, m_record->integritySequence.location);
    if (m_anchorsNeeded) {
        // The size is a count of sectors, so the last one is at first + size - 1: sector 999 for
        // 1000 sectors from 0.
        const std::uint32_t last = m_image.GetFirstLBA() + static_cast<std::uint32_t>(m_image.GetSize()) - 1;
        // Both anchors name the same two sequences, so a reader that finds either one can reach
        // both.
        WriteAnchor(m_image, kAnchorSector, tagVersion, m_record->mainSequence, m_record->reserveSequence);
        WriteAnchor(m_image, last, tagVersion, m_record->mainSequence, m_record->reserveSequence);
    }
}

} // namespace FileSys::UDFLib
