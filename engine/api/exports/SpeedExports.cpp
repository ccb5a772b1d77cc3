// Write and read speeds: current, fastest, possible, chosen; speed factors.
#include <algorithm>
#include <vector>

#include "engine/api/DriveSpeedEntries.h"
#include "engine/api/exports/DeviceTarget.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/support/public/kestrom.h"
#include "engine/drive/commands/SenseCode.h"

using namespace RavIZA;

namespace {

// Lets the helpers below serve burning and reading with one body; the exports pick the side.
enum class Direction { Write, Read };

// Returns a reference, so the same function reads the choice and sets it. The flags belong to the
// engine and not to a drive: a choice made through one drive also shows in CurrentSpeedOn for
// another.
bool& MaximumChosen(Orbisk& engine, Direction direction)
{
    return direction == Direction::Write ? engine.MaximumSpeeds().burn : engine.MaximumSpeeds().read;
}

// False means that the drive gave no speed; `kbps` is then not to be relied on, which is why
// ChooseSpeedOn resets it.
bool FastestSpeed(DrvLib::MMDevice& device, Direction direction, uint32_t& kbps)
{
    return direction == Direction::Write ? device.GetMaxWriteSpeed(kbps) : device.GetMaxReadSpeed(kbps);
}

// The speed a drive reports, -1 first and 101 when it reports none.
template <class Ask>
int32_t ReportSpeed(DeviceTarget target, int32_t* kbps, Ask ask)
{
    return Export([&](Orbisk& engine) {
        // Nothing is written when an argument is missing. From here on a failure leaves -1 in the
        // host's variable, be it an unusable device or a drive without an answer.
        if (target.Missing() || !kbps)
            return static_cast<int>(ErrBadParameter);
        *kbps = -1;
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            uint32_t value = 0;
            if (!ask(engine, device, value))
                return static_cast<int>(ErrUnknown);
            *kbps = static_cast<int32_t>(value);
            return static_cast<int>(ErrNone);
        });
    });
}

// The current speed, or 0 while the host has chosen the fastest.
int32_t CurrentSpeedOn(DeviceTarget target, Direction direction, int32_t* kbps)
{
    return ReportSpeed(target, kbps, [direction](Orbisk& engine, DrvLib::MMDevice& device, uint32_t& value) {
        // The drive is not asked in this case, but ReportSpeed has already reached it through the
        // target, so a device that cannot be used still gives an error and not 0.
        if (MaximumChosen(engine, direction)) {
            value = 0;
            return true;
        }
        return direction == Direction::Write ? device.GetCurrentWriteSpeed(value) : device.GetCurrentReadSpeed(value);
    });
}

int32_t FastestSpeedOn(DeviceTarget target, Direction direction, int32_t* kbps)
{
    // Ignores the host's choice: while CurrentSpeedOn answers 0 for "fastest", this gives the
    // drive's actual figure.
    return ReportSpeed(target, kbps, [direction](Orbisk&, DrvLib::MMDevice& device, uint32_t& value) {
        return FastestSpeed(device, direction, value);
    });
}

// 0 asks for the fastest speed; the choice is kept even when the drive
// then refuses the speed.
int32_t ChooseSpeedOn(DeviceTarget target, Direction direction, int32_t kbps)
{
    return Export([&](Orbisk& engine) {
        if (target.Missing())
            return static_cast<int>(ErrBadParameter);
        return engine.CallWhenIdle([&] {
            // Set before the device is reached, so the choice also stays when the device cannot be
            // used. Any speed other than 0 clears it.
            MaximumChosen(engine, direction) = kbps == 0;
            return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
                // A negative speed is sent as 0 but does not count as choosing the fastest: -5
                // clears the flag above and skips the lookup below, while 0 sets the flag and asks
                // the drive for its maximum.
                uint32_t speed = static_cast<uint32_t>(std::max(kbps, 0));
                // When the lookup fails, `speed` may hold anything the drive call left there, so
                // it goes back to 0 and the drive is still given a request.
                if (kbps == 0 && !FastestSpeed(device, direction, speed))
                    speed = 0;
                const bool set =
                    direction == Direction::Write ? device.SetWriteSpeed(speed) : device.SetReadSpeed(speed);
                if (set)
                    return static_cast<int>(ErrNone);
                // Has to happen inside the callback, where the device is at hand; the host itself
                // gets just ErrGeneral.
                BlameDevice(engine, device);
                return static_cast<int>(ErrGeneral);
            });
        });
    });
}

