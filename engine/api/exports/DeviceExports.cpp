// Drive lists and selection, readiness, tray, lock, device information and
// capabilities.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/api/TextOut.h"
#include "engine/api/exports/DeviceTarget.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/support/public/kestrom.h"
#include "engine/drive/commands/SenseCode.h"

using namespace RavIZA;

namespace {

// One name per slot of KESTROM_DEVICE_NAME_CHARS characters. *count holds
// the caller's slot count on entry and the name count on return; 26 when
// the names did not all fit. A null buffer only counts.
int32_t PutNameSlots(const std::vector<KString>& names, char16_t* buffer, int32_t* count)
{
    // Must be read before the next line overwrites *count. A null buffer or a negative count gives
    // zero slots, so a negative value never turns into a huge unsigned one.
    const auto slots = buffer ? static_cast<std::size_t>(*count > 0 ? *count : 0) : 0u;
    *count = static_cast<int32_t>(names.size());
    // *count already holds the total, not the number written. With three names and two slots the
    // first two are written, *count is 3 and the result is ErrBufferTooSmall, so the host knows
    // how many slots to bring next time.
    for (std::size_t i = 0; i < names.size() && i < slots; ++i)
        PutFixedText(names[i], buffer + i * KESTROM_DEVICE_NAME_CHARS, KESTROM_DEVICE_NAME_CHARS);
    // The buffer test keeps a pure count query from being reported as too small. A real buffer
    // with a count of 0 does get the error as soon as there is one name.
    return buffer && names.size() > slots ? ErrBufferTooSmall : ErrNone;
}

// Shared tail of the two single-name getters. *length is the only size passed along with the
// buffer, so a call without it is refused.
int32_t PutDeviceName(const KString& name, char16_t* buffer, int32_t* length)
{
    if (!length)
        return ErrBadParameter;
    // An empty name means there is no drive to report. It is answered as ErrGeneral before buffer
    // or *length is touched, so both keep the caller's values.
    if (name.IsEmpty())
        return ErrGeneral;
    return PutText(TextOut::CapacityInLengthOut, name, buffer, length);
}

// A selection change by name.
template <class Change>
int32_t Select(const char16_t* name, Change change)
{
    // The change runs inside CallWhenIdle, so a running job refuses it, and the device manager's
    // own code is passed back unmapped. The name is not tested here; it goes through Wide as it
    // is.
    return Export(
        [&](Orbisk& engine) { return engine.CallWhenIdle([&] { return change(engine.Devices(), Wide(name)); }); });
}

} // namespace

// Meant to be called twice: once with a null buffer to learn the count, then with room for count *
// KESTROM_DEVICE_NAME_CHARS characters. If the list has grown in between, the second call reports
// the new count with ErrBufferTooSmall.
KESTROM_API int32_t GetDevices(char16_t* buffer, int32_t* count, int32_t writersOnly)
{
    return Export([&](Orbisk& engine) {
        // Checked outside CallWhenIdle, so a missing count is reported as a bad parameter even
        // while a job runs. The cast is needed because a lambda without a declared return type
        // must have the same type in each return.
        if (!count)
            return static_cast<int>(ErrBadParameter);
        return engine.CallWhenIdle(
            [&] { return PutNameSlots(engine.Devices().GetDeviceNames(Flag(writersOnly)), buffer, count); });
    });
}

// Uses the same slot layout and count rules as GetDevices, over the names from GetBurnDeviceNames.
KESTROM_API int32_t GetBurnDevices(char16_t* buffer, int32_t* count)
{
    return Export([&](Orbisk& engine) {
        if (!count)
            return static_cast<int>(ErrBadParameter);
        return engine.CallWhenIdle([&] { return PutNameSlots(engine.Devices().GetBurnDeviceNames(), buffer, count); });
    });
}

KESTROM_API int32_t GetBurnDevice(char16_t* buffer, int32_t* length)
{
    return Export([&](Orbisk& engine) {
        // The missing-length check sits in PutDeviceName, inside the idle call, so here a running
        // job is reported ahead of a bad argument.
        return engine.CallWhenIdle([&] { return PutDeviceName(engine.Devices().GetBurnDeviceName(), buffer, length); });
    });
}

