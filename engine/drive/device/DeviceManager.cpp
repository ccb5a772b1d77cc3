/*
 * Keeps the host's choice of burn and read drives as device numbers and turns them into opened
 * devices on request. Rescan makes a transport and selects defaults; the setters resolve names to
 * numbers, and the Open methods create a new device each time. The polling thread records which
 * driver indexes hold Mount Rainier discs, and OpenDeviceByIndex uses that record to decide on
 * wrapping. One recursive lock guards this shared state, so public methods can call each other
 * while holding it.
 */
#include "engine/drive/device/DeviceManager.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/drive/device/IImageDeviceFactory.h"
#include "engine/drive/device/DeviceCapabilities.h"
#include "engine/drive/device/DeviceListThread.h"
#include "engine/drive/device/Driver.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/group/MRWDeviceDecorator.h"
#include "engine/drive/group/MultiDevice.h"
#include "engine/drive/transport/ASPIDriver.h"
#include "engine/drive/transport/SPTIDriver.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/threads/KLockGuard.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/threads/KThread.h"

namespace RavIZA {

using DrvLib::MMDevice;

namespace {

// Drives that can write CD-R, CD-RW, DVD-R, DVD-RAM, BD-R or HD DVD-R.
constexpr uint64_t kWriterMask =
    DrvLib::CapabilityMask(DrvLib::CapWriteCDR) | DrvLib::CapabilityMask(DrvLib::CapWriteCDRW) |
    DrvLib::CapabilityMask(DrvLib::CapWriteDVDR) | DrvLib::CapabilityMask(DrvLib::CapWriteDVDRAM) |
    DrvLib::CapabilityMask(DrvLib::CapWriteBlurayR) | DrvLib::CapabilityMask(DrvLib::CapWriteHDDVDR);
// Bits 19, 20, 21 and 23 give 00B80000h; bits 28 and 30 add 50000000h.
static_assert(kWriterMask == 0x50B80000u);

// The first characters matter: FindDeviceIndex looks for '#' and SetReadDevice for '>', so a
// listed name can be passed back to select the same device.
const char16_t kImageDeviceEntry[] = u"#: Image device";
const char16_t kImageSourceName[] = u">";

// An INQUIRY text as the descriptor holds it, without its padding.
template <std::size_t N>
KString Trimmed(const char (&field)[N])
{
    // The search stops at N - 1, so at most 8 characters are taken from the 9-byte vendor field,
    // even if no terminator is found.
    KString text(field, static_cast<int>(strnlen(field, N - 1)));
    text.Trim();
    return text;
}

// The text starts with the drive string, which FindDeviceIndex matches on, and ends in a blank so
// that ListEntry can append the vendor directly.
KString AddressName(const DrvLib::DeviceDescriptor& descriptor)
{
    return KString::Formatted("%ls  [%d;%d;%d] ", descriptor.driveString.WideStr(), int(descriptor.hostAdapter),
                              int(descriptor.target), int(descriptor.lun));
}

// "E:  [1;0;0] VENDOR PRODUCT REV".
KString ListEntry(const DrvLib::DeviceDescriptor& descriptor)
{
    KString entry = AddressName(descriptor);
    entry += Trimmed(descriptor.vendor);
    entry += u' ';
    entry += Trimmed(descriptor.product);
    entry += u' ';
    entry += Trimmed(descriptor.revision);
    return entry;
}

bool StartsWith(const KString& text, char16_t c)
{
    return !text.IsEmpty() && text.GetAt(0) == c;
}

// The profile query does not report a medium change, so the first command
// of the Mount Rainier check on a new disc may meet the change report, or a
// drive still spinning up; such a check says nothing about the disc and is
// made again on the next pass.
bool CheckWasInterrupted(MMDevice& device)
{
    constexpr uint8_t kNotReady = 0x02, kUnitAttention = 0x06;
    const uint8_t* sense = device.GetSenseData();
    // The sense key is the low four bits of byte 2; the upper bits are flags. A byte of 26h thus
    // gives 6, unit attention. Without sense data the key is 0 and the check counts as completed.
    const uint8_t key = sense ? sense[2] & 0x0F : 0;
    return key == kNotReady || key == kUnitAttention;
}

// Takes ownership of the device; callers test for null first.
std::unique_ptr<MMDevice> WrapMountRainier(std::unique_ptr<MMDevice> device)
{
    return std::make_unique<DrvLib::MRWDeviceDecorator>(std::move(device));
}

} // namespace

TransportFactories TransportFactories::Default()
{
    TransportFactories factories;
    factories.passThrough = DrvLib::CreateSPTIDriver;
    factories.aspi = DrvLib::CreateASPIDriver;
    factories.frogAspi = DrvLib::CreateFrogASPIDriver;
    return factories;
}

DeviceManager::DeviceManager(CallBacks* callbacks) : DeviceManager(callbacks, TransportFactories::Default()) {}

// m_thread is declared last in the class, so the other members exist when it is given *this. It is
// only created here; Initialize starts it.
DeviceManager::DeviceManager(CallBacks* callbacks, const TransportFactories& factories)
    : m_callbacks(callbacks), m_factories(factories), m_thread(std::make_unique<DeviceListThread>(*this))
{
}

// The lock must not be held while the thread is joined: PollDrives takes the same lock, and each
// would wait for the other.
DeviceManager::~DeviceManager()
{
    // The thread finishes its pass before the driver goes.
    m_thread.reset();
    ReleaseDriver();
}

void DeviceManager::Initialize(bool imageDevice, IImageDeviceFactory* factory)
{
    {
        KLockGuard guard(m_lock);
        m_imageDevice = imageDevice;
        m_imageFactory = factory;
        ClearBurnList();
        m_readDevice = kNoReadDevice;
        if (m_imageDevice) {
            m_readDevice = kImageDevice;
            AppendBurnDevice(kImageDevice);
        }
    }
    // Started after the lock is released. A pass that runs before Rescan has made a driver returns
    // at once.
    m_thread->Start();
}

bool DeviceManager::Rescan(int interfaceMode)
{
    KLockGuard guard(m_lock);
    // The old driver goes before a new one is made, so a failed rescan leaves no driver at all.
    if (m_driver) {
        ReleaseDriver();
        m_readDevice = kNoReadDevice;
    }

    using Factory = TransportFactories::Factory;
    // The requested transport comes first and the other two are fallbacks. An unknown mode is
    // treated like pass-through.
    std::array<const Factory*, 3> order;
    switch (interfaceMode) {
    case DrvLib::kInterfaceAspi: order = {&m_factories.aspi, &m_factories.frogAspi, &m_factories.passThrough}; break;
    case DrvLib::kInterfaceFrogAspi:
        order = {&m_factories.frogAspi, &m_factories.passThrough, &m_factories.aspi};
        break;
    default: order = {&m_factories.passThrough, &m_factories.frogAspi, &m_factories.aspi}; break;
    }
    // The first factory to return a driver wins: in ASPI mode, a null result from aspi moves on to
    // frogAspi, then to passThrough.
    for (const Factory* factory : order) {
        if (*factory)
            m_driver = (*factory)(m_callbacks);
        if (m_driver)
            break;
    }
    if (!m_driver)
        return true;

    ScanAndSelectDefaults();
    return false;
}

bool DeviceManager::ResetSelection()
{
    KLockGuard guard(m_lock);
    if (!m_driver)
        return true;
    ScanAndSelectDefaults();
    return false;
}

void DeviceManager::ScanAndSelectDefaults()
{
    // With the image device on, the drives are not scanned again and the count stays what the
    // driver already has.
    if (!m_imageDevice)
        m_driver->Scan();
    ClearBurnList();
    // Both sets hold driver indexes, which may mean other drives after a scan, so polling must
    // build them anew.
    m_cdDrives.clear();
    m_mrwDrives.clear();
    m_readDevice = kNoReadDevice;
    if (m_imageDevice) {
        AppendBurnDevice(kImageDevice);
        m_readDevice = kImageDevice;
    } else if (m_driver->GetCount() > 0) {
        // Device number 1 is the drive at driver index 0; number 0 is taken by the image device.
        AppendBurnDevice(1);
        m_readDevice = 1;
    }
    LogDevices();
}

// Needs a driver; ScanAndSelectDefaults is called only when there is one.
void DeviceManager::LogDevices()
{
    KLogger* log = GetLogger();
    const int count = m_driver->GetCount();
    log->BeginBlock(KString::Formatted("Devices found: %d", count));
    for (int i = 0; i < count; ++i) {
        KString line;
        log->LogLine(m_driver->GetDescriptor(i).ToLogText(line));
    }
    log->EndBlock();
}

void DeviceManager::ReleaseDriver()
{
    KLockGuard guard(m_lock);
    // Must come before the driver is dropped: restoring notification opens the burn devices
    // through it.
    ClearBurnList();
    m_cdDrives.clear();
    m_mrwDrives.clear();
    m_driver.reset();
}

int DeviceManager::GetInterfaceMode(int& mode)
{
    KLockGuard guard(m_lock);
    if (!m_driver)
        return ErrNotAllowed;
    // Asked of the driver itself, because Rescan may have fallen back to a transport other than
    // the requested one.
    mode = m_driver->GetInterfaceMode();
    return ErrNone;
}

bool DeviceManager::EnableImageDevice(bool enable)
{
    KLockGuard guard(m_lock);
    // Set before the reset, which reads it to choose between image device and first drive. With a
    // driver present, the host's earlier choices are replaced by those defaults.
    m_imageDevice = enable;
    return ResetSelection();
}

void DeviceManager::EnableMCNDisabling(bool enable)
{
    KLockGuard guard(m_lock);
    // An unchanged switch sends no commands to the drives.
    if (enable == m_mcnDisabling)
        return;
    m_mcnDisabling = enable;
    SetNotificationOnBurnList(!enable);
}

bool DeviceManager::SetImageFilePath(const KString& path)
{
    KLockGuard guard(m_lock);
    // Stored before the checks, so a path without a dot is kept although the result is false. An
    // empty path clears the setting and counts as success.
    m_imagePath = path;
    if (path.IsEmpty())
        return true;
    const int dot = path.ReverseFind(u'.');
    if (dot < 0)
        return false;
    // A CUE sheet's data lie in the BIN file beside it.
    if (path.Mid(dot + 1).CompareNoCase(u"cue") == 0)
        m_imagePath = path.Left(dot + 1) + u"bin";
    return true;
}

KString DeviceManager::GetImageFilePath()
{
    KLockGuard guard(m_lock);
    return m_imagePath;
}

int DeviceManager::FindDeviceIndex(const KString& name)
{
    KLockGuard guard(m_lock);
    // Tested before the driver, so the image device can be found without a transport. With the
    // image device off, a '#' name goes through the drive search like any other.
    if (StartsWith(name, u'#') && m_imageDevice)
        return kImageDevice;
    if (!m_driver)
        return -1;
    // "F:  [1;0;0] ..." is cut to "F:"; a match at driver index 1 returns device number 2.
    const KString prefix = name.Left(2);
    const int count = m_driver->GetCount();
    for (int i = 0; i < count; ++i) {
        if (m_driver->GetDescriptor(i).driveString.Left(2) == prefix)
            return i + 1;
    }
    return -1;
}

int DeviceManager::ResolveName(const KString& name, int& number)
{
    number = FindDeviceIndex(name);
    // Zero is a valid result, the image device. The driver is looked at only to choose the error
    // code.
    if (number >= 0)
        return ErrNone;
    return m_driver ? ErrInvalidDevice : ErrNotAllowed;
}

int DeviceManager::SetBurnDevice(const KString& name)
{
    KLockGuard guard(m_lock);
    int number = 0;
    // Resolved before the list is cleared, so a bad name leaves the selection as it was.
    if (const int code = ResolveName(name, number))
        return code;
    ClearBurnList();
    AppendBurnDevice(number);
    return ErrNone;
}

int DeviceManager::AddBurnDevice(const KString& name)
{
    KLockGuard guard(m_lock);
    // Unlike SetBurnDevice, this needs a driver even for the image device.
    if (!m_driver)
        return ErrNotAllowed;
    int number = 0;
    if (const int code = ResolveName(name, number))
        return code;
    // A number already in the list is success without a second entry; a duplicate would put the
    // same drive into a group twice.
    if (std::find(m_burnList.begin(), m_burnList.end(), number) == m_burnList.end())
        AppendBurnDevice(number);
    return ErrNone;
}

int DeviceManager::RemoveBurnDevice(const KString& name)
{
    KLockGuard guard(m_lock);
    if (!m_driver)
        return ErrNotAllowed;
    int number = 0;
    if (const int code = ResolveName(name, number))
        return code;
    const auto found = std::find(m_burnList.begin(), m_burnList.end(), number);
    // Removing a drive that is not selected counts as success.
    if (found == m_burnList.end())
        return ErrNone;
    // The selection never becomes empty this way.
    if (m_burnList.size() == 1)
        return ErrNotAllowed;
    // Gives the drive back its notification, which AppendBurnDevice switched off.
    if (m_mcnDisabling)
        SetNotification(number, true);
    m_burnList.erase(found);
    return ErrNone;
}

int DeviceManager::SetReadDevice(const KString& name)
{
    KLockGuard guard(m_lock);
    // Handled before names are resolved, so the image source needs neither a driver nor the image
    // device switch.
    if (StartsWith(name, u'>')) {
        m_readDevice = kImageSource;
        return ErrNone;
    }
    int number = 0;
    if (const int code = ResolveName(name, number))
        return code;
    m_readDevice = number;
    return ErrNone;
}

int DeviceManager::GetBurnDeviceCount()
{
    KLockGuard guard(m_lock);
    return static_cast<int>(m_burnList.size());
}

std::vector<KString> DeviceManager::GetDeviceNames(bool writersOnly)
{
    KLockGuard guard(m_lock);
    std::vector<KString> names;
    // The image device is listed first, without a driver too and whatever writersOnly says.
    if (m_imageDevice)
        names.emplace_back(kImageDeviceEntry);
    if (!m_driver)
        return names;
    const int count = m_driver->GetCount();
    for (int i = 0; i < count; ++i) {
        // Each drive is opened and queried under the lock, so polling and other calls wait until
        // the list is done.
        std::unique_ptr<MMDevice> probe(m_driver->CreateDevice(i));
        if (!probe)
            continue;
        // A drive that answers neither the profile list nor the
        // capabilities page is no optical drive worth offering.
        uint64_t mask = 0;
        if (!probe->GetCapabilities(mask, kWriterMask))
            continue;
        if (writersOnly && mask == 0)
            continue;
        names.push_back(ListEntry(probe->GetDescriptor()));
    }
    return names;
}

KString DeviceManager::BurnDeviceName(int number)
{
    // Drives are named from the driver's descriptor without opening them. The image device has no
    // descriptor there, so it has to be opened.
    if (number > 0) {
        if (m_driver && number <= m_driver->GetCount())
            return AddressName(m_driver->GetDescriptor(number - 1));
        return KString();
    }
    std::unique_ptr<MMDevice> device = OpenDeviceByIndex(number);
    return device ? AddressName(device->GetDescriptor()) : KString();
}

KString DeviceManager::GetBurnDeviceName()
{
    KLockGuard guard(m_lock);
    return m_burnList.empty() ? KString() : BurnDeviceName(m_burnList.front());
}

std::vector<KString> DeviceManager::GetBurnDeviceNames()
{
    KLockGuard guard(m_lock);
    std::vector<KString> names;
    // One entry per burn list position, so entry i belongs to OpenDevice(i); a name that cannot be
    // had stays in place as an empty text.
    for (int number : m_burnList)
        names.push_back(BurnDeviceName(number));
    return names;
}

KString DeviceManager::GetReadDeviceName()
{
    KLockGuard guard(m_lock);
    if (m_readDevice == kNoReadDevice)
        return KString();
    if (m_readDevice == kImageSource)
        return KString(kImageSourceName);
    std::unique_ptr<MMDevice> device = OpenDeviceByIndex(m_readDevice);
    return device ? ListEntry(device->GetDescriptor()) : KString();
}

std::unique_ptr<MMDevice> DeviceManager::OpenDeviceByIndex(int number)
{
    KLockGuard guard(m_lock);
    std::unique_ptr<MMDevice> device;
    if (number == kImageDevice || number == kImageSource) {
        if (!m_imageFactory)
            return nullptr;
        device.reset(m_imageFactory->CreateImageDevice(m_imagePath));
        // Polling covers only the driver's drives, so an image is checked for Mount Rainier each
        // time it is opened.
        if (device && device->GetMediumType().IsCD() && DrvLib::IsMRWDisc(*device))
            device = WrapMountRainier(std::move(device));
        return device;
    }
    // Numbers of drives the current transport does not have open nothing.
    if (number < 1 || !m_driver || number > m_driver->GetCount())
        return nullptr;
    device.reset(m_driver->CreateDevice(number - 1));
    // Uses the last poll result instead of asking the drive, so a disc that no pass has checked
    // yet is opened unwrapped. The set holds driver indexes, hence number - 1.
    if (device && m_mrwDrives.count(number - 1))
        device = WrapMountRainier(std::move(device));
    return device;
}

std::unique_ptr<MMDevice> DeviceManager::OpenDevice(int selector)
{
    KLockGuard guard(m_lock);
    // Selectors are not device numbers: -1 and -2 mean all burn devices and the read device here,
    // but no read device and the image source in m_readDevice.
    if (selector >= 0) {
        if (selector >= static_cast<int>(m_burnList.size()))
            return nullptr;
        return OpenDeviceByIndex(m_burnList[selector]);
    }
    if (selector == kAllBurnDevices) {
        if (m_burnList.empty())
            return nullptr;
        // A single burn device is returned as it is; only two or more are grouped.
        if (m_burnList.size() == 1)
            return OpenDeviceByIndex(m_burnList.front());
        return OpenAllBurnDevices();
    }
    if (selector == kReadDevice) {
        if (m_readDevice == kNoReadDevice)
            return nullptr;
        return OpenDeviceByIndex(m_readDevice);
    }
    return nullptr;
}

std::unique_ptr<MMDevice> DeviceManager::OpenAllBurnDevices()
{
    auto group = std::make_unique<DrvLib::MultiDevice>();
    for (int number : m_burnList) {
        std::unique_ptr<MMDevice> member = OpenDeviceByIndex(number);
        // A group short of a selected drive would burn fewer discs than asked.
        if (!member)
            return nullptr;
        group->AddDevice(std::move(member));
    }
    return group;
}

void DeviceManager::ClearBurnList()
{
    // Must run before the list is emptied, since the list says which drives to restore. A drive
    // that fails does not stop the clearing.
    if (m_mcnDisabling)
        SetNotificationOnBurnList(true);
    m_burnList.clear();
}

// Does not look for duplicates; callers either start from an empty list or search it first.
void DeviceManager::AppendBurnDevice(int number)
{
    m_burnList.push_back(number);
    if (m_mcnDisabling)
        SetNotification(number, false);
}

bool DeviceManager::SetNotification(int number, bool enable)
{
    // The device is opened for this one command and closed on return. A number that cannot be
    // opened gives false.
    std::unique_ptr<MMDevice> device = OpenDeviceByIndex(number);
    return device && device->SetMediaChangeNotification(enable);
}

bool DeviceManager::SetNotificationOnBurnList(bool enable)
{
    bool all = true;
    // The call stands left of &&, so every drive is tried even after one has failed; the other way
    // round, the first failure would skip the rest. An empty list gives true.
    for (int number : m_burnList)
        all = SetNotification(number, enable) && all;
    return all;
}

void DeviceManager::PollDrives()
{
    // Held for the whole pass, so host calls wait for it; the cancel test before each drive lets a
    // stop request end the pass early.
    KLockGuard guard(m_lock);
    if (!m_driver)
        return;
    const int count = m_driver->GetCount();
    for (int i = 0; i < count && !KThread::CurrentCancelRequested(); ++i) {
        std::unique_ptr<MMDevice> device(m_driver->CreateDevice(i));
        // A drive that cannot be opened keeps its recorded state.
        if (!device)
            continue;
        if (device->GetMediumType().IsCD()) {
            // Only a CD seen for the first time is checked; one swapped for
            // another without a pass seeing the tray empty keeps its state.
            if (!m_cdDrives.count(i)) {
                // An interrupted check leaves the drive out of both sets. If pass 1 meets a unit
                // attention in drive 0, nothing is recorded; pass 2 checks again and, for a Mount
                // Rainier disc, puts 0 into both sets; pass 3 skips the check.
                if (DrvLib::IsMRWDisc(*device))
                    m_mrwDrives.insert(i);
                else if (CheckWasInterrupted(*device))
                    continue;
            }
            m_cdDrives.insert(i);
        } else {
            // Cleared together, so m_mrwDrives stays a subset of m_cdDrives and the next CD in
            // this drive is checked afresh.
            m_cdDrives.erase(i);
            m_mrwDrives.erase(i);
        }
    }
}

} // namespace RavIZA
