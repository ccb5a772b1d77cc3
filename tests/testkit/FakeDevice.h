// A device whose answers a test sets field by field. Operations named in
// `failing` return false with `failSense`; every other one succeeds with
// the configured answer. Writes can be held at a gate, failed at chosen
// addresses, kept for comparison or just counted.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/drive/device/MMDevice.h"
#include "engine/support/threads/KThread.h"

// Most operations run through Call, which logs the name, looks it up in failing and sets the sense
// data. Answer, Value and Fill add the copying of a configured answer, done only after Call
// succeeds. Write10 goes its own way through the gate and failWriteAt. The vectors calls, writes
// and readAddresses have no lock, so read them once the thread driving the device has finished;
// the atomic counters and Waiting can be polled while it runs.
class FakeDevice : public DrvLib::MMDevice {
public:
    // One successful Write10. The data is a copy of the buffer's full Length(), whatever count
    // says, so it stays valid after the caller reuses the buffer.
    struct WriteRecord {
        uint32_t lba;
        uint16_t count;
        std::vector<uint8_t> data;
    };

    explicit FakeDevice(const char* driveString) { descriptor.driveString = KString(driveString); }

    // ---- what the test sets
    DrvLib::DeviceDescriptor descriptor;
    // Entries are the exact strings the methods hand to Call, such as "ReadCD", plus "Write10". An
    // entry stays in force until the test removes it, and a name that no method uses simply never
    // matches.
    std::set<std::string> failing;
    // Sense key, ASC and ASCQ in that order. Keep the key nonzero: SetSense derives the completion
    // and target status from it.
    uint8_t failSense[3] = {0x03, 0x0C, 0x00};
    uint8_t medium = DrvLib::MediumType::DVDPlusRW;
    std::vector<uint8_t> readData; // answer of the data reads, repeated
    // READ(10) of one block at a listed address answers its bytes.
    std::map<uint32_t, std::vector<uint8_t>> blocks;
    uint8_t discInfo[DrvLib::kDiscInformationBytes] = {};
    uint8_t trackInfo[DrvLib::kTrackInformationBytes] = {};
    uint8_t senseAnswer[DrvLib::kRequestSenseBytes] = {};
    uint8_t writeParams[DrvLib::kWriteParamsPageBytes] = {};
    uint8_t recoveryParams[DrvLib::kErrorRecoveryPageBytes] = {};
    uint8_t inquiry[DrvLib::kInquiryBytes] = {};
    DrvLib::CapabilitiesRecord capabilities;
    uint64_t capabilityMask = 0;
    DrvLib::WriteCapabilities writeCapabilities;
    // GetMaxWriteSpeed answers the last entry of writeSpeeds, so list the fastest speed last. The
    // maximum read speed is a field of its own and does not follow readSpeeds.
    DrvLib::SpeedList readSpeeds, writeSpeeds;
    uint32_t maxReadSpeed = 0, currentReadSpeed = 0, currentWriteSpeed = 0;
    uint32_t formatBlocks = 0, formatBlockLength = 2048;
    uint8_t formatType = 0;
    uint32_t bufferSize = 0, bufferFree = 0;
    uint32_t lastLba = 0, blockLength = 2048;
    bool powActive = false;
    // Returned by both BeginExclusiveUse and EndExclusiveUse. Naming either one in failing changes
    // the sense data but not this code.
    int exclusiveCode = 0;
    // Turn off for jobs that write a lot, so their data is not held in memory; writeCount and
    // bytesWritten go on counting.
    bool keepWrites = true;
    // Blocks whose write fails (with failSense); each entry fails once
    // per listing, so list an address several times to fail it again.
    std::multiset<uint32_t> failWriteAt;

    // ---- what the test reads
    std::vector<std::string> calls;      // every operation but the writes
    std::vector<WriteRecord> writes;     // when keepWrites
    std::vector<uint32_t> readAddresses; // of every READ(10)
    // Counts successful writes only. It is raised after the gate and the failure check, so a held
    // or failed write does not show.
    std::atomic<uint32_t> writeCount{0};
    std::atomic<uint64_t> bytesWritten{0};

    // A write held at the closed gate goes through once the job thread
    // writing it is asked to stop.
    std::atomic<bool> gateOpensOnCancel{false};

    // Holds every write at the gate until OpenGate.
    void CloseGate()
    {
        std::lock_guard<std::mutex> lock(m_gateLock);
        m_gateClosed = true;
    }
    void OpenGate()
    {
        {
            // The inner scope releases the lock before the notification, so a woken writer does
            // not run straight into a mutex still held here.
            std::lock_guard<std::mutex> lock(m_gateLock);
            m_gateClosed = false;
        }
        m_gateOpened.notify_all();
    }
    // Writes waiting at the gate right now.
    int Waiting()
    {
        // A write that finds the gate open raises and lowers the count under a single hold of this
        // lock, so it is never seen here. A nonzero result therefore means a write is really being
        // held.
        std::lock_guard<std::mutex> lock(m_gateLock);
        return m_waiting;
    }

