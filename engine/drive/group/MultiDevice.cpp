/*
 * Presents a group of drives as one device. Commands go to the drives one after another; their
 * answers are merged, for example by smallest value or common bits, or refused when the drives
 * differ. m_mark and m_sense carry the error state: a mark of 0 or more selects the drive whose
 * sense and name are reported, while -1 selects the group's own sense record. Writing takes
 * another path: the first Write10 creates a writer that feeds the drives from its own threads, and
 * FlushCache drains and destroys it, so a burn has to end with FlushCache.
 */
#include "engine/drive/group/MultiDevice.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "discformat/WriteParametersPage.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/group/MultiWriter.h"

namespace DrvLib {

namespace {

constexpr uint8_t kDisagreeAscq = 0x01;      // 00/FF/01: the drives differ
constexpr uint8_t kNoCommonSpeedAscq = 0x02; // 00/FF/02: no common write speed
constexpr uint32_t kUnlimitedSpeed = 0xFFFFFFFF;

// 16-bit values split over a low byte and a high byte elsewhere in the block.
uint16_t Split16(const uint8_t* block, int low, int high)
{
    return uint16_t(block[high] << 8 | block[low]);
}
void PutSplit16(uint8_t* block, int low, int high, uint16_t value)
{
    block[low] = uint8_t(value);
    block[high] = uint8_t(value >> 8);
}

// Disc information of a later drive merged into the group's answer.
void MergeDiscInformation(uint8_t* merged, const uint8_t* other)
{
    StoreHost16(merged, std::min(LoadHost16(merged), LoadHost16(other)));

    // The low two bits of byte 2 are the disc status: 3 beats 2, and 2 beats the rest. A 1 needs
    // both drives to be non-zero, so 0 with 1 gives 0. Merging 0x11 with 0x06 gives status 2,
    // session state 1 and no erasable bit, that is 0x06.
    const uint8_t a = merged[2] & 3, b = other[2] & 3;
    uint8_t status;
    if (a == 3 || b == 3)
        status = 3;
    else if (a == 2 || b == 2)
        status = 2;
    else
        status = (a != 0 && b != 0) ? 1 : 0;
    const uint8_t sa = (merged[2] >> 2) & 3, sb = (other[2] >> 2) & 3;
    uint8_t session = 0;
    if (status != 0)
        session = std::max(sa, sb); // 3 over 2 over 1 over 0
    const uint8_t erasable = merged[2] & other[2] & 0x10;
    merged[2] = uint8_t((merged[2] & 0xE0) | erasable | session << 2 | status);

    merged[3] = std::min(merged[3], other[3]);
    // These values are compared as whole 16-bit numbers. Taking the minimum byte by byte would
    // turn 0x0100 and 0x00FF into 0x0000 instead of 0x00FF.
    for (auto [low, high] : {std::pair{4, 9}, std::pair{5, 10}, std::pair{6, 11}})
        PutSplit16(merged, low, high, std::min(Split16(merged, low, high), Split16(other, low, high)));
    merged[7] &= other[7];
    merged[8] &= other[8];
    // Bytes 12 to 15 hold the disc identification, which belongs to one disc and not to the group.
    // A group of one drive does not come here and keeps its value.
    std::memset(merged + 12, 0, 4);
    for (int at : {16, 20})
        StoreHost32(merged + at, std::min(LoadHost32(merged + at), LoadHost32(other + at)));
}

// Same session, track and start address in both track records.
bool SameTrack(const uint8_t* a, const uint8_t* b)
{
    return a[33] == b[33] && a[3] == b[3] && a[32] == b[32] && a[2] == b[2] && std::memcmp(a + 8, b + 8, 4) == 0;
}

// The request-sense answer of a later drive merged into the group's.
void MergeSense(uint8_t* merged, const uint8_t* other)
{
    if (other[12] != 0 && merged[12] == 0) {
        merged[12] = other[12];
        merged[13] = other[13];
        merged[2] = other[2];
    }
    if (other[15] & 0x80) {
        const bool mergedValid = merged[15] & 0x80;
        const uint16_t progress = Bytes::GetBE16(merged + 16);
        // The group is as far along as its slowest drive: progress 0x8000 against 0x4000 keeps
        // 0x4000. A kept progress of 0 gives way to a later valid one. The flag byte is copied
        // with the two progress bytes so that the three stay consistent.
        if (!mergedValid || progress == 0 || progress > Bytes::GetBE16(other + 16))
            std::memcpy(merged + 15, other + 15, 3);
    }
}

void AndInto(uint8_t* merged, const uint8_t* other, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        merged[i] &= other[i];
}

} // namespace

MultiDevice::MultiDevice()
{
    m_descriptor.hostAdapter = 0xFF;
    m_descriptor.target = 0xFF;
    m_descriptor.lun = 0xFF;
    std::memcpy(m_descriptor.vendor, kVendorCode, 2);
    std::strcpy(m_descriptor.product, "MultiDevice");
    std::strcpy(m_descriptor.revision, "1.0");
}

MultiDevice::~MultiDevice()
{
    m_writer.reset(); // its threads use the drives
    m_drives.clear();
}

// The order of the calls fixes the index of a drive, which is what m_mark, GetMember and the
// writer's failed-drive number refer to. A null pointer is ignored.
void MultiDevice::AddDevice(std::unique_ptr<MMDevice> device)
{
    if (!device)
        return;
    m_descriptor.driveString += device->GetDescriptor().driveString;
    m_drives.push_back(std::move(device));
}

MMDevice& MultiDevice::GetMember(int index)
{
    if (index < 0 || std::size_t(index) >= m_drives.size())
        throw std::out_of_range("invalid vector subscript");
    return *m_drives[std::size_t(index)];
}

void MultiDevice::SetOwnSense(uint8_t key, uint8_t asc, uint8_t ascq)
{
    std::memset(m_sense, 0, sizeof m_sense);
    m_sense[2] = key;
    m_sense[12] = asc;
    m_sense[13] = ascq;
}

void MultiDevice::Disagree(uint8_t ascq)
{
    // A disagreement is no single drive's error, so the mark is cleared; with a mark left set,
    // GetSenseData would return that drive's sense instead of this record.
    m_mark = -1;
    SetOwnSense(0x00, 0xFF, ascq);
}

// Stops at the first drive whose op returns false and marks it. Drives before it have already
// carried out the operation, and nothing is undone. On success m_mark keeps its earlier value, so
// a caller that needs it cleared does that first, as ToEveryDrive does.
template <class Op>
bool MultiDevice::AskEveryDrive(Op op)
{
    for (std::size_t i = 0; i < m_drives.size(); ++i) {
        if (!op(*m_drives[i], i)) {
            m_mark = int(i);
            return false;
        }
    }
    return true;
}

template <class Op>
bool MultiDevice::ToEveryDrive(Op op)
{
    m_mark = -1;
    return AskEveryDrive([&](MMDevice& drive, std::size_t) { return op(drive); });
}

// Collects the answers in local buffers and copies the result out after the last drive has
// answered, so on failure the caller's block is not written here. The first record is taken whole
// and later ones are merged into it; a group without drives yields zeros.
template <class Read, class Merge>
bool MultiDevice::MergedRecord(uint8_t* out, std::size_t size, uint8_t scratchFill, Read read, Merge merge)
{
    std::vector<uint8_t> merged(size), scratch(size);
    const bool ok = AskEveryDrive([&](MMDevice& d, std::size_t i) {
        // Refilled for every drive, so that bytes a drive leaves unwritten do not carry over from
        // the one before. The AND merges use 0xFF, which clears no bits.
        std::fill(scratch.begin(), scratch.end(), scratchFill);
        if (!read(d, scratch.data()))
            return false;
        if (i == 0)
            merged = scratch;
        else
            merge(merged.data(), scratch.data());
        return true;
    });
    if (ok)
        std::memcpy(out, merged.data(), size);
    return ok;
}

// Reads the same data from the drives in turn and requires it to be identical byte for byte. On a
// difference, markDiffering true marks the drive that deviates from the first, while false reports
// the group's own 00/FF/01. An empty buffer succeeds without asking a drive.
template <class Op>
bool MultiDevice::SameData(ScsiBuffer& buffer, bool markDiffering, Op read)
{
    if (buffer.Length() == 0 || !buffer.Data())
        return true;
    ScsiBuffer scratch(buffer.Length());
    for (std::size_t i = 0; i < m_drives.size(); ++i) {
        if (!read(*m_drives[i], scratch)) {
            m_mark = int(i);
            return false;
        }
        if (i == 0) {
            // The caller's buffer serves as the reference for later drives, so it already holds
            // the first drive's data when a later one fails or differs; its contents count only
            // when the result is true.
            std::memcpy(buffer.Data(), scratch.Data(), buffer.Length());
        } else if (std::memcmp(buffer.Data(), scratch.Data(), buffer.Length()) != 0) {
            if (markDiffering)
                m_mark = int(i);
            else
                Disagree(kDisagreeAscq);
            return false;
        }
    }
    return true;
}

// The lowest answer stands for the group: 7056, 5645 and 7056 give 5645. On failure out is left as
// it was.
template <class Op>
bool MultiDevice::Smallest(uint32_t& out, Op ask)
{
    uint32_t smallest = 0xFFFFFFFF;
    const bool ok = AskEveryDrive([&](MMDevice& drive, std::size_t) {
        uint32_t value = 0;
        if (!ask(drive, value))
            return false;
        smallest = std::min(smallest, value);
        return true;
    });
    if (ok)
        out = smallest;
    return ok;
}

const uint8_t* MultiDevice::GetSenseData()
{
    if (m_mark < 0)
        return m_sense;
    return m_drives.at(std::size_t(m_mark))->GetSenseData();
}

StatusTriple MultiDevice::GetLastStatus()
{
    if (m_mark >= 0)
        return m_drives.at(std::size_t(m_mark))->GetLastStatus();
    return m_drives.empty() ? StatusTriple{} : m_drives.front()->GetLastStatus();
}

Driver* MultiDevice::GetDriver()
{
    for (auto& drive : m_drives)
        if (Driver* driver = drive->GetDriver())
            return driver;
    return nullptr;
}

void MultiDevice::Refresh()
{
    for (auto& drive : m_drives)
        drive->Refresh();
}

KString& MultiDevice::GetDriveLetter(KString& out)
{
    return out = KString();
}

void MultiDevice::SetAutoClose(bool autoClose)
{
    m_mark = -1;
    for (auto& drive : m_drives)
        drive->SetAutoClose(autoClose);
}

// The drives are asked in turn, each with the full timeout, so the waits can add up: three drives
// at 10000 ms may take 30 seconds.
bool MultiDevice::TestUnitReady(uint32_t timeoutMs)
{
    return ToEveryDrive([&](MMDevice& d) { return d.TestUnitReady(timeoutMs); });
}

bool MultiDevice::LoadMedium(bool eject)
{
    return ToEveryDrive([&](MMDevice& d) { return d.LoadMedium(eject); });
}

bool MultiDevice::Blank(uint8_t blankingType)
{
    return ToEveryDrive([&](MMDevice& d) { return d.Blank(blankingType); });
}

bool MultiDevice::GetWriteParams(uint8_t page[kWriteParamsPageBytes])
{
    SetOwnSense(0, 0, 0);
    m_mark = -1;
    return MergedRecord(
        page, kWriteParamsPageBytes, 0xFF, [](MMDevice& d, uint8_t* r) { return d.GetWriteParams(r); },
        [](uint8_t* merged, const uint8_t* other) { AndInto(merged, other, kWriteParamsPageBytes); });
}

bool MultiDevice::SetWriteParams(const uint8_t page[kWriteParamsPageBytes])
{
    // Remembered for the writer that the first Write10 creates. SendCueSheet sets the same flag,
    // so the later of the two calls decides; a change made while a writer exists takes effect with
    // the next one.
    m_rawWriting = WriteParamsPage::WriteTypeOf(page) == WriteParamsPage::Raw;
    return ToEveryDrive([&](MMDevice& d) { return d.SetWriteParams(page); });
}

bool MultiDevice::GetErrorRecoveryParams(uint8_t page[kErrorRecoveryPageBytes])
{
    SetOwnSense(0, 0, 0);
    m_mark = -1;
    return MergedRecord(
        page, kErrorRecoveryPageBytes, 0, [](MMDevice& d, uint8_t* r) { return d.GetErrorRecoveryParams(r); },
        [](uint8_t*, const uint8_t*) {}); // every drive must answer; the first drive's page is taken
}

bool MultiDevice::SetErrorRecoveryParams(const uint8_t page[kErrorRecoveryPageBytes])
{
    return ToEveryDrive([&](MMDevice& d) { return d.SetErrorRecoveryParams(page); });
}

bool MultiDevice::CloseTrackSession(bool closeSession)
{
    return ToEveryDrive([&](MMDevice& d) { return d.CloseTrackSession(closeSession); });
}

bool MultiDevice::CloseTrackDVD(uint8_t closeFunction, uint16_t trackNumber)
{
    return ToEveryDrive([&](MMDevice& d) { return d.CloseTrackDVD(closeFunction, trackNumber); });
}

bool MultiDevice::RequestSense(uint8_t block[kRequestSenseBytes])
{
    return MergedRecord(
        block, kRequestSenseBytes, 0, [](MMDevice& d, uint8_t* r) { return d.RequestSense(r); }, MergeSense);
}

bool MultiDevice::ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control)
{
    return SameData(buffer, true, [&](MMDevice& d, ScsiBuffer& scratch) {
        return d.ReadTOC(format, scratch, trackOrSession, msf, control);
    });
}

