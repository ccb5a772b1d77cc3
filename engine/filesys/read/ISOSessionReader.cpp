#include "engine/filesys/read/ISOSessionReader.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "discformat/ByteFields.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/filesys/DirectoryAllocAttr.h"
#include "engine/filesys/iso/ISORecordFields.h"
#include "engine/filesys/read/SessionAttributes.h"
#include "engine/filesys/read/SystemUseArea.h"
#include "engine/filesys/SymbolicLinkAttr.h"
#include "engine/filesys/read/TreeBuilding.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/text/Utf8.h"
#include "engine/support/time/Timestamp.h"

namespace FileSys {
namespace {

constexpr std::uint32_t kFirstDescriptor = 16;
constexpr std::uint32_t kLastDescriptor = 36;
constexpr std::uint32_t kRecordHeaderBytes = ISOLib::DirectoryRecordField::kHeaderBytes;
constexpr std::uint8_t kFlagHidden = 0x01;
constexpr std::uint8_t kFlagDirectory = 0x02;
constexpr std::uint8_t kFlagAssociated = 0x04;
constexpr std::uint8_t kFlagMultiExtent = 0x80;
constexpr std::uint32_t kAttributeAdvancedHidden = 0x40;
// ISO 9660 allows eight levels and Rock Ridge relocation removes the
// limit; this only stops a crafted disc from recursing without end.
constexpr int kMaxDirectoryDepth = 256;
// Far above any real directory (a million records); a record claiming more
// is damaged.
constexpr std::uint32_t kMaxDirectoryBytes = 256u << 20;
// Sectors of a directory read with one command (64 KiB, well within what
// drives transfer at once).
constexpr std::uint32_t kDirectorySectorsPerRead = 32;
// Continuation areas followed for one record, and their bytes in total.
constexpr std::size_t kMaxContinuations = 32;
constexpr std::size_t kMaxSystemUseBytes = 64 * 1024;
// What the continuation areas of one directory may cost: a base, and more
// for each sector of the directory. Real discs share one or two sectors of
// areas between a directory's records and stay far below.
constexpr std::uint64_t kContinuationBytesBase = 1 << 20;
constexpr std::uint64_t kContinuationBytesPerSector = 256 * 1024;
constexpr std::uint32_t kContinuationReadsBase = 64;
constexpr std::uint32_t kContinuationReadsPerSector = 8;

const std::int64_t kInvalidDateTime = 86400; // 1970-01-02 00:00:00

FileTimes NowTimes()
{
    FileTimes times;
    times.SetNow();
    return times;
}

std::uint32_t AttributesFromFlags(std::uint8_t flags)
{
    std::uint32_t bits = 0;
    if (flags & kFlagHidden)
        bits |= kAttributeHidden;
    if (flags & kFlagAssociated)
        bits |= kAttributeAdvancedHidden;
    return bits;
}

// Narrow names are UTF-8 on this system; bytes that are not fall back to
// one character per byte so that no name is lost. A name ends at its first
// zero byte.
KString NarrowName(const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        return KString();
    const char* text = reinterpret_cast<const char*>(bytes);
    length = strnlen(text, length);
    if (length == 0)
        return KString();
    // Decoded into a buffer of its own, so a name costs one allocation; a
    // byte never gives more than one unit.
    constexpr std::size_t kOnStack = 255;
    char16_t onStack[kOnStack + 1];
    std::u16string onHeap;
    char16_t* decoded = onStack;
    if (length > kOnStack) {
        onHeap.resize(length + 1);
        decoded = onHeap.data();
    }
    const std::ptrdiff_t units = Utf8ToUtf16Length(text, length);
    std::size_t count = 0;
    if (units > 0) {
        Utf8ToUtf16(text, length, decoded);
        count = std::size_t(units);
    } else {
        for (; count < length; ++count)
            decoded[count] = char16_t(bytes[count]);
    }
    decoded[count] = 0;
    return KString(decoded);
}

KString WideName(const std::uint8_t* bytes, std::size_t length)
{
    KString name;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        name += char16_t(bytes[i] << 8 | bytes[i + 1]);
    return name;
}

// Drops the version: everything from the last ';'.
KString WithoutVersion(KString name)
{
    const int semicolon = name.ReverseFind(char16_t(';'));
    if (semicolon >= 0)
        name.Truncate(semicolon);
    return name;
}

// A 17-byte long-form time stamp of Rock Ridge TF entries.
std::int64_t LongFormDateToTime(const std::uint8_t* p)
{
    auto digits = [p](int at, int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (p[at + i] < '0' || p[at + i] > '9')
                return -1;
            value = value * 10 + (p[at + i] - '0');
        }
        return value;
    };
    const int year = digits(0, 4);
    if (year < 1900)
        return kInvalidDateTime;
    std::uint8_t fields[7] = {std::uint8_t(year - 1900 > 255 ? 255 : year - 1900),
                              std::uint8_t(digits(4, 2)),
                              std::uint8_t(digits(6, 2)),
                              std::uint8_t(digits(8, 2)),
                              std::uint8_t(digits(10, 2)),
                              std::uint8_t(digits(12, 2)),
                              p[16]};
    return RecordDateToTime(fields);
}

// One parsed directory record; every field was checked to lie inside the
// record and the record inside its sector.
struct Record {
    std::uint32_t offset = 0;
    std::uint8_t length = 0;
    std::uint32_t extent = 0;
    std::uint32_t dataLength = 0;
    std::uint8_t flags = 0;
    const std::uint8_t* date = nullptr;
    const std::uint8_t* name = nullptr;
    std::uint8_t nameLength = 0;
    bool IsSelfOrParent() const { return nameLength == 1 && (name[0] == 0 || name[0] == 1); }
};

// Iterates over the records of one sector.
class RecordCursor {
public:
    explicit RecordCursor(const std::uint8_t* sector) : m_sector(sector) {}