    // Points at the device's own buffer, which the next operation overwrites; copy the bytes to
    // compare them later.
    const uint8_t* GetSenseData() override { return m_sense; }
    DrvLib::StatusTriple GetLastStatus() override { return m_status; }
    const DrvLib::DeviceDescriptor& GetDescriptor() override { return descriptor; }
    DrvLib::Driver* GetDriver() override { return nullptr; }
    void Refresh() override { Call("Refresh"); }
    KString& GetDriveLetter(KString& out) override { return out = descriptor.driveString; }
    bool TestUnitReady(uint32_t) override { return Call("TestUnitReady"); }
    bool LoadMedium(bool) override { return Call("LoadMedium"); }
    bool Blank(uint8_t) override { return Call("Blank"); }
    bool GetWriteParams(uint8_t page[DrvLib::kWriteParamsPageBytes]) override
    {
        // The size has to come from the field: the page parameter is a pointer despite its array
        // notation, and sizeof on it would give the pointer's size.
        return Answer("GetWriteParams", page, writeParams, sizeof writeParams);
    }
    bool SetWriteParams(const uint8_t*) override { return Call("SetWriteParams"); }
    bool GetErrorRecoveryParams(uint8_t page[DrvLib::kErrorRecoveryPageBytes]) override
    {
        return Answer("GetErrorRecoveryParams", page, recoveryParams, sizeof recoveryParams);
    }
    bool SetErrorRecoveryParams(const uint8_t*) override { return Call("SetErrorRecoveryParams"); }
    bool CloseTrackSession(bool) override { return Call("CloseTrackSession"); }
    bool CloseTrackDVD(uint8_t, uint16_t) override { return Call("CloseTrackDVD"); }
    bool RequestSense(uint8_t block[DrvLib::kRequestSenseBytes]) override
    {
        return Answer("RequestSense", block, senseAnswer, sizeof senseAnswer);
    }
    bool ReadTOC(uint8_t, DrvLib::ScsiBuffer& buffer, uint8_t, bool, uint8_t) override
    {
        return Fill("ReadTOC", buffer);
    }
    bool ReadDiscInformation(uint8_t block[DrvLib::kDiscInformationBytes]) override
    {
        return Answer("ReadDiscInformation", block, discInfo, sizeof discInfo);
    }
    bool ReadTrackInformation(uint32_t, uint8_t block[DrvLib::kTrackInformationBytes], uint8_t) override
    {
        // Answer leaves the output untouched on failure, so the block has to be cleared before the
        // call.
        if (failing.count("ReadTrackInformation"))
            std::memset(block, 0, DrvLib::kTrackInformationBytes); // as a drive's failed read leaves it
        return Answer("ReadTrackInformation", block, trackInfo, sizeof trackInfo);
    }
    // The block count is required, while length and type may be null. On failure none of the three
    // is written.
    bool GetFormatCapacity(uint32_t& blocks, uint32_t* length, uint8_t* type) override
    {
        if (!Call("GetFormatCapacity"))
            return false;
        blocks = formatBlocks;
        if (length)
            *length = formatBlockLength;
        if (type)
            *type = formatType;
        return true;
    }
    bool ReadBufferCapacity(uint32_t* size, uint32_t* free) override
    {
        if (!Call("ReadBufferCapacity"))
            return false;
        if (size)
            *size = bufferSize;
        if (free)
            *free = bufferFree;
        return true;
    }
    bool FlushCache(uint32_t, bool) override { return Call("FlushCache"); }
    // Either output may be null. lastLba is the address handed out as it stands, with no
    // adjustment to or from a block count.
    bool ReadCapacity(uint32_t* lba, uint32_t* length) override
    {
        if (!Call("ReadCapacity"))
            return false;
        if (lba)
            *lba = lastLba;
        if (length)
            *length = blockLength;
        return true;
    }
    bool ReserveTrack(uint32_t, bool) override { return Call("ReserveTrack"); }
    bool Read10(uint32_t lba, uint16_t, DrvLib::ScsiBuffer& buffer) override
    {
        // Recorded before the failure check, so failed reads appear here too.
        readAddresses.push_back(lba);
        // The lookup goes by start address alone. A listed address takes precedence over readData,
        // and an address inside a longer read is not looked up.
        auto block = blocks.find(lba);
        if (block == blocks.end())
            return Fill("Read10", buffer);
        if (!Call("Read10"))
            return false;
        // The smaller of the two sizes bounds the copy: 16 listed bytes read into a 2048-byte
        // buffer change its first 16 bytes and leave the rest as it was.
        std::memcpy(buffer.Data(), block->second.data(), std::min<std::size_t>(buffer.Length(), block->second.size()));
        return true;
    }
    bool ReadCD(uint32_t, uint16_t, uint8_t, uint8_t, DrvLib::ScsiBuffer& buffer) override
    {
        return Fill("ReadCD", buffer);
    }
    bool ReadSubChannel(uint8_t, uint8_t, DrvLib::ScsiBuffer& buffer) override
    {
        return Fill("ReadSubChannel", buffer);
    }
    bool SendOPC() override { return Call("SendOPC"); }
    bool ReadDVDStructure(uint8_t, uint8_t, uint8_t, DrvLib::ScsiBuffer& buffer) override
    {
        return Fill("ReadDVDStructure", buffer);
    }
    bool SendDVDStructure(uint8_t, DrvLib::ScsiBuffer&) override { return Call("SendDVDStructure"); }
    bool Inquiry(uint8_t block[DrvLib::kInquiryBytes]) override
    {
        return Answer("Inquiry", block, inquiry, sizeof inquiry);
    }
    bool LockMedium(bool) override { return Call("LockMedium"); }
    // Passes the gate first, then the failure check, and only then counts and records. A test can
    // thus hold a write, change failWriteAt or failing while it waits, and have the change apply
    // to that write.
    bool Write10(uint32_t lba, uint16_t count, DrvLib::ScsiBuffer& buffer) override
    {
        {
            // The wait needs a unique_lock because it releases the mutex while sleeping; otherwise
            // OpenGate and Waiting could not get in.
            std::unique_lock<std::mutex> lock(m_gateLock);
            ++m_waiting;
            // A cancel does not notify the gate, so the wait looks again now
            // and then.
            while (m_gateClosed && !(gateOpensOnCancel && KThread::CurrentCancelRequested()))
                m_gateOpened.wait_for(lock, std::chrono::milliseconds(1));
            // The wait has taken the mutex again by now, so the count is still changed under the
            // lock.
            --m_waiting;
        }
        // Finds the lowest listed address inside the written range. A write of 16 blocks at 100
        // covers 100 to 115, so an entry of 115 fails it and 116 does not. A count of 0 is treated
        // as one block.
        auto at = std::find_if(failWriteAt.begin(), failWriteAt.end(),
                               [&](uint32_t bad) { return bad >= lba && bad < lba + std::max<uint32_t>(count, 1); });
        if (at != failWriteAt.end() || failing.count("Write10")) {
            // Erasing by iterator removes one entry; erasing by value would drop every listing of
            // the address and lose the repeated failures. A write covering two listed addresses
            // uses up only the lower one.
            if (at != failWriteAt.end())
                failWriteAt.erase(at);
            SetSense(failSense[0], failSense[1], failSense[2]);
            return false;
        }
        SetSense(0, 0, 0);
        ++writeCount;
        bytesWritten += buffer.Length();
        if (keepWrites)
            writes.push_back({lba, count, std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Length())});
        return true;
    }
    bool SendCueSheet(DrvLib::CueSheet&) override { return Call("SendCueSheet"); }
    bool Rewind() override { return Call("Rewind"); }
    bool FormatUnit(const DrvLib::FormatUnitList&) override { return Call("FormatUnit"); }
    bool GetCDDVDCapabilities(DrvLib::CapabilitiesRecord& record) override
    {
        if (!Call("GetCDDVDCapabilities"))
            return false;
        record = capabilities;
        return true;
    }
    bool IsPOWActive() override
    {
        // The result of Call is ignored because the return value is the answer itself. Listing
        // this operation in failing changes only the sense data.
        Call("IsPOWActive");
        return powActive;
    }
    bool WaitForReady(uint32_t, uint32_t) override { return Call("WaitForReady"); }
    KString& GetName(KString& out) override { return out = descriptor.driveString; }
    DrvLib::MediumType GetMediumType() override
    {
        Call("GetMediumType");
        return medium;
    }
    bool GetCapabilities(uint64_t& mask, uint64_t wanted) override
    {
        if (!Call("GetCapabilities"))
            return false;
        // Only the bits asked for come back: a capabilityMask of 0x6 with wanted 0x3 gives 0x2.
        mask = capabilityMask & wanted;
        return true;
    }
    bool GetWriteCapabilities(DrvLib::WriteCapabilities& out) override
    {
        if (!Call("GetWriteCapabilities"))
            return false;
        out = writeCapabilities;
        return true;
    }
    bool GetMaxWriteSpeed(uint32_t& kbps) override
    {
        if (!Call("GetMaxWriteSpeed"))
            return false;
        // An empty list answers 0 and still succeeds; the check also keeps Size() - 1 from
        // reaching below the first entry.
        kbps = writeSpeeds.IsEmpty() ? 0 : writeSpeeds[writeSpeeds.Size() - 1].kbps;
        return true;
    }
    bool GetMaxReadSpeed(uint32_t& kbps) override { return Value("GetMaxReadSpeed", kbps, maxReadSpeed); }
    bool GetCurrentReadSpeed(uint32_t& kbps) override { return Value("GetCurrentReadSpeed", kbps, currentReadSpeed); }
    bool GetCurrentWriteSpeed(uint32_t& kbps) override
    {
        return Value("GetCurrentWriteSpeed", kbps, currentWriteSpeed);
    }
    bool GetReadSpeeds(DrvLib::SpeedList& speeds) override
    {
        if (!Call("GetReadSpeeds"))
            return false;
        speeds = readSpeeds;
        return true;
    }
    bool GetWriteSpeeds(DrvLib::SpeedList& speeds) override
    {
        if (!Call("GetWriteSpeeds"))
            return false;
        speeds = writeSpeeds;
        return true;
    }
    bool SetWriteSpeed(uint32_t) override { return Call("SetWriteSpeed"); }
    bool SetReadSpeed(uint32_t) override { return Call("SetReadSpeed"); }
    bool GetDeviceInformation(DrvLib::DeviceInformation&) override { return Call("GetDeviceInformation"); }
    bool SetRegionalCode(int) override { return Call("SetRegionalCode"); }
    bool SetMediaChangeNotification(bool) override { return Call("SetMediaChangeNotification"); }
    int BeginExclusiveUse(TaskList&) override
    {
        Call("BeginExclusiveUse");
        return exclusiveCode;
    }
    int EndExclusiveUse(TaskList&) override
    {
        Call("EndExclusiveUse");
        return exclusiveCode;
    }
    bool GetEventStatusNotification(uint8_t, DrvLib::ScsiBuffer&) override
    {
        return Call("GetEventStatusNotification");
    }

