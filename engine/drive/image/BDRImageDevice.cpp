/*
 * Presents an image file as a disc recorded in clusters, where each range is filled upwards from
 * its next writable cluster. WriteBlocks cuts a write at cluster borders; WriteClusterPiece then
 * records in place or, for a cluster already passed, lets Overwrite store a replacement that
 * Read10 finds through m_remap. The ranges, spare area and replacements live in a side file,
 * loaded on construction and on opening, and saved on formatting, reserving and closing. An empty
 * range list means an unformatted disc, so FormatUnit has to come before reads and writes.
 */
#include "engine/drive/image/BDRImageDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "discformat/ByteFields.h"
#include "discformat/DiscAddress.h"
#include "engine/drive/image/ImageRecorders.h"
#include "engine/support/files/KFile.h"

namespace DrvLib {
namespace {

// Counted in clusters, while kLastLba below is a block address.
constexpr uint32_t kSpareStart = 100001;
constexpr uint32_t kSpareLength = 100;
constexpr uint32_t kLastLba = 3199999;
// More ranges than a disc can hold marks a damaged side file.
constexpr uint32_t kMaxRanges = 7927;
constexpr uint32_t kMaxRemaps = 1u << 20;

void AppendLE32(std::vector<uint8_t>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    Bytes::PutLE32(out.data() + out.size() - 4, v);
}

// "a/disc.img" gives "a/disc.bdi", while "a.b/disc" gives "a.b/disc.bdi", because a dot before the
// last slash belongs to a folder. An empty path gives an empty result, which turns saving and
// loading off.
KString SidePathOf(const KString& path)
{
    if (path.IsEmpty())
        return KString();
    const int dot = path.ReverseFind(u'.');
    const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    // An image without an extension gets its own side file, not one shared
    // by every such image in the current folder.
    return dot > slash ? path.Left(dot + 1) + u"bdi" : path + u".bdi";
}

} // namespace

BDRImageDevice::BDRImageDevice(const KString& path) : ImageDeviceBase(path, false), m_sidePath(SidePathOf(path))
{
    LoadState();
}

// Closing here still reaches this class's CloseFile and so saves the state; by the time the base
// destructor runs, the override is out of reach.
BDRImageDevice::~BDRImageDevice()
{
    if (GetOpenMode() != Closed)
        CloseFile();
}

// Opening replaces the ranges and replacements in memory, so references and iterators into them do
// not survive a call that may open the file.
bool BDRImageDevice::OpenFile(int mode)
{
    const bool opened = ImageDeviceBase::OpenFile(mode);
    if (opened && !m_sidePath.IsEmpty())
        LoadState();
    return opened;
}

void BDRImageDevice::CloseFile()
{
    ImageDeviceBase::CloseFile();
    SaveState(true);
}

void BDRImageDevice::LoadState()
{
    SaveState(false);
}

// Saves or loads, depending on the flag. The file holds little-endian 32-bit values: the range
// count n, n ranges of 16 bytes, the spare range, the replacement count and then pairs of 8 bytes.
// With n = 2 the spare range is at 36, the replacement count at 52 and the pairs start at 56.
void BDRImageDevice::SaveState(bool save)
{
    if (m_sidePath.IsEmpty())
        return;
    if (save) {
        std::vector<uint8_t> out;
        AppendLE32(out, uint32_t(m_ranges.size()));
        auto putRange = [&](const Range& r) {
            AppendLE32(out, r.start);
            AppendLE32(out, r.length);
            AppendLE32(out, r.lastRecorded);
            AppendLE32(out, r.nextWritable);
        };
        for (const Range& r : m_ranges)
            putRange(r);
        putRange(m_spare);
        AppendLE32(out, uint32_t(m_remap.size()));
        for (const auto& [cluster, replacement] : m_remap) {
            AppendLE32(out, cluster);
            AppendLE32(out, replacement);
        }
        // Written whole under another name first, so a failed write never
        // leaves half a side file.
        const KString staging = m_sidePath + u".partial";
        KFile file(staging, "wb");
        const bool written =
            file.IsOpen() && file.Write(out.data(), unsigned(out.size())) == int(out.size()) && file.Flush() == 0;
        file.Close();
        if (!written || std::rename(staging.Utf8Str(), m_sidePath.Utf8Str()) != 0)
            std::remove(staging.Utf8Str());
        return;
    }
    // The state is emptied first and filled in only after every check, so a side file that is
    // absent or damaged leaves an unformatted disc and not half a state.
    m_ranges.clear();
    m_spare = Range{0, 0, 0, 0};
    m_remap.clear();
    KFile file(m_sidePath, "rb");
    if (!file.IsOpen())
        return;
    const uint64_t size = file.GetSize();
    // 24 bytes is the file with no ranges and no replacements: two counts and the spare range. The
    // upper limit bounds the allocation below.
    if (size < 24 || size > 24 + 16ull * kMaxRanges + 8ull * kMaxRemaps)
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), unsigned(size)) != int(size))
        return;
    const uint32_t n = Bytes::GetLE32(bytes.data());
    // The 64-bit products keep a large count from wrapping round and passing the check.
    if (n > kMaxRanges || 24 + 16ull * n > size)
        return;
    auto getRange = [&](size_t at) {
        return Range{Bytes::GetLE32(&bytes[at]), Bytes::GetLE32(&bytes[at + 4]), Bytes::GetLE32(&bytes[at + 8]),
                     Bytes::GetLE32(&bytes[at + 12])};
    };
    std::vector<Range> ranges;
    for (uint32_t i = 0; i < n; ++i)
        ranges.push_back(getRange(4 + 16 * size_t(i)));
    const Range spare = getRange(4 + 16 * size_t(n));
    const uint32_t m = Bytes::GetLE32(&bytes[20 + 16 * size_t(n)]);
    if (m > kMaxRemaps || 24 + 16ull * n + 8ull * m > size)
        return;
    for (uint32_t i = 0; i < m; ++i) {
        const size_t at = 24 + 16 * size_t(n) + 8 * size_t(i);
        m_remap[Bytes::GetLE32(&bytes[at])] = Bytes::GetLE32(&bytes[at + 4]);
    }
    m_ranges = std::move(ranges);
    m_spare = spare;
}