    bool Next(Record& record)
    {
        while (m_offset < kIsoSectorBytes - kRecordHeaderBytes) {
            const std::uint8_t length = m_sector[m_offset];
            if (length == 0 || m_offset + length > kIsoSectorBytes)
                return false;
            const std::uint8_t* r = m_sector + m_offset;
            record.offset = m_offset;
            record.length = length;
            using namespace ISOLib::DirectoryRecordField;
            record.extent = Bytes::GetLE32(r + kExtent);
            record.dataLength = Bytes::GetLE32(r + kDataLength);
            record.date = r + kDate;
            record.flags = r[kFlags];
            record.nameLength = r[kNameLength];
            record.name = r + kName;
            m_offset += length;
            if (length < kRecordHeaderBytes || kRecordHeaderBytes + record.nameLength > length)
                continue; // too short for its own name: not a usable record
            return true;
        }
        return false;
    }

private:
    const std::uint8_t* m_sector;
    std::uint32_t m_offset = 0;
};

// Identifier lengths from which a record carries no usable name.
constexpr std::uint8_t kIsoNameLimit = 240;
constexpr std::uint8_t kJolietNameLimit = 215;

// The 8-bit name of a record without its version.
KString IsoName(const Record& record)
{
    KString name = WithoutVersion(NarrowName(record.name, record.nameLength));
    // "COPYING." is how the 8.3 form writes a name without an extension.
    if (name.GetLength() > 1 && name.GetAt(name.GetLength() - 1) == u'.')
        name.Truncate(name.GetLength() - 1);
    return name;
}

// Rock Ridge data of one record.
struct RockRidgeEntry {
    KString name;
    FileTimes times;
    bool relocated = false; // RE: the directory's moved copy
    bool hasChildLink = false;
    std::uint32_t childLink = 0;
    bool special = false; // a symbolic link, device, pipe or socket: no file data
    KString linkTarget;   // a symbolic link's, as recorded
};

void ReadTimeStamps(const std::vector<std::uint8_t>& area, std::size_t start, FileTimes& times)
{
    bool haveCreation = false, haveModification = false, haveAccess = false;
    int at = FindSUSPEntryFrom(SUSPEntryKind::TF, area.data(), area.size(), start);
    while (at >= 0) {
        const std::size_t entryLength = std::min<std::size_t>(area[at + 2], area.size() - at);
        if (entryLength >= 5) {
            const std::uint8_t flags = area[at + 4];
            const std::size_t stampBytes = (flags & 0x80) ? 17 : 7;
            std::size_t position = at + 5;
            // Stamps follow in flag order; only the first three kinds matter.
            for (int bit = 0; bit < 7 && position + stampBytes <= at + entryLength; ++bit) {
                if (!(flags & (1 << bit)))
                    continue;
                const std::uint8_t* stamp = area.data() + position;
                position += stampBytes;
                const std::int64_t value = stampBytes == 17 ? LongFormDateToTime(stamp) : RecordDateToTime(stamp);
                if (bit == 0 && !haveCreation) {
                    times.creation = value;
                    haveCreation = true;
                } else if (bit == 1 && !haveModification) {
                    times.modification = value;
                    haveModification = true;
                } else if (bit == 2 && !haveAccess) {
                    times.access = value;
                    haveAccess = true;
                }
            }
        }
        const std::size_t next = at + std::max<std::size_t>(area[at + 2], 4);
        at = FindSUSPEntryFrom(SUSPEntryKind::TF, area.data(), area.size(), next);
    }
}

// NM entries: the name, joined over entries that carry the continue flag.
KString ReadAlternateName(const std::vector<std::uint8_t>& area, std::size_t start)
{
    std::vector<std::uint8_t> bytes;
    int at = FindSUSPEntryFrom(SUSPEntryKind::NM, area.data(), area.size(), start);
    while (at >= 0) {
        const std::size_t entryLength = std::min<std::size_t>(area[at + 2], area.size() - at);
        if (entryLength < 5)
            break;
        // The usual name in one entry is decoded where it lies.
        if (bytes.empty() && !(area[at + 4] & 0x01))
            return NarrowName(area.data() + at + 5, entryLength - 5);
        bytes.insert(bytes.end(), area.begin() + at + 5, area.begin() + at + entryLength);
        if (!(area[at + 4] & 0x01))
            break;
        at = FindSUSPEntryFrom(SUSPEntryKind::NM, area.data(), area.size(), at + entryLength);
    }
    return NarrowName(bytes.data(), bytes.size());
}

// SL entries: a symbolic link's target from its component records, joined
// over entries and components that carry the continue flag. Empty when the
// entries hold no component.
KString ReadLinkTarget(const std::vector<std::uint8_t>& area, std::size_t start)
{
    constexpr std::uint8_t kContinues = 0x01, kCurrent = 0x02, kParent = 0x04, kRoot = 0x08;
    std::string target;
    bool slashBefore = false; // the next component starts a new name
    bool any = false;
    int at = FindSUSPEntryFrom(SUSPEntryKind::SL, area.data(), area.size(), start);
    while (at >= 0) {
        const std::size_t end = at + std::min<std::size_t>(area[at + 2], area.size() - at);
        if (end < std::size_t(at) + 5)
            break;
        for (std::size_t pos = at + 5; pos + 2 <= end && pos + 2 + area[pos + 1] <= end; pos += 2 + area[pos + 1]) {
            const std::uint8_t flags = area[pos];
            any = true;
            if (flags & kRoot) {
                target += '/';
                slashBefore = false;
                continue;
            }
            if (slashBefore)
                target += '/';
            if (flags & kCurrent)
                target += '.';
            else if (flags & kParent)
                target += "..";
            else
                target.append(reinterpret_cast<const char*>(area.data() + pos + 2), area[pos + 1]);
            slashBefore = !(flags & kContinues);
        }
        if (!(area[at + 4] & kContinues))
            break;
        at = FindSUSPEntryFrom(SUSPEntryKind::SL, area.data(), area.size(), end);
    }
    if (!any)
        return KString();
    return NarrowName(reinterpret_cast<const std::uint8_t*>(target.data()), target.size());
}

RockRidgeEntry ReadRockRidgeEntry(const std::vector<std::uint8_t>& area, std::size_t start)
{
    RockRidgeEntry entry;
    entry.relocated = FindSUSPEntryFrom(SUSPEntryKind::RE, area.data(), area.size(), start) >= 0;
    entry.name = ReadAlternateName(area, start);
    ReadTimeStamps(area, start, entry.times);
    constexpr std::uint32_t kTypeMask = 0170000, kRegular = 0100000, kDirectory = 0040000;
    const int px = FindSUSPEntryFrom(SUSPEntryKind::PX, area.data(), area.size(), start);
    if (px >= 0 && std::size_t(px) + 8 <= area.size() && area[px + 2] >= 8) {
        const std::uint32_t type = Bytes::GetLE32(area.data() + px + 4) & kTypeMask;
        entry.special = type != 0 && type != kRegular && type != kDirectory;
    }
    if (FindSUSPEntryFrom(SUSPEntryKind::SL, area.data(), area.size(), start) >= 0) {
        entry.special = true;
        entry.linkTarget = ReadLinkTarget(area, start);
    }
    const int cl = FindSUSPEntryFrom(SUSPEntryKind::CL, area.data(), area.size(), start);
    if (cl >= 0 && std::size_t(cl) + 8 <= area.size() && area[cl + 2] >= 8) {
        entry.hasChildLink = true;
        entry.childLink = Bytes::GetLE32(area.data() + cl + 4);
    }
    return entry;
}

void AttachISOSessionInfo(Directory& root, const std::uint8_t* descriptor, std::uint32_t lba)
{
    using namespace ISOLib::VolumeDescriptorField;
    const std::uint8_t* rootRecord = descriptor + kRootDirectoryRecord;
    const bool wide = descriptor[kType] == kSupplementaryDescriptor;
    auto info = std::make_unique<ISOSessionInfoAttr>();
    info->volumeLabel = DecodeIdentifierText(descriptor + kVolumeId, 32, wide);
    info->descriptorAddress = lba;
    info->volumeSize = Bytes::GetLE32(descriptor + kVolumeSpaceSize);
    info->rootAddress = Bytes::GetLE32(rootRecord + ISOLib::DirectoryRecordField::kExtent);
    info->pathTableAddress = Bytes::GetLE32(descriptor + kTypeLPathTable);
    info->pathTableSize = Bytes::GetLE32(descriptor + kPathTableSize);
    Timestamp rootDate;
    ISODateToTime(rootDate, rootRecord + ISOLib::DirectoryRecordField::kDate);
    info->rootDate = rootDate.Value();
    ISOVolumeInfo& v = info->volumeInfo;
    v.abstractFileId = DecodeIdentifierText(descriptor + kAbstractFileId, 37, wide);
    v.applicationId = DecodeIdentifierText(descriptor + kApplicationId, 128, wide);
    v.biblioId = DecodeIdentifierText(descriptor + kBibliographicFileId, 37, wide);
    v.copyrightFileId = DecodeIdentifierText(descriptor + kCopyrightFileId, 37, wide);
    v.dataPreparerId = DecodeIdentifierText(descriptor + kDataPreparerId, 128, wide);
    v.publisherId = DecodeIdentifierText(descriptor + kPublisherId, 128, wide);
    v.volumeSetId = DecodeIdentifierText(descriptor + kVolumeSetId, 128, wide);
    v.systemId = DecodeIdentifierText(descriptor + kSystemId, 32, wide);
    v.creationDate = ParseVolumeDateText(DecodeIdentifierText(descriptor + kCreationDate, 17, false));
    v.modificationDate = ParseVolumeDateText(DecodeIdentifierText(descriptor + kModificationDate, 17, false));
    v.expirationDate = ParseVolumeDateText(DecodeIdentifierText(descriptor + kExpirationDate, 17, false));
    v.effectiveDate = ParseVolumeDateText(DecodeIdentifierText(descriptor + kEffectiveDate, 17, false));
    ReplaceAttribute(root, &kISOSessionInfoAttrKey, std::move(info));
}

// Bytes of the image an El Torito entry loads: a floppy emulation loads
// the whole floppy; otherwise the count is of 512-byte virtual sectors.
std::uint64_t BootImageBytes(std::uint8_t mediaType, std::uint16_t sectorCount)
{
    switch (mediaType & 0x0F) {
    case 1: return 1200 * 1024;
    case 2: return 1440 * 1024;
    case 3: return 2880 * 1024;
    default: return std::uint64_t(sectorCount) * 512;
    }
}

// Joins the next section of a file recorded in several extents: the
// sections follow one another in the file whether or not they do on the
// disc, so the file keeps their extents in record order.
void AppendSection(File& file, std::uint32_t extent, std::uint32_t length)
{
    using namespace UDFLib;
    auto* extents = dynamic_cast<AllocAttributes*>(file.GetAttribute(&kAllocAttributesKey));
    if (!extents) {
        auto made = std::make_unique<AllocAttributes>();
        made->extents = AllocationDescriptors::FromSize(file.GetStartAddress(), file.GetSize());
        // The data are on the disc; a file entry of another file system is not.
        made->dataOnDisc = true;
        made->writeData = false;
        extents = made.get();
        file.SetAttribute(&kAllocAttributesKey, std::move(made));
    }
    extents->extents.AppendMerged(AllocationDescriptors::FromSize(extent, length));
    file.SetSize(file.GetSize() + length);
}

} // namespace

