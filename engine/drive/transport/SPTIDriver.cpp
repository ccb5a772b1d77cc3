/*
 * Builds a list of optical drives from the storage layer's interface paths and creates
 * pass-through devices for them. Scan has Describe fill one descriptor per path, and Describe uses
 * FindLetter to match the drive to a volume by device number. A drive that fails a step is left
 * out without failing the scan. The list is then sorted by letter, so an index is a position in
 * letter order and holds only until the next Scan.
 */
#include "engine/drive/transport/SPTIDriver.h"

#include "discformat/MmcOpcodes.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/transport/SPTIDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace DrvLib {

SPTIDriver::SPTIDriver(CallBacks* callbacks, Platform::StorageLayer& storage) : Driver(callbacks), m_storage(storage) {}

bool SPTIDriver::Scan()
{
    m_descriptors.clear();
    // Restarted with the list, so each scan numbers the drives without an address from 0 again.
    m_fallbackCount = 0;
    for (const Platform::DriveInfo& drive : m_storage.ListDrives()) {
        SptiDescriptor descriptor;
        if (Describe(drive.interfacePath, descriptor))
            m_descriptors.push_back(std::move(descriptor));
    }
    // Stable: drives sharing a letter keep the order they were found in.
    std::stable_sort(m_descriptors.begin(), m_descriptors.end(), [](const SptiDescriptor& a, const SptiDescriptor& b) {
        return a.driveString.GetAt(0) < b.driveString.GetAt(0);
    });
    return true;
}

char SPTIDriver::FindLetter(int32_t deviceNumber)
{
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char root[] = {letter, ':', '\\', 0};
        if (m_storage.GetDriveType(root) != Platform::DriveType::CdRom)
            continue;
        const char volumePath[] = {'\\', '\\', '.', '\\', letter, ':', 0};
        auto volume = m_storage.Open(volumePath);
        if (!volume)
            continue;
        // A volume that gives no number counts as -1. Describe refuses negative numbers before it
        // calls this, so such a volume cannot match.
        if (volume->GetDeviceNumber().value_or(-1) == deviceNumber)
            return letter;
    }
    return 0;
}

bool SPTIDriver::Describe(const std::string& path, SptiDescriptor& out)
{
    auto handle = m_storage.Open(path);
    if (!handle)
        return false;
    const auto number = handle->GetDeviceNumber();
    if (!number || *number < 0)
        return false;
    // Drives without a letter are not listed.
    const char letter = FindLetter(*number);
    if (!letter)
        return false;

    uint8_t answer[kInquiryBytes] = {};
    // Byte 4 is the allocation length and equals the size of the answer buffer, so the drive is
    // not asked for more than fits.
    const uint8_t cdb[6] = {Mmc::Inquiry, 0, 0, 0, kInquiryBytes, 0};
    Platform::PassThroughRequest request;
    request.cdb = cdb;
    request.cdbLength = sizeof cdb;
    request.direction = Platform::DataDirection::In;
    request.data = answer;
    request.dataLength = sizeof answer;
    request.timeoutSeconds = kScanInquirySeconds;
    if (!handle->Execute(request).delivered)
        return false;

    // The raw answer is kept whole, and the fixed-width texts are copied out of it as well. They
    // end at byte 36, which kInquiryBytes has to cover.
    std::memcpy(out.inquiry, answer, sizeof answer);
    std::memcpy(out.vendor, answer + 8, 8);
    std::memcpy(out.product, answer + 16, 16);
    std::memcpy(out.revision, answer + 32, 4);
    out.devicePath = path;
    const char16_t driveString[] = {char16_t(letter), u':', 0};
    out.driveString = driveString;

    if (const auto address = handle->GetScsiAddress()) {
        out.hostAdapter = address->port;
        out.target = address->target;
        out.lun = address->lun;
    } else {
        // Without a SCSI address the drive gets a made-up one: the first such drive has target 0,
        // the second target 1, all under kNoAddressPort, which keeps them apart.
        out.hostAdapter = kNoAddressPort;
        out.target = m_fallbackCount++;
        out.lun = 0;
    }
    return true;
}

int SPTIDriver::GetCount()
{
    return static_cast<int>(m_descriptors.size());
}

const DeviceDescriptor& SPTIDriver::GetDescriptor(int index)
{
    return m_descriptors.at(index);
}

MMDevice* SPTIDriver::CreateDevice(int index)
{
    try {
        // The unique_ptr destroys the device if its handle does not open; on success release
        // passes ownership to the caller. Only a failed allocation is turned into null here, so an
        // index out of range leaves as the exception thrown by at.
        auto device = std::make_unique<SPTIDevice>(*this, m_descriptors.at(index));
        if (!device->OpenDeviceHandle())
            return nullptr;
        return device.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

KString SPTIDriver::GetDriveString(MMDevice* device)
{
    auto* spti = dynamic_cast<SPTIDevice*>(device);
    // A device of another transport fails the cast and gets an empty string.
    return spti ? spti->GetDescriptor().driveString : KString();
}

int SPTIDriver::GetInterfaceMode()
{
    return kInterfaceSpti;
}

DriverRef CreateSPTIDriver(CallBacks* callbacks)
{
    return DriverRef(new (std::nothrow) SPTIDriver(callbacks, Platform::Storage()));
}

} // namespace DrvLib