KESTROM_API int32_t GetReadDevice(char16_t* buffer, int32_t* length)
{
    return Export([&](Orbisk& engine) {
        return engine.CallWhenIdle([&] { return PutDeviceName(engine.Devices().GetReadDeviceName(), buffer, length); });
    });
}

KESTROM_API int32_t SetBurnDevice(const char16_t* name)
{
    return Select(name, [](DeviceManager& devices, const KString& text) { return devices.SetBurnDevice(text); });
}

KESTROM_API int32_t AddBurnDevice(const char16_t* name)
{
    return Select(name, [](DeviceManager& devices, const KString& text) { return devices.AddBurnDevice(text); });
}

KESTROM_API int32_t RemoveBurnDevice(const char16_t* name)
{
    return Select(name, [](DeviceManager& devices, const KString& text) { return devices.RemoveBurnDevice(text); });
}

KESTROM_API int32_t SetReadDevice(const char16_t* name)
{
    return Select(name, [](DeviceManager& devices, const KString& text) { return devices.SetReadDevice(text); });
}

// Goes through Call, not CallWhenIdle, so unlike the name lists it does not ask for an idle
// engine. The number is that of the burn devices, not of every drive found.
KESTROM_API int32_t GetActiveDevicesCount(int32_t* count)
{
    return Export([&](Orbisk& engine) {
        if (!count)
            return static_cast<int>(ErrBadParameter);
        return engine.Call([&] {
            *count = engine.Devices().GetBurnDeviceCount();
            return static_cast<int>(ErrNone);
        });
    });
}

KESTROM_API int32_t RescanDevices(void)
{
    return Export([&](Orbisk& engine) {
        // ResetSelection answers true on failure, so the condition reads the opposite way from the
        // drive commands below, where true means success.
        return engine.CallWhenIdle([&] { return engine.Devices().ResetSelection() ? ErrNotAllowed : ErrNone; });
    });
}

KESTROM_API int32_t SetASPI(int32_t interfaceMode)
{
    return Export([&](Orbisk& engine) {
        // A nonzero answer from Rescan means failure and is flattened to ErrNotAllowed; its exact
        // value does not reach the host. The mode is passed on without a range check here.
        return engine.Call([&] { return engine.Devices().Rescan(interfaceMode) ? ErrNotAllowed : ErrNone; });
    });
}

KESTROM_API int32_t GetASPI(int32_t* interfaceMode)
{
    return Export([&](Orbisk& engine) {
        if (!interfaceMode)
            return static_cast<int>(ErrBadParameter);
        // The manager receives the caller's variable by reference, which is why the null test has
        // to come first. Its result code is returned as it is.
        return engine.Call([&] { return engine.Devices().GetInterfaceMode(*interfaceMode); });
    });
}

KESTROM_API int32_t EnableImageDevice(int32_t enable)
{
    return Export([&](Orbisk& engine) {
        // As with the rescan calls, a true answer is the failure case.
        return engine.CallWhenIdle(
            [&] { return engine.Devices().EnableImageDevice(Flag(enable)) ? ErrNotAllowed : ErrNone; });
    });
}

KESTROM_API int32_t EnableMCNDisabling(int32_t enable)
{
    return Export([&](Orbisk& engine) {
        // The setter reports nothing, so once the idle call lets it run the result is ErrNone.
        return engine.CallWhenIdle([&] {
            engine.Devices().EnableMCNDisabling(Flag(enable));
            return ErrNone;
        });
    });
}

namespace {

// Makes *ready a three-way answer: 1 ready, 0 not ready, 255 not known because the call itself
// failed. The pointer must already have been checked by the caller.
int32_t ReadyResult(int32_t result, uint8_t* ready)
{
    if (result != ErrNone)
        *ready = 255;
    return result;
}

// The returned lambda runs after this function has ended, so it must capture the pointer by value;
// a reference to the parameter would dangle.
auto ReadyCheck(uint8_t* ready)
{
    // A drive that is not ready is a valid answer, not an error: it gives 0 with ErrNone, and
    // ReadyResult then leaves the 0 alone.
    return [ready](DrvLib::MMDevice& device) {
        *ready = device.TestUnitReady(Orbisk::kReadyTimeoutMs) ? 1 : 0;
        return static_cast<int>(ErrNone);
    };
}

} // namespace

