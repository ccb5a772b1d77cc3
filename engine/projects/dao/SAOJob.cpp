/*
 * Burns a whole session in one run: the drive gets write parameters, a speed and a cue sheet, then
 * the sectors follow in consecutive Write10 commands. PrepareDevice does the setup and fixes the
 * start address, WritePacket sends one packet and moves the address on, FinishTrack flushes the
 * drive's cache and waits, and FinishSession puts plain write parameters back. The speed read back
 * from the drive is kept in m_parameters and later feeds the estimate for the closing progress.
 * Failures in setup and writing leave as a KException, while the false of WritePacket stands for
 * an abort.
 */
#include "engine/projects/dao/SAOJob.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "discformat/DiscAddress.h"
#include "discformat/WriteParametersPage.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/device/DeviceCapabilities.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/jobs/JobTimeEstimates.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/jobs/TaskProgress.h"
#include "engine/projects/dao/RAWDAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/logging/ILogger.h"
#include "engine/support/errors/KException.h"
#include "engine/support/threads/KThread.h"

namespace Projects {

namespace {

constexpr std::uint32_t kReadyWaitMs = 240000;
constexpr std::uint32_t kReadyPollMs = 5000;

KString Trimmed(const char* text)
{
    KString s = KString::FromUtf8(text);
    s.Trim();
    return s;
}

} // namespace

SAOJob::SAOJob(const DrvLib::CueSheet& sheet, std::unique_ptr<ICacher> cacher, const BurnParameters& parameters,
               CallBacks* callbacks)
    : WriteTaskBase(std::move(cacher), parameters, callbacks), m_sheet(sheet)
{
}

// Call it straight after the failing command, while the drive still holds that command's sense
// data. The thrown code is the one LogSenseFailure returns.
void SAOJob::FailWithSense(const char* text)
{
    throw KException(LogSenseFailure(text));
}

void SAOJob::PrepareDevice()
{
    LogLine(KString(u"SAO job: preparing for burn"));
    const DrvLib::DeviceDescriptor& descriptor = m_device->GetDescriptor();
    LogLine(KString(u"Device: ") + descriptor.driveString + u' ' + Trimmed(descriptor.vendor) + u' ' +
            Trimmed(descriptor.product) + u' ' + Trimmed(descriptor.revision));
    m_device->TestUnitReady(5000);
    m_device->Rewind();
    if (!m_device->IsWritable())
        throw KException(ErrDiscNotWritable);
    // Multisession is the inverse of Finalize, and underrun protection is asked for only when the
    // option is exactly 1.
    if (!SetWriteParameters(m_parameters.TestWrite != 0, m_parameters.UnderrunProtection == 1, !m_parameters.Finalize,
                            0))
        FailWithSense("SetWriteParams failed: ");
    SelectWriteSpeed();
    std::vector<KString> lines{KString(u"Cue sheet:")};
    m_sheet.ToText(lines);
    LogLines(lines.data(), static_cast<int>(lines.size()));
    // The start address is settled before the cue sheet goes out, so a closed disc or a sheet
    // without a track throws before the drive has accepted a layout.
    FindStartAddress();
    LogLine(KString(u"Sending CUE Sheet"));
    if (!m_device->SendCueSheet(m_sheet)) {
        LogLine(KString(u"SendCueSheet failed: ") + DrvLib::SenseCode(m_device->GetSenseData()).ToString());
        throw KException(ErrSendCueSheet);
    }
}

// Reads mode page 05, changes the fields this write type needs and sends it back, so the remaining
// fields keep the drive's values. False means the read or the write failed; the sense data has
// been logged and the caller decides whether that is fatal.
bool SAOJob::SetWriteParameters(bool testWrite, bool underrunProtection, bool multisession, std::uint8_t sessionFormat)
{
    const KString lines[] = {
        KString(u"Setting write parameters:"),
        KString::Formatted("\tTestWrite = %d", int(testWrite)),
        KString::Formatted("\tUnderrun Protection = %d", int(underrunProtection)),
        KString::Formatted("\tMultisession = %d", int(multisession)),
        KString::Formatted("\tSession Format = %d", int(sessionFormat)),
    };
    LogLines(lines, 5);
    std::uint8_t page[DrvLib::kWriteParamsPageBytes] = {};
    if (!m_device->GetWriteParams(page)) {
        const DrvLib::SenseCode sense(m_device->GetSenseData());
        m_logger->LogF(0, "Error reading mode page 05: %d/%d/%d", sense.Key() & 0x0F, sense.Asc(), sense.Ascq());
        return false;
    }
    std::uint64_t caps = 0;
    // The capability is queried only when protection was asked for, and the bit is set only if the
    // drive reports the feature.
    const bool bufe = underrunProtection &&
                      m_device->GetCapabilities(caps, DrvLib::CapabilityMask(DrvLib::CapUnderrunProtection)) &&
                      (caps & DrvLib::CapabilityMask(DrvLib::CapUnderrunProtection));
    // Mask 0xA0 keeps bits 7 and 5 and clears the write type, the test bit and the underrun bit
    // before they are set anew; type 2 is session-at-once. An old 0x61 with protection and no test
    // write becomes 0x20 | 0x02 | 0x40 = 0x62.
    page[WriteParamsPage::kWriteTypeByte] = static_cast<std::uint8_t>(
        (page[WriteParamsPage::kWriteTypeByte] & 0xA0) | 0x02 | (bufe ? 0x40 : 0) | (testWrite ? 0x10 : 0));
    // The two top bits allow a further session. A test write leaves them clear even when
    // multisession was asked for.
    page[WriteParamsPage::kTrackModeByte] = testWrite ? 0x04 : (multisession ? 0xC4 : 0x04);
    page[WriteParamsPage::kDataBlockTypeByte] =
        static_cast<std::uint8_t>((page[WriteParamsPage::kDataBlockTypeByte] & 0xF8) | 0x08);
    page[WriteParamsPage::kSessionFormatByte] = sessionFormat;
    std::memset(page + WriteParamsPage::kPacketSize, 0, 4);
    Bytes::PutBE16(page + WriteParamsPage::kAudioPauseLength, DiscAddress::kPregapSectors);
    if (!m_device->SetWriteParams(page)) {
        const DrvLib::SenseCode sense(m_device->GetSenseData());
        m_logger->LogF(0, "Error setting mode page 05: %d/%d/%d", sense.Key() & 0x0F, sense.Asc(), sense.Ascq());
        return false;
    }
    return true;
}

// A drive may settle on another speed than the one requested, so the value is read back and
// replaces the request.
void SAOJob::SelectWriteSpeed()
{
    if (!m_device->SetWriteSpeed(static_cast<std::uint32_t>(m_parameters.WriteSpeed)))
        FailWithSense("Error setting write speed: device reported error ");
    std::uint32_t speed = 0;
    if (!m_device->GetCurrentWriteSpeed(speed))
        FailWithSense("Error getting write speed: device reported error ");
    m_parameters.WriteSpeed = static_cast<std::int32_t>(speed);
    LogF("Selected write speed: %d KB/s", m_parameters.WriteSpeed);
}

// A sheet whose lead-in carries data starts at the lead-in address the drive reports; otherwise
// writing starts 150 frames before the first track's position.
void SAOJob::FindStartAddress()
{
    std::int32_t start = 0;
    if (m_sheet.LeadInCarriesData()) {
        MSF leadIn;
        if (!DrvLib::GetLastSessionLeadIn(*m_device, leadIn)) {
            const DrvLib::SenseCode sense(m_device->GetSenseData());
            LogF("GetLeadInLocation failed: %d/%d/%d", sense.Key() & 0x0F, sense.Asc(), sense.Ascq());
            const int code = DrvLib::ErrorCodeFromDeviceSense(*m_device);
            throw KException(code ? code : ErrGeneral);
        }
        // All three fields at 0xFF mean there is no next session to write. This must be caught
        // before the conversion to frames, which would make a number of it.
        if (leadIn.minute == 0xFF && leadIn.second == 0xFF && leadIn.frame == 0xFF) {
            LogLine(KString(u"Unable to write disc: last session is closed."));
            throw KException(ErrEraseBeforeWriting);
        }
        start = MSFToFrames(leadIn);
    } else {
        int first = -1;
        // Track 0 is the lead-in and is passed over; the loop ends at the first match because
        // `first` is then no longer negative.
        for (int i = 0; i < m_sheet.GetEntryCount() && first < 0; ++i)
            if (m_sheet.Entry(i).IsPositionEntry() && m_sheet.Entry(i).Track() != 0)
                first = i;
        if (first < 0)
            throw KException(ErrGeneral, KString("Cue sheet without a track"));
        start = MSFToFrames(m_sheet.Entry(first).GetMSF()) - 150;
    }
    // The start can be negative: a first position of 0 frames gives -150, held here as 0xFFFFFF6A
    // and cast back to signed where it is logged.
    m_firstWriteAddress = m_cacherStart = static_cast<std::uint32_t>(start);
    LogF("Starting address: %d", start);
}

// The address and the sector count advance only after a successful write, so a retry sends the
// same packet to the same address. `written` is set on success alone.
bool SAOJob::WritePacket(CachePacket& packet, std::uint32_t& written)
{
    int attempts = 0;
    for (;;) {
        if (IsAborted())
            return false;
        DrvLib::ScsiBuffer buffer(packet.data, packet.sectorCount * packet.sectorSize);
        if (m_device->Write10(m_currentAddress, static_cast<std::uint16_t>(packet.sectorCount), buffer)) {
            m_currentAddress += packet.sectorCount;
            m_sectorsHandedOver += packet.sectorCount;
            written = packet.sectorCount;
            return true;
        }
        const DrvLib::SenseCode sense(m_device->GetSenseData());
        // ASC 0x04 is "not ready" and 0x00 carries no further detail; both are treated as a busy
        // drive and retried after a pause. Other errors end the loop at once. The first try counts
        // too: with a limit of 3, the third busy answer gives up.
        const bool busy = DrvLib::IsDeviceBusy(*m_device) || sense.Asc() == 0x04 || sense.Asc() == 0x00;
        if (!busy || ++attempts >= kBusyAttempts)
            break;
        KThread::Sleep(kRetryPauseMs);
    }
    LogF("Unable to write packet: lba=%d size=%d sector=%d", static_cast<std::int32_t>(m_currentAddress),
         static_cast<int>(packet.sectorCount), static_cast<int>(packet.sectorSize));
    m_bufferSize = m_bufferFree = 0;
    FailWithSense("Device reported error ");
}

bool SAOJob::FinishTrack()
{
    if (m_taskProgress)
        m_taskProgress->OnTaskDone(this);
    SetProgressGenerator(SimpleProgressGenerator::Create(
        DrvLib::EstimateCloseSessionSeconds(static_cast<std::uint32_t>(m_parameters.WriteSpeed))));
    // The flush and the wait run under the new progress generator, so the bar shows the closing
    // time; 100% is reported only after them.
    m_device->FlushCache(kClosingWaitMs, true);
    WaitForDeviceReady(kClosingWaitMs);
    ReportProgress(1.0f);
    m_device->WaitForReady(kReadyWaitMs, kReadyPollMs);
    m_device->Rewind();
    return true;
}

bool SAOJob::FinishSession()
{
    // The result is ignored on purpose of control flow: a refusal is logged but does not turn a
    // finished burn into a failed one.
    SetWriteParameters(false, false, false, 0);
    LogLine(KString(u"SAO job finished"));
    return true;
}

std::unique_ptr<WriteTaskBase> CreateSAOJob(const DrvLib::CueSheet& sheet, std::unique_ptr<ICacher> cacher,
                                            const BurnParameters& parameters, CallBacks* callbacks)
{
    return std::make_unique<SAOJob>(sheet, std::move(cacher), parameters, callbacks);
}

std::unique_ptr<WriteTaskBase> CreateDAOJob(const DrvLib::CueSheet& sheet, std::unique_ptr<ICacher> cacher,
                                            const BurnParameters& parameters, CallBacks* callbacks, int writeMethod)
{
    switch (writeMethod) {
    case WriteMethodDAO: return CreateSAOJob(sheet, std::move(cacher), parameters, callbacks);
    case WriteMethodDAO96: return CreateRAWDAOTask(sheet, std::move(cacher), parameters, callbacks);
    // The cacher is held by value, so it is released when this throws.
    default: throw KException(ErrNotAllowed);
    }
}

} // namespace Projects
