/*
 * Drives a raw disc-at-once burn in which the host supplies lead-in, program area and lead-out
 * alike. PrepareDevice puts the drive in raw mode, finds the start address and builds the lead-in
 * Q data, and OnFirstPacket rewinds the sector stream. WritePacket merges host data into finished
 * sectors, FinishTrack adds the last lead-out, and FinishSession puts the drive back. Both writers
 * go through SendSectors, which moves the disc address, while the stream keeps its own position,
 * so the two must advance together.
 */
#include "engine/projects/dao/RAWDAOTask.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "discformat/WriteParametersPage.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/device/DeviceCapabilities.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/jobs/TaskProgress.h"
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

// Puts the write parameters page back to track-at-once data writing
// (errors are ignored: the drive may already be gone).
void RestoreTAOWriteParameters(DrvLib::MMDevice& device)
{
    std::uint8_t page[DrvLib::kWriteParamsPageBytes] = {};
    if (!device.GetWriteParams(page))
        return;
    std::memset(page + WriteParamsPage::kPacketSize, 0, 4);
    page[WriteParamsPage::kDataBlockTypeByte] =
        static_cast<std::uint8_t>((page[WriteParamsPage::kDataBlockTypeByte] & 0xF8) | 0x08);
    // Write type 1 is track-at-once. The mask also clears the Test Write bit 0x10 and the underrun
    // protection bit 0x40 that raw mode may have set.
    page[WriteParamsPage::kWriteTypeByte] =
        static_cast<std::uint8_t>((page[WriteParamsPage::kWriteTypeByte] & 0xA1) | 0x01);
    Bytes::PutBE16(page + WriteParamsPage::kAudioPauseLength, 0);
    page[WriteParamsPage::kTrackModeByte] =
        static_cast<std::uint8_t>((page[WriteParamsPage::kTrackModeByte] & 0x30) | 0x04);
    device.SetWriteParams(page);
}

// Restores track-at-once parameters unless disarmed: a failed preparation
// never leaves the drive in raw mode.
class RestoreTAOGuard {
public:
    explicit RestoreTAOGuard(DrvLib::MMDevice& device) : m_device(&device) {}
    ~RestoreTAOGuard()
    {
        if (m_device)
            RestoreTAOWriteParameters(*m_device);
    }
    void Disarm() { m_device = nullptr; }

private:
    DrvLib::MMDevice* m_device;
};

} // namespace

// The buffer is allocated once for the largest write: 26 sectors of 2448 bytes are 63648 bytes,
// just under 64 KiB.
RAWDAOTask::RAWDAOTask(std::vector<CueSession> sessions, std::unique_ptr<ICacher> cacher,
                       const BurnParameters& parameters, CallBacks* callbacks)
    : WriteTaskBase(std::move(cacher), parameters, callbacks), m_stream(std::move(sessions)),
      m_sectors(new std::uint8_t[std::size_t(kSectorsPerWrite) * RawSectorStream::kSectorBytes])
{
}

void RAWDAOTask::FailWithSense(const char* text)
{
    // The sense data is used before the throw takes effect, as unwinding can run the guard, whose
    // own commands would replace it.
    throw KException(LogSenseFailure(text));
}

void RAWDAOTask::PrepareDevice()
{
    // Has to come first: the lead-in start and the lead-in data below need filtered sessions with
    // the lead-in in front.
    m_stream.PrepareSessions();
    LogLine(KString(u"Preparing DAO96 task"));
    const DrvLib::DeviceDescriptor& descriptor = m_device->GetDescriptor();
    LogLine(KString(u"Device: ") + descriptor.driveString + u' ' + Trimmed(descriptor.vendor) + u' ' +
            Trimmed(descriptor.product) + u' ' + Trimmed(descriptor.revision));
    m_device->TestUnitReady(5000);
    if (!SetRawWriteParameters(m_parameters.UnderrunProtection == 1, 0))
        FailWithSense("SetWriteParams failed: ");
    // Armed only once raw mode is set. From here on a throw puts the track-at-once parameters
    // back.
    RestoreTAOGuard guard(*m_device);
    if (!m_device->SetWriteSpeed(static_cast<std::uint32_t>(m_parameters.WriteSpeed)))
        FailWithSense("Error setting write speed: device reported error ");
    MSF leadIn;
    if (!DrvLib::GetLastSessionLeadIn(*m_device, leadIn))
        FailWithSense("GetLeadInLocation failed: ");
    if (leadIn.minute == 0xFF && leadIn.second == 0xFF && leadIn.frame == 0xFF) {
        LogLine(KString(u"Disc is complete."));
        throw KException(ErrEraseBeforeWriting);
    }
    const std::int32_t first = MSFToFrames(leadIn);
    if (first >= 1)
        throw KException(ErrNotWritableWithMethod);
    m_firstWriteAddress = static_cast<std::uint32_t>(first);
    m_stream.SetLeadInStart(leadIn);
    LogF("Starting address: %d", first);
    const auto& firstSession = m_stream.Session(0);
    // The host's data starts with the lead-in only if that item carries data. Otherwise it starts
    // at the second item, whose time less 150 frames is its LBA: 00:00:00 gives -150.
    m_cacherStart = firstSession.front().entry.CarriesData()
                        ? m_firstWriteAddress
                        : static_cast<std::uint32_t>(MSFToFrames(firstSession[1].entry.GetMSF()) - 150);
    // Each lead-in start must be known by now: the first comes from the drive above, a later one
    // from the end of the session before it.
    for (std::size_t k = 0; k < m_stream.SessionCount(); ++k) {
        LeadInTOCBuilder builder;
        const CueSession& session = m_stream.Session(k);
        if (const int code = builder.Build(*m_device, session.front().entry.GetMSF(), session, m_stream.Codes(k),
                                           k + 1 < m_stream.SessionCount()))
            throw KException(code);
        m_stream.SetLeadIn(k, builder.TakeLeadInQ(), builder.GetMCNFrame());
    }
    // Raw mode has to last through the writing, so from here on FinishSession is what restores the
    // drive.
    guard.Disarm();
}

