/*
 * Finds CD and DVD drives by sending INQUIRY to the addresses of a loaded ASPI layer, and hands
 * out devices for the ones that answer. Create returns a driver only once its layer has loaded and
 * reported ready, which is why the other methods call the layer without checking it first. Scan
 * fills the descriptor list that GetCount, GetDescriptor and CreateDevice read, so an index holds
 * only until the next Scan. A device keeps its own reference to the driver, and through it keeps
 * the layer loaded.
 */
#include "engine/drive/transport/ASPIDriver.h"

#include "discformat/MmcOpcodes.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/transport/ASPIDevice.h"
#include "engine/drive/transport/DriveLetterServices.h"

#include <cstring>
#include <memory>
#include <new>

namespace DrvLib {

namespace {

constexpr int kTargets = 8;
constexpr int kLuns = 8;
constexpr uint8_t kPeripheralCdDvd = 0x05;
constexpr uint8_t kPeripheralWorm = 0x04;

} // namespace

ASPIDriver::ASPIDriver(CallBacks* callbacks, int mode, Platform::StorageLayer& storage)
    : Driver(callbacks), m_mode(mode), m_storage(storage)
{
}

ASPIDriver::~ASPIDriver() = default;

KRefPtr<ASPIDriver> ASPIDriver::Create(CallBacks* callbacks, int mode, Platform::StorageLayer& storage,
                                       const std::vector<std::string>& folders, KString* failure)
{
    KString reason;
    KRefPtr<ASPIDriver> driver(new (std::nothrow) ASPIDriver(callbacks, mode, storage));
    if (!driver)
        return nullptr;
    if (!driver->m_layer.Load(mode, folders)) {
        reason = u"ASPI library not found!";
    } else {
        // The status is the second byte of the support word: 0x0104 shifted right by 8 leaves
        // 0x01, and the low byte is dropped.
        const uint8_t status = static_cast<uint8_t>(driver->m_layer.SupportInfo() >> 8);
        if (status == kAspiNoAdapters)
            reason = u"No host adapters found";
        else if (status != kAspiReady)
            reason = u"Error initializing ASPI library";
    }
    if (reason.IsEmpty())
        return driver;
    if (failure)
        *failure = reason;
    return nullptr; // the layer is unloaded with the driver
}

uint8_t ASPIDriver::CountHostAdapters()
{
    // Adapter 0 exists whenever any does, so it is the one asked.
    SRB_HAInquiry inquiry{};
    inquiry.SRB_Cmd = kAspiHostAdapterInquiry;
    inquiry.SRB_HaId = 0;
    m_layer.Send(&inquiry);
    // A request that did not complete counts as zero adapters, so Scan then probes nothing and
    // ends with an empty list.
    return inquiry.SRB_Status == kAspiCompleted ? inquiry.HA_Count : 0;
}

KString ASPIDriver::FindDriveString(uint8_t hostAdapter, uint8_t target, uint8_t lun)
{
    SRB_GetDiskInfo disk{};
    disk.SRB_Cmd = kAspiGetDiskInfo;
    disk.SRB_HaId = hostAdapter;
    disk.SRB_Target = target;
    disk.SRB_Lun = lun;
    m_layer.Send(&disk);
    char16_t letter = 0;
    // The layer answers with a letter index, so 3 becomes 'D'. An index of 26 or more would run
    // past 'Z' and is handled like a missing letter, by searching the volumes instead.
    if (disk.SRB_Status == kAspiCompleted && disk.SRB_Int13HDriveInfo != kAspiNoDriveLetter &&
        disk.SRB_Int13HDriveInfo < 26) {
        letter = char16_t(u'A' + disk.SRB_Int13HDriveInfo);
    } else {
        // The loop condition tests the letter too, so the search stops at the first volume whose
        // port and target match.
        for (char16_t c = u'B'; c <= u'Z' && !letter; ++c) {
            const char root[] = {char(c), ':', 0};
            if (m_storage.GetDriveType(root) != Platform::DriveType::CdRom)
                continue;
            auto volume = OpenVolumeByLetter(m_storage, c);
            if (!volume)
                continue;
            const auto address = volume->GetScsiAddress();
            if (address && address->port == hostAdapter && address->target == target)
                letter = c;
        }
    }
    // Without a letter the string starts with a zero character.
    KString drive(letter, 1);
    drive += u':';
    return drive;
}

bool ASPIDriver::Scan()
{
    m_descriptors.clear();
    const uint8_t adapters = CountHostAdapters();
    // The probe takes a reference on this driver and drops it on return, so Scan must run on a
    // driver that a KRefPtr already holds.
    ASPIDevice probe(*this, DeviceDescriptor());
    for (int h = 0; h < adapters; ++h) {
        for (int t = 0; t < kTargets; ++t) {
            for (int l = 0; l < kLuns; ++l) {
                probe.SetAddress(uint8_t(h), uint8_t(t), uint8_t(l));
                // Zeroed for each address, so bytes that a short reply leaves unwritten do not
                // carry over from the previous drive.
                uint8_t answer[kInquiryBytes] = {};
                ScsiBuffer buffer(answer, sizeof answer);
                CommandBlock inquiry(Mmc::Inquiry, 6);
                inquiry[4] = kInquiryBytes;
                if (!probe.ExecuteCommand(inquiry, kProbeTimeoutMs, &buffer, false))
                    continue;
                // The whole byte is compared, including the peripheral qualifier in its top three
                // bits. A reply of 0x25 has device type 5 but qualifier 1, no device connected,
                // and is passed over.
                if (answer[0] != kPeripheralCdDvd && answer[0] != kPeripheralWorm)
                    continue;
                DeviceDescriptor d;
                d.hostAdapter = uint8_t(h);
                d.target = uint8_t(t);
                d.lun = uint8_t(l);
                // The text fields sit at fixed offsets and the last ends at byte 36 (32 + 4), so
                // kInquiryBytes must not fall below that.
                std::memcpy(d.vendor, answer + 8, 8);
                std::memcpy(d.product, answer + 16, 16);
                std::memcpy(d.revision, answer + 32, 4);
                d.driveString = FindDriveString(d.hostAdapter, d.target, d.lun);
                m_descriptors.push_back(std::move(d));
            }
        }
    }
    return true;
}

int ASPIDriver::GetCount()
{
    return static_cast<int>(m_descriptors.size());
}

const DeviceDescriptor& ASPIDriver::GetDescriptor(int index)
{
    // A bad index throws std::out_of_range here, while CreateDevice answers it with null.
    return m_descriptors.at(index);
}

MMDevice* ASPIDriver::CreateDevice(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return new (std::nothrow) ASPIDevice(*this, m_descriptors[index]);
}

KString ASPIDriver::GetDriveString(MMDevice* device)
{
    auto* aspi = dynamic_cast<ASPIDevice*>(device);
    return aspi ? aspi->GetDescriptor().driveString : KString();
}

int ASPIDriver::GetInterfaceMode()
{
    return m_mode;
}

DriverRef CreateASPIDriver(CallBacks* callbacks)
{
    return ASPIDriver::Create(callbacks, kInterfaceAspi, Platform::Storage());
}

DriverRef CreateFrogASPIDriver(CallBacks* callbacks)
{
    return ASPIDriver::Create(callbacks, kInterfaceFrogAspi, Platform::Storage());
}

} // namespace DrvLib