KESTROM_API int32_t IsDeviceReady(int32_t device, uint8_t* ready)
{
    return Export([&](Orbisk& engine) {
        if (!ready)
            return static_cast<int>(ErrBadParameter);
        // needsMedium is false on purpose: with true, a drive without a ready medium would end in
        // 23 and 255 instead of ErrNone and 0. A bad index gives 3, with *ready set to 255.
        return ReadyResult(engine.WithDevice(device, false, ReadyCheck(ready)), ready);
    });
}

KESTROM_API int32_t DAIsDeviceReady(const char16_t* name, uint8_t* ready)
{
    return Export([&](Orbisk& engine) {
        // This refusal returns before ReadyResult, so a null name leaves *ready as it was instead
        // of setting it to 255.
        if (!name || !ready)
            return static_cast<int>(ErrBadParameter);
        return ReadyResult(engine.WithNamedDevice(Wide(name), false, ReadyCheck(ready)), ready);
    });
}

// Hands out the name that failures such as a refused session close leave behind through
// BlameDevice. Here the capacity is passed by value, so the host gets no needed length back.
KESTROM_API int32_t GetErrorDeviceName(char16_t* buffer, int32_t capacity)
{
    return Export([&](Orbisk& engine) {
        // Tested before the name is taken from the engine, so a call with no room does not touch
        // the stored name. The code is ErrNotAllowed, where most null checks here use
        // ErrBadParameter.
        if (!buffer || capacity < 1)
            return ErrNotAllowed;
        PutFixedText(engine.TakeErrorDeviceName(), buffer, capacity);
        return ErrNone;
    });
}

// ---- Tray, lock, session and region ----

namespace {

// A drive command whose failure gives the code its sense data maps to.
// The tray commands take a missing name as an empty one, which names no
// drive (1); the others refuse it (2).
enum class NameCheck { Required, EmptyWhenMissing };

// Common path of the lock, tray and region exports. The command returns true for success; on false
// the result is taken from the sense data of the drive.
template <class Command>
int32_t DriveCommand(DeviceTarget target, Command command, NameCheck check = NameCheck::Required)
{
    return Export([&](Orbisk& engine) {
        // Missing is true only for a by-name target with a null name, so index targets pass this
        // test whatever the mode.
        if (check == NameCheck::Required && target.Missing())
            return static_cast<int>(ErrBadParameter);
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            // The sense data must be read from the same open device right after the failed
            // command, before another command can replace it.
            return command(device) ? static_cast<int>(ErrNone) : DrvLib::ErrorCodeFromDeviceSense(device);
        });
    });
}

// Captures lock by value because the lambda is run by DriveCommand after this function has
// returned.
auto Locking(int32_t lock)
{
    return [lock](DrvLib::MMDevice& device) { return device.LockMedium(Flag(lock)); };
}

bool OpenTray(DrvLib::MMDevice& device)
{
    // The argument is true to open the tray and false to close it, which the name LoadMedium does
    // not suggest.
    return device.LoadMedium(true);
}

bool CloseTray(DrvLib::MMDevice& device)
{
    return device.LoadMedium(false);
}

// Differs from DriveCommand in two ways: a failure is ErrGeneral with the drive named, not a code
// from sense data, and a null name is not refused up front but looked up like an empty one.
int32_t CloseSessionOn(DeviceTarget target)
{
    return Export([&](Orbisk& engine) {
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            if (device.CloseTrackSession(true))
                return static_cast<int>(ErrNone);
            // Stores the drive's name before the error is returned, so that the host can ask for
            // it with GetErrorDeviceName.
            BlameDevice(engine, device);
            return static_cast<int>(ErrGeneral);
        });
    });
}

int32_t SetRegionOn(DeviceTarget target, int32_t region)
{
    // Accepts 1 to 6; 0 and 7 are both refused before any drive is opened. The refusal still goes
    // through Export, so it is reported through the same frame as other results.
    if (region < 1 || region > 6)
        return Export([&](Orbisk&) { return static_cast<int>(ErrBadParameter); });
    return DriveCommand(target, [region](DrvLib::MMDevice& device) { return device.SetRegionalCode(region); });
}

} // namespace

