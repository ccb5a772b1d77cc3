/*
 * Lays out and writes the metadata of an ISO 9660 session: volume descriptors, path tables, ISO
 * and Joliet directory records with optional Rock Ridge entries, and the boot catalogue with its
 * image. The constructor does what needs no addresses: it checks the settings, assigns names and
 * measures the areas, or throws. After that the sector counts can be read, the start sectors must
 * be set, and WriteTo comes last. Measuring and writing are separate passes over the same tree,
 * joined by the attributes kept on its objects, so both must arrive at the same record lengths.
 */
#include "engine/filesys/iso/ISOBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/filesys/SectorWriter.h"
#include "engine/filesys/iso/BootCatalog.h"
#include "engine/filesys/iso/EcmaFields.h"
#include "engine/filesys/iso/FieldWriters.h"
#include "engine/filesys/iso/ISOJolAttribs.h"
#include "engine/filesys/iso/ISORecordFields.h"
#include "engine/filesys/iso/ISOSystemUseAttrib.h"
#include "engine/filesys/iso/NameFilters.h"
#include "engine/filesys/iso/NameLimits.h"
#include "engine/filesys/iso/NameMangler.h"
#include "engine/filesys/iso/RRAttribs.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/text/Utf8.h"
#include "engine/support/time/Timestamp.h"

namespace FileSys::ISOLib {

namespace {
// 2^31 - 2048 bytes: being a multiple of 2048, it lets the next extent of a split file start
// exactly on the following sector.
constexpr std::uint64_t kExtentBytes = 0x7FFFF800;     // largest extent, whole sectors
constexpr std::uint32_t kExtentSectors = 0xFFFFF;      // kExtentBytes / 2048
// A file of 2147483647 bytes still goes out as one extent, although that is more than
// kExtentBytes; the smaller size applies only once a file is split.
constexpr std::uint64_t kMultiExtentSize = 0x80000000; // files from 2^31 bytes on are split
// Records stay even-sized, so 254 is the longest a record may become.
constexpr std::size_t kMaxRecord = 254;

// Fetches the name, level, number and extent that one layer keeps on an object. The attribute must
// already exist: the constructor requests it for the root and AssignNames for the children, before
// anything is measured. Joliet attributes are requested only when the settings ask for Joliet.
ISOJolAttribs& Attribs(FSObject& object, bool joliet)
{
    return *static_cast<ISOJolAttribs*>(object.GetAttribute(joliet ? &kJolietAttributesKey : &kISOAttributesKey));
}

// The Rock Ridge entries of records, made each time a record is measured
// or written: kept for every object of a large tree they would cost more
// than its names. A list lasts until the next one is asked for.
class RockRidgeLists {
public:
    RockRidgeLists(bool on, const Directory& root) : m_on(on), m_root(root) {}

    // The entries of the object's record in its parent.
    const RREntryList* Record(const FSObject& object)
    {
        // Null stands for a record without entries, both when measuring and when writing.
        if (!m_on)
            return nullptr;
        m_made = Build(object);
        return &m_made.entries;
    }
    // The entries of the directory's "." record.
    const RREntryList* Dot(const Directory& directory)
    {
        if (!m_on)
            return nullptr;
        m_made = Build(directory);
        return &m_made.dotEntries;
    }
    // The entries of the directory's ".." record: the root's own record
    // for the root and its children, else the parent's ".".
    const RREntryList* DotDot(const Directory& directory)
    {
        // The root counts as its own parent, as ISO 9660 has it, so GetParent is not called on it.
        const Directory* parent = &directory == &m_root ? &m_root : directory.GetParent();
        return parent == &m_root ? Record(m_root) : Dot(*parent);
    }

private:
    RREntries Build(const FSObject& object) const
    {
        const bool isRoot = &object == &m_root;
        // The tree's own names are unique already; Rock Ridge keeps them as
        // they are.
        return BuildRREntries(object, isRoot ? KString() : RockRidgeNameFilter(object.GetName()), isRoot);
    }

