/*
 * Finds the machine's optical drives, keeps one of them selected and sends it SCSI commands.
 * ScanDevices resets the record and fills the drive list, by opening drive letters through the
 * storage layer or else by asking an ASPI layer about its addresses. SelectDeviceEntry then copies
 * one entry's address and letter into the record, and ExecSCSICommand sends each block over the
 * transport the scan settled on, leaving the sense data and error code in the record. A scan must
 * come before a selection and a selection before a command; otherwise the command ends with
 * kBlockError without being sent.
 */
#include "tools/multidrive/ScsiDevice.h"

#include "discformat/MmcOpcodes.h"
#include "platform/DriveString.h"
#include "tools/multidrive/AspiLibrary.h"
#include "tools/multidrive/CommandLog.h"
#include "tools/multidrive/CommandNames.h"
#include "tools/multidrive/MediumQueries.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace Multidrive {

using namespace Platform::Aspi;

namespace {

constexpr uint32_t kInquiryLength = 64;
// One limit serves every pass-through command: 12000 seconds is 3 hours 20 minutes.
constexpr uint32_t kPassThroughTimeoutSeconds = 12000;
constexpr char kFirstLetter = 'C';
constexpr char kLastLetter = 'Z';
// Lies above any ASCII letter, so a caller can tell it from a real one by testing for 128 and up.
constexpr uint8_t kNoLetterFound = 129;

// The completion an ASPI layer signals once it has filled a request in.
struct CompletionEvent {
    // The post record carries the event's own address as its context, so the event must stay in
    // place until the layer has signalled it. It lives on the sender's stack, which is why a
    // pending request is always waited for.
    AspiPostEvent post{&Signal, this};
    std::mutex mutex;
    std::condition_variable done;
    bool signalled = false;

    static void Signal(AspiPostEvent* self)
    {
        auto* event = static_cast<CompletionEvent*>(self->context);
        // Notifying with the mutex still held keeps Wait from returning, and its caller from
        // destroying the event, before notify_all is through.
        std::lock_guard lock(event->mutex);
        event->signalled = true;
        event->done.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return signalled; });
    }
};

void Log(TSCSIDevice& d, const std::string& text)
{
    if (d.fdbg)
        std::fputs(text.c_str(), d.fdbg);
}

std::string VolumePath(char letter)
{
    return std::string("\\\\.\\") + letter + ":";
}

// INQUIRY of 64 bytes into tmpBuffer.
void FillInquiry(TCommandBlock& block, uint8_t* buffer)
{
    std::memset(&block, 0, sizeof block);
    block.SRB_Flags = kAspiDataIn;
    block.SRB_BufLen = kInquiryLength;
    block.SRB_BufPointer = buffer;
    block.SRB_CDBLen = 6;
    block.SRB_SenseLen = kSenseLength;
    block.CDBByte[0] = Mmc::Inquiry;
    // The allocation length in the command equals SRB_BufLen, so the buffer passed in must hold at
    // least 64 bytes.
    block.CDBByte[4] = kInquiryLength;
}

struct InquiryTexts {
    std::string vendor, product, revision;
};

// Cuts the fixed fields of standard INQUIRY data: vendor in bytes 8 to 15, product in 16 to 31,
// revision in 32 to 35. They are padded, not terminated, so the lengths are given and the padding
// stays in the strings.
void TakeInquiryTexts(const uint8_t* data, InquiryTexts& texts)
{
    texts.vendor.assign(reinterpret_cast<const char*>(data + 8), 8);
    texts.product.assign(reinterpret_cast<const char*>(data + 16), 16);
    texts.revision.assign(reinterpret_cast<const char*>(data + 32), 4);
}

void SetName(TDeviceEntry& entry, const std::string& name)
{
    // A name that is too long is cut, leaving room for the terminating zero.
    const size_t n = std::min(name.size(), sizeof entry.name - 1);
    std::memcpy(entry.name, name.data(), n);
    entry.name[n] = 0;
}