private:
    // Builds fixed-format SCSI sense data, with the key in byte 2, ASC in byte 12 and ASCQ in byte
    // 13, and sets the matching status. Clearing the block first keeps nothing of the previous
    // operation.
    void SetSense(uint8_t key, uint8_t asc, uint8_t ascq)
    {
        std::memset(m_sense, 0, sizeof m_sense);
        m_sense[0] = 0x70;
        m_sense[2] = key;
        m_sense[12] = asc;
        m_sense[13] = ascq;
        m_status.completion = key ? DrvLib::kCompletionError : DrvLib::kCompletionDone;
        // A nonzero key goes with the SCSI check condition status, a zero key with good status.
        m_status.target = key ? 0x02 : 0x00;
    }
    // Logs the name before deciding the outcome, so calls holds failed operations as well. Success
    // clears the sense data, which therefore describes the latest operation rather than the latest
    // failure.
    bool Call(const char* name)
    {
        calls.push_back(name);
        if (failing.count(name)) {
            SetSense(failSense[0], failSense[1], failSense[2]);
            return false;
        }
        SetSense(0, 0, 0);
        return true;
    }
    // The caller's block must hold at least size bytes. It is left untouched when the operation
    // fails.
    bool Answer(const char* name, uint8_t* out, const uint8_t* answer, std::size_t size)
    {
        if (!Call(name))
            return false;
        std::memcpy(out, answer, size);
        return true;
    }
    bool Value(const char* name, uint32_t& out, uint32_t value)
    {
        if (!Call(name))
            return false;
        out = value;
        return true;
    }
    // Fills the buffer's whole Length(), starting readData over as often as needed: {1, 2, 3} into
    // 5 bytes gives 1, 2, 3, 1, 2. With readData empty the call succeeds and leaves the buffer as
    // it was, which also avoids a modulo by zero.
    bool Fill(const char* name, DrvLib::ScsiBuffer& buffer)
    {
        if (!Call(name))
            return false;
        for (uint32_t i = 0; i < buffer.Length() && !readData.empty(); ++i)
            buffer.Data()[i] = readData[i % readData.size()];
        return true;
    }

    uint8_t m_sense[DrvLib::kRequestSenseBytes] = {};
    DrvLib::StatusTriple m_status;
    // Guards m_gateClosed and m_waiting only. Write10 lets go of it before it touches failWriteAt,
    // the sense data or the records.
    std::mutex m_gateLock;
    std::condition_variable m_gateOpened;
    bool m_gateClosed = false;
    int m_waiting = 0;
};