// The medium type the speed lists are worked out for: CD-R when the drive
// does not become ready. 0 with the type, else the drive's error.
int SpeedListMedium(DrvLib::MMDevice& device, DrvLib::MediumType& type)
{
    // Set first, so that the return for a drive that is not ready already carries a usable type.
    type = DrvLib::MediumType::CDR;
    if (!device.TestUnitReady(Orbisk::kReadyTimeoutMs))
        return ErrNone;
    type = device.GetMediumType();
    if (type != DrvLib::MediumType::Unknown)
        return ErrNone;
    // Reached for a ready drive whose medium type is unknown. Instead of failing at once, the
    // lists are worked out for a rewritable DVD if this test allows it.
    if (DrvLib::AllDrivesHoldDVDMinusRW(&device)) {
        type = DrvLib::MediumType::DVDRWRestrictedOverwrite;
        return ErrNone;
    }
    // A nonzero code makes PossibleSpeedsOn stop before it asks for any speeds, with *count at 0.
    return DrvLib::ErrorCodeFromDeviceSense(device);
}

// *count holds the capacity in entries; out, the entries delivered. 26
// when more speeds were left; a null buffer only counts.
int32_t PossibleSpeedsOn(DeviceTarget target, Direction direction, SpeedEntry* buffer, int32_t* count)
{
    return Export([&](Orbisk& engine) {
        if (target.Missing() || !count)
            return static_cast<int>(ErrBadParameter);
        // The capacity must be read before *count is cleared, since both use the same variable. A
        // negative count is taken as no room at all.
        const std::size_t capacity = static_cast<std::size_t>(std::max(*count, 0));
        *count = 0;
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            DrvLib::MediumType type;
            if (const int failed = SpeedListMedium(device, type))
                return failed;
            DrvLib::SpeedList speeds;
            const bool listed =
                direction == Direction::Write ? device.GetWriteSpeeds(speeds) : device.GetReadSpeeds(speeds);
            if (!listed)
                return DrvLib::ErrorCodeFromDeviceSense(device);
            const std::vector<SpeedEntry> entries = SpeedEntries(speeds, type);
            // With 8 entries and room for 5, 5 are copied, *count becomes 5 and the answer is 26;
            // with room for 10, *count becomes 8 and the answer is 0. The limit also holds for a
            // null buffer: a capacity of 100 counts all 8, a capacity of 0 gives 0 and 26.
            const std::size_t delivered = std::min(capacity, entries.size());
            if (buffer)
                std::copy_n(entries.begin(), delivered, buffer);
            *count = static_cast<int32_t>(delivered);
            return entries.size() > delivered ? static_cast<int>(ErrBufferTooSmall) : static_cast<int>(ErrNone);
        });
    });
}

// Without the engine mutex: only a running job refuses it.
int32_t ConvertSpeedOn(DeviceTarget target, int32_t kbps, float* factor)
{
    return Export([&](Orbisk& engine) {
        if (target.Missing() || !factor)
            return static_cast<int>(ErrBadParameter);
        if (engine.JobRunning())
            return static_cast<int>(ErrBusy);
        // The device is owned by this lambda and released when it returns, whichever way that is.
        const std::unique_ptr<DrvLib::MMDevice> device = target.OpenUnframed(engine);
        // The factor is not written on this path, nor on the two refusals above. Afterwards a
        // negative speed is converted as 0, with the type of the medium in the device deciding the
        // factor.
        if (!device)
            return static_cast<int>(ErrNotAllowed);
        *factor = SpeedFactor(static_cast<uint32_t>(std::max(kbps, 0)), device->GetMediumType());
        return static_cast<int>(ErrNone);
    });
}

} // namespace

// Answers 0 after SetBurnSpeed was given 0, and the drive's current speed otherwise.
KESTROM_API int32_t GetBurnSpeed(int32_t device, int32_t* kbPerSec)
{
    return CurrentSpeedOn(DeviceTarget::ByIndex(device), Direction::Write, kbPerSec);
}

KESTROM_API int32_t DAGetBurnSpeed(const char16_t* name, int32_t* kbPerSec)
{
    return CurrentSpeedOn(DeviceTarget::ByName(name), Direction::Write, kbPerSec);
}