KESTROM_API int32_t LockMedium(int32_t device, int32_t lock)
{
    return DriveCommand(DeviceTarget::ByIndex(device), Locking(lock));
}

KESTROM_API int32_t DALockMedium(const char16_t* name, int32_t lock)
{
    // Uses the default NameCheck, so a null name is a bad parameter here, unlike in the by-name
    // tray calls.
    return DriveCommand(DeviceTarget::ByName(name), Locking(lock));
}

KESTROM_API int32_t EjectDevice(int32_t device)
{
    return DriveCommand(DeviceTarget::ByIndex(device), OpenTray);
}

KESTROM_API int32_t DAEjectDevice(const char16_t* name)
{
    return DriveCommand(DeviceTarget::ByName(name), OpenTray, NameCheck::EmptyWhenMissing);
}

KESTROM_API int32_t CloseDevice(int32_t device)
{
    return DriveCommand(DeviceTarget::ByIndex(device), CloseTray);
}

KESTROM_API int32_t DACloseDevice(const char16_t* name)
{
    return DriveCommand(DeviceTarget::ByName(name), CloseTray, NameCheck::EmptyWhenMissing);
}

KESTROM_API int32_t CloseSession(int32_t device)
{
    return CloseSessionOn(DeviceTarget::ByIndex(device));
}

KESTROM_API int32_t DACloseSession(const char16_t* name)
{
    return CloseSessionOn(DeviceTarget::ByName(name));
}

KESTROM_API int32_t SetRegionalCode(int32_t device, int32_t region)
{
    return SetRegionOn(DeviceTarget::ByIndex(device), region);
}

KESTROM_API int32_t DASetRegionalCode(const char16_t* name, int32_t region)
{
    return SetRegionOn(DeviceTarget::ByName(name), region);
}

// ---- Device information ----

namespace {

// A narrow descriptor text into a wide buffer of `capacity` characters,
// terminated, not trimmed.
void PutDescriptorText(const char* text, std::size_t length, char16_t* buffer, std::size_t capacity)
{
    // After the loop i is the index for the terminator, which is written in every case, so
    // capacity must be at least 1. A capacity of 9 leaves at most 8 characters of text.
    std::size_t i = 0;
    // The length test is needed because a field that is full may have no terminator. The cast
    // keeps bytes from 0x80 up positive: 0xE9 becomes 0x00E9, where a signed char would give
    // 0xFFE9.
    for (; i + 1 < capacity && i < length && text[i]; ++i)
        buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[i] = u'\0';
}

// Text fields are copied as bytes: both records are packed, so a field may
// sit where no char16_t reference may point.
void CopyUnits(const void* from, std::size_t fromBytes, void* to, std::size_t toBytes)
{
    // The smaller size wins. A longer source is cut without a terminator being added, and a
    // shorter one leaves the rest of the target as it was, which ToExportRecord has zeroed.
    std::memcpy(to, from, std::min(fromBytes, toBytes));
}

// The drive's record as hosts get it: the same fields, reserved bytes zero.
void ToExportRecord(const DrvLib::DeviceInformation& from, DeviceInformation& to)
{
    // Must come first: it clears the reserved bytes and the tails of text fields that the copies
    // below do not fill.
    std::memset(&to, 0, sizeof to);
    // The sizes are byte counts and are right only while both fields are true arrays; with a
    // pointer, sizeof would give the pointer's size.
    CopyUnits(from.name, sizeof from.name, to.Name, sizeof to.Name);
    CopyUnits(from.revision, sizeof from.revision, to.Revision, sizeof to.Revision);
    to.RegionCode = from.regionCode;
    to.RegionChangesLeft = from.regionChangesLeft;
    CopyUnits(from.loaderType, sizeof from.loaderType, to.LoaderType, sizeof to.LoaderType);
    CopyUnits(from.connectionInterface, sizeof from.connectionInterface, to.ConnectionInterface,
              sizeof to.ConnectionInterface);
    CopyUnits(from.physicalInterface, sizeof from.physicalInterface, to.PhysicalInterface, sizeof to.PhysicalInterface);
    to.VolumeLevels = from.volumeLevels;
    to.BufferSizeKB = from.bufferSizeKB;
    CopyUnits(from.serialNumber, sizeof from.serialNumber, to.SerialNumber, sizeof to.SerialNumber);
    to.ReadRetryCount = from.readRetryCount;
    to.VendorResetsLeft = from.vendorResetsLeft;
    to.FirmwareDate = from.firmwareDate;
    to.TransferMode = from.ataTransferMode;
}

int32_t DescriptorTextsOn(DeviceTarget target, char16_t* vendor, char16_t* product, char16_t* revision)
{
    return Export([&](Orbisk& engine) {
        if (target.Missing() || !vendor || !product || !revision)
            return static_cast<int>(ErrBadParameter);
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            // The descriptor is only a reference into the open device, so the texts are copied out
            // before the body returns.
            const DrvLib::DeviceDescriptor& descriptor = device.GetDescriptor();
            // The host passes no sizes, so its buffers must hold at least 9, 17 and 5 characters,
            // terminators included: 8, 16 and 4 characters of text.
            PutDescriptorText(descriptor.vendor, sizeof descriptor.vendor, vendor, 9);
            PutDescriptorText(descriptor.product, sizeof descriptor.product, product, 17);
            PutDescriptorText(descriptor.revision, sizeof descriptor.revision, revision, 5);
            return static_cast<int>(ErrNone);
        });
    });
}