// Returns the range's number counted from 1, as ReadTrackInformation uses it, or 0 when no range
// holds the block. The spare area is not searched, so callers cannot address it directly.
int BDRImageDevice::FindRange(uint32_t lba) const
{
    const uint32_t cluster = lba / kBlocksPerCluster;
    for (size_t i = 0; i < m_ranges.size(); ++i)
        if (cluster >= m_ranges[i].start && cluster - m_ranges[i].start < m_ranges[i].length)
            return int(i + 1);
    return 0;
}

bool BDRImageDevice::FormatUnit(const FormatUnitList&)
{
    // Opening comes before the check for existing ranges because it reloads them from the side
    // file.
    if (GetOpenMode() != ForWriting && !OpenFile(ForWriting))
        return Fail(SenseMediumNotPresent);
    if (!m_ranges.empty())
        return Fail(SenseNotFormatted);
    m_ranges.push_back(Range{0, kFormattedClusters, kNone, 0});
    m_spare = Range{kSpareStart, kSpareLength, kNone, kSpareStart};
    m_remap.clear();
    SaveState(true);
    return Succeed();
}

// Splits the range holding the address in two. The split must fall on a cluster border beyond the
// next writable cluster, so both parts keep room to record.
bool BDRImageDevice::ReserveTrack(uint32_t value, bool valueIsLba)
{
    if (!valueIsLba || value % kBlocksPerCluster != 0)
        return Fail(SenseInvalidField);
    if (m_ranges.empty())
        return Fail(SenseNotFormatted);
    const int number = FindRange(value);
    const uint32_t cluster = value / kBlocksPerCluster;
    if (number == 0 || m_ranges[size_t(number - 1)].nextWritable >= cluster)
        return Fail(SenseInvalidField);
    Range& old = m_ranges[size_t(number - 1)];
    // Splitting a range of 1000 clusters from 0 at cluster 400 leaves 400 in the old one and gives
    // the new one 600, writable from 400.
    const Range added{cluster, old.start + old.length - cluster, kNone, cluster};
    old.length -= added.length;
    // The number counts from 1, so this places the new range right behind the old one. That keeps
    // the ranges in address order, which Read10 needs to take the end of the disc from the last
    // one. The reference to the old range is dead after the insert.
    m_ranges.insert(m_ranges.begin() + number, added);
    SaveState(true);
    return Succeed();
}

