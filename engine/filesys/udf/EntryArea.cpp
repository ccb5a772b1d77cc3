/*
 * Turns the directories, file entries and stream entries of a UDF tree into sectors, using the
 * addresses already stored in each object's build attributes. One traversal picks the parts to
 * write and their order, and both ways of output share it. WriteEntries sends each part straight
 * to an image, asking the partition for each sector. CreateEntryArea instead notes where each part
 * starts and returns a generator that makes the sectors again on request. That generator points
 * into the tree, so the tree must outlive it and keep its allocation.
 */
#include "engine/filesys/udf/EntryArea.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/filesys/StreamDirectory.h"
#include "engine/filesys/udf/ExtentCursor.h"
#include "engine/filesys/udf/FileEntryBuilder.h"
#include "engine/filesys/udf/FileIdentifierWriter.h"
#include "engine/filesys/udf/Partitions.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UdfRecords.h"

namespace FileSys::UDFLib {

namespace {

// What one object puts into the entry area.
enum class EntryPart : std::uint8_t {
    DirectoryEntry,
    DirectoryData,
    StreamDirectoryEntry,
    StreamDirectoryData,
    FileEntry,
    StreamEntry,
};

// Only directories and stream directories have a data part here; the contents of files and streams
// are not written by this code.
bool IsData(EntryPart part)
{
    return part == EntryPart::DirectoryData || part == EntryPart::StreamDirectoryData;
}

bool MustWriteEntry(const UDFBuildAttribs& attributes)
{
    // An object without a previous state is new and is written in full; otherwise its flags can
    // suppress the entry and the data separately.
    return !attributes.previous || attributes.previous->writeEntry;
}

bool MustWriteData(const UDFBuildAttribs& attributes)
{
    return !attributes.previous || attributes.previous->writeData;
}

Directory* StreamDirectoryWithAttributes(FSObject& object)
{
    // A missing attribute makes the cast yield null, and a stream directory without build
    // attributes is treated as absent as well.
    auto* streams = dynamic_cast<StreamDirectory*>(object.GetAttribute(&kStreamDirectoryKey));
    return streams && FindBuildAttribs(*streams) ? streams : nullptr;
}

template <class Visit>
void VisitDirectory(Directory& directory, bool streamDirectory, Visit& visit)
{
    const UDFBuildAttribs& attributes = GetBuildAttribs(directory);
    if (MustWriteEntry(attributes))
        visit(directory, streamDirectory ? EntryPart::StreamDirectoryEntry : EntryPart::DirectoryEntry);
    if (MustWriteData(attributes))
        visit(directory, streamDirectory ? EntryPart::StreamDirectoryData : EntryPart::DirectoryData);
}

// Every part of the tree in the order the build allocated them.
template <class Visit>
void VisitEntries(Directory& directory, Visit& visit)
{
    VisitDirectory(directory, false, visit);
    for (FSObject* child : directory) {
        if (Directory* sub = child->AsDirectory()) {
            // The descent does not depend on the directory's own flags, since an unchanged
            // directory may still hold objects to write. The whole subtree comes before the next
            // sibling.
            VisitEntries(*sub, visit);
            continue;
        }
        File* file = child->AsFile();
        if (MustWriteEntry(GetBuildAttribs(*file)))
            visit(*file, EntryPart::FileEntry);
        // Streams are looked at even when the file's own entry was skipped, because they carry
        // their own write flags.
        Directory* streams = StreamDirectoryWithAttributes(*file);
        if (!streams)
            continue;
        VisitDirectory(*streams, true, visit);
        for (FSObject* streamObject : *streams) {
            File* stream = streamObject->AsFile();
            // Streams lacking build attributes are passed over, whereas files in the main tree are
            // expected to have them.
            const UDFBuildAttribs* streamAttributes = stream ? FindBuildAttribs(*stream) : nullptr;
            if (streamAttributes && MustWriteEntry(*streamAttributes))
                visit(*stream, EntryPart::StreamEntry);
        }
    }
}

// The partition address where the part begins.
PartitionAddress FirstAddress(const UDFBuildAttribs& attributes, EntryPart part)
{
    if (!IsData(part))
        return attributes.icbAddress;
    // Data without extents has no first block, so block 0 stands in.
    return {attributes.extents.Empty() ? 0 : attributes.extents.extents.front().lba, attributes.extents.partition};
}

// Writes one part; sectorOf maps a partition address of the part to its
// sector.
template <class SectorOf>
void WritePart(FSObject& object, EntryPart part, IFileEntryBuilder& builder, const FileIdentifierWriter& identifiers,
               IImage& image, SectorOf sectorOf)
{
    const UDFBuildAttribs& attributes = GetBuildAttribs(object);
    if (IsData(part)) {
        Directory& directory = *object.AsDirectory();
        const std::uint32_t size = identifiers.DirectorySize(directory);
        // Rounded up to whole blocks and zero-filled, so the space after the last identifier is
        // written as zeros. An empty result writes nothing.
        std::vector<std::uint8_t> data((size + kUDFBlockSize - 1) / kUDFBlockSize * kUDFBlockSize, 0);
        identifiers.WriteDirectory(directory, data.data(), static_cast<std::uint32_t>(data.size()),
                                   part == EntryPart::StreamDirectoryData);
        // The cursor follows the extents block by block, so directory data may be split over
        // several of them. They must cover the rounded size.
        ExtentCursor cursor(attributes.extents);
        for (std::size_t offset = 0; offset < data.size(); offset += kUDFBlockSize) {
            SectorBlock block = NewSector();
            std::memcpy(block.get(), data.data() + offset, kUDFBlockSize);
            image.Write(sectorOf({cursor.Block(), attributes.extents.partition}), std::move(block), false);
            cursor.Advance(kUDFBlockSize);
        }
        return;
    }
    // One builder serves all the entries in turn, so it is reset before each fill.
    builder.Reset();
    switch (part) {
    case EntryPart::DirectoryEntry: builder.FillForDirectory(*object.AsDirectory()); break;
    case EntryPart::StreamDirectoryEntry: builder.FillForStreamDirectory(*object.AsDirectory()); break;
    case EntryPart::FileEntry: builder.FillForFile(*object.AsFile()); break;
    default: builder.FillForStream(*object.AsFile()); break;
    }
    SectorBlock block = NewSector();
    // Serialize is given the block number within the partition, while the image is addressed by
    // the sector that block maps to.
    builder.Serialize(attributes.icbAddress.block, block.get(), kUDFBlockSize);
    image.Write(sectorOf(attributes.icbAddress), std::move(block), false);
}

std::uint32_t BlocksOf(const UDFBuildAttribs& attributes, EntryPart part)
{
    if (!IsData(part))
        return 1;
    // A directory of 5000 bytes in 2048-byte blocks takes 3. The count comes from the allocated
    // extents, not from the identifiers.
    return static_cast<std::uint32_t>((attributes.extents.TotalLength() + kUDFBlockSize - 1) / kUDFBlockSize);
}

// The entry area of a tree, made part by part from the tree whenever its
// sectors are asked for.
class EntryArea : public ISectorGenerator {
public:
    // The object is not owned, and sector is where the part begins.
    struct Piece {
        FSObject* object;
        std::uint32_t sector;
        EntryPart part;
    };

