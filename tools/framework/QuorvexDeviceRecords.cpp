// Drive identity and the medium, session and track queries: the engine's
// records turned into the wrapper's.
#include <algorithm>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/RecordText.h"

namespace Quorvex {

namespace {

// Strips blanks from both ends and keeps inner ones. For two blanks, "ABC D" and one blank, first
// is 2 and last is 6, so substr(2, 5) returns "ABC D". Only the space character counts, not tabs.
SdkString Trimmed(const char16_t* text)
{
    SdkString value(text);
    const auto first = value.find_first_not_of(u' ');
    // Empty or all-blank text ends here. Without this exit, substr would get npos as its start and
    // throw std::out_of_range.
    if (first == SdkString::npos)
        return {};
    const auto last = value.find_last_not_of(u' ');
    return value.substr(first, last - first + 1);
}

} // namespace

// Fills the entry at index - 1, since devices count from 1. The result is true only when both
// identity queries and the capability query succeed.
bool TQuorvexSDK::ReadDeviceInfo(std::int32_t index)
{
    // The handler runs before the drive is queried, so during the call the entry still has its
    // earlier contents, and it is called even if the read then fails.
    if (auto handler = m_events.OnGetDeviceInfo.Get())
        handler(*this, index);
    const EngineEntryPoints& fn = m_library.Fn();
    // The engine's read device designates the drive while it is described.
    SelectReadDeviceByIndex(index);
    bool ok = false;
    // Each buffer has one element more than its 8, 16 or 4 characters, for the terminating zero
    // that Trimmed relies on.
    char16_t vendor[9] = {}, product[17] = {}, revision[5] = {};
    DeviceInformation info{};
    std::int32_t handle = 0;
    // The entry is touched only after both calls succeed; if either fails, the previous
    // description stays whole.
    if (CheckResult(fn.GetDeviceInformation(KESTROM_READ_DEVICE, vendor, product, revision)) &&
        CheckResult(fn.GetDeviceInformationEx(KESTROM_READ_DEVICE, &info))) {
        TDeviceInfo& entry = m_deviceInfo[index - 1];
        entry.VendorID = Trimmed(vendor);
        entry.ProductID = Trimmed(product);
        entry.ProductRevision = Trimmed(revision);
        entry.Name = FixedText(&info.Name);
        entry.Revision = FixedText(&info.Revision);
        entry.RegionCode = static_cast<std::uint32_t>(info.RegionCode);
        entry.RegionCodeChangesLeft = static_cast<std::uint32_t>(info.RegionChangesLeft);
        entry.LoaderType = FixedText(&info.LoaderType);
        entry.ConnectionInterface = FixedText(&info.ConnectionInterface);
        entry.PhysicalInterface = FixedText(&info.PhysicalInterface);
        entry.NumberOfVolumeLevels = static_cast<std::uint32_t>(info.VolumeLevels);
        entry.BufferSize = static_cast<std::uint32_t>(info.BufferSizeKB);
        entry.SerialNumber = FixedText(&info.SerialNumber);
        entry.ReadRetryCount = static_cast<std::uint32_t>(info.ReadRetryCount);
        // The identity fields are already stored at this point. If no handle is obtained, the
        // method returns false with those fields new and the capability flags unchanged.
        if (CheckResult(fn.GetDeviceCapabilitiesHandle(KESTROM_READ_DEVICE, &handle))) {
            // The loop index is both the row in kCapabilityCodeTable and the TDeviceCapability
            // value, so the table and the enum must keep the same order.
            for (int i = 0; i < kCapabilityCount; ++i) {
                // Reset on each pass so that a query that writes nothing reads as absent instead
                // of repeating the previous capability's answer.
                std::uint8_t present = 0;
                fn.AnalyseDeviceCapability(handle, kCapabilityCodeTable[static_cast<std::size_t>(i)].first,
                                           kCapabilityCodeTable[static_cast<std::size_t>(i)].second, &present);
                entry.Capabilities[static_cast<std::size_t>(i)] = present != 0;
            }
            // The handle is released only on the path that obtained it, after the last query that
            // uses it.
            fn.ReleaseDeviceCapabilities(handle);
            ok = true;
        }
    }
    // Points the engine back at the drive the wrapper has selected. Zero means no drive number is
    // recorded, so there is none to return to. The switch does not alter m_lastError.
    if (m_readDevice != 0)
        SelectReadDeviceByIndex(m_readDevice);
    return ok;
}

bool TQuorvexSDK::GetMediumInformation(std::int32_t index)
{
    CheckActive();
    ::MediumInformation info{};
    // A failed query returns before any field is written, so m_mediumInformation keeps describing
    // the last medium read successfully.
    if (!CheckResult(m_library.Fn().GetMediumInformation(index, &info)))
        return false;
    TMediumInfo& medium = m_mediumInformation;
    medium.MediumType = FixedText(&info.MediumName);
    // Only the low byte is kept, to fit the one-byte enum: 0x102 becomes 2, mtCompleteDisk. Values
    // without an enumerator are stored as they are.
    medium.MediumStatus = static_cast<TMediumStatus>(info.DiscStatus & 0xFF);
    medium.MediumSize = info.MediumSize;
    medium.MediumUsedSize = info.UsedSize;
    medium.MediumFreeSize = info.FreeSize;
    medium.FirstSession = info.FirstSession;
    medium.LastSession = info.LastSession;
    medium.FirstTrack = info.FirstTrack;
    medium.LastTrack = info.LastTrack;
    medium.LastSessionStatus = static_cast<TSessionStatus>(info.LastSessionStatus & 0xFF);
    medium.MediumTypeCode = static_cast<TMediumTypeCode>(info.MediumType & 0xFF);
    medium.ExtendedMediumType = static_cast<TExtendedMediumType>(info.ExtendedMediumType & 0xFF);
    medium.UPCEANCode = FixedText(&info.CatalogNumber);
    return true;
}

bool TQuorvexSDK::GetSessionInformation(std::int32_t index, std::int32_t session)
{
    CheckActive();
    ::SessionInformation info{};
    if (!CheckResult(m_library.Fn().GetSessionInformation(index, session, &info)))
        return false;
    m_sessionInformation.SessionSize = info.Size;
    m_sessionInformation.LastSession = info.IsLast;
    m_sessionInformation.StartLBA = static_cast<std::uint32_t>(info.StartLBA);
    m_sessionInformation.FirstTrack = info.FirstTrack;
    m_sessionInformation.LastTrack = info.LastTrack;
    return true;
}

bool TQuorvexSDK::GetTrackInformation(std::int32_t index, std::int32_t track)
{
    CheckActive();
    const EngineEntryPoints& fn = m_library.Fn();
    ::TrackInformation info{};
    if (!CheckResult(fn.GetTrackInformation(index, track, &info)))
        return false;
    m_trackInformation.TrackNumber = info.TrackNumber;
    m_trackInformation.SessionNumber = info.SessionNumber;
    m_trackInformation.StartLBA = info.StartLBA;
    m_trackInformation.Size = info.Size;
    m_trackInformation.Format = static_cast<TTrackFormatType>(info.Format);
    m_trackInformation.FileSystem = FileSystemsFromEngine(info.FileSystems);
    std::uint8_t format = 0;
    // The format comes from a second query. If it fails, the method returns false although the
    // other fields already describe the new track; only FormatEx is left from before.
    if (!CheckResult(fn.GetTrackFormatEx(index, track, &format)))
        return false;
    m_trackInformation.FormatEx = static_cast<TRawwriteTrackFormat>(format);
    return true;
}

bool TQuorvexSDK::GetTrackStorage(std::int32_t index, std::int32_t track)
{
    CheckActive();
    ::TrackStorage info{};
    if (!CheckResult(m_library.Fn().GetTrackStorage(index, track, &info)))
        return false;
    // The braces fill TTrackStorage by position, so this order must follow its member order.
    // SectorBytes, DataMask and PregapSectors share one type, and swapping them would still
    // compile.
    m_trackStorage = {info.FileOffset, info.SectorBytes, info.DataTypeMask, info.PregapSectors};
    return true;
}

} // namespace Quorvex
