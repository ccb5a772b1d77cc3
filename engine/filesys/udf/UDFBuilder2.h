#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/IImage.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/FileIdentifierWriter.h"
#include "engine/filesys/udf/ImageAllocator.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/filesys/udf/Partitions.h"
#include "engine/filesys/FileTimeEx.h"
#include "engine/filesys/IBurnItem.h"

namespace FileSys::UDFLib {

// The burn item for a byte range of a file's source (the projects' file
// item).
using FileItemFactory =
    std::function<std::unique_ptr<Projects::IBurnItem>(File* file, std::int64_t offset, std::int64_t length)>;

struct UDFBuild2Params {
    // Builds the implementation identifier from the options' text (23
    // characters, not necessarily terminated) as the UDF builder does.
    explicit UDFBuild2Params(const std::array<std::uint8_t, kImplementationIdBytes>& implementationOption);
    UDFBuild2Params();

    FileTimeEx dateRecord{};
    std::uint16_t revision = 0x260;
    KString volumeLabel;
    std::uint8_t partitionContentsFlags = 0;
    std::uint32_t accessType = 0;
    std::uint8_t writeNamedStreams = 0;
    KString implementationId;
    // The session read from the disc (null for a new disc), and the record
    // this build fills for the next update. Not owned.
    const UDFSessionInfo* previous = nullptr;
    UDFSessionInfo* next = nullptr;
    // Makes the items of new file data; the map must be a FileSysImage2.
    FileItemFactory createFileItem;
    // Reads the disc of the previous session: its metadata file moves.
    RecordedSectorReader readRecorded;
    // Files whose data is placed first, in this order; the others follow
    // in the tree's order.
    std::vector<File*> dataOrder;
};

class IUDFBuilder2 {
public:
    virtual std::uint32_t GetMetadataLength() = 0;
    virtual void Build() = 0;
    virtual ~IUDFBuilder2() = default;
};

// A revision 2.60 session with a metadata partition for BD-R in
// pseudo-overwrite: on a disc written before it keeps the recorded
// entries, directories and metadata file, writes what changed, grows the
// metadata file and writes a new integrity descriptor; the file set, the
// volume descriptors and the anchors only when they are new or moved.
class UDFBuilder2 : public IUDFBuilder2 {
public:
    UDFBuilder2(Directory& root, IImage& image, std::unique_ptr<IImageAllocator> allocator,
                const UDFBuild2Params& params);
    ~UDFBuilder2() override;
    UDFBuilder2(const UDFBuilder2&) = delete;
    UDFBuilder2& operator=(const UDFBuilder2&) = delete;

    std::uint32_t GetMetadataLength() override { return m_metadata->GetUsedLength(); }
    void Build() override;

    bool WritesFileSet() const { return m_writeFileSet; }
    bool WritesSequences() const { return m_writeSequences; }
    bool WritesAnchors() const { return m_anchorsNeeded; }
    MetaPartition& GetMetadataPartition() { return *m_metadata; }
    PhysicalPartition& GetMainPartition() { return *m_main; }

private:
    void PlanSession();
    void CreatePartitions();
    void PrepareTree(Directory& directory, Directory* parent);
    void PrepareStreams(File& file);
    void AllocateFileSet();
    void AllocateDirectory(Directory& directory);
    void AllocateStreamDirectory(File& file);
    void PlaceFileData(Directory& directory, const std::unordered_set<const File*>& placed);
    void PlaceFileWithStreams(File& file);
    void PlaceData(File& file);
    PartitionAddress EntryOf(const AllocAttributes& previous);
    void RecordMetadataFiles();

    Directory& m_root;
    IImage& m_image;
    UDFBuild2Params m_params;
    UDFSessionInfo m_fallbackRecord;
    UDFSessionInfo* m_record;
    std::unique_ptr<IImageAllocator> m_allocator;
    std::unique_ptr<PhysicalPartition> m_main;
    std::unique_ptr<MetaPartition> m_metadata;
    std::int64_t m_creationTime;
    FileIdentifierWriter m_identifiers;
    std::uint32_t m_recognitionSector = 16;
    PartitionAddress m_fileSetAddress;
    bool m_writeFileSet = true;
    bool m_writeSequences = true;
    bool m_anchorsNeeded = true;
};

std::unique_ptr<UDFBuilder2> CreateUDFBuilder2(Directory& root, IImage& image,
                                               std::unique_ptr<IImageAllocator> allocator,
                                               const UDFBuild2Params& params);

// The object's recorded allocation, attached empty (everything to write)
// when it has none.
AllocAttributes& GetAllocAttributes(FSObject& object);

} // namespace FileSys::UDFLib