KString DecodeIdentifierText(const std::uint8_t* bytes, std::size_t length, bool wide)
{
    const std::size_t count = wide ? length / 2 : length;
    KString text(char16_t(' '), static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t c = wide ? char16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]) : char16_t(bytes[i]);
        if (c != 0)
            text.SetAt(static_cast<int>(i), c);
    }
    text.Trim();
    return text;
}

std::int64_t RecordDateToTime(const std::uint8_t date[7])
{
    const int month = date[1], day = date[2], hour = date[3], minute = date[4], second = date[5];
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return kInvalidDateTime;
    std::tm fields{};
    fields.tm_year = date[0];
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    static const int kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = 1900 + date[0];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysIn[month - 1] || (month == 2 && day == 29 && !leap))
        return kInvalidDateTime; // 31 February and the like
    const std::int64_t utc = MakeGmTime(&fields);
    // The zone byte counts quarter hours east of Greenwich.
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): the byte is a signed count
    const int offsetQuarters = static_cast<std::int8_t>(date[6]);
    if (offsetQuarters < -48 || offsetQuarters > 52)
        return utc;
    return utc - std::int64_t(offsetQuarters) * 15 * 60;
}

ISOSessionReader::ISOSessionReader(DrvLib::MMDevice& device, int session) : m_device(device)
{
    const int tracks = DrvLib::GetTrackCount(device);
    const int number = session == -1 ? tracks : session;
    if (tracks == 0 || number <= 0 || number > tracks)
        throw KException(ErrInvalidSession, KString(u"Invalid session number has been passed in."));
    std::uint8_t block[DrvLib::kTrackInformationBytes] = {};
    if (!DrvLib::ReadTrackInfo(device, static_cast<std::uint16_t>(number), block))
        throw KException(DrvLib::ErrorCodeFromDeviceSense(device));
    m_sessionStart = DrvLib::LoadHost32(block + 8);
}