// Reads the page, changes the fields raw writing needs and sends it back, so the other settings
// stay as the drive had them. Underrun protection needs both the request and the drive's
// capability. With protection and simulation on, the write type byte gets 0x40, 0x10 and raw type
// 3, together 0x53.
bool RAWDAOTask::SetRawWriteParameters(bool underrunProtection, std::uint8_t sessionFormat)
{
    const KString lines[] = {
        KString(u"Setting write parameters:"),
        KString::Formatted("\tTestWrite = %d", int(m_parameters.TestWrite != 0)),
        KString::Formatted("\tUnderrun Protection = %d", int(m_parameters.UnderrunProtection != 0)),
        KString::Formatted("\tMultisession = %d", 0),
        KString::Formatted("\tSession Format = %d", int(sessionFormat)),
    };
    LogLines(lines, 5);
    m_logger->LogLine(0, lines[0]);
    m_logger->LogLine(0, lines[2]);
    m_logger->LogLine(0, lines[4]);
    std::uint8_t page[DrvLib::kWriteParamsPageBytes] = {};
    if (!m_device->GetWriteParams(page)) {
        const DrvLib::SenseCode sense(m_device->GetSenseData());
        m_logger->LogF(0, "Error reading mode page 05: %d/%d/%d", sense.Key() & 0x0F, sense.Asc(), sense.Ascq());
        return false;
    }
    std::uint64_t caps = 0;
    const bool bufe = underrunProtection &&
                      m_device->GetCapabilities(caps, DrvLib::CapabilityMask(DrvLib::CapUnderrunProtection)) &&
                      (caps & DrvLib::CapabilityMask(DrvLib::CapUnderrunProtection));
    std::memset(page + WriteParamsPage::kPacketSize, 0, 4);
    // A simulation stays a simulation: the Test Write bit follows the
    // request, so a test burn never records the disc.
    page[WriteParamsPage::kWriteTypeByte] =
        static_cast<std::uint8_t>((page[WriteParamsPage::kWriteTypeByte] & 0xA0) | 0x03 | (bufe ? 0x40 : 0) |
                                  (m_parameters.TestWrite ? 0x10 : 0));
    // Block type 3 is raw data with 96 raw P-W bytes, 2448 in all, which is the sector size the
    // stream builds.
    page[WriteParamsPage::kDataBlockTypeByte] =
        static_cast<std::uint8_t>((page[WriteParamsPage::kDataBlockTypeByte] & 0xF3) | 0x03);
    page[WriteParamsPage::kSessionFormatByte] = sessionFormat;
    Bytes::PutBE16(page + WriteParamsPage::kAudioPauseLength, 0);
    page[WriteParamsPage::kTrackModeByte] =
        static_cast<std::uint8_t>((page[WriteParamsPage::kTrackModeByte] & 0x30) | 0x04);
    if (!m_device->SetWriteParams(page)) {
        const DrvLib::SenseCode sense(m_device->GetSenseData());
        m_logger->LogF(0, "Error setting mode page 05: %d/%d/%d", sense.Key() & 0x0F, sense.Asc(), sense.Ascq());
        return false;
    }
    return true;
}

void RAWDAOTask::OnFirstPacket(CachePacket&)
{
    // Puts the stream at the lead-in start that PrepareDevice has set; the first Fill relies on
    // that position.
    m_sectorsHandedOver = 0;
    m_stream.Rewind();
}

