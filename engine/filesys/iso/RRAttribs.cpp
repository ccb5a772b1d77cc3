/*
 * Builds the Rock Ridge system-use entries of a file or folder as raw bytes and fits them into a
 * directory record. BuildRREntries has the Add helpers append whole entries to an RREntryList, one
 * list for the object's record in its parent and a second for a folder's own "." record.
 * PredictSplit then decides how many leading entries a given space holds, and WriteSystemUse
 * follows the same split, so a size planned with one matches the bytes written by the other. The
 * lists are walked by the length byte in each entry, so only complete entries may be added.
 */
#include "engine/filesys/iso/RRAttribs.h"

#include <cstring>

#include "engine/filesys/iso/EcmaFields.h"

namespace FileSys::ISOLib {

namespace {

// POSIX mode bits in octal: the file type (0100000 regular, 040000 directory) plus 0555, read and
// execute for everyone and write for no one.
constexpr std::uint32_t kFileMode = 0100555;
constexpr std::uint32_t kDirectoryMode = 040555;

const char kExtensionId[] = "IEEE_P1282";
const char kExtensionDescriptor[] = "THE IEEE P1282 PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS";
const char kExtensionSource[] =
    "PLEASE CONTACT THE IEEE STANDARDS DEPARTMENT, PISCATAWAY, NJ, USA FOR THE P1282 SPECIFICATION.";

// The length has to fit one byte, so an entry is at most 255 bytes long. EntryLength later reads
// it back from p[2].
void Header(std::uint8_t* p, char a, char b, std::size_t length)
{
    p[0] = static_cast<std::uint8_t>(a);
    p[1] = static_cast<std::uint8_t>(b);
    p[2] = static_cast<std::uint8_t>(length);
    p[3] = 1;
}

void AddSharingIndicator(RREntryList& list)
{
    std::uint8_t e[7] = {};
    Header(e, 'S', 'P', sizeof e);
    // Check bytes by which a reader recognises the sharing protocol; the last byte, the number of
    // bytes to skip in each record, stays 0.
    e[4] = 0xBE;
    e[5] = 0xEF;
    list.Add(e, sizeof e);
}

void AddModeEntry(RREntryList& list, const FSObject& object)
{
    std::uint8_t e[kModeEntryLength] = {};
    Header(e, 'P', 'X', sizeof e);
    std::uint32_t mode = kFileMode;
    std::uint32_t links = 1;
    if (const Directory* dir = object.AsDirectory()) {
        mode = kDirectoryMode;
        // A directory starts from two links, its name in the parent and its own ".", and
        // CountChildren adds to that.
        links = 2 + CountChildren(*dir, 0, false);
    }
    // Each number is stored in both byte orders and takes eight bytes, hence the offsets 4 and 12.
    PutBoth32(e + 4, mode);
    PutBoth32(e + 12, links);
    // User, group and serial number stay 0.
    list.Add(e, sizeof e);
}

void AddTimeEntry(RREntryList& list, const FSObject& object)
{
    std::uint8_t e[26] = {};
    Header(e, 'T', 'F', sizeof e);
    // Bits 1, 2 and 4 announce creation, modification and access. The stamps must follow in that
    // order, seven bytes each: 5 + 3 * 7 = 26.
    e[4] = 7;
    const FileTimes times = object.GetTimes();
    PutRecordDate(e + 5, times.creation);
    PutRecordDate(e + 12, times.modification);
    PutRecordDate(e + 19, times.access);
    list.Add(e, sizeof e);
}

// The name's UTF-8 bytes as they are, in as many NM entries as they need:
// each but the last carries the continue flag. Pieces end on whole
// characters so that no entry holds half of one.
void AddNameEntries(RREntryList& list, const KString& name)
{
    constexpr std::size_t kMostPerEntry = 255 - 5;
    constexpr std::uint8_t kContinues = 1;
    const char* bytes = name.Utf8Str();
    std::size_t left = std::strlen(bytes);
    while (left > 0) {
        std::size_t n = left;
        if (n > kMostPerEntry) {
            n = kMostPerEntry;
            // If the byte after the cut is a continuation byte, the cut lies inside a character
            // and moves back to its first byte. A three-byte character starting at byte 249 makes
            // the piece 249 bytes long instead of 250. A 600-byte ASCII name gives pieces of 250,
            // 250 and 100.
            while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
                --n;
        }
        std::uint8_t e[255] = {};
        Header(e, 'N', 'M', 5 + n);
        e[4] = n < left ? kContinues : 0;
        std::memcpy(e + 5, bytes, n);
        list.Add(e, 5 + n);
        bytes += n;
        left -= n;
    }
}

void AddExtensionReference(RREntryList& list)
{
    // The terminating zeros are left out: the three length bytes tell a reader where each text
    // ends.
    const std::size_t idLength = sizeof kExtensionId - 1;
    const std::size_t descriptorLength = sizeof kExtensionDescriptor - 1;
    const std::size_t sourceLength = sizeof kExtensionSource - 1;
    std::uint8_t e[8 + idLength + descriptorLength + sourceLength];
    Header(e, 'E', 'R', sizeof e);
    e[4] = static_cast<std::uint8_t>(idLength);
    e[5] = static_cast<std::uint8_t>(descriptorLength);
    e[6] = static_cast<std::uint8_t>(sourceLength);
    e[7] = 1;
    std::memcpy(e + 8, kExtensionId, idLength);
    std::memcpy(e + 8 + idLength, kExtensionDescriptor, descriptorLength);
    std::memcpy(e + 8 + idLength + descriptorLength, kExtensionSource, sourceLength);
    list.Add(e, sizeof e);
}

} // namespace

void RREntryList::Add(const std::uint8_t* entry, std::size_t length)
{
    m_bytes.insert(m_bytes.end(), entry, entry + length);
}

void RREntryList::Clear()
{
    m_bytes.clear();
}

// With entries of 44, 26 and 105 bytes and a space of 120, the first two stay (70 + 28 is below
// 120) and the third does not. The record then takes 98 bytes and 105 move.
RRSplit RREntryList::PredictSplit(std::size_t space) const
{
    RRSplit split;
    if (m_bytes.size() <= space) {
        split.keptEntries = EntryCount();
        split.recordBytes = m_bytes.size();
        return split;
    }
    if (space < kContinuationEntryLength)
        return split;
    // The longest run of leading entries that leaves room for the
    // continuation entry.
    std::size_t kept = 0;
    std::size_t keptBytes = 0;
    while (keptBytes < m_bytes.size()) {
        const std::size_t length = EntryLength(keptBytes);
        if (keptBytes + length + kContinuationEntryLength >= space)
            break;
        keptBytes += length;
        ++kept;
    }
    split.keptEntries = kept;
    split.recordBytes = keptBytes + kContinuationEntryLength;
    split.movedBytes = m_bytes.size() - keptBytes;
    return split;
}

std::size_t RREntryList::EntryLength(std::size_t offset) const
{
    return m_bytes[offset + 2];
}

std::size_t RREntryList::EntryCount() const
{
    std::size_t count = 0;
    // Each step jumps by the entry's own length byte, so an entry with a length of 0 would keep
    // this loop from ending.
    for (std::size_t at = 0; at < m_bytes.size(); at += EntryLength(at))
        ++count;
    return count;
}

std::size_t RREntryList::WriteSystemUse(std::size_t space, std::uint8_t* out, SectorWriter& continuation) const
{
    const RRSplit split = PredictSplit(space);
    // recordBytes includes the continuation entry only when something moved; without it, this is
    // the number of list bytes to copy. It is 0 when not even that entry fits.
    const std::size_t keptBytes = split.recordBytes - (split.movedBytes ? kContinuationEntryLength : 0);
    std::memcpy(out, m_bytes.data(), keptBytes);
    if (split.movedBytes == 0)
        return keptBytes;
    const std::size_t offset = continuation.Append(m_bytes.data() + keptBytes, split.movedBytes);
    std::uint8_t* ce = out + keptBytes;
    std::memset(ce, 0, kContinuationEntryLength);
    Header(ce, 'C', 'E', kContinuationEntryLength);
    // The continuation entry tells a reader the block, the offset in it and the length of the
    // moved entries.
    PutBoth32(ce + 4, continuation.GetNextLBA());
    PutBoth32(ce + 12, static_cast<std::uint32_t>(offset));
    PutBoth32(ce + 20, static_cast<std::uint32_t>(split.movedBytes));
    return split.recordBytes;
}

RREntries BuildRREntries(const FSObject& object, const KString& rockRidgeName, bool isRoot)
{
    RREntries made;
    AddModeEntry(made.entries, object);
    AddTimeEntry(made.entries, object);
    if (!rockRidgeName.IsEmpty())
        AddNameEntries(made.entries, rockRidgeName);
    if (object.AsDirectory()) {
        // The sharing indicator has to be the first entry of the root's "." record, so it is added
        // before mode and times.
        if (isRoot)
            AddSharingIndicator(made.dotEntries);
        AddModeEntry(made.dotEntries, object);
        AddTimeEntry(made.dotEntries, object);
        if (isRoot)
            AddExtensionReference(made.dotEntries);
    }
    return made;
}

} // namespace FileSys::ISOLib