ISOSessionReader ISOSessionReader::AtSector(DrvLib::MMDevice& device, std::uint32_t sessionStart)
{
    return ISOSessionReader(device, sessionStart, true);
}

bool ISOSessionReader::TryReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer)
{
    DrvLib::ScsiBuffer data(buffer, count * kIsoSectorBytes);
    m_sectorsRead += count;
    return m_device.Read10(lba, static_cast<std::uint16_t>(count), data);
}

void ISOSessionReader::ReadSector(std::uint32_t lba, std::uint8_t* buffer)
{
    if (!TryReadSectors(lba, 1, buffer))
        throw KException(DrvLib::ErrorCodeFromDeviceSense(m_device));
}

bool ISOSessionReader::FindVolumeDescriptor(int type, std::uint8_t buffer[kIsoSectorBytes], std::uint32_t& lba)
{
    for (std::uint32_t at = m_sessionStart + kFirstDescriptor; at <= m_sessionStart + kLastDescriptor; ++at) {
        ReadSector(at, buffer);
        if (std::memcmp(buffer + 1, "CD001", 5) != 0)
            continue;
        if (std::memcmp(buffer + 8, "EMPTY MEDIA", 11) == 0 || std::memcmp(buffer + 9, "EMPTY MEDIA", 11) == 0)
            return false;
        if (buffer[0] == type) {
            lba = at;
            return true;
        }
        if (buffer[0] == 255)
            return false;
    }
    return false;
}

