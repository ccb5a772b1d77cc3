/*
 * Lays out and writes a UDF volume in two stages. The constructor creates the partitions, gives
 * each object its name and unique ID, and allocates the file set, entries and directories.
 * PlaceFileData then gives file contents their blocks, and Build writes the descriptors with the
 * addresses decided so far. The stages share their results through the build attributes on the
 * objects, so the tree must not change in between. Build ends with the closing anchor, whose
 * position depends on everything written before it.
 */
#include "engine/filesys/udf/UDFBuilder.h"

#include <cstring>
#include <ctime>

#include "engine/filesys/StreamDirectory.h"
#include "engine/filesys/iso/NameFilters.h"
#include "engine/filesys/iso/NameMangler.h"
#include "engine/filesys/udf/EntryArea.h"
#include "engine/filesys/udf/FileEntryBuilder.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfIdentifiers.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/UdfTags.h"
#include "engine/filesys/udf/VolumeWriters.h"
#include "engine/support/time/Timestamp.h"

namespace FileSys::UDFLib {

namespace {

constexpr ISOLib::NameLimits kUDFNameLimits{127, 127, 127};
// 32768 bytes are 16 sectors, which is why the main sequence at offset 32 and the reserve at 48
// follow each other without a gap and the integrity sequence can begin at 64.
constexpr std::uint32_t kSequenceBytes = 32768;
constexpr std::uint32_t kAnchorOffset = 256;

// Null when the object has no such attribute, so callers can use it as a test.
StreamDirectory* StreamsOf(const FSObject& object)
{
    return dynamic_cast<StreamDirectory*>(object.GetAttribute(&kStreamDirectoryKey));
}

// The date the volume was recorded: the project's modification date when
// it asks for one, else now.
std::int64_t RecordingTime(const FileTimeEx& dates)
{
    if (dates.Enabled && dates.UseModificationTime) {
        const PackedDate& date = dates.ModificationTime;
        const std::uint8_t fields[6] = {date.year, date.month, date.day, date.hour, date.minute, date.second};
        Timestamp value;
        ISODateToTime(value, fields);
        return value.Value();
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

KString ImplementationIdentifierFromOption(const std::array<std::uint8_t, kImplementationIdBytes>& option)
{
    const auto* bytes = reinterpret_cast<const char*>(option.data());
    // The option may fill its whole array without a closing zero, so the length is bounded by the
    // array size. An option starting with a zero byte counts as not set and gives the default.
    const std::size_t length = strnlen(bytes, option.size());
    if (length == 0)
        return KString(kDefaultImplementationIdentifier);
    KString text(u"*");
    text += KString(bytes, static_cast<int>(length));
    return text;
}

KString GetImplementationIdentifier(const UDFSettings& options)
{
    return ImplementationIdentifierFromOption(options.ImplementationID);
}

std::unique_ptr<UDFBuilder> CreateUDFBuilder(Directory& root, IImage& image, const UDFBuildParams& params)
{
    return std::make_unique<UDFBuilder>(root, image, params);
}

// Writes three consecutive sectors in the fixed order of beginning, NSR and terminating
// descriptor; a start of 16 would fill 16, 17 and 18. Tag version 2 selects NSR02, any other
// NSR03.
void WriteRecognitionSequence(IImage& image, std::uint32_t sector, std::uint16_t tagVersion)
{
    char nsr[6] = {};
    std::memcpy(nsr, kNSRIdentifierPrefix, 4);
    nsr[4] = tagVersion == 2 ? '2' : '3';
    const char* identifiers[] = {kBeginningExtendedArea, nsr, kTerminatingExtendedArea};
    for (const char* identifier : identifiers) {
        SectorBlock block = NewSector();
        auto* descriptor = reinterpret_cast<VolumeStructureDescriptor*>(block.get());
        descriptor->structureType = 0;
        std::memcpy(descriptor->standardIdentifier, identifier, sizeof descriptor->standardIdentifier);
        descriptor->structureVersion = 1;
        image.Write(sector++, std::move(block), false);
    }
}

// Members are initialised in the order the class declares them, so m_revision must stay declared
// ahead of m_tagVersion, m_identifiers and m_fileSetBlocks, which read it. The order in the body
// matters as well: allocation needs the partitions, and directory sizes need the names.
UDFBuilder::UDFBuilder(Directory& root, IImage& image, const UDFBuildParams& params)
    : m_root(root), m_image(image), m_params(params),
      m_allocator(std::make_unique<StdImageAllocator>(image.GetFirstLBA())),
      m_revision(static_cast<std::uint16_t>(params.udfOptions.Version & 0xFFFF)),
      m_tagVersion(TagVersionFor(m_revision)), m_creationTime(static_cast<std::int64_t>(std::time(nullptr))),
      m_implementationId(GetImplementationIdentifier(params.udfOptions)),
      m_identifiers(params.sixteenBitNames != 0, m_revision, params.rootInTreeOrder != 0),
      m_firstSector(image.GetFirstLBA()), m_fileSetBlocks(m_revision == kUDF102 ? 2 : 1)
{
    CreatePartitions();
    // Outside a virtual partition's VAT the File Set Descriptor is followed
    // by the Terminating Descriptor that ends its sequence, which readers
    // of every revision look for.
    if (!m_virtual)
        m_fileSetBlocks = 2;
    PrepareTree(m_root, nullptr);
    // Runs after PrepareTree, when both counts are complete. The table takes a unique ID of its
    // own, following those of the tree.
    if (m_virtual)
        m_virtual->SetVATFileData(m_nextUniqueId++, m_fileCount, m_folderCount);
    AllocateFileSet();
    if (auto* metadata = dynamic_cast<MetaPartition*>(m_second.get()))
        metadata->AllocateMirror();
    m_mainSequenceSector = m_firstSector + 32;
    m_reserveSequenceSector = m_firstSector + 48;
    m_integritySector = m_firstSector + 64;
}

UDFBuilder::~UDFBuilder() = default;

// A virtual partition takes the second place whatever the revision; otherwise revision 2.50 and
// later get a metadata partition, over a sparable main partition too. m_virtual and
// m_entryPartition only point at objects that m_main and m_second own.
void UDFBuilder::CreatePartitions()
{
    // The cast to unsigned turns a negative option into a large number, so the one comparison
    // rejects values on both sides of the range.
    const std::uint32_t type = static_cast<std::uint32_t>(m_params.udfOptions.PartitionType);
    if (type > kPartitionSparable)
        throw KException(ErrInvalidUDFVersion, KString());
    if (type == kPartitionSparable)
        m_main = std::make_unique<SparablePartition>(m_image, *m_allocator, m_revision, m_firstSector,
                                                     m_params.reservedSectors, m_params.accessType);
    else
        m_main = std::make_unique<PhysicalPartition>(m_image, *m_allocator, m_revision, m_firstSector,
                                                     m_params.reservedSectors, m_params.accessType);
    if (type == kPartitionVirtual) {
        auto partition =
            std::make_unique<VirtualPartition>(m_revision, m_firstSector, m_main.get(), m_params.volumeLabel,
                                               m_params.sixteenBitNames != 0, m_implementationId);
        m_virtual = partition.get();
        m_second = std::move(partition);
    } else if (m_revision >= kUDF250) {
        m_second = std::make_unique<MetaPartition>(m_revision, m_main.get(), m_firstSector,
                                                   m_params.metadataBitmap != 0, m_implementationId);
    }
    m_entryPartition = m_second ? m_second.get() : m_main.get();
}

// Numbers the tree depth first, a directory before its contents. If the next ID is 20 and the root
// holds folder A with file f, then file g, they get 20, 21 and 22. The root itself has ID 0 and is
// not added to the folder count.
void UDFBuilder::PrepareTree(Directory& directory, Directory* parent)
{
    UDFBuildAttribs& own = GetBuildAttribs(directory);
    if (!parent) {
        own.uniqueId = 0;
        own.parent = &directory;
    } else {
        own.uniqueId = m_nextUniqueId++;
        own.parent = parent;
    }
    // Each directory has its own mangler, so names are fitted to each other only among siblings.
    ISOLib::NameMangler mangler(kUDFNameLimits, kUDFNameLimits);
    const bool keepNonAscii = m_params.sixteenBitNames != 0;
    for (FSObject* child : directory) {
        UDFBuildAttribs& attributes = GetBuildAttribs(*child);
        mangler.AddFileName(ISOLib::UDFNameFilter(child->GetName(), keepNonAscii), attributes.name);
        if (Directory* sub = child->AsDirectory()) {
            PrepareTree(*sub, &directory);
            ++m_folderCount;
        } else if (File* file = child->AsFile()) {
            attributes.uniqueId = m_nextUniqueId++;
            attributes.icbAddress = PartitionAddress{};
            attributes.parent = &directory;
            ++m_fileCount;
            attributes.extents = AllocationDescriptors();
            // A file without a source path has its data on the disc already, so its extents are
            // known now: the recorded ones if present, else one run from its start address. Other
            // files stay without extents until PlaceFileData.
            if (file->IsSourcePathEmpty()) {
                const auto* recorded = dynamic_cast<const AllocAttributes*>(file->GetAttribute(&kAllocAttributesKey));
                if (recorded && recorded->dataOnDisc)
                    attributes.extents = TranslateExtents(*m_main, recorded->extents);
                else
                    attributes.extents = ExtentsFromSector(*m_main, file->GetStartAddress(), file->GetSize());
            }
        }
        // Comes after the file's unique ID is set, because the stream directory and its streams
        // copy that ID.
        if (StreamsOf(*child) && child->AsFile())
            PrepareStreamDirectory(*child->AsFile());
    }
}

void UDFBuilder::PrepareStreamDirectory(File& file)
{
    if (!WritesStreams()) {
        // Dropping the attribute makes later StreamsOf calls return null, so no step lays out
        // streams that will not be written.
        file.RemoveAttribute(&kStreamDirectoryKey);
        return;
    }
    StreamDirectory* streams = StreamsOf(file);
    const std::uint64_t uniqueId = GetBuildAttribs(file).uniqueId;
    UDFBuildAttribs& directory = GetBuildAttribs(*streams);
    directory.uniqueId = uniqueId;
    directory.parent = &file;
    directory.extents = AllocationDescriptors();
    for (FSObject* stream : *streams) {
        UDFBuildAttribs& attributes = GetBuildAttribs(*stream);
        attributes.uniqueId = uniqueId;
        attributes.parent = streams;
        attributes.name = stream->GetName();
        attributes.extents = AllocationDescriptors();
    }
}

PartitionAddress UDFBuilder::AllocateEntry()
{
    const AllocationDescriptors block = m_entryPartition->Allocate(AllocationKind::FileEntry, kUDFBlockSize, 1);
    // The partition reference comes from the allocation, so the entry's address is right whether
    // entries lie in the main, virtual or metadata partition.
    return {block.extents.front().lba, block.partition};
}

void UDFBuilder::AllocateFileSet()
{
    const AllocationDescriptors fileSet = m_entryPartition->Allocate(
        AllocationKind::Data, static_cast<std::uint64_t>(m_fileSetBlocks) * kUDFBlockSize, 1);
    m_fileSetAddress = {fileSet.extents.front().lba, fileSet.partition};
    GetBuildAttribs(m_root).icbAddress = AllocateEntry();
    // With a virtual partition only the file set and the entries go through the table; directory
    // contents take main partition blocks directly. Otherwise directory contents lie beside the
    // entries.
    IPartition& directoryData = m_virtual ? static_cast<IPartition&>(*m_main) : *m_entryPartition;
    AllocateDirectory(m_root, directoryData);
}

// Places the directory's own identifiers first, then for each child its entry, its streams and,
// for a folder, its whole subtree. The size is computed from the names, so these must be final by
// now.
void UDFBuilder::AllocateDirectory(Directory& directory, IPartition& partition)
{
    GetBuildAttribs(directory).extents =
        partition.Allocate(AllocationKind::Data, m_identifiers.DirectorySize(directory), 1);
    for (FSObject* child : directory) {
        GetBuildAttribs(*child).icbAddress = AllocateEntry();
        if (File* file = child->AsFile(); file && WritesStreams() && StreamsOf(*file))
            AllocateStreamDirectory(*file, partition);
        if (Directory* sub = child->AsDirectory())
            AllocateDirectory(*sub, partition);
    }
}

void UDFBuilder::AllocateStreamDirectory(File& file, IPartition& partition)
{
    StreamDirectory* streams = StreamsOf(file);
    UDFBuildAttribs& attributes = GetBuildAttribs(*streams);
    attributes.icbAddress = AllocateEntry();
    attributes.extents = partition.Allocate(AllocationKind::Data, m_identifiers.DirectorySize(*streams), 1);
    for (FSObject* stream : *streams)
        GetBuildAttribs(*stream).icbAddress = AllocateEntry();
}

// Gives the files blocks in list order, so the order of the vector is the order on the disc. This
// replaces any extents set earlier.
std::uint32_t UDFBuilder::PlaceFileData(const std::vector<File*>& files)
{
    for (File* file : files) {
        UDFBuildAttribs& attributes = GetBuildAttribs(*file);
        attributes.extents = m_main->ToPartitionAddressRange(file->GetSize());
        // An empty file has no first extent to read, so it gets the partition start as its
        // address.
        if (attributes.extents.Empty())
            file->SetStartAddress(m_main->GetStart());
        else
            file->SetStartAddress(m_main->ToSector({attributes.extents.extents.front().lba, 0}));
    }
    return m_main->GetUsedLength() + m_firstSector;
}

void UDFBuilder::CollectStreamFiles(std::vector<File*>& files)
{
    if (!WritesStreams())
        return;
    // A lambda cannot call itself by name, so it is passed to itself as self. Folders are entered
    // and only the streams of other objects are collected, matching PrepareTree, which prepares
    // streams for files alone. Found files are added behind what the vector already holds.
    auto visit = [&files](auto& self, Directory& directory) -> void {
        for (FSObject* child : directory) {
            if (Directory* sub = child->AsDirectory()) {
                self(self, *sub);
            } else if (StreamDirectory* streams = StreamsOf(*child)) {
                for (FSObject* stream : *streams)
                    if (File* file = stream->AsFile())
                        files.push_back(file);
            }
        }
    };
    visit(visit, m_root);
}

void UDFBuilder::Build()
{
    WriteRecognitionSequence(m_image, m_recognitionSector, m_tagVersion);

    VolumeDescription volume;
    volume.revision = m_revision;
    volume.label = m_params.volumeLabel;
    volume.sixteenBitNames = m_params.sixteenBitNames != 0;
    volume.implementationId = m_implementationId;
    volume.partitionContentsFlags = m_params.partitionContentsFlags;
    volume.accessType = m_params.accessType;
    volume.main = m_main.get();
    volume.second = m_second.get();
    volume.fileSetAddress = m_fileSetAddress;
    volume.recordingTime = RecordingTime(m_params.dateRecord);
    volume.volumeSetTime = m_creationTime;

    std::uint32_t fileSetSector = m_entryPartition->ToSector(m_fileSetAddress);
    // Zero from ToSector is taken to mean that no sector is known, and the block number is used in
    // its place.
    if (fileSetSector == 0)
        fileSetSector = m_fileSetAddress.block;
    WriteFileSetDescriptor(m_image, volume, fileSetSector, GetBuildAttribs(m_root).icbAddress, m_fileSetBlocks == 2);

    // Entries are made as the burn reads them when the image can do that;
    // the metadata file's are written now, as its mirror copies them.
    std::unique_ptr<ISectorGenerator> area;
    if (!dynamic_cast<MetaPartition*>(m_entryPartition))
        area = CreateEntryArea(m_root, m_identifiers, *m_entryPartition, m_revision, m_params.icbFlags,
                               m_implementationId);
    if (!area)
        WriteEntries(m_root, *CreateFileEntryBuilder(m_revision, m_params.icbFlags, m_implementationId), m_identifiers,
                     *m_entryPartition, m_image);
    else if (std::unique_ptr<ISectorGenerator> unused = m_image.AddGenerator(std::move(area)))
        unused->GenerateAll(m_image);

    // Finish follows the entries because a partition's own structures come after all others. It
    // precedes the volume sequences because they describe the partitions, and a sparable one can
    // give neither its map nor its length until its tables are placed.
    m_entryPartition->Finish(m_image);

    const bool rewritable = m_params.accessType == kAccessRewritable || m_params.accessType == kAccessOverwritable;
    // Rewritable and overwritable media get four sectors for the integrity sequence, others two.
    // The extent must be filled in before the sequence writer is made from the description.
    volume.integrity = {rewritable ? 8192u : 4096u, m_integritySector};
    const VolumeSequenceWriter sequence(volume);
    sequence.WriteSequence(m_image, m_mainSequenceSector);
    sequence.WriteSequence(m_image, m_reserveSequenceSector);
    // A volume with a virtual partition is marked open, any other closed. The next unique ID is
    // passed after the whole tree has been numbered.
    const IntegrityWriter integrity(volume, m_virtual ? kIntegrityOpen : kIntegrityClose, m_nextUniqueId, m_fileCount,
                                    m_folderCount);
    integrity.WriteSequence(m_image, m_integritySector);

    const SequenceExtent main{kSequenceBytes, m_mainSequenceSector};
    const SequenceExtent reserve{kSequenceBytes, m_reserveSequenceSector};
    WriteAnchor(m_image, m_firstSector + kAnchorOffset, m_tagVersion, main, reserve);
    // The size is read only now, since the closing anchor is placed relative to the last sector
    // written. Writing anything more after this line would put it in the wrong place.
    const std::int64_t size = m_image.GetSize();
    const std::uint32_t written = static_cast<std::uint32_t>(size < 0 ? 0 : size);
    if (m_virtual) {
        // The VAT's entry ends the session; the anchor lies 256 before it.
        m_closingPad = m_closingPadRule ? m_closingPadRule(written) : 0;
        // With a first sector of 0 and 1000 sectors written, the last one is 999 and the anchor
        // goes to 743.
        WriteAnchor(m_image, m_firstSector + written - 1 - kAnchorOffset, m_tagVersion, main, reserve);
        return;
    }
    // The session ends in the closing anchor, one sector after what is written.
    m_closingPad = m_closingPadRule ? m_closingPadRule(written + 1) : 0;
    WriteAnchor(m_image, m_firstSector + written + m_closingPad, m_tagVersion, main, reserve);
}

} // namespace FileSys::UDFLib
