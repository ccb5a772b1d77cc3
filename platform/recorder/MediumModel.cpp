/*
 * Holds the fixed facts about each kind of disc in one table and answers lookups by kind or by
 * name from it. States and bus types are simpler: their names sit in arrays indexed by the
 * enumeration value, which serve both directions. The shared steady clock for recorders is also
 * created here.
 */
#include "platform/recorder/MediumModel.h"

#include "discformat/MmcProfiles.h"

#include <cctype>
#include <chrono>
#include <thread>

namespace Platform {

namespace {

// CD: lead-out of session 1 (6750) + lead-in (4500) + pregap (150); later
// sessions have a 2250-block lead-out.
constexpr uint32_t kCdFirstGap = 11400;
// The same sum with the shorter lead-out: 2250 + 4500 + 150.
constexpr uint32_t kCdNextGap = 6900;
// DVD sequential media: border-out and border-in of a closed session.
constexpr uint32_t kDvdSessionGap = 0x3000;
// 2048 blocks, used for the first and later gaps of the pressed and sequential BD kinds.
constexpr uint32_t kBdSessionGap = 0x800;

// Values follow the field order of MediumTraits. The None row must stay first, because TraitsOf
// falls back to it. Pressed kinds have no default capacity, and overwritable ones have no session
// gaps. Both BD-R rows share a profile, so a profile alone does not identify a kind. The names
// also go into state files, so renaming one makes existing files unreadable.
constexpr MediumTraits kTable[] = {
    {MediumKind::None, "none", MmcProfile::None, MediumFamily::None, RecordingMode::Pressed, false, false, 0, 0, 0, 1,
     0, 0},
    {MediumKind::CdRom, "CD-ROM", MmcProfile::CdRom, MediumFamily::Cd, RecordingMode::Pressed, false, false, 0,
     kCdFirstGap, kCdNextGap, 1, 0, 1},
    {MediumKind::CdR, "CD-R", MmcProfile::CdR, MediumFamily::Cd, RecordingMode::Sequential, false, false, 359849,
     kCdFirstGap, kCdNextGap, 1, 0, 1},
    {MediumKind::CdRw, "CD-RW", MmcProfile::CdRw, MediumFamily::Cd, RecordingMode::Sequential, true, false, 359849,
     kCdFirstGap, kCdNextGap, 1, 0, 1},
    {MediumKind::DvdRom, "DVD-ROM", MmcProfile::DvdRom, MediumFamily::Dvd, RecordingMode::Pressed, false, false, 0,
     kDvdSessionGap, kDvdSessionGap, 16, 0x0, 1},
    {MediumKind::DvdMinusR, "DVD-R", MmcProfile::DvdMinusR, MediumFamily::Dvd, RecordingMode::Sequential, false, false,
     2298496, kDvdSessionGap, kDvdSessionGap, 16, 0x2, 1},
    {MediumKind::DvdMinusRwSequential, "DVD-RW", MmcProfile::DvdMinusRwSequential, MediumFamily::Dvd,
     RecordingMode::Sequential, true, false, 2297888, kDvdSessionGap, kDvdSessionGap, 16, 0x3, 1},
    {MediumKind::DvdMinusRwRestricted, "DVD-RW-RO", MmcProfile::DvdMinusRwRestricted, MediumFamily::Dvd,
     RecordingMode::Overwritable, true, true, 2297888, 0, 0, 16, 0x3, 1},
    {MediumKind::DvdPlusR, "DVD+R", MmcProfile::DvdPlusR, MediumFamily::Dvd, RecordingMode::Sequential, false, false,
     2295104, kDvdSessionGap, kDvdSessionGap, 16, 0xA, 1},
    {MediumKind::DvdPlusRDualLayer, "DVD+R-DL", MmcProfile::DvdPlusRDualLayer, MediumFamily::Dvd,
     RecordingMode::Sequential, false, false, 4173824, kDvdSessionGap, kDvdSessionGap, 16, 0xE, 2},
    {MediumKind::DvdPlusRw, "DVD+RW", MmcProfile::DvdPlusRw, MediumFamily::Dvd, RecordingMode::Overwritable, true, true,
     2295104, 0, 0, 16, 0x9, 1},
    {MediumKind::DvdRam, "DVD-RAM", MmcProfile::DvdRam, MediumFamily::Dvd, RecordingMode::Overwritable, true, false,
     2236704, 0, 0, 16, 0x1, 1},
    {MediumKind::BdRom, "BD-ROM", MmcProfile::BdRom, MediumFamily::Bd, RecordingMode::Pressed, false, false, 0,
     kBdSessionGap, kBdSessionGap, 32, 0, 1},
    {MediumKind::BdR, "BD-R", MmcProfile::BdRSequential, MediumFamily::Bd, RecordingMode::Sequential, false, false,
     12219392, kBdSessionGap, kBdSessionGap, 32, 0, 1},
    {MediumKind::BdRPseudoOverwrite, "BD-R-POW", MmcProfile::BdRSequential, MediumFamily::Bd, RecordingMode::Sequential,
     false, false, 11826176, kBdSessionGap, kBdSessionGap, 32, 0, 1},
    {MediumKind::BdRe, "BD-RE", MmcProfile::BdRe, MediumFamily::Bd, RecordingMode::Overwritable, true, true, 11826176,
     0, 0, 32, 0, 1},
};

// Equal lengths are settled first, so one index is valid in both texts. The casts matter because
// tolower is undefined for negative char values.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Enumerations numbered from 0 in the order of their name table.
template <class Enum, size_t N>
bool EnumFromName(const char* const (&names)[N], std::string_view name, Enum& out)
{
    // The position found is the enumerator's value: "usb" matches index 2, which is
    // RecorderBus::Usb. Without a match, out is left alone.
    for (size_t i = 0; i < N; ++i)
        if (SameText(name, names[i])) {
            out = static_cast<Enum>(i);
            return true;
        }
    return false;
}

// Must keep the order of MediumState, since both directions rely on the index.
constexpr const char* kStateNames[] = {"blank", "appendable", "closed"};
// Same rule for RecorderBus; "SATA" stands at 3 for SerialAtapi.
constexpr const char* kBusNames[] = {"SCSI", "ATAPI", "USB", "SATA"};

// Runs on the monotonic clock, so setting the system time does not disturb it. Only differences
// between two readings mean anything.
class SteadyClock final : public IRecorderClock {
public:
    std::chrono::nanoseconds Now() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    void Wait(std::chrono::nanoseconds span) const override { std::this_thread::sleep_for(span); }
};

} // namespace

// A kind without a row gets the "none" traits, so callers always receive a valid reference into
// the static table.
const MediumTraits& TraitsOf(MediumKind kind)
{
    for (const auto& t : kTable)
        if (t.kind == kind)
            return t;
    return kTable[0];
}

// CDs and an empty tray share the default. Multiples follow from it: 8x DVD is 8 * 1385 = 11080
// KB/s.
uint32_t UnitSpeedKBs(MediumFamily family)
{
    switch (family) {
    case MediumFamily::Dvd: return 1385;
    case MediumFamily::Bd: return 4496;
    default: return 176;
    }
}

const char* MediumKindName(MediumKind kind)
{
    return TraitsOf(kind).name;
}

bool MediumKindFromName(std::string_view name, MediumKind& kind)
{
    // Ignores case and leaves kind unchanged when no row matches.
    for (const auto& t : kTable)
        if (SameText(name, t.name)) {
            kind = t.kind;
            return true;
        }
    return false;
}

const char* MediumStateName(MediumState state)
{
    // The state must be one of the declared enumerators, as the index is not checked.
    return kStateNames[static_cast<int>(state)];
}

bool MediumStateFromName(std::string_view name, MediumState& state)
{
    return EnumFromName(kStateNames, name, state);
}

const char* RecorderBusName(RecorderBus bus)
{
    return kBusNames[static_cast<int>(bus)];
}

bool RecorderBusFromName(std::string_view name, RecorderBus& bus)
{
    return EnumFromName(kBusNames, name, bus);
}

std::shared_ptr<IRecorderClock> SteadyRecorderClock()
{
    // Created on the first call and shared by all callers; C++ makes this initialisation
    // thread-safe.
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

} // namespace Platform