// The DA twin checks only the record: a missing name matches no drive (1).
int32_t DeviceInformationOn(DeviceTarget target, DeviceInformation* info)
{
    return Export([&](Orbisk& engine) {
        if (!info)
            return static_cast<int>(ErrBadParameter);
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            DrvLib::DeviceInformation found;
            // Zeroed first, so fields the drive query does not fill reach the host as zero and not
            // as stack contents.
            std::memset(&found, 0, sizeof found);
            // Returns before *info is written, so a failed query leaves the host's record
            // unchanged.
            if (!device.GetDeviceInformation(found))
                return DrvLib::ErrorCodeFromDeviceSense(device);
            ToExportRecord(found, *info);
            return static_cast<int>(ErrNone);
        });
    });
}

} // namespace

KESTROM_API int32_t GetDeviceInformation(int32_t device, char16_t* vendor, char16_t* product, char16_t* revision)
{
    return DescriptorTextsOn(DeviceTarget::ByIndex(device), vendor, product, revision);
}

KESTROM_API int32_t DAGetDeviceInformation(const char16_t* name, char16_t* vendor, char16_t* product,
                                           char16_t* revision)
{
    return DescriptorTextsOn(DeviceTarget::ByName(name), vendor, product, revision);
}

KESTROM_API int32_t GetDeviceInformationEx(int32_t device, DeviceInformation* info)
{
    return DeviceInformationOn(DeviceTarget::ByIndex(device), info);
}

KESTROM_API int32_t DAGetDeviceInformationEx(const char16_t* name, DeviceInformation* info)
{
    return DeviceInformationOn(DeviceTarget::ByName(name), info);
}

// ---- Capabilities ----

namespace {

// All 64 bits set, so that the queries below ask for the whole mask.
constexpr uint64_t kAllCapabilities = ~uint64_t(0);

int32_t CapabilityMaskOn(DeviceTarget target, CapabilityMask* mask)
{
    return Export([&](Orbisk& engine) {
        if (target.Missing() || !mask)
            return static_cast<int>(ErrBadParameter);
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            uint64_t bits = 0;
            // Failure is reported as ErrBadRequest without looking at sense data, and the caller's
            // mask stays untouched.
            if (!device.GetCapabilities(bits, kAllCapabilities))
                return static_cast<int>(ErrBadRequest);
            // Splits the 64 bits for hosts that work with 32-bit fields: 0x0000000500000002 gives
            // Low 2 and High 5. AnalyseDeviceCapability joins its identifier the same way round.
            mask->Low = static_cast<uint32_t>(bits);
            mask->High = static_cast<uint32_t>(bits >> 32);
            return static_cast<int>(ErrNone);
        });
    });
}

