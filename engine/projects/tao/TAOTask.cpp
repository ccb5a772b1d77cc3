/*
 * Frames one track-at-once job: the device is prepared before the packets go out, then the track
 * and session are closed and the drive is put back to reading. Medium classes fill in the virtual
 * steps. The order matters because each step leaves state for later ones: the start address,
 * m_medium, the real write speed, m_sessionNumber and m_writeEnabled. Preparing throws on failures
 * it cannot go on from, while later failures are stored as the result, so that closing can still
 * run and look at Failed().
 */
#include "engine/projects/tao/TAOTask.h"

#include <cstdarg>
#include <cstring>

#include "discformat/DiscAddress.h"
#include "discformat/WriteParametersPage.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/jobs/JobTimeEstimates.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/logging/ILogger.h"
#include "engine/support/errors/KException.h"
#include "engine/support/threads/KThread.h"
#include "engine/drive/jobs/TaskProgress.h"

namespace Projects {

namespace {

constexpr std::uint32_t kReadyWaitMs = 10000;
constexpr std::uint32_t kReadyPollMs = 1000;
constexpr std::uint32_t kSessionFlushMs = 300000;

KString Trimmed(const char* text)
{
    KString s = KString::FromUtf8(text);
    s.Trim();
    return s;
}

} // namespace

TAOTask::TAOTask(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters, CallBacks* callbacks,
                 std::unique_ptr<PostBurnTasks> postBurn)
    : WriteTaskBase(std::move(cacher), parameters, callbacks), m_postBurn(std::move(postBurn))
{
}

void TAOTask::FailWithSense(const char* text)
{
    SetResult(LogSenseFailure(text));
}

void TAOTask::PrepareDevice()
{
    LogLine(KString(u"TAO job: preparing for burn"));
    const DrvLib::DeviceDescriptor& descriptor = m_device->GetDescriptor();
    LogLine(KString(u"Device: ") + descriptor.driveString + u' ' + Trimmed(descriptor.vendor) + u' ' +
            Trimmed(descriptor.product) + u' ' + Trimmed(descriptor.revision));
    m_device->Rewind();
    if (m_medium != DrvLib::MediumType::DVDRAM &&
        !m_device->SetWriteSpeed(static_cast<std::uint32_t>(m_parameters.WriteSpeed))) {
        LogLine(KString(u"Error setting write speed: device reported error ") +
                DrvLib::SenseCode(m_device->GetSenseData()).ToString());
        throw KException(DrvLib::ErrorCodeFromDeviceSense(*m_device));
    }
    if (!m_device->WaitForReady(kReadyWaitMs, kReadyPollMs))
        LogLine(KString(u"Wait timeout exceeded"));
    // A start of -1 means the drive supplies the next writable address; any other value is used as
    // given.
    std::int32_t start = m_parameters.StartAddress;
    if (start == -1) {
        if (const int code = DrvLib::GetNextWritableAddress(*m_device, start, m_logger))
            throw KException(code);
    }
    m_firstWriteAddress = m_cacherStart = static_cast<std::uint32_t>(start);
    LogF("Start address is LBA %d", start);
    // PrepareMedium may format the disc and change m_medium, which SetWriteParameters passes on to
    // FillWriteParameters, so it has to come first.
    PrepareMedium();
    if (!SetWriteParameters())
        LogLine(KString(u"Error setting write params"));
    if (!m_device->WaitForReady(kReadyWaitMs, kReadyPollMs))
        LogLine(KString(u"Wait timeout exceeded"));
    // The drive may settle on another speed than the one asked for. The value read back replaces
    // the request and feeds the poll interval, SetSpeedAndReserve and the closing estimate.
    std::uint32_t speed = 0;
    if (!m_device->GetCurrentWriteSpeed(speed)) {
        LogLine(KString(u"Error getting write speed: device reported error ") +
                DrvLib::SenseCode(m_device->GetSenseData()).ToString());
        throw KException(DrvLib::ErrorCodeFromDeviceSense(*m_device));
    }
    m_parameters.WriteSpeed = static_cast<std::int32_t>(speed);
    LogF("Selected write speed: %d KB/s", m_parameters.WriteSpeed);
    // Number of the session about to be written: 0 sessions on the disc give 1, 2 give 3. It is
    // set before SetSpeedAndReserve because the DVD-R version reserves a track only for session 1.
    m_sessionNumber = static_cast<std::uint16_t>(DrvLib::GetSessionCount(*m_device) + 1);
    m_bufferPollInterval = m_bufferPollCountdown = GetBufferPollInterval(m_parameters.WriteSpeed);
    SetSpeedAndReserve(m_parameters.WriteSpeed);
    if (m_medium != DrvLib::MediumType::DVDRAM && !m_parameters.TestWrite && m_parameters.PerformOPC &&
        !m_device->SendOPC())
        LogLine(KString(u"Error performing OPC"));
    const KString starting = FilledEngineText(
        m_callbacks, MsgStartingWrite, {m_medium.GetName(), KString::Formatted("%dKB/s", m_parameters.WriteSpeed)});
    if (!starting.IsEmpty())
        LogLine(starting);
    if (m_parameters.TestWrite)
        LogLine(EngineText(m_callbacks, MsgTestWrite));
    LogLine(KString(u"TAO job: preparing for burn completed"));
}

void TAOTask::SetSpeedAndReserve(int speedKBps)
{
    m_device->SetWriteSpeed(static_cast<std::uint32_t>(speedKBps));
}

bool TAOTask::SetWriteParameters()
{
    const KString lines[] = {
        KString(u"Setting write parameters:"),
        KString::Formatted("TestWrite = %d", int(m_parameters.TestWrite != 0)),
        KString::Formatted("Underrun Protection = %d", int(m_parameters.UnderrunProtection != 0)),
        KString::Formatted("Multisession = %d", int(Multisession())),
        KString::Formatted("Session Format = %d", 0),
    };
    LogLines(lines, 5);
    std::uint8_t page[DrvLib::kWriteParamsPageBytes] = {};
    // The drive's current page is altered rather than a new one built, so fields that neither this
    // method nor the medium class touches keep their values. If this read fails, nothing is sent
    // and m_writeEnabled keeps its former value.
    if (!m_device->GetWriteParams(page))
        return false;
    std::memset(page + WriteParamsPage::kPacketSize, 0, 4); // packet size
    page[WriteParamsPage::kWriteTypeByte] &= 0x7F;
    page[WriteParamsPage::kDataBlockTypeByte] &= 0x0F;
    Bytes::PutBE16(page + WriteParamsPage::kAudioPauseLength, DiscAddress::kPregapSectors);
    FillWriteParameters(m_parameters.TestWrite != 0, m_parameters.UnderrunProtection != 0, Multisession(), m_medium,
                        page);
    const bool set = m_device->SetWriteParams(page);
    // Read back to learn what the drive accepted. In a test write, a failed read back counts as no
    // simulation and leaves writing disabled.
    const bool readBack = m_device->GetWriteParams(page);
    // A drive that will not simulate clears Test Write: the loop then runs
    // without sending any write.
    m_writeEnabled = !m_parameters.TestWrite || (readBack && (page[WriteParamsPage::kWriteTypeByte] & 0x10));
    return set && readBack;
}

void TAOTask::OnFirstPacket(CachePacket&)
{
    m_sectorsHandedOver = 0;
}

bool TAOTask::Close(std::uint8_t function, const char* failureText)
{
    // The sense data is fetched right after the refused command, before another command can
    // replace it.
    if (m_device->CloseTrackDVD(function, m_sessionNumber))
        return true;
    FailWithSense(failureText);
    return false;
}

bool TAOTask::WaitClosed()
{
    if (WaitForDeviceReady(kClosingWaitMs))
        return true;
    SetResult(ErrTimeout);
    return false;
}

// Returns false only when the drive does not become ready in time; other failures are left in the
// result.
bool TAOTask::FinishTrack()
{
    // The host hears of the track's closing only when all its data went to
    // the disc.
    if (m_taskProgress && !Failed())
        m_taskProgress->OnTaskDone(this);
    // The estimate is stretched by half and cut to whole seconds, so 15 becomes 22. A result of 0
    // keeps the progress generator already in place.
    const auto seconds =
        static_cast<std::int32_t>(DrvLib::EstimateFinalizeSeconds(m_medium, GetTotalBytes(), m_cacherStart == 0,
                                                                  static_cast<std::uint32_t>(m_parameters.WriteSpeed)) *
                                  1.5);
    if (seconds != 0)
        SetProgressGenerator(IntelligentProgressGenerator::Create(seconds));
    // A session whose data did not all reach the disc is never closed over
    // as if it had.
    if (m_writeEnabled && !Failed() && m_postBurn) {
        // Runs before CloseTrack. A nonzero code becomes the result, which makes Failed() true and
        // keeps the session from being closed below.
        if (const int code = m_postBurn->Run(m_device))
            SetResult(code);
    }
    // Called even after a failure or a run without writes, because it also flushes the drive's
    // cache.
    CloseTrack();
    if (m_writeEnabled && !Failed())
        CloseSession();
    if (!WaitClosed())
        return false;
    ReportProgress(1.0f);
    if (m_parameters.LastTask)
        ReturnToReading(true);
    return true;
}

bool TAOTask::FinishSession()
{
    if (!m_parameters.LastTask)
        return true;
    // A failed flush is recorded in the result, but the drive is still returned to reading.
    if (!m_device->FlushCache(kSessionFlushMs, false))
        FailWithSense("Flushing the drive cache failed: ");
    KThread::Sleep(100);
    ReturnToReading(false);
    LogLine(KString(u"TAO job finished"));
    return true;
}

void TAOTask::ReturnToReading(bool readDiscInformation)
{
    DrvLib::SetupWriteParameters(*m_device, false, false, false, DrvLib::MediumType::CDROM, 8, KString(), KString());
    // An unknown or zero read speed is replaced by the drive's maximum before it is set.
    std::uint32_t speed = 0;
    if (!m_device->GetCurrentReadSpeed(speed) || speed == 0)
        m_device->GetMaxReadSpeed(speed);
    m_device->SetReadSpeed(speed);
    if (m_medium != DrvLib::MediumType::DVDRAM)
        m_device->Rewind();
    if (readDiscInformation) {
        std::uint8_t disc[DrvLib::kDiscInformationBytes] = {};
        m_device->ReadDiscInformation(disc);
    } else {
        m_device->WaitForReady(1000, 100);
    }
    m_device->TestUnitReady(5000);
}

} // namespace Projects