std::unique_ptr<Directory> ISOSessionReader::OpenPrimary()
{
    return OpenTree(kPrimaryDescriptor, View::Iso);
}

std::unique_ptr<Directory> ISOSessionReader::OpenJoliet()
{
    return OpenTree(kSupplementaryDescriptor, View::Joliet);
}

std::unique_ptr<Directory> ISOSessionReader::OpenRockRidge()
{
    std::unique_ptr<Directory> root = OpenTree(kPrimaryDescriptor, View::RockRidge);
    if (root && root->begin() == root->end())
        return nullptr; // no Rock Ridge entry named anything
    return root;
}

bool ISOSessionReader::RootShowsRockRidge(std::uint32_t rootExtent, std::uint32_t rootLength)
{
    if (rootLength == 0)
        return false;
    std::uint8_t sector[kIsoSectorBytes];
    ReadSector(rootExtent, sector);
    RecordCursor cursor(sector);
    Record self;
    std::vector<std::uint8_t> area;
    if (!cursor.Next(self) || self.offset != 0 || !self.IsSelfOrParent() ||
        !ReadSystemUseArea(sector, self.offset, area))
        return false;
    // The SP entry, when there, says how many bytes of every area to skip.
    const int sp = FindSUSPEntry(SUSPEntryKind::SP, area.data(), area.size());
    m_skipLength = (sp >= 0 && std::size_t(sp) + 7 <= area.size()) ? area[sp + 6] : 0;
    return AreaShowsRockRidge(area.data(), area.size());
}