bool MultiDevice::ReadDiscInformation(uint8_t block[kDiscInformationBytes])
{
    std::memset(block, 0xFF, kDiscInformationBytes);
    return MergedRecord(
        block, kDiscInformationBytes, 0, [](MMDevice& d, uint8_t* r) { return d.ReadDiscInformation(r); },
        MergeDiscInformation);
}

bool MultiDevice::ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType)
{
    uint8_t merged[kTrackInformationBytes] = {};
    for (std::size_t i = 0; i < m_drives.size(); ++i) {
        uint8_t scratch[kTrackInformationBytes] = {};
        // A failed read names its drive; its empty record is not compared.
        if (!m_drives[i]->ReadTrackInformation(number, scratch, addressType)) {
            m_mark = int(i);
            return false;
        }
        if (i == 0) {
            std::memcpy(merged, scratch, sizeof merged);
            continue;
        }
        if (!SameTrack(merged, scratch)) {
            Disagree(kDisagreeAscq);
            return false;
        }
        // Free blocks at 16 and track size at 24 are cut to the smallest: with 300000 and 298000
        // free, the group offers 298000, which fits on both discs.
        for (int at : {16, 24})
            StoreHost32(merged + at, std::min(LoadHost32(merged + at), LoadHost32(scratch + at)));
    }
    std::memcpy(block, merged, sizeof merged);
    return true;
}