    bool m_on;
    const Directory& m_root;
    RREntries m_made;
};

// Number of directory records a file needs; an empty file still needs one. Exactly 2^31 bytes give
// 2 extents, the second of 2048 bytes, and 4 GiB give 3, the last of 4096 bytes.
std::uint32_t CountExtents(std::uint64_t size)
{
    if (size < kMultiExtentSize)
        return 1;
    return static_cast<std::uint32_t>((size + kExtentBytes - 1) / kExtentBytes);
}

// Rounds up to whole 2048-byte sectors: 0 gives 0, 2048 gives 1, 2049 gives 2. Where at least one
// sector is needed, as for an empty boot image, the caller has to see to it.
std::uint32_t SectorsFor(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>((bytes + DiscFormat::kDataSectorSize - 1) / DiscFormat::kDataSectorSize);
}

// Adds a record to a running byte count without crossing a sector boundary.
void AddWhole(std::uint64_t& running, std::size_t length)
{
    // A record that would cross the boundary moves to the next sector, and the gap counts as used.
    // At 2000 bytes, a 60-byte record starts at 2048 and ends at 2108, while a 48-byte one just
    // fits.
    if (running % DiscFormat::kDataSectorSize + length > DiscFormat::kDataSectorSize)
        running = (running / DiscFormat::kDataSectorSize + 1) * DiscFormat::kDataSectorSize;
    running += length;
}

std::size_t FixedSystemUseLength(const ISOBuildSettings& settings)
{
    return settings.fixedSystemUseLength;
}

// ECMA-119: a path (identifiers of the folders below the root with one
// separator each, then the object's identifier) takes at most 255 bytes.
constexpr std::size_t kLongestPath = 255;
// Path table parent numbers are 16 bits wide.
constexpr std::uint32_t kMostParentNumber = 0xFFFF;

// The longest ISO identifier that still leaves room in the record for the
// mode entry and a continuation entry: Rock Ridge entries always start in
// the record, and readers tell the protocol version from the mode entry
// there before they follow any continuation.
std::size_t LongestIdentifierWithRockRidge(std::size_t fixed)
{
    // The fixed part before the identifier, at most one pad byte after it; the
    // split keeps entries only while they and the continuation entry stay
    // below the space, hence one byte more.
    return kMaxRecord - kModeEntryLength - kContinuationEntryLength - DirectoryRecordField::kHeaderBytes - 1 - 1 -
           fixed;
}

// Lowers each limit on its own and leaves those already below most. Base and extension may each
// still reach most, so it is the total that bounds the whole name.
NameLimits CappedLimits(NameLimits limits, int most)
{
    limits.base = std::min(limits.base, most);
    limits.extension = std::min(limits.extension, most);
    limits.total = std::min(limits.total, most);
    return limits;
}

// Logs why the build stops, then stops it; the reason goes with the code
// so the project can tell the host.
[[noreturn]] void Refuse(const KException& failure)
{
    // Logged before the throw, so the reason is recorded however the exception is handled further
    // up.
    GetLogger()->LogLine(failure.message);
    throw failure;
}

[[noreturn]] void Refuse(std::int32_t code, const KString& reason)
{
    Refuse(KException(code, reason));
}

// Length of a record before its system use area, pad byte included.
std::size_t RecordBase(std::size_t identifierBytes, std::size_t fixed)
{
    // ECMA-119 has 33 bytes before the identifier, so one of even length needs a pad byte to end
    // on an even offset: 11 bytes end at 44, while 12 bytes end at 45 and are padded to 46. The
    // fixed bytes come after the pad.
    return DirectoryRecordField::kHeaderBytes + identifierBytes + (identifierBytes % 2 == 0 ? 1 : 0) + fixed;
}

std::size_t RockRidgeSpace(std::size_t base)
{
    // Bytes left in the record for Rock Ridge entries. The test keeps the unsigned subtraction
    // from wrapping around when the base is already 254 or more.
    return base < kMaxRecord ? kMaxRecord - base : 0;
}

std::size_t EvenLength(std::size_t length)
{
    return length + (length & 1);
}

// Length of a record and the bytes its entries move to the continuation
// area.
struct RecordSize {
    std::size_t length;
    std::size_t moved;
};

// Predicts what emit in DirectoryAreas::WriteDirectory produces for the same identifier, fixed
// length and entries. The two must stay in step: sectors are reserved from these numbers, and
// longer records at writing time would run into whatever lies behind them.
RecordSize MeasureRecord(std::size_t identifierBytes, std::size_t fixed, const RREntryList* entries)
{
    std::size_t length = RecordBase(identifierBytes, fixed);
    std::size_t moved = 0;
    if (entries) {
        const RRSplit split = entries->PredictSplit(RockRidgeSpace(length));
        length += split.recordBytes;
        moved = split.movedBytes;
    }
    return {EvenLength(length), moved};
}

// An ISO identifier in narrow bytes, made apart from the name: a narrow
// copy cached on every name of the tree would stay for the whole burn.
std::string NarrowIdentifier(const KString& name)
{
    return Utf16ToUtf8String(name.WideStr(), static_cast<std::size_t>(name.GetLength()));
}

// Length of the identifier as it is recorded: two bytes for each unit in Joliet, the UTF-8 length
// in ISO. A conversion result of zero or below counts as 0.
std::size_t IdentifierBytes(bool joliet, const ISOJolAttribs& attribs)
{
    if (joliet)
        return 2 * static_cast<std::size_t>(attribs.name.GetLength());
    const std::ptrdiff_t bytes =
        Utf16ToUtf8Length(attribs.name.WideStr(), static_cast<std::size_t>(attribs.name.GetLength()));
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

// Gives null both for an object without the attribute and for one whose bytes are empty, so the
// caller has a single case to test.
const std::vector<std::uint8_t>* FixedBytes(const FSObject& object)
{
    const auto* attribute = static_cast<const ISOSystemUseAttrib*>(object.GetAttribute(&kISOSystemUseAttributesKey));
    if (attribute && !attribute->bytes.empty())
        return &attribute->bytes;
    return nullptr;
}

void PutDescriptorDate(std::uint8_t* field, bool use, const PackedDate& date, bool fallbackNow, const PackedDate& now)
{
    // A date that is not given is sixteen '0' characters, not zero bytes, followed by a zero
    // offset byte.
    if (!use && !fallbackNow) {
        std::memcpy(field, "0000000000000000", 16);
        field[16] = 0;
        return;
    }
    const PackedDate& d = use ? date : now;
    char text[40];
    // The year counts from 1900 and the hundredths are always 00: year 124, month 5, day 7 at
    // 13:08:09 gives 2024050713080900. Only these 16 digits are copied, without the terminating
    // null, and the offset byte after them says UTC.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d00", d.year + 1900, d.month, d.day, d.hour, d.minute,
                  d.second);
    std::memcpy(field, text, 16);
    field[16] = 0;
}

// Fills the root directory record embedded in a volume descriptor. Location and data length stay
// zero because neither is known yet: SetDirectoryStart puts in the first and WriteTo the second.
// The one-byte identifier is the 0 left by memset, and flag 2 marks a directory.
void FillRootRecord(std::uint8_t* p, std::int64_t time)
{
    using namespace DirectoryRecordField;
    std::memset(p, 0, kRootRecordBytes);
    p[kLength] = kRootRecordBytes;
    PutRecordDate(p + kDate, time);
    p[kFlags] = 2;
    PutBoth16(p + kVolumeSequenceNumber, 1);
    p[kNameLength] = 1;
}

// Children that are directories, in child order.
template <class F>
void ForEachSubdirectory(Directory& directory, F&& f)
{
    for (FSObject* child : directory)
        if (Directory* sub = child->AsDirectory())
            f(*sub);
}

// Every directory of the tree, parents before children, in child order.
std::vector<Directory*> PreOrder(Directory& root)
{
    // Walks with its own stack, so deep trees do not use up the call stack. Children are pushed in
    // reverse to make the first one come off first: a root holding A, A/X and B gives root, A,
    // A/X, B. LayoutDirectories hands out extents in this order and DirectoryAreas searches by it,
    // so changing it affects both.
    std::vector<Directory*> order;
    std::vector<Directory*> stack{&root};
    std::vector<Directory*> children;
    while (!stack.empty()) {
        Directory* d = stack.back();
        stack.pop_back();
        order.push_back(d);
        children.clear();
        ForEachSubdirectory(*d, [&](Directory& sub) { children.push_back(&sub); });
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return order;
}

// The ISO and Joliet directory areas, made directory by directory from the
// tree whenever they are asked for, so a session never needs all of them in
// memory at once. The tree and the files' start addresses must stay as they
// are while the areas are read.
class DirectoryAreas : public ISectorGenerator {
public:
    // Copies the values it needs from the settings but keeps a reference to the root and pointers
    // to the folders, so the tree must outlive this object. The order is collected once, here.
    DirectoryAreas(Directory& root, const ISOBuildSettings& settings, std::uint32_t start, std::uint32_t isoSectors,
                   std::uint32_t jolietSectors, std::int64_t dotTime)
        : m_root(root), m_fixed(FixedSystemUseLength(settings)), m_rockRidge(settings.rockRidge), m_start(start),
          m_isoSectors(isoSectors), m_jolietSectors(jolietSectors), m_dotTime(dotTime), m_order(PreOrder(root))
    {
    }

    std::uint32_t GetFirstLBA() const override { return m_start; }
    std::uint32_t GetSectorCount() const override { return m_isoSectors + m_jolietSectors; }

    // Writes the whole directory that lba falls in, with its continuation sectors, and not just
    // that one sector. lba must lie in the range described by GetFirstLBA and GetSectorCount.
    void Generate(std::uint32_t lba, IImage& target) const override
    {
        // The Joliet area follows the ISO area directly: with start 100 and 30 ISO sectors, lba
        // 129 is the last ISO sector and lba 130 is Joliet sector 0.
        const bool joliet = lba - m_start >= m_isoSectors;
        const std::uint32_t relative = lba - AreaBase(joliet);
        // Extents (each followed by its continuation sectors) lie in tree
        // order: the directory is the last one starting at or before lba.
        const auto after = std::upper_bound(m_order.begin(), m_order.end(), relative,
                                            [joliet](std::uint32_t sector, Directory* directory) {
                                                return sector < Attribs(*directory, joliet).extentStart;
                                            });
        // Starts rise strictly along m_order, because each directory has at least its "." and ".."
        // records and so takes a sector. With starts 0, 3 and 4, sector 2 first finds the
        // directory at 3 and steps back to the one at 0.
        if (after != m_order.begin())
            WriteDirectory(target, **std::prev(after), joliet);
    }

    void GenerateAll(IImage& target) const override
    {
        // Without Joliet sectors the second pass is left out, since the objects then have no
        // Joliet attributes to read.
        for (bool joliet : {false, true})
            if (!joliet || m_jolietSectors)
                for (Directory* directory : m_order)
                    WriteDirectory(target, *directory, joliet);
    }

private:
    std::uint32_t AreaBase(bool joliet) const { return m_start + (joliet ? m_isoSectors : 0); }
    void WriteDirectory(IImage& image, Directory& directory, bool joliet) const;

    Directory& m_root;
    std::size_t m_fixed;
    bool m_rockRidge;
    std::uint32_t m_start;
    std::uint32_t m_isoSectors;
    std::uint32_t m_jolietSectors;
    std::int64_t m_dotTime;
    std::vector<Directory*> m_order;
};

void DirectoryAreas::WriteDirectory(IImage& image, Directory& directory, bool joliet) const
{
    const std::uint32_t areaBase = AreaBase(joliet);
    const std::size_t fixed = m_fixed;
    const bool rockRidge = m_rockRidge && !joliet;
    const ISOJolAttribs& own = Attribs(directory, joliet);
    const std::uint32_t extent = areaBase + own.extentStart;
    SectorWriter records(image, extent, true);
    // Continuation data begins right behind the directory's own sectors, where LayoutDirectories
    // reserved the room for it.
    SectorWriter continuation(image, extent + own.extentLength, true);
    bool continued = false;
    const std::int64_t dotTime = m_dotTime;

    std::uint8_t record[256];
    // Writes one record: identifier, pad, fixed bytes, entries, even length.
    auto emit = [&](std::uint32_t location, std::uint32_t length, std::int64_t time, std::uint8_t flags,
                    const std::uint8_t* id, std::size_t idLength, const FSObject& systemUseOwner,
                    const RREntryList* entries) {
        using namespace DirectoryRecordField;
        // Clearing the buffer for each record zeroes the pad bytes and unused fixed bytes, which
        // would otherwise hold remains of the previous record.
        std::memset(record, 0, sizeof record);
        PutBoth32(record + kExtent, location);
        PutBoth32(record + kDataLength, length);
        PutRecordDate(record + kDate, time);
        record[kFlags] = flags;
        PutBoth16(record + kVolumeSequenceNumber, 1);
        record[kNameLength] = static_cast<std::uint8_t>(idLength);
        std::memcpy(record + kName, id, idLength);
        std::size_t at = RecordBase(idLength, 0);
        if (fixed) {
            // Copies at most fixed bytes. A shorter value is followed by zeros and a missing one
            // is all zeros; the position moves on by fixed either way, as MeasureRecord counted
            // it.
            if (const std::vector<std::uint8_t>* bytes = FixedBytes(systemUseOwner))
                std::memcpy(record + at, bytes->data(), bytes->size() < fixed ? bytes->size() : fixed);
            at += fixed;
        }
        if (entries) {
            // Comparing the writer's position before and after shows whether entries went to the
            // continuation area. Both values are needed, since a write that moves into another
            // sector could end at the same fill.
            const std::size_t before = continuation.GetNextLBA();
            const std::size_t fill = continuation.GetFill();
            at += entries->WriteSystemUse(RockRidgeSpace(at), record + at, continuation);
            continued = continued || continuation.GetNextLBA() != before || continuation.GetFill() != fill;
        }
        // The length byte is set last because it is known only after the entries are in.
        at = EvenLength(at);
        record[DirectoryRecordField::kLength] = static_cast<std::uint8_t>(at);
        records.Append(record, at);
    };

    const std::uint8_t dot = 0;
    const std::uint8_t dotDot = 1;
    RockRidgeLists rockRidgeLists(rockRidge, m_root);
    // ISO 9660 wants the folder itself and then its parent as the first two records, named by the
    // single bytes 0 and 1. Both carry dotTime instead of the folder's own time.
    emit(extent, own.extentLength * DiscFormat::kDataSectorSize, dotTime, 2, &dot, 1, directory,
         rockRidgeLists.Dot(directory));
    // For the root, the ".." record points back to the root itself.
    Directory& parent = &directory == &m_root ? m_root : *directory.GetParent();
    const ISOJolAttribs& parentAttribs = Attribs(parent, joliet);
    emit(areaBase + parentAttribs.extentStart, parentAttribs.extentLength * DiscFormat::kDataSectorSize, dotTime, 2,
         &dotDot, 1, parent, rockRidgeLists.DotDot(directory));

    std::uint8_t id[256];
    for (FSObject* child : directory) {
        const ISOJolAttribs& attribs = Attribs(*child, joliet);
        std::size_t idLength = 0;
        if (joliet) {
            idLength = WriteUcs2BEField(attribs.name, id, 222);
        } else {
            const std::string narrow = NarrowIdentifier(attribs.name);
            idLength = narrow.size();
            if (idLength > 222)
                idLength = 222;
            std::memcpy(id, narrow.data(), idLength);
        }
        std::uint8_t flags = 0;
        const std::uint32_t bits = child->GetAttributes();
        // Attribute bit 0x2 becomes the ISO hidden flag 0x01 and bit 0x40 the associated-file flag
        // 0x04; other attribute bits are not recorded.
        if (bits & 0x2)
            flags |= 0x01;
        if (bits & 0x40)
            flags |= 0x04;
        // This list serves all extents of a file and stays valid through the loop below, because
        // nothing there asks for another one.
        const RREntryList* entries = rockRidgeLists.Record(*child);
        const std::int64_t time = child->GetTimes().modification;
        // The length recorded for a folder is its whole extent in sectors, not the bytes in use,
        // so it agrees with the folder's own "." record.
        if (Directory* sub = child->AsDirectory()) {
            const ISOJolAttribs& subAttribs = Attribs(*sub, joliet);
            emit(areaBase + subAttribs.extentStart, subAttribs.extentLength * DiscFormat::kDataSectorSize, time,
                 flags | 0x02, id, idLength, *child, entries);
            continue;
        }
        const File* file = child->AsFile();
        const std::uint64_t size = file->GetSize();
        const std::uint32_t extents = CountExtents(size);
        for (std::uint32_t i = 0; i < extents; ++i) {
            const bool last = i + 1 == extents;
            // All extents but the last are full. A 4 GiB file gets 2147481600 bytes twice and then
            // 4096, at its start address, 1048575 sectors further and 2097150 sectors further.
            // Flag 0x80 on the first two says that another record of the same file follows.
            const std::uint64_t length =
                last ? size - static_cast<std::uint64_t>(extents - 1) * kExtentBytes : kExtentBytes;
            emit(file->GetStartAddress() + i * kExtentSectors, static_cast<std::uint32_t>(length), time,
                 static_cast<std::uint8_t>(flags | (last ? 0 : 0x80)), id, idLength, *child, entries);
        }
    }
    records.Flush(false);
    // When all entries fitted into the records, no continuation sector was reserved and the next
    // sector belongs to something else, so this writer is flushed only if it was used.
    if (continued)
        continuation.Flush(false);
}

} // namespace

// The steps run in the order their results are needed: the Joliet descriptor copies the primary
// one, names need the root's level, and the sizes and layout need the final names. An exception at
// any step comes before anything is written to an image.
ISOBuilder::ISOBuilder(Directory& root, const ISOBuildSettings& settings)
    : m_root(root), m_settings(settings), m_constructionTime(static_cast<std::int64_t>(std::time(nullptr)))
{
    m_checker = CreateNameChecker(m_settings.isoInfo.level, m_settings.isoInfo.allowLongISO9660Names);
    if (!m_checker)
        throw KException(ErrGeneral, KString("ISOBuilder : unknown ISO level"));
    m_primary.Clear();
    m_joliet.Clear();
    m_bootRecord.Clear();
    FillPrimaryDescriptor();
    if (m_settings.joliet)
        FillJolietDescriptor();
    if (m_settings.bootable && !m_settings.bootImagePath.IsEmpty())
        OpenBootImage();

    // AssignNames reaches only children, so the root gets its attributes here. Level 0 is the
    // value from which the levels of its children are counted.
    for (bool joliet : {false, true}) {
        if (joliet && !m_settings.joliet)
            continue;
        ISOJolAttribs& attribs = GetISOJolAttribs(m_root, joliet ? kJolietAttributesKey : kISOAttributesKey);
        attribs.name.Empty();
        attribs.level = 0;
        attribs.directoryNumber = 1;
    }
    AssignNames();
    CheckPathTableNumbers();

    m_isoPathTableSize = PathTableSize(false);
    m_isoDirectorySectors = LayoutDirectories(false);
    if (m_settings.joliet) {
        m_jolietPathTableSize = PathTableSize(true);
        m_jolietDirectorySectors = LayoutDirectories(true);
    }
    if (m_bootImage.IsOpen()) {
        const std::uint32_t imageSectors = SectorsFor(m_bootImage.GetSize());
        // One sector for the catalogue plus the image, which takes at least one sector even if the
        // file is empty. A 1.44 MB floppy image of 1474560 bytes gives 1 + 720.
        m_bootSectors = 1 + (imageSectors == 0 ? 1 : imageSectors);
    }
}

ISOBuilder::~ISOBuilder() = default;

// A disc asked to boot either boots or is not made: an image that cannot
// be read, or one a floppy emulation would read with the wrong geometry,
// stops the build.
void ISOBuilder::OpenBootImage()
{
    const KString& path = m_settings.bootImagePath;
    // The image stays open from here on, and the other methods use IsOpen to decide whether the
    // session has a boot record and a catalogue.
    if (!m_bootImage.Open(path, "rb"))
        Refuse(ErrFileNotOpened, KString::Formatted(u"The boot image cannot be opened: %ls", path.WideStr()));
    const std::uint64_t floppy = FloppyImageBytes(m_settings.boot.emulation);
    const std::uint64_t size = m_bootImage.GetSize();
    if (floppy != 0 && size != floppy) {
        m_bootImage.Close();
        Refuse(ErrInvalidFileFormat,
               KString::Formatted(u"The boot image %ls has %llu bytes; floppy emulation %u needs %llu", path.WideStr(),
                                  static_cast<unsigned long long>(size),
                                  static_cast<unsigned>(m_settings.boot.emulation & 0xFF),
                                  static_cast<unsigned long long>(floppy)));
    }
    FillBootRecord(m_bootRecord.bytes);
}

// Folders are numbered level by level as the path tables list them; a
// folder whose number does not fit the 16-bit parent field cannot have
// folders of its own.
void ISOBuilder::CheckPathTableNumbers() const
{
    // Counts in the same order as WritePathTables numbers the folders, so the check holds for the
    // numbers written later. Folder 65536 is accepted while it has no subfolders, as no record
    // then names it as parent. Because of this check, the 16-bit cast of parent numbers in
    // WritePathTables loses nothing.
    std::vector<Directory*> level{&m_root};
    std::vector<Directory*> nextLevel;
    std::uint32_t number = 1;
    while (!level.empty()) {
        nextLevel.clear();
        for (Directory* parent : level) {
            bool hasFolders = false;
            ForEachSubdirectory(*parent, [&](Directory& child) {
                hasFolders = true;
                nextLevel.push_back(&child);
            });
            if (hasFolders && number > kMostParentNumber)
                Refuse(KException::WithValues(
                    ErrTooManyDirectories, {KString::Formatted("%u", kMostParentNumber)},
                    KString::Formatted(u"Too many folders for the ISO 9660 path table: parent folders are "
                                       u"numbered up to %u, and %ls would be %u",
                                       kMostParentNumber, parent->GetPath().WideStr(), number)));
            ++number;
        }
        level.swap(nextLevel);
    }
}

// Fills in what is known before the layout. The volume space size, the path table fields and the
// root's location and length are added later by the Set methods and WriteTo.
void ISOBuilder::FillPrimaryDescriptor()
{
    using namespace VolumeDescriptorField;
    std::uint8_t* p = m_primary.bytes;
    const ISOVolumeInfo& info = m_settings.isoInfo;
    p[kType] = 1;
    std::memcpy(p + kStandardIdentifier, "CD001", 5);
    p[kVersion] = 1;
    // Identifiers are upper-cased for this descriptor only; the Joliet one takes them from the
    // settings unchanged.
    WriteAnsiField(info.systemId.Upper(), p + kSystemId, 32);
    WriteAnsiField(ISONameFilter(m_settings.volumeName, false), p + kVolumeId, 32);
    // The escape sequences stay zero: they belong to the Joliet descriptor
    // only.
    PutBoth16(p + kVolumeSetSize, 1);
    PutBoth16(p + kVolumeSequenceNumber, 1);
    PutBoth16(p + kLogicalBlockSize, DiscFormat::kDataSectorSize);
    FillRootRecord(p + kRootDirectoryRecord, DirectoryRecordTime(m_constructionTime));
    WriteAnsiField(info.volumeSetId.Upper(), p + kVolumeSetId, 128);
    WriteAnsiField(info.publisherId.Upper(), p + kPublisherId, 128);
    WriteAnsiField(info.dataPreparerId.Upper(), p + kDataPreparerId, 128);
    WriteAnsiField(info.applicationId.Upper(), p + kApplicationId, 128);
    WriteAnsiField(info.copyrightFileId.Upper(), p + kCopyrightFileId, 37);
    WriteAnsiField(info.abstractFileId.Upper(), p + kAbstractFileId, 37);
    WriteAnsiField(info.biblioId.Upper(), p + kBibliographicFileId, 37);
    PackedDate now{};
    now = PackedDateFromTime(m_constructionTime);
    // Without a date from the settings, creation and modification take the construction time,
    // while expiration and effective date are recorded as not given.
    PutDescriptorDate(p + kCreationDate, info.useCreationDate, info.creationDate, true, now);
    PutDescriptorDate(p + kModificationDate, info.useModificationDate, info.modificationDate, true, now);
    PutDescriptorDate(p + kExpirationDate, info.useExpirationDate, info.expirationDate, false, now);
    PutDescriptorDate(p + kEffectiveDate, info.useEffectiveDate, info.effectiveDate, false, now);
    p[kFileStructureVersion] = 1;
    std::memcpy(p + kApplicationUse, m_settings.applicationUse, sizeof m_settings.applicationUse);
}

void ISOBuilder::FillJolietDescriptor()
{
    using namespace VolumeDescriptorField;
    std::uint8_t* p = m_joliet.bytes;
    // The copy carries over the dates, set size, sequence number, block size and root record, so
    // FillPrimaryDescriptor must have run before. What differs in Joliet is overwritten below.
    std::memcpy(p, m_primary.bytes, DiscFormat::kDataSectorSize);
    p[kType] = 2;
    const ISOVolumeInfo& info = m_settings.isoInfo;
    struct Field {
        const KString* text;
        std::size_t offset;
        std::size_t size;
        std::size_t written;
    };
    // Sizes are in bytes, two for each unit: a volume name is cut after 16 units. The 37-byte
    // fields hold 18 units in 36 bytes, and their last byte stays 0.
    const Field fields[] = {
        {&info.systemId, kSystemId, 32, 32},
        {&m_settings.volumeName, kVolumeId, 32, 32},
        {&info.volumeSetId, kVolumeSetId, 128, 128},
        {&info.publisherId, kPublisherId, 128, 128},
        {&info.dataPreparerId, kDataPreparerId, 128, 128},
        {&info.applicationId, kApplicationId, 128, 128},
        {&info.copyrightFileId, kCopyrightFileId, 37, 36},
        {&info.abstractFileId, kAbstractFileId, 37, 36},
        {&info.biblioId, kBibliographicFileId, 37, 36},
    };
    for (const Field& f : fields) {
        // The field still holds the narrow text and spaces of the primary descriptor.
        // WriteUcs2BEField leaves the part behind the text alone, so they must be cleared first.
        std::memset(p + f.offset, 0, f.size);
        WriteUcs2BEField(*f.text, p + f.offset, f.written);
    }
    // These three bytes are the escape sequence %/@, which announces UCS-2 names and by which
    // readers recognise a Joliet descriptor.
    p[kEscapeSequences] = 0x25;
    p[kEscapeSequences + 1] = 0x2F;
    p[kEscapeSequences + 2] = 0x40;
    // The project's application data stays in the primary descriptor only.
    std::memset(p + kApplicationUse, 0, 512);
}

void ISOBuilder::AssignNames()
{
    const bool addSuffix = m_settings.isoInfo.addSuffix;
    NameLimits isoFileLimits = m_checker->GetFileLimits();
    NameLimits isoDirLimits = m_checker->GetDirLimits();
    if (m_settings.rockRidge) {
        // With Rock Ridge the identifiers must leave room for entries in the record. Files give up
        // two more characters for the ";1", which is added only after the mangler has applied its
        // limits.
        const int most = static_cast<int>(LongestIdentifierWithRockRidge(FixedSystemUseLength(m_settings)));
        isoFileLimits = CappedLimits(isoFileLimits, most - (addSuffix ? 2 : 0));
        isoDirLimits = CappedLimits(isoDirLimits, most);
    }
    // Room for the separator a name without extension is given.
    isoFileLimits.base = std::min(isoFileLimits.base, isoFileLimits.total - 1);
    const NameLimits jolietLimits = m_settings.isoInfo.allowLongJolietNames ? kJolietLongLimits : kJolietLimits;
    const bool keepCase = m_settings.isoInfo.level == 4;
    const bool allowDeep = m_settings.isoInfo.allowManyDirectories;

    // Each folder with the bytes its path takes before its children's
    // names: the identifiers of the folders below the root, one separator
    // each.
    struct Pending {
        Directory* directory;
        std::size_t pathBytes;
    };
    std::vector<Pending> stack{{&m_root, 0}};
    std::vector<Pending> children;
    while (!stack.empty()) {
        const Pending pending = stack.back();
        Directory& directory = *pending.directory;
        stack.pop_back();
        // Children of the root get level 1. A folder receives its level here before it goes on the
        // stack, so the value is ready when its own children are handled.
        const int level = Attribs(directory, false).level + 1;
        // Readers of both layers ignore case.
        NameMangler isoNames(isoFileLimits, isoDirLimits, true);
        // Both manglers start afresh for each folder, because names have to be unique only among
        // siblings.
        NameMangler jolietNames(jolietLimits, jolietLimits, true);
        children.clear();
        for (FSObject* child : directory) {
            const bool isFile = child->AsFile() != nullptr;
            // Files are tested for size and folders for depth, each before the child gets a name.
            if (isFile && !m_checker->AcceptFileSize(child->GetSize()))
                Refuse(ErrFileTooBig, TooBigFileReason(m_settings.isoInfo.level, child->GetPath(), child->GetSize()));
            if (!isFile && !m_checker->AcceptDepth(level, allowDeep))
                Refuse(ErrNestingTooDeep,
                       KString::Formatted(u"ISO 9660 allows 8 folder levels counting the root: %ls is at level %d",
                                          child->GetPath().WideStr(), level + 1));

            ISOJolAttribs& iso = GetISOJolAttribs(*child, kISOAttributesKey);
            iso.level = level;
            // Stands for a folder without a number yet; WritePathTables puts in the real one.
            // Files keep it.
            iso.directoryNumber = -1;
            const KString filtered = ISOIdentifierFilter(child->GetName(), keepCase, isFile);
            if (isFile) {
                isoNames.AddFileName(filtered, iso.name);
                // A file identifier always holds its separator: without it
                // "NAME" and "NAME." would read as one file.
                if (iso.name.Find(u'.') < 0)
                    iso.name += u'.';
                if (addSuffix)
                    iso.name += u";1";
            } else {
                isoNames.AddDirName(filtered, iso.name);
            }
            // The path so far includes a separator after each folder. A folder "DOCS" in the root
            // takes 4 and hands 5 to its children, so "README.TXT;1" in it comes to 17. The limit
            // does not apply when many directory levels are allowed.
            const std::size_t pathBytes = pending.pathBytes + static_cast<std::size_t>(iso.name.GetLength());
            if (!allowDeep && pathBytes > kLongestPath)
                Refuse(ErrPathTooLong, KString::Formatted(u"ISO 9660 paths are limited to %d bytes: %ls would take %d",
                                                          static_cast<int>(kLongestPath), child->GetPath().WideStr(),
                                                          static_cast<int>(pathBytes)));
            if (m_settings.joliet) {
                ISOJolAttribs& joliet = GetISOJolAttribs(*child, kJolietAttributesKey);
                joliet.level = level;
                joliet.directoryNumber = -1;
                // Folders go through AddFileName here as well, since in Joliet they have the same
                // limits as files.
                jolietNames.AddFileName(JolietNameFilter(child->GetName()), joliet.name);
            }
            if (!isFile)
                children.push_back({child->AsDirectory(), pathBytes + 1});
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

std::uint32_t ISOBuilder::PathTableSize(bool joliet) const
{
    // Starts with the root's record: 8 fixed bytes, a one-byte identifier and a pad byte. Each
    // other folder adds 8 plus its identifier, padded to even length, so "SUB" and "DOCS" both
    // take 12. The sum must agree with the records that WritePathTables emits.
    std::uint64_t size = 10;
    for (Directory* directory : PreOrder(m_root)) {
        if (directory == &m_root)
            continue;
        const ISOJolAttribs& attribs = Attribs(*directory, joliet);
        const std::size_t n = IdentifierBytes(joliet, attribs);
        size += 8 + n + (n & 1);
    }
    return static_cast<std::uint32_t>(size);
}

// Gives each folder its place in the layer's area and returns the sectors used by all of them. It
// measures the records in the order WriteDirectory writes them, since the gaps at sector ends
// depend on that order. Names must be final before this runs.
std::uint32_t ISOBuilder::LayoutDirectories(bool joliet)
{
    const std::size_t fixed = FixedSystemUseLength(m_settings);
    RockRidgeLists rockRidgeLists(m_settings.rockRidge && !joliet, m_root);
    std::uint32_t next = 0;
    for (Directory* directory : PreOrder(m_root)) {
        std::uint64_t running = 0;
        std::uint64_t continuation = 0;
        auto add = [&](RecordSize size) {
            AddWhole(running, size.length);
            if (size.moved)
                AddWhole(continuation, size.moved);
        };
        add(MeasureRecord(1, fixed, rockRidgeLists.Dot(*directory)));
        add(MeasureRecord(1, fixed, rockRidgeLists.DotDot(*directory)));
        for (FSObject* child : *directory) {
            const ISOJolAttribs& attribs = Attribs(*child, joliet);
            const RecordSize size =
                MeasureRecord(IdentifierBytes(joliet, attribs), fixed, rockRidgeLists.Record(*child));
            // A split file repeats its record for each extent, entries and continuation bytes
            // included, so it is added that many times.
            const std::uint32_t extents = child->AsFile() ? CountExtents(child->GetSize()) : 1;
            for (std::uint32_t i = 0; i < extents; ++i)
                add(size);
        }
        ISOJolAttribs& attribs = Attribs(*directory, joliet);
        // Counted from the start of the area, so the layout holds wherever SetDirectoryStart
        // places it. The root comes first and has 0.
        attribs.extentStart = next;
        attribs.extentLength = SectorsFor(running);
        // The next folder starts behind this one's continuation sectors, of which there are none
        // if no entries were moved.
        next += attribs.extentLength + SectorsFor(continuation);
    }
    return next;
}

int ISOBuilder::GetVolumeDescriptorCount() const
{
    // The fixed 2 are the primary descriptor and the terminator. The count must match the
    // descriptors WriteTo puts out, because their first sector may be derived from it.
    return 2 + (m_settings.joliet ? 1 : 0) + (m_bootImage.IsOpen() ? 1 : 0);
}

std::uint32_t ISOBuilder::GetPathTableSectors() const
{
    // Doubled because each table is recorded once in little-endian and once in big-endian form.
    return 2 * (SectorsFor(m_isoPathTableSize) + SectorsFor(m_jolietPathTableSize));
}

std::uint32_t ISOBuilder::GetDirectorySectors() const
{
    return m_isoDirectorySectors + m_jolietDirectorySectors + m_bootSectors;
}

// Places the tables one after another: ISO little-endian, ISO big-endian, then the Joliet pair.
// With 1 ISO sector, 2 Joliet sectors and start 20, they begin at 20, 21, 22 and 24.
// WritePathTables works out the same places again, so both must change together. It has to be
// called before WriteTo.
void ISOBuilder::SetPathTableStart(std::uint32_t sector)
{
    m_pathTableStart = sector;
    const std::uint32_t c = SectorsFor(m_isoPathTableSize);
    const std::uint32_t j = SectorsFor(m_jolietPathTableSize);
    using namespace VolumeDescriptorField;
    PutBoth32(m_primary.bytes + kPathTableSize, m_isoPathTableSize);
    Bytes::PutLE32(m_primary.bytes + kTypeLPathTable, sector);
    Bytes::PutBE32(m_primary.bytes + kTypeMPathTable, sector + c);
    if (m_settings.joliet) {
        PutBoth32(m_joliet.bytes + kPathTableSize, m_jolietPathTableSize);
        Bytes::PutLE32(m_joliet.bytes + kTypeLPathTable, sector + 2 * c);
        Bytes::PutBE32(m_joliet.bytes + kTypeMPathTable, sector + 2 * c + j);
    }
}

// Sets where the ISO directories begin; the Joliet directories, the boot catalogue and the boot
// image follow in that order. The root is the first folder of each area, so the area's start is
// also the root's location. It has to be called before WriteTo.
void ISOBuilder::SetDirectoryStart(std::uint32_t sector)
{
    m_directoryStart = sector;
    constexpr std::size_t kRootExtent = VolumeDescriptorField::kRootDirectoryRecord + DirectoryRecordField::kExtent;
    PutBoth32(m_primary.bytes + kRootExtent, sector);
    if (m_settings.joliet)
        PutBoth32(m_joliet.bytes + kRootExtent, sector + m_isoDirectorySectors);
    if (m_bootImage.IsOpen())
        SetBootCatalogSector(m_bootRecord.bytes, sector + m_isoDirectorySectors + m_jolietDirectorySectors);
}

void ISOBuilder::SetVolumeSpace(std::uint32_t sectors)
{
    PutBoth32(m_primary.bytes + VolumeDescriptorField::kVolumeSpaceSize, sectors);
    if (m_settings.joliet)
        PutBoth32(m_joliet.bytes + VolumeDescriptorField::kVolumeSpaceSize, sectors);
}

// Time for the root records in the descriptors and for the "." and ".." records. It is the given
// time unless the project overrides the modification date; records of named children keep the
// times of their objects.
std::int64_t ISOBuilder::DirectoryRecordTime(std::int64_t now) const
{
    const ProjectDateOverride& dates = m_settings.dates;
    if (!dates.use || !dates.modificationSet)
        return now;
    const PackedDate& d = dates.modification;
    const std::uint8_t fields[6] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    Timestamp stamp;
    ISODateToTime(stamp, fields);
    return stamp.Value();
}

// Writes descriptors, path tables, directories and boot data, in this order. The start sectors
// must be set by now. Files must have their final addresses too, as the directory records made
// from here on contain them.
void ISOBuilder::WriteTo(IImage& image)
{
    constexpr std::size_t kRootLength = VolumeDescriptorField::kRootDirectoryRecord + DirectoryRecordField::kDataLength;
    PutBoth32(m_primary.bytes + kRootLength, Attribs(m_root, false).extentLength * DiscFormat::kDataSectorSize);
    if (m_settings.joliet)
        PutBoth32(m_joliet.bytes + kRootLength, Attribs(m_root, true).extentLength * DiscFormat::kDataSectorSize);

    // 0xFFFFFFFF means that no descriptor start was set; the descriptors then end right before the
    // path tables. With path tables at 19 and 3 descriptors, the first goes to sector 16.
    std::uint32_t lba = m_descriptorStart != 0xFFFFFFFFu
                            ? m_descriptorStart
                            : m_pathTableStart - static_cast<std::uint32_t>(GetVolumeDescriptorCount());
    auto put = [&](const VolumeDescriptorBuffer& descriptor) {
        SectorBlock block = NewSector();
        std::memcpy(block.get(), descriptor.bytes, DiscFormat::kDataSectorSize);
        image.Write(lba++, std::move(block), false);
    };
    put(m_primary);
    // El Torito expects the boot record in the sector right after the primary descriptor, so it
    // goes ahead of the Joliet one.
    if (m_bootImage.IsOpen())
        put(m_bootRecord);
    if (m_settings.joliet)
        put(m_joliet);
    VolumeDescriptorBuffer terminator;
    terminator.Clear();
    // Type 255 ends the descriptor set; readers stop looking for further descriptors here.
    terminator.bytes[0] = 255;
    std::memcpy(terminator.bytes + 1, "CD001", 5);
    terminator.bytes[6] = 1;
    put(terminator);

    WritePathTables(image, false);
    if (m_settings.joliet)
        WritePathTables(image, true);
    // Written as they are read when the image can do that, else now.
    auto areas = std::make_unique<DirectoryAreas>(m_root, m_settings, m_directoryStart, m_isoDirectorySectors,
                                                  m_jolietDirectorySectors,
                                                  DirectoryRecordTime(static_cast<std::int64_t>(std::time(nullptr))));
    // A generator handed back was not taken by the image, so its directories are written at once.
    // One that was taken stays with the image and reads the tree later.
    if (std::unique_ptr<ISectorGenerator> unused = image.AddGenerator(std::move(areas)))
        unused->GenerateAll(image);
    if (m_bootImage.IsOpen())
        WriteBootCatalog(image);
}

// Writes the two tables of one layer in a single pass, as they differ only in the byte order of
// location and parent number. Extents come from LayoutDirectories, so both start sectors and the
// layout must be settled.
void ISOBuilder::WritePathTables(IImage& image, bool joliet)
{
    const std::uint32_t c = SectorsFor(m_isoPathTableSize);
    const std::uint32_t j = SectorsFor(m_jolietPathTableSize);
    const std::uint32_t lStart = m_pathTableStart + (joliet ? 2 * c : 0);
    const std::uint32_t mStart = lStart + (joliet ? j : c);
    const std::uint32_t areaBase = m_directoryStart + (joliet ? m_isoDirectorySectors : 0);
    SectorWriter little(image, lStart, false);
    SectorWriter big(image, mStart, false);

    std::uint8_t record[8 + 256];
    auto emit = [&](const std::uint8_t* id, std::size_t n, std::uint32_t location, std::uint16_t parent) {
        // An odd identifier gets a pad byte, zeroed by the memset below, just as PathTableSize
        // counted it.
        const std::size_t length = 8 + n + (n & 1);
        std::memset(record, 0, length);
        record[0] = static_cast<std::uint8_t>(n);
        std::memcpy(record + 8, id, n);
        Bytes::PutLE32(record + 2, location);
        Bytes::PutLE16(record + 6, parent);
        little.Append(record, length);
        // The record is reused for the second table: only the two number fields are overwritten,
        // in big-endian order.
        Bytes::PutBE32(record + 2, location);
        Bytes::PutBE16(record + 6, parent);
        big.Append(record, length);
    };

    const std::uint8_t rootId = 0;
    ISOJolAttribs& rootAttribs = Attribs(m_root, joliet);
    rootAttribs.directoryNumber = 1;
    // The root has number 1 and names itself as its parent.
    emit(&rootId, 1, areaBase + rootAttribs.extentStart, 1);

    // Level by level; within a level by parent number, then child order.
    std::vector<Directory*> level{&m_root};
    std::vector<Directory*> nextLevel;
    std::int32_t number = 1;
    std::uint8_t id[256];
    while (!level.empty()) {
        nextLevel.clear();
        for (Directory* parent : level) {
            const auto parentNumber = static_cast<std::uint16_t>(Attribs(*parent, joliet).directoryNumber);
            ForEachSubdirectory(*parent, [&](Directory& child) {
                ISOJolAttribs& attribs = Attribs(child, joliet);
                // Numbers follow the order in which records are emitted, starting with 2 for the
                // first folder below the root. A folder is numbered before its own level is
                // processed, so its children find the parent number ready.
                attribs.directoryNumber = ++number;
                std::size_t n = 0;
                if (joliet) {
                    n = WriteUcs2BEField(attribs.name, id, sizeof id);
                } else {
                    const std::string narrow = NarrowIdentifier(attribs.name);
                    n = narrow.size();
                    if (n > 255)
                        n = 255;
                    std::memcpy(id, narrow.data(), n);
                }
                emit(id, n, areaBase + attribs.extentStart, parentNumber);
                nextLevel.push_back(&child);
            });
        }
        level.swap(nextLevel);
    }
    little.Flush(false);
    big.Flush(false);
}

void ISOBuilder::WriteBootCatalog(IImage& image)
{
    // The catalogue takes the first sector behind the directory areas, the one SetDirectoryStart
    // entered in the boot record, and the image starts in the sector after it.
    const std::uint32_t catalog = m_directoryStart + m_isoDirectorySectors + m_jolietDirectorySectors;
    SectorBlock block = NewSector();
    FillBootCatalog(block.get(), m_settings.boot, catalog + 1);
    image.Write(catalog, std::move(block), false);

    m_bootImage.Seek(0, 0);
    bool readable = true;
    // m_bootSectors includes the catalogue, so one sector fewer is written here. This is at least
    // one, also for an empty image.
    for (std::uint32_t j = 0; j + 1 < m_bootSectors; ++j) {
        SectorBlock piece = NewSector();
        if (readable) {
            // A read error leaves the rest of the image zero-filled.
            const int n = m_bootImage.Read(piece.get(), DiscFormat::kDataSectorSize);
            if (n < 0) {
                // Clears what the failed read may have left in this sector. Reading then stops,
                // but the loop goes on so that all reserved sectors are written.
                std::memset(piece.get(), 0, DiscFormat::kDataSectorSize);
                readable = false;
            }
        }
        image.Write(catalog + 1 + j, std::move(piece), false);
    }
}

// Words the refusal for a file that the name checker's size test rejects. The cast gives %llu
// exactly the type it requires.
KString TooBigFileReason(int level, const KString& path, std::uint64_t size)
{
    return KString::Formatted(u"ISO 9660 level %d cannot hold a file of 2 GiB or more: %ls (%llu bytes)", level,
                              path.WideStr(), static_cast<unsigned long long>(size));
}

} // namespace FileSys::ISOLib