std::unique_ptr<Directory> ISOSessionReader::OpenTree(int descriptorType, View view)
{
    std::uint8_t descriptor[kIsoSectorBytes];
    std::uint32_t lba = 0;
    if (!FindVolumeDescriptor(descriptorType, descriptor, lba))
        return nullptr;
    std::unique_ptr<Directory> root = NewDirectory(NowTimes(), kAttributeDirectory);
    m_walkedExtents.clear();
    m_continuationSectors.clear();
    m_skipLength = -1;
    const std::uint8_t* rootRecord = descriptor + ISOLib::VolumeDescriptorField::kRootDirectoryRecord;
    const std::uint32_t rootExtent = Bytes::GetLE32(rootRecord + ISOLib::DirectoryRecordField::kExtent);
    const std::uint32_t rootLength = Bytes::GetLE32(rootRecord + ISOLib::DirectoryRecordField::kDataLength);
    // A System Use area alone is no sign of Rock Ridge: a CD-XA disc has one
    // in every record, and its entries name nothing.
    if (view == View::RockRidge && !RootShowsRockRidge(rootExtent, rootLength))
        return nullptr;
    WalkDirectory(*root, rootExtent, rootLength, view, 0);
    AttachISOSessionInfo(*root, descriptor, lba);
    return root;
}

void ISOSessionReader::WalkDirectory(Directory& directory, std::uint32_t extent, std::uint32_t length, View view,
                                     int depth)
{
    // A directory reached twice (a loop, or two records sharing one
    // extent) stays empty the second time.
    if (depth > kMaxDirectoryDepth || !m_walkedExtents.insert(extent).second)
        return;
    const std::uint32_t sectors = length / kIsoSectorBytes + (length % kIsoSectorBytes ? 1 : 0);
    File* openMultiExtent = nullptr;
    std::string openMultiExtentName;
    std::vector<std::uint8_t> area;
    SessionChildAdder adder(directory);
    ContinuationBudget budget{kContinuationBytesBase + kContinuationBytesPerSector * sectors,
                              kContinuationReadsBase + kContinuationReadsPerSector * sectors};
    ContinuationBudget* const outer = m_budget;
    m_budget = &budget;
    struct Restore {
        ContinuationBudget*& slot;
        ContinuationBudget* value;
        ~Restore() { slot = value; }
    } restore{m_budget, outer};
    // A subdirectory that cannot be read is left out; the rest stays.
    // A relocated directory's own record is a placeholder of length 0; the
    // moved directory's "." record holds the length.
    auto walkChild = [&](Directory& child, std::uint32_t childExtent, std::uint32_t childLength, bool relocated) {
        try {
            if (relocated)
                childLength = RelocatedDirectoryLength(childExtent);
            if (childLength > kMaxDirectoryBytes)
                throw KException(ErrSenseLogicalBlockAddressOutOfRange);
            WalkDirectory(child, childExtent, childLength, view, depth + 1);
            ReplaceAttribute(child, &kDirectoryAllocAttrKey,
                             std::make_unique<DirectoryAllocAttr>(childExtent, childLength));
        } catch (const KException& e) {
            KLog(1, "Folder %s (%u bytes at sector %u) left out: it cannot be read (error %d).",
                 child.GetName().Utf8Str(), childLength, childExtent, e.code);
            directory.RemoveChild(directory.Find(child.GetName()));
        }
    };
    // The extent is read in runs of sectors, one command each; a run that
    // fails is read sector by sector, so the sector that cannot be read
    // fails exactly as it would alone.
    const std::uint32_t runSectors = std::max<std::uint32_t>(1, std::min(sectors, kDirectorySectorsPerRead));
    std::vector<std::uint8_t> run(std::size_t(runSectors) * kIsoSectorBytes);
    std::uint32_t runStart = 0, runEnd = 0, singleUntil = 0;
    for (std::uint32_t i = 0; i < sectors; ++i) {
        if (i >= runEnd) {
            const std::uint32_t count = std::min(runSectors, sectors - i);
            runStart = i;
            if (i >= singleUntil && count > 1 && TryReadSectors(extent + i, count, run.data())) {
                runEnd = i + count;
            } else {
                singleUntil = std::max(singleUntil, i + count);
                ReadSector(extent + i, run.data());
                runEnd = i + 1;
            }
        }
        const std::uint8_t* sector = run.data() + std::size_t(i - runStart) * kIsoSectorBytes;
        RecordCursor cursor(sector);
        Record record;
        while (cursor.Next(record)) {
            // The further sections of a file in several extents, in both views.
            const std::string_view rawName(reinterpret_cast<const char*>(record.name), record.nameLength);
            if (openMultiExtent && !(record.flags & kFlagDirectory) && rawName == openMultiExtentName) {
                AppendSection(*openMultiExtent, record.extent, record.dataLength);
                if (!(record.flags & kFlagMultiExtent))
                    openMultiExtent = nullptr;
                continue;
            }
            if (view == View::RockRidge) {
                if (record.IsSelfOrParent())
                    continue;
                area.clear();
                ReadSystemUseArea(sector, record.offset, area);
                const std::size_t skip = std::size_t(std::max(m_skipLength, 0));
                RockRidgeEntry rr = skip < area.size() ? ReadRockRidgeEntry(area, skip) : RockRidgeEntry{};
                if (rr.relocated)
                    continue;
                // A record without a Rock Ridge name keeps its ISO 9660 name.
                if (rr.name.IsEmpty()) {
                    if (record.nameLength >= kIsoNameLimit)
                        continue; // no usable name
                    rr.name = IsoName(record);
                }
                const std::uint32_t bits = AttributesFromFlags(record.flags);
                if (rr.hasChildLink || (record.flags & kFlagDirectory)) {
                    openMultiExtent = nullptr;
                    auto* added = adder.Add(rr.name, NewDirectory(rr.times, bits));
                    if (!added)
                        continue;
                    walkChild(*added, rr.hasChildLink ? rr.childLink : record.extent, record.dataLength,
                              rr.hasChildLink);
                } else if (!rr.linkTarget.IsEmpty()) {
                    // A link keeps its target as recorded; it has no data.
                    openMultiExtent = nullptr;
                    if (auto* link = adder.Add(rr.name, MakeReadFile(rr.times, bits, 0, record.extent)))
                        ReplaceAttribute(*link, &kSymbolicLinkAttrKey,
                                         std::make_unique<SymbolicLinkAttr>(rr.linkTarget));
                } else if (rr.special) {
                    // The tree has files and folders only; such an entry has no data to read.
                    KLog(1, "Rock Ridge entry %s left out: a device, pipe or socket, not a file.", rr.name.Utf8Str());
                } else {
                    auto* file = adder.Add(rr.name, MakeReadFile(rr.times, bits, record.dataLength, record.extent));
                    openMultiExtent = (file && (record.flags & kFlagMultiExtent)) ? file : nullptr;
                    if (openMultiExtent)
                        openMultiExtentName = rawName;
                }
                continue;
            }
            if (record.IsSelfOrParent())
                continue;
            const std::uint8_t nameLimit = view == View::Joliet ? kJolietNameLimit : kIsoNameLimit;
            if (record.nameLength >= nameLimit)
                continue; // no usable name
            const KString name =
                view == View::Joliet ? WithoutVersion(WideName(record.name, record.nameLength)) : IsoName(record);
            const std::int64_t when = RecordDateToTime(record.date);
            const FileTimes times(when, when, when);
            const std::uint32_t bits = AttributesFromFlags(record.flags);
            if (record.flags & kFlagDirectory) {
                openMultiExtent = nullptr;
                auto* added = adder.Add(name, NewDirectory(times, bits));
                if (added)
                    walkChild(*added, record.extent, record.dataLength, false);
                continue;
            }
            auto* file = adder.Add(name, MakeReadFile(times, bits, record.dataLength, record.extent));
            openMultiExtent = (file && (record.flags & kFlagMultiExtent)) ? file : nullptr;
            if (openMultiExtent)
                openMultiExtentName = rawName;
        }
    }
}