bool MultiDevice::GetFormatCapacity(uint32_t& blocks, uint32_t* blockLength, uint8_t* descriptorType)
{
    uint32_t smallestBlocks = 0xFFFFFFFF, smallestLength = 0xFFFFFFFF;
    uint8_t lastType = 0;
    const bool ok = AskEveryDrive([&](MMDevice& d, std::size_t) {
        uint32_t n = 0, length = 0;
        uint8_t type = 0;
        if (!d.GetFormatCapacity(n, &length, &type))
            return false;
        smallestBlocks = std::min(smallestBlocks, n);
        smallestLength = std::min(smallestLength, length);
        lastType = type;
        return true;
    });
    if (!ok)
        return false;
    blocks = smallestBlocks;
    if (blockLength)
        *blockLength = smallestLength;
    if (descriptorType)
        *descriptorType = lastType;
    return true;
}

bool MultiDevice::ReadBufferCapacity(uint32_t* bufferLength, uint32_t* blankLength)
{
    uint32_t size = 0, free = 0;
    // During a burn the caller fills the writer's ring, not a drive's buffer, so the ring's state
    // is what counts. Without a writer the smallest size and smallest free space are reported.
    if (m_writer) {
        m_writer->GetBufferState(size, free);
    } else {
        size = free = 0xFFFFFFFF;
        const bool ok = AskEveryDrive([&](MMDevice& d, std::size_t) {
            uint32_t s = 0, f = 0;
            if (!d.ReadBufferCapacity(&s, &f))
                return false;
            size = std::min(size, s);
            free = std::min(free, f);
            return true;
        });
        if (!ok)
            return false;
    }
    if (bufferLength)
        *bufferLength = size;
    if (blankLength)
        *blankLength = free;
    return true;
}