std::string Format(const char* format, auto... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Carries an ASPI-style block over the pass-through. The drive is opened by letter on first use
// and stays open for later commands unless CloseFH is set. Sense data and target status are
// written to the block only when the command fails; after a success those fields hold whatever the
// caller put there.
uint8_t SPTIExecute(TSCSIDevice& d, TCommandBlock& block)
{
    if (!d.Handle) {
        d.Handle = d.Storage().Open(VolumePath(d.DriveLetter));
        if (!d.Handle) {
            d.LastWinError = errno;
            return block.SRB_Status = kBlockError;
        }
    }
    Platform::PassThroughRequest request;
    request.cdb = block.CDBByte;
    request.cdbLength = block.SRB_CDBLen;
    request.direction = (block.SRB_Flags & kAspiDataIn)    ? Platform::DataDirection::In
                        : (block.SRB_Flags & kAspiDataOut) ? Platform::DataDirection::Out
                                                           : Platform::DataDirection::None;
    request.data = block.SRB_BufPointer;
    request.dataLength = block.SRB_BufLen;
    request.timeoutSeconds = kPassThroughTimeoutSeconds;
    const Platform::PassThroughResult result = d.Handle->Execute(request);
    d.LastWinError = d.Handle->LastSystemError();
    if (Platform::CommandSucceeded(result)) {
        block.SRB_Status = kBlockDone;
    } else {
        block.SRB_Status = kBlockError;
        std::memcpy(block.SenseArea, result.sense, kSenseLength);
        block.SRB_TargStat = result.scsiStatus;
    }
    if (d.CloseFH && d.Handle)
        d.Handle.reset();
    return block.SRB_Status;
}

// Drives with an address go to the front of the list; those without one
// follow on host adapters of their own.
bool ScanPassThrough(TSCSIDevice& d)
{
    Platform::StorageLayer& storage = d.Storage();
    struct Found {
        TDeviceEntry entry;
        std::string tail;
    };
    std::vector<Found> front, back;
    InquiryTexts texts;
    int cdRomLetters = 0;
    for (char letter = kFirstLetter; letter <= kLastLetter; ++letter) {
        const auto type = storage.GetDriveType(Platform::DriveStringOf(letter));
        if (type != Platform::DriveType::CdRom) {
            Log(d, Format("%c: drive type %u\r\n", letter, unsigned(type)));
            continue;
        }
        // Counted before the open, so a CD-ROM letter that cannot be opened still makes the scan
        // report success, and ScanDevices then does not go on to the ASPI layer.
        ++cdRomLetters;
        auto handle = storage.Open(VolumePath(letter));
        if (!handle) {
            Log(d, "System Error Code: " + std::to_string(errno) + "\r\n");
            continue;
        }
        Found found{};
        found.entry.letter = letter;
        found.entry.deviceType = kCdRomDeviceType;
        const auto address = handle->GetScsiAddress();
        if (address) {
            found.entry.haId = address->port;
            found.entry.target = address->target;
            found.entry.lun = address->lun;
        }
        d.DriveLetter = letter;
        // The record borrows the handle for this one INQUIRY. SPTIExecute is called directly
        // because ExecSCSICommand would refuse: nothing is selected during a scan.
        d.Handle = std::move(handle);
        TCommandBlock block;
        FillInquiry(block, d.tmpBuffer.data());
        if (SPTIExecute(d, block) == kBlockDone && d.tmpBuffer[0] == kCdRomDeviceType)
            TakeInquiryTexts(d.tmpBuffer.data(), texts);
        found.tail = texts.vendor + " " + texts.product + " " + texts.revision + " ";
        SetName(found.entry, std::string(1, letter) + ": " + found.tail);
        d.Handle.reset();
        Log(d, Format("%c: drive type %u, %s\r\n", letter, unsigned(type), found.entry.name));
        (address ? front : back).push_back(found);
    }
    if (cdRomLetters == 0)
        return false;
    // Drives without an address get adapter numbers above the highest real one, so no two entries
    // share an address. With real adapters 0 and 2, the first such drive becomes 3:0:0 and the
    // next 4:0:0, and their names are rebuilt to show it.
    int nextAdapter = 0;
    for (const Found& f : front)
        nextAdapter = std::max(nextAdapter, f.entry.haId + 1);
    for (Found& f : back) {
        f.entry.haId = static_cast<uint8_t>(nextAdapter++);
        SetName(f.entry, Format("%d:%d:%d,%c: ", f.entry.haId, f.entry.target, f.entry.lun, f.entry.letter) + f.tail);
    }
    for (const auto* list : {&front, &back})
        for (const Found& f : *list)
            if (d.NoOfDevices < kMaxDevices)
                d.Devices[d.NoOfDevices++] = f.entry;
    d.ASPIInitialized = true;
    d.UsingSPTI = true;
    return true;
}

// Maps an ASPI address back to a drive letter by opening each letter and comparing the address its
// handle reports. The first match wins; without one the result is kNoLetterFound.
char FindDriveLetter(TSCSIDevice& d, uint8_t haId, uint8_t target, uint8_t lun)
{
    for (char letter = kFirstLetter; letter <= kLastLetter; ++letter) {
        auto handle = d.Storage().Open(VolumePath(letter));
        if (!handle)
            continue;
        const auto address = handle->GetScsiAddress();
        if (address && address->port == haId && address->target == target && address->lun == lun)
            return letter;
    }
    return static_cast<char>(kNoLetterFound);
}

// Probes the addresses of each host adapter with an INQUIRY and lists those that answer as CD-ROM
// drives. It returns true once the layer is loaded and usable, even when no drive was found, so
// callers must look at NoOfDevices.
bool ScanAspi(TSCSIDevice& d, std::string_view libraryPath)
{
    d.aspi = AspiLibrary::Load(libraryPath);
    if (!d.aspi)
        return false;
    if (d.aspi->SupportInfo() == 0)
        return false;
    d.ASPIInitialized = true;

    SRB_HAInquiry adapters{};
    adapters.SRB_Cmd = kAspiHostAdapterInquiry;
    d.aspi->Send(&adapters);
    // An adapter count of zero is replaced by 7, so the probe still runs.
    const uint8_t adapterCount = adapters.HA_Count ? adapters.HA_Count : 7;

    InquiryTexts texts;
    for (uint8_t ha = 0; ha < adapterCount; ++ha)
        for (uint8_t target = 0; target <= 7; ++target)
            for (uint8_t lun = 0; lun <= 6; ++lun) {
                if (d.NoOfDevices >= kMaxDevices)
                    return true;
                CompletionEvent event;
                TCommandBlock block;
                FillInquiry(block, d.tmpBuffer.data());
                block.SRB_Cmd = kAspiExecuteCommand;
                block.SRB_Flags = kAspiDataIn | kAspiEventNotify;
                block.SRB_HaId = ha;
                block.SRB_Target = target;
                block.SRB_Lun = lun;
                block.SRB_PostProc = &event.post;
                // The wait has to end before the block and event leave scope at the end of this
                // pass, since the layer still writes to both.
                if (d.aspi->Send(&block) == kAspiPending)
                    event.Wait();
                if (block.SRB_Status != kBlockDone || d.tmpBuffer[0] != kCdRomDeviceType)
                    continue;
                TakeInquiryTexts(d.tmpBuffer.data(), texts);
                TDeviceEntry& entry = d.Devices[d.NoOfDevices];
                entry = TDeviceEntry{};
                entry.haId = ha;
                entry.target = target;
                entry.lun = lun;
                entry.deviceType = kCdRomDeviceType;
                const char found = FindDriveLetter(d, ha, target, lun);
                // The cast matters where char is signed: 129 would be negative there and pass for
                // a letter.
                entry.letter = static_cast<uint8_t>(found) >= 128 ? '?' : found;
                d.srbdi = SRB_GetDiskInfo{};
                d.srbdi.SRB_Cmd = kAspiGetDiskInfo;
                d.srbdi.SRB_HaId = ha;
                d.srbdi.SRB_Target = target;
                d.srbdi.SRB_Lun = lun;
                d.aspi->Send(&d.srbdi);
                // The layer's "no drive" value (80h and up) names no letter.
                if (d.srbdi.SRB_Status == kBlockDone && d.srbdi.SRB_Int13HDriveInfo < 26)
                    entry.letter = static_cast<char>('A' + d.srbdi.SRB_Int13HDriveInfo);
                SetName(entry, Format("%d:%d:%d,%c: %s %s %s ", ha, target, lun, entry.letter, texts.vendor.c_str(),
                                      texts.product.c_str(), texts.revision.c_str()));
                ++d.NoOfDevices;
            }
    return true;
}

} // namespace