std::uint32_t ISOSessionReader::RelocatedDirectoryLength(std::uint32_t extent)
{
    std::uint8_t sector[kIsoSectorBytes];
    ReadSector(extent, sector);
    RecordCursor cursor(sector);
    Record self;
    return cursor.Next(self) && self.IsSelfOrParent() ? self.dataLength : 0;
}

bool ISOSessionReader::ReadSystemUseArea(const std::uint8_t* sector, std::uint32_t offset,
                                         std::vector<std::uint8_t>& out)
{
    if (offset + kRecordHeaderBytes > kIsoSectorBytes)
        return false;
    const std::uint8_t* record = sector + offset;
    const std::uint32_t recordLength = record[ISOLib::DirectoryRecordField::kLength];
    const std::uint32_t nameLength = record[ISOLib::DirectoryRecordField::kNameLength];
    const std::uint32_t start = kRecordHeaderBytes + nameLength + (nameLength % 2 == 0 ? 1 : 0);
    if (recordLength <= start || offset + recordLength > kIsoSectorBytes)
        return false;
    const std::size_t from = out.size();
    out.insert(out.end(), record + start, record + recordLength);
    FollowedAreas followed;
    FollowContinuations(out, from, followed);
    return true;
}

void ISOSessionReader::FollowContinuations(std::vector<std::uint8_t>& out, std::size_t from, FollowedAreas& followed)
{
    int at = FindSUSPEntryFrom(SUSPEntryKind::CE, out.data(), out.size(), from);
    while (at >= 0) {
        if (std::size_t(at) + 28 > out.size() || out[at + 2] < 28)
            return;
        const std::uint32_t lba = Bytes::GetLE32(out.data() + at + 4);
        const std::uint32_t offset = Bytes::GetLE32(out.data() + at + 12);
        const std::uint32_t length = Bytes::GetLE32(out.data() + at + 20);
        const std::size_t next = std::size_t(at) + out[at + 2];
        // The continuation's entries follow this area's last one: a pad
        // byte left between them would end every walk before them.
        out.resize(std::min(out.size(), std::max(next, SUSPEntriesEnd(out.data(), out.size(), std::size_t(at)))));
        ReadContinuationArea(lba, offset, length, out, followed);
        at = FindSUSPEntryFrom(SUSPEntryKind::CE, out.data(), out.size(), next);
    }
}

