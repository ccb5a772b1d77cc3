#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/IImage.h"
#include "engine/filesys/udf/FileIdentifierWriter.h"
#include "engine/filesys/udf/ImageAllocator.h"
#include "engine/filesys/udf/Partitions.h"
#include "engine/filesys/FileTimeEx.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/support/text/KString.h"

namespace FileSys::UDFLib {

// What a project gives the UDF builder.
struct UDFBuildParams {
    // The project-wide file dates; the builder reads the modification date
    // and its two switches for the volume's recording date.
    FileTimeEx dateRecord{};
    // Revision, partition type, named streams and implementation identifier.
    UDFSettings udfOptions;
    KString volumeLabel;
    // 1: identifiers and names in 16-bit characters; 0: 8-bit, characters
    // above 127 as '_'.
    std::uint8_t sixteenBitNames = 1;
    std::uint8_t partitionContentsFlags = 0;
    std::uint16_t icbFlags = 0;
    // Sectors kept free after the first anchor (a bridge disc's ISO 9660
    // path tables and directories).
    std::uint32_t reservedSectors = 0;
    std::uint32_t accessType = kAccessReadOnly;
    std::uint8_t metadataBitmap = 0;
    // 1: the root lists its entries in the tree's order; 0: its files, then
    // its folders, as every other directory.
    std::uint8_t rootInTreeOrder = 0;
};

// The implementation identifier of the options: "*" and the option text,
// or the engine's own when the option is empty.
KString GetImplementationIdentifier(const UDFSettings& options);
KString ImplementationIdentifierFromOption(const std::array<std::uint8_t, kImplementationIdBytes>& option);

class IUDFBuilder {
public:
    // Sector of the volume recognition sequence (BEA01).
    virtual void SetRecognitionSequenceLocation(std::uint32_t sector) = 0;
    // Gives each file its extents and start address, in list order.
    virtual std::uint32_t PlaceFileData(const std::vector<File*>& files) = 0;
    // Writes every UDF structure of the session into the image.
    virtual void Build() = 0;
    // Appends the stream files of every file with named streams (when
    // streams are written).
    virtual void CollectStreamFiles(std::vector<File*>& files) = 0;
    virtual ~IUDFBuilder() = default;
};

// One UDF session over a physical or sparable partition with, by revision
// and options, a virtual or metadata partition. Created prepared: names,
// unique IDs and the file set are fixed at creation, so the tree must not
// change until Build.
class UDFBuilder : public IUDFBuilder {
public:
    UDFBuilder(Directory& root, IImage& image, const UDFBuildParams& params);
    ~UDFBuilder() override;
    UDFBuilder(const UDFBuilder&) = delete;
    UDFBuilder& operator=(const UDFBuilder&) = delete;

    void SetRecognitionSequenceLocation(std::uint32_t sector) override { m_recognitionSector = sector; }
    std::uint32_t PlaceFileData(const std::vector<File*>& files) override;
    void Build() override;
    void CollectStreamFiles(std::vector<File*>& files) override;
    // How many blank sectors the recorder adds after a session of the given
    // length (to its minimum size or its write unit). Build asks it once the
    // session's length is known and writes the closing anchor after the
    // blanks, on the session's last sector, where readers look for it.
    using ClosingPadRule = std::function<std::uint32_t(std::uint32_t sessionSectors)>;
    void SetClosingPadRule(ClosingPadRule rule) { m_closingPadRule = std::move(rule); }
    // The blanks the last Build chose. When the session must end in its own
    // structures (a virtual partition's VAT) they are not inside the image
    // and the caller appends them itself.
    std::uint32_t GetClosingPad() const { return m_closingPad; }
    bool PadsBeforeClosingAnchor() const { return m_virtual == nullptr; }
    // Takes a value some callers pass; nothing depends on it.
    void SetReserved(std::uint32_t) {}
    std::uint32_t GetMetadataLength() { return m_entryPartition->GetUsedLength(); }

    // The first sector no allocation has taken yet: where the session's
    // closing structures (the image's tail) begin.
    std::uint32_t GetNextFreeSector() const { return m_allocator->LastSector() + 1; }
    std::uint16_t GetRevision() const { return m_revision; }
    IPartition& GetEntryPartition() { return *m_entryPartition; }
    PhysicalPartition& GetMainPartition() { return *m_main; }

private:
    void CreatePartitions();
    void PrepareTree(Directory& directory, Directory* parent);
    void PrepareStreamDirectory(File& file);
    void AllocateFileSet();
    void AllocateDirectory(Directory& directory, IPartition& partition);
    void AllocateStreamDirectory(File& file, IPartition& partition);
    PartitionAddress AllocateEntry();
    bool WritesStreams() const { return m_params.udfOptions.WriteFileStreams != 0; }

    Directory& m_root;
    IImage& m_image;
    UDFBuildParams m_params;
    std::unique_ptr<IImageAllocator> m_allocator;
    std::unique_ptr<PhysicalPartition> m_main;
    std::unique_ptr<IPartition> m_second;
    IPartition* m_entryPartition = nullptr;
    VirtualPartition* m_virtual = nullptr;
    std::uint16_t m_revision;
    std::uint16_t m_tagVersion;
    std::int64_t m_creationTime;
    KString m_implementationId;
    FileIdentifierWriter m_identifiers;
    std::uint64_t m_nextUniqueId = 53;
    std::uint32_t m_recognitionSector = 16;
    std::uint32_t m_firstSector;
    std::uint32_t m_mainSequenceSector;
    std::uint32_t m_reserveSequenceSector;
    std::uint32_t m_integritySector;
    PartitionAddress m_fileSetAddress;
    std::uint32_t m_fileSetBlocks;
    ClosingPadRule m_closingPadRule;
    std::uint32_t m_closingPad = 0;
    std::uint32_t m_folderCount = 1;
    std::uint32_t m_fileCount = 0;
};

std::unique_ptr<UDFBuilder> CreateUDFBuilder(Directory& root, IImage& image, const UDFBuildParams& params);

// BEA01, NSR02 or NSR03, TEA01 in three sectors from sector.
void WriteRecognitionSequence(IImage& image, std::uint32_t sector, std::uint16_t tagVersion);

} // namespace FileSys::UDFLib