TSCSIDevice::TSCSIDevice() : HaID(kNoSelection), Target(kNoSelection), Lun(kNoSelection) {}

TSCSIDevice::~TSCSIDevice()
{
    CloseDriveHandle(*this);
}

bool ScanDevices(TSCSIDevice& d, bool noInternalAspi, std::string_view aspiLibraryPath, std::string_view logPath)
{
    // Only these four values outlive the reset below. Everything else, cbEraseDone and the
    // selection included, has to be set again after a scan.
    const bool burnProof = d.BurnProof;
    const bool finalizeDisc = d.FinalizeDisc;
    Platform::StorageLayer* storage = d.storage;
    IWaits* waits = d.waits;
    // The destructor closes the old log and drive handle, and the record is rebuilt at the same
    // address, so pointers to it held elsewhere stay usable.
    d.~TSCSIDevice();
    new (&d) TSCSIDevice();
    d.BurnProof = burnProof;
    d.FinalizeDisc = finalizeDisc;
    d.storage = storage;
    d.waits = waits;

    if (!logPath.empty()) {
        d.fdbg = std::fopen(std::string(logPath).c_str(), "wb");
        Log(d, "GetHavlVersion\r\n");
    }
    FillCommandNames(d.cn);
    d.NoOfDevices = 0;
    d.DoNotUseSPTI = noInternalAspi;
    if (!d.DoNotUseSPTI && ScanPassThrough(d))
        return true;
    return ScanAspi(d, aspiLibraryPath);
}