bool MultiDevice::FlushCache(uint32_t, bool)
{
    if (!m_writer)
        return false;
    const bool finished = m_writer->Finish();
    // The failed drive has to be read before the reset destroys the writer. Its number counts in
    // m_drives order, since Write10 passes the drives in that order, and so it can serve as
    // m_mark.
    const int failed = m_writer->GetFailedDrive();
    m_writer.reset();
    if (finished)
        return true;
    // A drive that failed its writes or its cache flush fails the burn.
    if (failed >= 0) {
        m_mark = failed;
    } else {
        m_mark = -1;
        SetOwnSense(0x0B, 0x00, 0x00); // aborted: the caller was cancelled
    }
    return false;
}

bool MultiDevice::ReadCapacity(uint32_t* lastLba, uint32_t* blockLength)
{
    uint32_t smallest = 0xFFFFFFFF, firstLength = 0;
    const bool ok = AskEveryDrive([&](MMDevice& d, std::size_t i) {
        uint32_t lba = 0, length = 0;
        if (!d.ReadCapacity(&lba, &length))
            return false;
        // Capacities can be compared only for equal block lengths: a drive with 2352 after a first
        // one with 2048 is marked and fails the call.
        if (i == 0)
            firstLength = length;
        else if (length != firstLength)
            return false;
        smallest = std::min(smallest, lba);
        return true;
    });
    if (!ok)
        return false;
    if (lastLba)
        *lastLba = smallest;
    if (blockLength)
        *blockLength = firstLength;
    return true;
}