// Takes a snapshot of the drive's capabilities and registers it under a handle. Later questions
// are answered from that record without opening the drive, so a change in the drive does not show
// until a new handle is made.
int32_t CapabilitiesHandleOn(DeviceTarget target, int32_t* handle)
{
    return Export([&](Orbisk& engine) {
        if (target.Missing() || !handle)
            return static_cast<int>(ErrBadParameter);
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            // Owned here until Add takes it over, so an early return on a failed query frees the
            // record and registers nothing.
            auto capabilities = std::make_unique<DrvLib::DeviceCapabilities>();
            capabilities->write.Clear();
            // The queries stop at the first one that fails. *handle is written only after all
            // three succeed, so on failure it keeps its old value.
            if (!device.GetCDDVDCapabilities(capabilities->record) ||
                !device.GetCapabilities(capabilities->mask, kAllCapabilities) ||
                !device.GetWriteCapabilities(capabilities->write))
                return static_cast<int>(ErrBadRequest);
            *handle = engine.Capabilities().Add(std::move(capabilities));
            return static_cast<int>(ErrNone);
        });
    });
}

// Answers one capability identifier from a record: 491 for an identifier
// no table names.
int AnswerCapability(const DrvLib::DeviceCapabilities& capabilities, uint64_t id, bool& present)
{
    // QueryModePage says where the answer lies. For FromRecord it has already set present; for the
    // other known sources present is filled in here.
    switch (capabilities.QueryModePage(id, present)) {
    case DrvLib::DeviceCapabilities::FromRecord: return ErrNone;
    // An identifier with several bits counts as present when any one of them is set: mask 4 and id
    // 6 give true.
    case DrvLib::DeviceCapabilities::FromMask: present = (capabilities.mask & id) != 0; return ErrNone;
    case DrvLib::DeviceCapabilities::FromWriteCaps:
        return capabilities.write.Query(id, present) ? ErrNone : ErrCapabilityName;
    case DrvLib::DeviceCapabilities::UnknownId: break;
    }
    return ErrCapabilityName;
}

} // namespace

KESTROM_API int32_t GetDeviceCapabilities(int32_t device, CapabilityMask* mask)
{
    return CapabilityMaskOn(DeviceTarget::ByIndex(device), mask);
}

KESTROM_API int32_t DAGetDeviceCapabilities(const char16_t* name, CapabilityMask* mask)
{
    return CapabilityMaskOn(DeviceTarget::ByName(name), mask);
}

// The host owns the handle and gives it back with ReleaseDeviceCapabilities.
KESTROM_API int32_t GetDeviceCapabilitiesHandle(int32_t device, int32_t* handle)
{
    return CapabilitiesHandleOn(DeviceTarget::ByIndex(device), handle);
}

KESTROM_API int32_t DAGetDeviceCapabilitiesHandle(const char16_t* name, int32_t* handle)
{
    return CapabilitiesHandleOn(DeviceTarget::ByName(name), handle);
}

// Handle lookups take no engine mutex: the registry has its own lock.
KESTROM_API int32_t AnalyseDeviceCapability(int32_t handle, int32_t low, int32_t high, uint8_t* present)
{
    return Export([&](Orbisk& engine) {
        if (!present)
            return static_cast<int>(ErrBadParameter);
        const auto capabilities = engine.Capabilities().Find(handle);
        if (!capabilities)
            return static_cast<int>(ErrInvalidHandle);
        // Both halves go through uint32_t first, because widening a negative int32_t would fill
        // the upper bits with ones. With high 1 and low 0x80000000 the id is 0x0000000180000000;
        // without the cast the upper half would be lost.
        const uint64_t id = (uint64_t(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
        bool answer = false;
        const int result = AnswerCapability(*capabilities, id, answer);
        // Written only for a known identifier, so with ErrCapabilityName the caller's byte is
        // unchanged and must not be read as a no.
        if (result == ErrNone)
            *present = answer ? 1 : 0;
        return result;
    });
}

KESTROM_API int32_t ReleaseDeviceCapabilities(int32_t handle)
{
    return Export([&](Orbisk& engine) { return engine.Capabilities().Release(handle); });
}