KESTROM_API int32_t GetReadSpeed(int32_t device, int32_t* kbPerSec)
{
    return CurrentSpeedOn(DeviceTarget::ByIndex(device), Direction::Read, kbPerSec);
}

KESTROM_API int32_t DAGetReadSpeed(const char16_t* name, int32_t* kbPerSec)
{
    return CurrentSpeedOn(DeviceTarget::ByName(name), Direction::Read, kbPerSec);
}

// Pass 0 for the fastest speed; GetBurnSpeed then reports 0 until another speed is chosen.
KESTROM_API int32_t SetBurnSpeed(int32_t device, int32_t kbPerSec)
{
    return ChooseSpeedOn(DeviceTarget::ByIndex(device), Direction::Write, kbPerSec);
}

KESTROM_API int32_t DASetBurnSpeed(const char16_t* name, int32_t kbPerSec)
{
    return ChooseSpeedOn(DeviceTarget::ByName(name), Direction::Write, kbPerSec);
}

KESTROM_API int32_t SetReadSpeed(int32_t device, int32_t kbPerSec)
{
    return ChooseSpeedOn(DeviceTarget::ByIndex(device), Direction::Read, kbPerSec);
}

KESTROM_API int32_t DASetReadSpeed(const char16_t* name, int32_t kbPerSec)
{
    return ChooseSpeedOn(DeviceTarget::ByName(name), Direction::Read, kbPerSec);
}

// Not affected by SetBurnSpeed, so a host can learn the figure behind a chosen 0 here.
KESTROM_API int32_t GetMaxBurnSpeed(int32_t device, int32_t* kbPerSec)
{
    return FastestSpeedOn(DeviceTarget::ByIndex(device), Direction::Write, kbPerSec);
}

KESTROM_API int32_t DAGetMaxBurnSpeed(const char16_t* name, int32_t* kbPerSec)
{
    return FastestSpeedOn(DeviceTarget::ByName(name), Direction::Write, kbPerSec);
}

KESTROM_API int32_t GetMaxReadSpeed(int32_t device, int32_t* kbPerSec)
{
    return FastestSpeedOn(DeviceTarget::ByIndex(device), Direction::Read, kbPerSec);
}

KESTROM_API int32_t DAGetMaxReadSpeed(const char16_t* name, int32_t* kbPerSec)
{
    return FastestSpeedOn(DeviceTarget::ByName(name), Direction::Read, kbPerSec);
}

// Set *count to the room in `speeds` before the call; it comes back as the number of entries
// delivered.
KESTROM_API int32_t GetPossibleBurnSpeeds(int32_t device, SpeedEntry* speeds, int32_t* count)
{
    return PossibleSpeedsOn(DeviceTarget::ByIndex(device), Direction::Write, speeds, count);
}

KESTROM_API int32_t DAGetPossibleBurnSpeeds(const char16_t* name, SpeedEntry* speeds, int32_t* count)
{
    return PossibleSpeedsOn(DeviceTarget::ByName(name), Direction::Write, speeds, count);
}

KESTROM_API int32_t GetPossibleReadSpeeds(int32_t device, SpeedEntry* speeds, int32_t* count)
{
    return PossibleSpeedsOn(DeviceTarget::ByIndex(device), Direction::Read, speeds, count);
}

KESTROM_API int32_t DAGetPossibleReadSpeeds(const char16_t* name, SpeedEntry* speeds, int32_t* count)
{
    return PossibleSpeedsOn(DeviceTarget::ByName(name), Direction::Read, speeds, count);
}

KESTROM_API int32_t ConvertSpeedFromKBPerSec(int32_t kbPerSec, float* factor)
{
    // The host names no device here, so KESTROM_BURN_DEVICES stands in as the index; the medium in
    // that device decides the factor. DAConvertSpeedFromKBPerSec takes the device by name instead.
    return ConvertSpeedOn(DeviceTarget::ByIndex(KESTROM_BURN_DEVICES), kbPerSec, factor);
}

KESTROM_API int32_t DAConvertSpeedFromKBPerSec(const char16_t* name, int32_t kbPerSec, float* factor)
{
    return ConvertSpeedOn(DeviceTarget::ByName(name), kbPerSec, factor);
}