// Offers the same sectors at the same address until the drive takes them, and moves the address
// only then. An abort returns false and sets no result here.
bool RAWDAOTask::SendSectors(std::uint32_t count)
{
    int attempts = 0;
    for (;;) {
        if (IsAborted())
            return false;
        DrvLib::ScsiBuffer buffer(m_sectors.get(), count * RawSectorStream::kSectorBytes);
        if (m_device->Write10(m_currentAddress, static_cast<std::uint16_t>(count), buffer)) {
            m_currentAddress += count;
            return true;
        }
        const DrvLib::SenseCode sense(m_device->GetSenseData());
        // Code 04h means not ready and 00h gives no further detail, so both count as passing
        // states. With kBusyAttempts at N there are at most N writes and N-1 pauses.
        const bool busy = DrvLib::IsDeviceBusy(*m_device) || sense.Asc() == 0x04 || sense.Asc() == 0x00;
        if (!busy || ++attempts >= kBusyAttempts)
            break;
        KThread::Sleep(kRetryPauseMs);
    }
    m_bufferSize = m_bufferFree = 0;
    const int code = DrvLib::ErrorCodeFromDeviceSense(*m_device);
    SetResult(code ? code : ErrWriteFailed);
    return false;
}

// `written` counts host sectors, not sectors sent. With full packets, a generated lead-in of 13500
// frames takes 519 calls of 26 that consume nothing, and the 520th sends its last 6 with 20 host
// sectors. A packet must hold at least one sector, since zero slots build nothing and end in the
// error below.
bool RAWDAOTask::WritePacket(CachePacket& packet, std::uint32_t& written)
{
    written = 0;
    const std::uint32_t slots = std::min(packet.sectorCount, kSectorsPerWrite);
    std::uint32_t consumed = 0;
    const std::uint32_t built =
        m_stream.Fill(packet.data, packet.sectorSize, packet.sectorCount, slots, m_sectors.get(), consumed);
    if (built == 0) {
        // Host sectors left over at the last lead-out: the stream and the
        // cue sheet disagree, and the disc would not hold what was asked.
        LogF("More data than the cue sheet holds at LBA %d", static_cast<std::int32_t>(m_currentAddress));
        SetResult(ErrGeneral);
        return false;
    }
    // Fill has already moved the stream on, so after a failed send it stands ahead of the disc and
    // the packet cannot simply be repeated.
    if (!SendSectors(built))
        return false;
    m_sectorsHandedOver += consumed;
    written = consumed;
    return true;
}

bool RAWDAOTask::FinishTrack()
{
    if (m_taskProgress)
        m_taskProgress->OnTaskDone(this);
    if (m_abort.load() || m_result != 0)
        return true;
    if (!m_stream.AtFinalLeadOut()) {
        // The host's data ended before the cue sheet's: closing now would
        // leave a lead-out in the middle of a track.
        LogF("Data ended before the lead-out, at LBA %d", static_cast<std::int32_t>(m_currentAddress));
        SetResult(ErrGeneral);
        return true;
    }
    const std::int32_t length = m_stream.LeadOutLength();
    // A single session has 6750 lead-out frames, sent in 260 writes, the last with 16 sectors. A
    // failed write leaves the loop, and the cache is still flushed below.
    while (m_stream.LeadOutRemaining() > 0) {
        const std::uint32_t n = m_stream.FillLeadOut(kSectorsPerWrite, m_sectors.get());
        if (n == 0 || !SendSectors(n))
            break;
        ReportProgress(1.0f - static_cast<float>(m_stream.LeadOutRemaining()) / static_cast<float>(length));
    }
    m_device->FlushCache(kClosingWaitMs, true);
    WaitForDeviceReady(kClosingWaitMs);
    m_device->WaitForReady(kReadyWaitMs, kReadyPollMs);
    m_device->Rewind();
    return true;
}

bool RAWDAOTask::FinishSession()
{
    RestoreTAOWriteParameters(*m_device);
    return true;
}

std::unique_ptr<WriteTaskBase> CreateRAWDAOTask(const DrvLib::CueSheet& sheet, std::unique_ptr<ICacher> cacher,
                                                const BurnParameters& parameters, CallBacks* callbacks)
{
    CueSession session;
    // Catalogue and ISRC entries are carried along too; PrepareSessions takes their text out
    // later.
    for (int i = 0; i < sheet.GetEntryCount(); ++i)
        session.push_back(ItemFromCueEntry(sheet.Entry(i)));
    std::vector<CueSession> sessions;
    sessions.push_back(std::move(session));
    return CreateRAWDAOTaskForSessions(std::move(sessions), std::move(cacher), parameters, callbacks);
}

// `sessions` must not be empty, as the stream reads its first and last session without a check.
std::unique_ptr<WriteTaskBase> CreateRAWDAOTaskForSessions(std::vector<CueSession> sessions,
                                                           std::unique_ptr<ICacher> cacher,
                                                           const BurnParameters& parameters, CallBacks* callbacks)
{
    return std::make_unique<RAWDAOTask>(std::move(sessions), std::move(cacher), parameters, callbacks);
}

} // namespace Projects