void ISOSessionReader::ReadContinuationArea(std::uint32_t lba, std::uint32_t offset, std::uint32_t length,
                                            std::vector<std::uint8_t>& out, FollowedAreas& followed)
{
    // Each area may span sectors; the bytes wanted end at offset + length.
    if (followed.size() >= kMaxContinuations || length == 0 || offset >= kMaxSystemUseBytes ||
        length > kMaxSystemUseBytes || out.size() + length > kMaxSystemUseBytes)
        return;
    if (!followed.insert({lba, offset}).second)
        return; // the chain came back to an area it read
    if (m_budget) {
        if (m_budget->bytes < length)
            return;
        m_budget->bytes -= length;
    }
    const std::size_t from = out.size();
    for (std::uint32_t at = offset; at < offset + length;) {
        const std::uint32_t inSector = at % kIsoSectorBytes;
        const std::uint32_t take = std::min(kIsoSectorBytes - inSector, offset + length - at);
        const std::uint8_t* sector = ContinuationSector(lba + at / kIsoSectorBytes);
        if (!sector) {
            out.resize(from);
            return;
        }
        out.insert(out.end(), sector + inSector, sector + inSector + take);
        at += take;
    }
    FollowContinuations(out, from, followed);
}

const std::uint8_t* ISOSessionReader::ContinuationSector(std::uint32_t lba)
{
    auto found = m_continuationSectors.find(lba);
    if (found != m_continuationSectors.end())
        return found->second.empty() ? nullptr : found->second.data();
    if (m_budget) {
        if (m_budget->sectorReads == 0)
            return nullptr;
        --m_budget->sectorReads;
    }
    std::vector<std::uint8_t> sector(kIsoSectorBytes);
    if (!TryReadSectors(lba, 1, sector.data()))
        sector.clear();
    const std::vector<std::uint8_t>& kept = m_continuationSectors.emplace(lba, std::move(sector)).first->second;
    return kept.empty() ? nullptr : kept.data();
}

std::unique_ptr<Directory> ISOSessionReader::OpenBoot()
{
    std::uint8_t record[kIsoSectorBytes];
    std::uint32_t lba = 0;
    if (!FindVolumeDescriptor(kBootRecordDescriptor, record, lba))
        return nullptr;
    const std::uint32_t catalogLba = Bytes::GetLE32(record + 0x47);
    std::unique_ptr<Directory> root = NewDirectory(NowTimes(), kAttributeDirectory);
    AdoptChild(*root, KString(u"BootCatalog.cat"), MakeReadFile(NowTimes(), 0, kIsoSectorBytes, catalogLba));
    std::uint8_t catalog[kIsoSectorBytes];
    ReadSector(catalogLba, catalog);
    const std::uint8_t* initial = catalog + 0x20;
    const std::uint16_t sectorCount = Bytes::GetLE16(initial + 6);
    AdoptChild(*root, KString(u"BootImage.img"),
               MakeReadFile(NowTimes(), 0, BootImageBytes(initial[1], sectorCount), Bytes::GetLE32(initial + 8)));
    auto info = std::make_unique<BootSessionInfoAttr>();
    info->descriptorAddress = lba;
    info->bootIndicator = initial[0] == 0x88 ? 1 : 0;
    info->loadSegment = Bytes::GetLE16(initial + 2);
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): the platform byte is widened with its sign
    info->platformId = static_cast<std::int8_t>(catalog[1]);
    info->emulation = initial[1];
    info->sectorCount = sectorCount;
    info->idString = DecodeIdentifierText(catalog + 4, 24, false);
    ReplaceAttribute(*root, &kBootSessionInfoAttrKey, std::move(info));
    return root;
}

} // namespace FileSys