bool SelectDeviceEntry(TSCSIDevice& d, uint8_t index)
{
    // The old selection is dropped before the index is checked. After a bad index, commands fail
    // instead of going to the drive chosen earlier.
    d.HaID = d.Target = d.Lun = kNoSelection;
    d.DriveLetter = '?';
    d.DeviceType = kNoSelection;
    if (index >= d.NoOfDevices)
        return false;
    d.SelectedDevice = index;
    const TDeviceEntry& entry = d.Devices[index];
    d.HaID = entry.haId;
    d.Target = entry.target;
    d.Lun = entry.lun;
    d.DriveLetter = entry.letter;
    d.DeviceType = entry.deviceType;
    // Closing the previous drive's handle makes the next pass-through command open the new letter.
    d.Handle.reset();

    uint8_t inquiry[256] = {};
    TCommandBlock block;
    FillInquiry(block, inquiry);
    // Asks an ASPI layer to signal the event that ExecSCSICommand waits on when the request is
    // pending.
    block.SRB_Flags |= kAspiEventNotify;
    if (ExecSCSICommand(d, block) != kBlockDone) {
        ReadCapabilities(d);
        return false;
    }
    std::memcpy(d.Vendor, inquiry + 8, 8);
    d.Vendor[8] = 0;
    std::memcpy(d.ProductID, inquiry + 16, 16);
    d.ProductID[16] = 0;
    std::memcpy(d.ProductRev, inquiry + 32, 4);
    d.ProductRev[4] = 0;
    ReadCapabilities(d);
    return true;
}

// Fills in the address, sense length and completion record itself; the caller supplies the command
// bytes, buffer and flags. The call blocks until the command has ended, so the block may live on
// the caller's stack.
uint8_t ExecSCSICommand(TSCSIDevice& d, TCommandBlock& block)
{
    if (!d.ASPIInitialized || d.HaID == kNoSelection || d.Target == kNoSelection)
        return block.SRB_Status = kBlockError;
    CompletionEvent event;
    block.SRB_HaId = d.HaID;
    block.SRB_Target = d.Target;
    block.SRB_Lun = d.Lun;
    block.SRB_SenseLen = kSenseLength;
    block.SRB_Cmd = kAspiExecuteCommand;
    block.SRB_PostProc = &event.post;
    uint32_t sent;
    if (d.UsingSPTI) {
        sent = SPTIExecute(d, block);
    } else {
        sent = d.aspi->Send(&block);
        if (sent == kAspiPending)
            event.Wait();
    }
    // The event dies with this call, so the block must not keep pointing at it.
    block.SRB_PostProc = nullptr;
    if (d.fdbg)
        Log(d, CommandLogLine(d, block, d.waits->Now(), d.UsingSPTI));
    d.TargetBusy = sent != kAspiPending && sent != kBlockDone && block.SRB_TargStat == kTargetBusy;
    std::memcpy(&d.LastSenseInfo, block.SenseArea, sizeof d.LastSenseInfo);
    // Code and qualifier are packed into one word: 3Ah with 01h gives 3A01h. A code of zero leaves
    // the earlier DeviceError standing, so a later success does not wipe out the reason for a
    // failure.
    if (d.LastSenseInfo.AddSenseCode != 0)
        d.DeviceError = static_cast<uint16_t>(d.LastSenseInfo.AddSenseCode << 8 | d.LastSenseInfo.AddSenQual);
    return block.SRB_Status;
}

void CloseDriveHandle(TSCSIDevice& d)
{
    if (d.fdbg) {
        std::fclose(d.fdbg);
        d.fdbg = nullptr;
    }
    d.Handle.reset();
}

const char* DeviceName(const TSCSIDevice& d, uint8_t i)
{
    return i < d.NoOfDevices ? d.Devices[i].name : nullptr;
}

} // namespace Multidrive