bool BDRImageDevice::Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    if (m_ranges.empty())
        return Fail(SenseNotFormatted);
    // By value: opening the file reloads the ranges from the side file.
    const uint64_t endCluster = uint64_t(m_ranges.back().start) + m_ranges.back().length;
    if (uint64_t(blockCount) * kImageBlockBytes > buffer.Length())
        return Fail(SenseInvalidField);
    // Each cluster is looked up on its own: a read may span replaced and
    // untouched clusters.
    for (uint32_t done = 0; done < blockCount;) {
        const uint32_t at = lba + done;
        uint32_t cluster = at / kBlocksPerCluster;
        // Checked before the replacement is looked up, since a replacement in the spare area may
        // lie past the end of the last range.
        if (cluster >= endCluster)
            return Fail(SenseLbaOutOfRange);
        const auto remapped = m_remap.find(cluster);
        if (remapped != m_remap.end())
            cluster = remapped->second;
        // Stops at the cluster border. If a cluster were 32 blocks, a read of 40 blocks from 30
        // would go out as 2, 32 and 6.
        const uint32_t n = std::min<uint32_t>(blockCount - done, kBlocksPerCluster - at % kBlocksPerCluster);
        ScsiBuffer piece(buffer.Data() + size_t(done) * kImageBlockBytes, n * kImageBlockBytes);
        if (!ImageDeviceBase::Read10(cluster * kBlocksPerCluster + at % kBlocksPerCluster, uint16_t(n), piece))
            return false;
        done += n;
    }
    return Succeed();
}

// Works on the file that is already open and never reopens it, so callers may hold a reference to
// a range across it.
bool BDRImageDevice::WriteBytesAt(uint64_t offset, const uint8_t* data, uint64_t bytes)
{
    if (m_file.Seek(int64_t(offset), 0) != 0)
        return Fail(SenseLbaOutOfRange);
    if (m_file.Write(data, unsigned(bytes)) != int(bytes))
        return Fail(SenseWriteError);
    return true;
}

// A range with no cluster left gets kNone. The spare area starts at 100001 and has 100 clusters,
// so it is full once 100100 has been used.
void BDRImageDevice::Advance(Range& range, uint32_t nextCluster)
{
    range.nextWritable = nextCluster >= range.start + range.length ? kNone : nextCluster;
}

// Pieces are written one by one, so a failure part way leaves the earlier ones recorded.
bool BDRImageDevice::WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    if (lba < 0)
        return Fail(SenseLbaOutOfRange);
    if (uint64_t(count) * kImageBlockBytes > length)
        return Fail(SenseInvalidField);
    for (uint32_t done = 0; done < count;) {
        const uint32_t at = uint32_t(lba) + done;
        const uint32_t n = std::min<uint32_t>(count - done, kBlocksPerCluster - at % kBlocksPerCluster);
        if (!WriteClusterPiece(at, n, data + size_t(done) * kImageBlockBytes))
            return false;
        done += n;
    }
    return Succeed();
}

// Blocks [lba, lba + count) of one cluster.
bool BDRImageDevice::WriteClusterPiece(uint32_t lba, uint32_t count, const uint8_t* data)
{
    const int number = FindRange(lba);
    if (number == 0)
        return Fail(SenseLbaOutOfRange);
    Range& range = m_ranges[size_t(number - 1)];
    const uint32_t cluster = lba / kBlocksPerCluster;
    if (cluster == range.nextWritable) {
        if (!WriteBytesAt(uint64_t(lba) * kImageBlockBytes, data, uint64_t(count) * kImageBlockBytes))
            return false;
        range.lastRecorded = lba + count - 1;
        // A cluster written only in part stays the next writable one.
        Advance(range, (lba + count) / kBlocksPerCluster);
        return true;
    }
    // A full range has kNone here, so its clusters reach Overwrite only as long as kNone is larger
    // than any cluster number.
    if (cluster < range.nextWritable)
        return Overwrite(cluster, lba, count, data);
    return Fail(SenseLbaOutOfRange);
}