    // The pieces must come sorted by sector, as Generate searches them by bisection; end is one
    // past the last sector.
    EntryArea(std::vector<Piece> pieces, std::unique_ptr<IFileEntryBuilder> builder,
              const FileIdentifierWriter& identifiers, std::uint32_t first, std::uint32_t end)
        : m_pieces(std::move(pieces)), m_builder(std::move(builder)), m_identifiers(identifiers), m_first(first),
          m_end(end)
    {
    }

    std::uint32_t GetFirstLBA() const override { return m_first; }
    std::uint32_t GetSectorCount() const override { return m_end - m_first; }

    void Generate(std::uint32_t lba, IImage& target) const override
    {
        // Finds the first piece starting after lba, then steps back to the one that starts at or
        // before it. With pieces at 100, 101 and 105, lba 103 leads to 101. That piece is written
        // whole, including sectors before lba; an lba ahead of the first piece writes nothing.
        auto at = std::upper_bound(m_pieces.begin(), m_pieces.end(), lba,
                                   [](std::uint32_t sector, const Piece& piece) { return sector < piece.sector; });
        if (at == m_pieces.begin())
            return;
        // The parts that follow are made with it: the burn reads on.
        for (--at; at != m_pieces.end() && at->sector <= lba + kReadAhead; ++at)
            Write(*at, target);
    }