bool MultiDevice::ReserveTrack(uint32_t value, bool valueIsLba)
{
    return ToEveryDrive([&](MMDevice& d) { return d.ReserveTrack(value, valueIsLba); });
}

bool MultiDevice::Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    // Differing sector data leave no drive marked: GetSenseData then gives the group's 00/FF/01
    // and GetName an empty string.
    return SameData(buffer, false,
                    [&](MMDevice& d, ScsiBuffer& scratch) { return d.Read10(lba, blockCount, scratch); });
}

bool MultiDevice::ReadCD(uint32_t lba, uint16_t blockCount, uint8_t byte9, uint8_t byte10, ScsiBuffer& buffer)
{
    return SameData(buffer, false, [&](MMDevice& d, ScsiBuffer& scratch) {
        return d.ReadCD(lba, blockCount, byte9, byte10, scratch);
    });
}

bool MultiDevice::ReadSubChannel(uint8_t format, uint8_t trackNumber, ScsiBuffer& buffer)
{
    return SameData(buffer, true,
                    [&](MMDevice& d, ScsiBuffer& scratch) { return d.ReadSubChannel(format, trackNumber, scratch); });
}

bool MultiDevice::SendOPC()
{
    return ToEveryDrive([&](MMDevice& d) { return d.SendOPC(); });
}