bool BDRImageDevice::Overwrite(uint32_t cluster, uint32_t lba, uint32_t count, const uint8_t* data)
{
    // Read the cluster first: a read may reopen the file and reload the
    // ranges, so no pointer into them may be held across it.
    std::vector<uint8_t> whole(kClusterBytes);
    ScsiBuffer wholeBuffer(whole.data(), kClusterBytes);
    if (!Read10(cluster * kBlocksPerCluster, uint16_t(kBlocksPerCluster), wholeBuffer))
        return false;
    Range* chosen = nullptr;
    uint64_t best = ~uint64_t(0);
    for (Range& r : m_ranges) {
        if (r.nextWritable == kNone)
            continue;
        // The nearest next writable cluster wins, on either side: for cluster 300, with 10 and 500
        // writable, the distances are 290 and 200 and 500 is taken. On a tie the earlier range
        // stays chosen.
        const uint64_t distance = r.nextWritable > cluster ? r.nextWritable - cluster : cluster - r.nextWritable;
        if (distance < best) {
            best = distance;
            chosen = &r;
        }
    }
    // The spare area is used only when no range has a writable cluster left.
    if (!chosen)
        chosen = &m_spare;
    // With every range and the spare area full no replacement exists: the
    // write fails before anything is changed.
    if (chosen->nextWritable == kNone || chosen->length == 0)
        return Fail(SenseWriteError);
    // Read10 followed any earlier replacement, so the new blocks are laid over the cluster's
    // latest contents.
    std::memcpy(whole.data() + size_t(lba % kBlocksPerCluster) * kImageBlockBytes, data,
                size_t(count) * kImageBlockBytes);
    const uint32_t replacement = chosen->nextWritable;
    if (!WriteBytesAt(uint64_t(replacement) * kClusterBytes, whole.data(), kClusterBytes))
        return false;
    // Recorded only after the replacement is on file; a failed write leaves the old mapping in
    // force. A cluster replaced before simply gets its entry changed.
    m_remap[cluster] = replacement;
    Advance(*chosen, replacement + 1);
    return WriteBytesAt(uint64_t(lba) * kImageBlockBytes, data, uint64_t(count) * kImageBlockBytes);
}

// Reports a single track however many ranges there are. The length field leaves out its own two
// bytes, hence 18 for the 20 bytes of format 0, and the lead-out is placed at block 3200000.
bool BDRImageDevice::ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t, bool, uint8_t)
{
    if (format > 1)
        return Fail(SenseInvalidField);
    uint8_t toc[20] = {};
    toc[2] = 1;
    toc[3] = 1;
    toc[5] = 0x14;
    toc[6] = 1;
    if (format == 0) {
        Bytes::PutBE16(toc, 18);
        toc[13] = 0x14;
        toc[14] = DiscAddress::kLeadOutTrack;
        Bytes::PutBE32(toc + 16, kLastLba + 1);
    } else {
        Bytes::PutBE16(toc, 10);
    }
    buffer.Clear();
    std::memcpy(buffer.Data(), toc, std::min<size_t>(sizeof toc, buffer.Length()));
    return Succeed();
}

// An unformatted disc is a valid answer here and not an error, unlike in Read10.
bool BDRImageDevice::ReadDiscInformation(uint8_t block[kDiscInformationBytes])
{
    if (m_ranges.empty())
        FillDiscInfo(block, 0, 0, 0, 0, 3, 0, 0);
    else
        FillDiscInfo(block, 0x0D, 1, 1, uint8_t(m_ranges.size()), 3, 0, 0);
    block[3] = m_ranges.empty() ? 0 : 1;
    return Succeed();
}

bool BDRImageDevice::ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t)
{
    if (number < 1 || number > m_ranges.size())
        return Fail(SenseInvalidField);
    const Range& r = m_ranges[number - 1];
    FillTrackInfo(block, uint8_t(number), 1, r.start * kBlocksPerCluster, r.length * kBlocksPerCluster);
    const bool writable = r.nextWritable != kNone;
    // Ranges count in clusters and the caller wants blocks. kNone is passed on as it is, since
    // multiplying it would produce a number that looks like an address.
    StoreHost32(block + 12, writable ? r.nextWritable * kBlocksPerCluster : kNone);
    StoreHost32(block + 20, kBlocksPerCluster);
    // Already a block address, unlike the start and next writable cluster, so it is not
    // multiplied.
    StoreHost32(block + 28, r.lastRecorded);
    // Bit 0 says the next writable address is valid, bit 1 the last recorded one.
    block[7] = uint8_t((writable ? 0x01 : 0) | (r.lastRecorded != kNone ? 0x02 : 0));
    return Succeed();
}

// The size is fixed and does not depend on formatting. Either pointer may be null.
bool BDRImageDevice::ReadCapacity(uint32_t* lastLba, uint32_t* blockLength)
{
    if (lastLba)
        *lastLba = kLastLba;
    if (blockLength)
        *blockLength = kImageBlockBytes;
    return Succeed();
}

} // namespace DrvLib