    void GenerateAll(IImage& target) const override
    {
        for (const Piece& piece : m_pieces)
            Write(piece, target);
    }

private:
    static constexpr std::uint32_t kReadAhead = 32;

    void Write(const Piece& piece, IImage& target) const
    {
        const PartitionAddress first = FirstAddress(GetBuildAttribs(*piece.object), piece.part);
        // The partition is not kept, so sectors are counted from the piece's start: first block 40
        // at sector 300 puts block 42 at 302. This holds only because CreateEntryArea refuses data
        // that is not consecutive.
        WritePart(*piece.object, piece.part, *m_builder, m_identifiers, target,
                  [&](const PartitionAddress& address) { return piece.sector + (address.block - first.block); });
    }

    std::vector<Piece> m_pieces;
    // Refilled for each entry even from the const methods, so all calls on one area share its
    // state.
    std::unique_ptr<IFileEntryBuilder> m_builder;
    FileIdentifierWriter m_identifiers;
    std::uint32_t m_first;
    std::uint32_t m_end;
};

} // namespace

void WriteEntries(Directory& directory, IFileEntryBuilder& builder, const FileIdentifierWriter& identifiers,
                  IPartition& entryPartition, IImage& image)
{
    auto visit = [&](FSObject& object, EntryPart part) {
        // Each block is mapped on its own, so this path also handles directory data scattered over
        // the disc.
        WritePart(object, part, builder, identifiers, image,
                  [&](const PartitionAddress& address) { return entryPartition.ToSector(address); });
    };
    VisitEntries(directory, visit);
}

std::unique_ptr<ISectorGenerator> CreateEntryArea(Directory& root, const FileIdentifierWriter& identifiers,
                                                  IPartition& entryPartition, std::uint16_t revision,
                                                  std::uint16_t icbFlags, const KString& implementationId)
{
    std::vector<EntryArea::Piece> pieces;
    bool consecutive = true;
    auto visit = [&](FSObject& object, EntryPart part) {
        const UDFBuildAttribs& attributes = GetBuildAttribs(object);
        const std::uint32_t sector = entryPartition.ToSector(FirstAddress(attributes, part));
        if (IsData(part) && !attributes.extents.Empty()) {
            ExtentCursor cursor(attributes.extents);
            const std::uint32_t blocks = BlocksOf(attributes, part);
            // Compares every block's real sector with the one expected if the data ran on without
            // a gap; a single mismatch rules out the generator for the whole tree.
            for (std::uint32_t i = 0; i < blocks; ++i, cursor.Advance(kUDFBlockSize))
                if (entryPartition.ToSector({cursor.Block(), attributes.extents.partition}) != sector + i)
                    consecutive = false;
        }
        pieces.push_back({&object, sector, part});
    };
    VisitEntries(root, visit);
    // Null tells the caller that no generator can be made, either because some directory data is
    // scattered or because nothing needs writing. Past this point pieces.front() is valid.
    if (!consecutive || pieces.empty())
        return nullptr;
    // The traversal order need not be the sector order that Generate relies on.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const EntryArea::Piece& a, const EntryArea::Piece& b) { return a.sector < b.sector; });
    std::uint32_t end = 0;
    // The end is the maximum over all pieces, as a piece's length counts as well as its start.
    for (const EntryArea::Piece& piece : pieces)
        end = std::max(end, piece.sector + BlocksOf(GetBuildAttribs(*piece.object), piece.part));
    const std::uint32_t first = pieces.front().sector;
    pieces.shrink_to_fit();
    // The area gets a builder of its own because it goes on working after this call returns.
    return std::make_unique<EntryArea>(std::move(pieces), CreateFileEntryBuilder(revision, icbFlags, implementationId),
                                       identifiers, first, end);
}

} // namespace FileSys::UDFLib