bool MultiDevice::ReadDVDStructure(uint8_t mediaType, uint8_t layer, uint8_t format, ScsiBuffer& buffer)
{
    return SameData(buffer, true, [&](MMDevice& d, ScsiBuffer& scratch) {
        return d.ReadDVDStructure(mediaType, layer, format, scratch);
    });
}

bool MultiDevice::SendDVDStructure(uint8_t format, ScsiBuffer& buffer)
{
    return ToEveryDrive([&](MMDevice& d) { return d.SendDVDStructure(format, buffer); });
}

bool MultiDevice::Inquiry(uint8_t block[kInquiryBytes])
{
    // The drives fill the same block one after another, so the last answer remains, with the
    // group's identity laid over it. The lengths 12 and 4 below include the terminating zero.
    if (!ToEveryDrive([&](MMDevice& d) { return d.Inquiry(block); }))
        return false;
    std::memcpy(block + 8, kVendorCode, 2);
    block[10] = 0;
    std::memcpy(block + 16, "MultiDevice", 12);
    std::memcpy(block + 32, "1.0", 4);
    return true;
}

bool MultiDevice::LockMedium(bool lock)
{
    return ToEveryDrive([&](MMDevice& d) { return d.LockMedium(lock); });
}

bool MultiDevice::Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    m_mark = -1;
    // The writer is created with the first block and stays until FlushCache. It gets plain
    // pointers; m_drives keeps the ownership.
    if (!m_writer) {
        std::vector<MMDevice*> drives;
        for (auto& drive : m_drives)
            drives.push_back(drive.get());
        m_writer = MultiWriter::Create(drives, m_rawWriting);
        if (!m_writer) {
            SetOwnSense(0x05, 0x55, 0x00); // system resource failure
            return false;
        }
    }
    // With m_mark at -1, the sense stored here is what GetSenseData returns; a full ring shows as
    // 02/04/08, and the caller can offer the block again. The cast brings back addresses below
    // zero: 0xFFFFFF6A becomes -150.
    const bool queued = m_writer->Write(int32_t(lba), blockCount, buffer, m_sense);
    // One failed drive does not stop the others, so a drive is marked here once none is left; a
    // failure among surviving drives comes out in FlushCache.
    if (!queued && m_writer->GetLiveDriveCount() == 0)
        m_mark = m_writer->GetFailedDrive();
    return queued;
}

bool MultiDevice::SendCueSheet(CueSheet& sheet)
{
    m_rawWriting = sheet.LeadInCarriesData();
    return ToEveryDrive([&](MMDevice& d) { return d.SendCueSheet(sheet); });
}

bool MultiDevice::Rewind()
{
    m_mark = -1;
    for (auto& drive : m_drives)
        drive->Rewind();
    return true;
}

bool MultiDevice::FormatUnit(const FormatUnitList& list)
{
    return ToEveryDrive([&](MMDevice& d) { return d.FormatUnit(list); });
}

bool MultiDevice::GetCDDVDCapabilities(CapabilitiesRecord& record)
{
    return MergedRecord(
        record.bytes, CapabilitiesRecord::kSize, 0xFF,
        [](MMDevice& d, uint8_t* r) {
            CapabilitiesRecord scratch;
            if (!d.GetCDDVDCapabilities(scratch))
                return false;
            std::memcpy(r, scratch.bytes, CapabilitiesRecord::kSize);
            return true;
        },
        [](uint8_t* merged, const uint8_t* other) { AndInto(merged, other, CapabilitiesRecord::kSize); });
}

// False has two meanings: the drives agree on inactive, or they differ, in which case the sense is
// 00/FF/01.
bool MultiDevice::IsPOWActive()
{
    bool first = false;
    for (std::size_t i = 0; i < m_drives.size(); ++i) {
        const bool active = m_drives[i]->IsPOWActive();
        if (i == 0) {
            first = active;
        } else if (active != first) {
            Disagree(kDisagreeAscq);
            return false;
        }
    }
    return first;
}

bool MultiDevice::WaitForReady(uint32_t timeoutMs, uint32_t intervalMs)
{
    return ToEveryDrive([&](MMDevice& d) { return d.WaitForReady(timeoutMs, intervalMs); });
}

// Reading the name uses up the mark: afterwards GetSenseData returns the group's own record again.
// Fetch the failed drive's sense before its name.
KString& MultiDevice::GetName(KString& out)
{
    if (m_mark < 0)
        return out = KString();
    m_drives.at(std::size_t(m_mark))->GetName(out);
    m_mark = -1;
    return out;
}

MediumType MultiDevice::GetMediumType()
{
    m_mark = -1;
    uint8_t group = MediumType::Unknown;
    for (std::size_t i = 0; i < m_drives.size(); ++i) {
        const uint8_t type = m_drives[i]->GetMediumType();
        // Unknown doubles as the start value of group, so a drive answering Unknown must end the
        // loop here; otherwise the next drive would be taken for the first.
        if (type == MediumType::Unknown) {
            m_mark = int(i);
            return MediumType::Unknown;
        }
        // CD-R and CD-RW in either order give CD-R, and the result stays CD-R for further discs of
        // both kinds; a group of CD-RW alone remains CD-RW. Other mixtures are refused.
        if (group == MediumType::Unknown || type == group)
            group = type;
        else if ((group == MediumType::CDR || group == MediumType::CDRW) &&
                 (type == MediumType::CDR || type == MediumType::CDRW))
            group = MediumType::CDR; // CD-R and CD-RW burn alike
        else {
            Disagree(kDisagreeAscq);
            return MediumType::Unknown;
        }
    }
    return group;
}

bool MultiDevice::GetCapabilities(uint64_t& mask, uint64_t wanted)
{
    uint64_t merged = ~uint64_t(0);
    const bool ok = AskEveryDrive([&](MMDevice& d, std::size_t) {
        uint64_t m = 0;
        if (!d.GetCapabilities(m, wanted))
            return false;
        merged &= m;
        return true;
    });
    if (ok)
        mask = merged;
    return ok;
}

bool MultiDevice::GetWriteCapabilities(WriteCapabilities& out)
{
    WriteCapabilities merged = WriteCapabilities::AllSet();
    const bool ok = AskEveryDrive([&](MMDevice& d, std::size_t) {
        WriteCapabilities caps;
        caps.Clear();
        if (!d.GetWriteCapabilities(caps))
            return false;
        merged.Intersect(caps);
        return true;
    });
    if (ok)
        out = merged;
    return ok;
}

bool MultiDevice::GetMaxWriteSpeed(uint32_t& kbps)
{
    SpeedList speeds;
    if (!GetWriteSpeeds(speeds))
        return false;
    if (speeds.IsEmpty()) {
        Disagree(kNoCommonSpeedAscq);
        return false;
    }
    // Taking the last entry as the maximum relies on SpeedList keeping its entries in ascending
    // order.
    kbps = speeds[speeds.Size() - 1].kbps;
    return true;
}

bool MultiDevice::GetMaxReadSpeed(uint32_t& kbps)
{
    return Smallest(kbps, [](MMDevice& d, uint32_t& v) { return d.GetMaxReadSpeed(v); });
}

bool MultiDevice::GetCurrentReadSpeed(uint32_t& kbps)
{
    return Smallest(kbps, [](MMDevice& d, uint32_t& v) { return d.GetCurrentReadSpeed(v); });
}

bool MultiDevice::GetCurrentWriteSpeed(uint32_t& kbps)
{
    uint32_t first = 0;
    for (std::size_t i = 0; i < m_drives.size(); ++i) {
        uint32_t speed = 0;
        if (!m_drives[i]->GetCurrentWriteSpeed(speed)) {
            m_mark = int(i);
            return false;
        }
        if (i == 0) {
            first = speed;
        } else if (DriveSpeed(speed) != DriveSpeed(first)) {
            Disagree(kNoCommonSpeedAscq);
            return false;
        }
    }
    kbps = first;
    return true;
}

// Keeps the speeds that the restricting drives share: {8, 16, 24} and {16, 24, 40} leave {16, 24}.
// If a drive fails, speeds may hold a partial result.
bool MultiDevice::SpeedIntersection(SpeedList& speeds, bool write)
{
    speeds.Clear();
    bool haveFirst = false;
    return AskEveryDrive([&](MMDevice& d, std::size_t) {
        SpeedList own;
        if (!(write ? d.GetWriteSpeeds(own) : d.GetReadSpeeds(own)))
            return false;
        if (own.Contains(DriveSpeed(kUnlimitedSpeed)))
            return true; // does not restrict the group
        // A separate flag is needed: the first restricting drive need not be the first in the
        // group, and an empty list may be the true intersection so far, which a later drive must
        // not refill.
        if (!haveFirst) {
            speeds = own;
            haveFirst = true;
            return true;
        }
        SpeedList common;
        for (DriveSpeed s : speeds)
            if (own.Contains(s))
                common.Insert(s);
        speeds = common;
        return true;
    });
}

bool MultiDevice::GetReadSpeeds(SpeedList& speeds)
{
    return SpeedIntersection(speeds, false);
}

bool MultiDevice::GetWriteSpeeds(SpeedList& speeds)
{
    return SpeedIntersection(speeds, true);
}

bool MultiDevice::SetWriteSpeed(uint32_t kbps)
{
    return ToEveryDrive([&](MMDevice& d) { return d.SetWriteSpeed(kbps); });
}

bool MultiDevice::SetReadSpeed(uint32_t kbps)
{
    return ToEveryDrive([&](MMDevice& d) { return d.SetReadSpeed(kbps); });
}

bool MultiDevice::GetDeviceInformation(DeviceInformation& info)
{
    return !m_drives.empty() && m_drives.front()->GetDeviceInformation(info);
}

bool MultiDevice::SetRegionalCode(int region)
{
    m_mark = -1;
    // Unlike ToEveryDrive, this goes on after a failure, so the remaining drives are still given
    // the region; with several failures the last one is marked.
    for (std::size_t i = 0; i < m_drives.size(); ++i)
        if (!m_drives[i]->SetRegionalCode(region))
            m_mark = int(i);
    return m_mark < 0;
}

bool MultiDevice::SetMediaChangeNotification(bool enable)
{
    for (auto& drive : m_drives)
        if (!drive->SetMediaChangeNotification(enable))
            return false;
    return true;
}

// Zero means success. A non-zero code ends the loop at once: earlier drives have already begun
// exclusive use, later ones have not been asked.
int MultiDevice::BeginExclusiveUse(TaskList& tasks)
{
    for (std::size_t i = 0; i < m_drives.size(); ++i)
        if (const int code = m_drives[i]->BeginExclusiveUse(tasks)) {
            m_mark = int(i);
            return code;
        }
    return 0;
}

int MultiDevice::EndExclusiveUse(TaskList& tasks)
{
    for (std::size_t i = 0; i < m_drives.size(); ++i)
        if (const int code = m_drives[i]->EndExclusiveUse(tasks)) {
            m_mark = int(i);
            return code;
        }
    return 0;
}

bool MultiDevice::GetEventStatusNotification(uint8_t, ScsiBuffer&)
{
    return false;
}

} // namespace DrvLib
