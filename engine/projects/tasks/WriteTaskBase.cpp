/*
 * Carries a session from the cacher to the drive in one writing step. Run fixes the order:
 * PrepareDevice, start of the cacher, Burn, FinishTrack, FinishSession, stop of the cacher. Burn
 * takes packets from the cacher, sends them through WritePacket and WriteSectors, and releases
 * what was written, pacing itself by the levels of the drive's buffer and the cache. Failures
 * inside the loop are kept in m_result, while exceptions are turned into a code in Run. The abort
 * flag is polled in the waiting and writing loops, so a stop takes effect between two commands.
 */
#include "engine/projects/tasks/WriteTaskBase.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <exception>

#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/image/ImageDeviceBase.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/threads/KThread.h"
#include "engine/drive/jobs/TaskProgress.h"

namespace Projects {

namespace {

constexpr std::uint32_t kPacketSectors = 32;
// Equals 32 sectors of 2048 bytes. Burn pads a packet only if its sector size gives this product,
// so packets with other sector sizes are sent as they are.
constexpr std::uint32_t kPacketBytes = 65536;
constexpr std::uint32_t kReadyPollMs = 500;
constexpr float kPrefillLevel = 0.9f;
// From this drive buffer level on, Burn slows down in favour of the reader that fills the cache.
constexpr float kDriveBufferHigh = 0.75f;

// DVD-RW and BD take whole 32-sector packets only.
bool NeedsWholePackets(DrvLib::MediumType medium)
{
    return medium == DrvLib::MediumType::DVDRWRestrictedOverwrite || medium == DrvLib::MediumType::DVDRW ||
           medium == DrvLib::MediumType::BDR || medium == DrvLib::MediumType::BDRE;
}

// The progress a drive reports in sense bytes 16 and 17, as a fraction.
float SenseProgress(const std::uint8_t* sense)
{
    // Big-endian 16-bit value over 65536: 0x8000 gives 32768 / 65536 = 0.5, and the largest value,
    // 0xFFFF, stays just below 1.
    return static_cast<float>(Bytes::GetBE16(sense + 16)) / 65536.0f;
}

} // namespace

WriteTaskBase::WriteTaskBase() : WriteTaskBase(nullptr, BurnParameters(), nullptr) {}

WriteTaskBase::WriteTaskBase(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters, CallBacks* callbacks)
    : m_cacher(std::move(cacher)), m_parameters(parameters), m_callbacks(callbacks),
      m_progressGenerator(DefaultProgressGen::Create())
{
    m_logger = callbacks ? callbacks->GetLogger() : nullptr;
    // The rest of the class uses m_logger without a null check, so the general logger stands in
    // when the host gives none.
    if (!m_logger)
        m_logger = GetLogger();
}

WriteTaskBase::~WriteTaskBase() = default;

std::uint64_t WriteTaskBase::GetTotalBytes()
{
    return m_cacher ? m_cacher->GetTotalBytes() : 0;
}

void WriteTaskBase::SetProgressGenerator(std::unique_ptr<ProgressGenerator> generator)
{
    m_progressGenerator = std::move(generator);
}

void WriteTaskBase::SetResult(int code)
{
    if (m_result == 0)
        m_result = code;
}

int WriteTaskBase::Run(DrvLib::MMDevice* device)
{
    const KString burning = EngineText(m_callbacks, MsgBurning);
    if (!burning.IsEmpty())
        SendInfoText(m_callbacks, burning, 0);
    m_device = device;
    m_medium = device->GetMediumType();
    if (m_medium == DrvLib::MediumType::Unknown)
        return DrvLib::ErrorCodeFromDeviceSense(*device);
    int result = 0;
    try {
        // Checked before the device is touched; a step that makes its cacher in PrepareDevice is
        // let through here and checked again after that call.
        if (!m_cacher && !BuildsCacherWhenPrepared())
            throw KException(ErrGeneral, KString("WriteTaskBase: nothing to write"));
        PrepareDevice();
        if (!m_cacher)
            throw KException(ErrGeneral, KString("WriteTaskBase: nothing to write"));
        // An image file never runs dry while the source stalls: a ring of
        // the cache setting's size would only be filled (and its memory
        // touched) before the first write, for nothing.
        if (dynamic_cast<DrvLib::ImageDeviceBase*>(device))
            m_cacher->BoundReadAhead(kDefaultCacheSize);
        m_cacher->Start(m_cacherStart);
        // Set before the first packet goes out, so a burn that fails at once still reports the
        // medium as written to, while a failure in PrepareDevice does not.
        m_writtenToMedium = true;
        // The base Burn returns true after an abort or a write failure too, so the closing steps
        // are still called then. Their return values are not looked at: a failure there must come
        // through SetResult or an exception.
        if (Burn()) {
            FinishTrack();
            FinishSession();
        }
        result = m_result;
    } catch (const KException& e) {
        if (!e.message.IsEmpty())
            LogLine(e.message);
        result = ReportFailureWithValues(m_callbacks, e);
    } catch (...) {
        result = CodeOfCaughtException("burning", ErrGeneral);
    }
    // Also reached when PrepareDevice threw, so Stop may be called on a cacher that was not
    // started.
    if (m_cacher)
        m_cacher->Stop();
    if (m_taskProgress)
        m_taskProgress->NextTask();
    return result;
}

void WriteTaskBase::PrepareDevice()
{
    if (m_parameters.StartAddress < 0)
        throw KException(ErrBadParameter, KString("WriteTaskBase: no start address"));
    // The cacher starts at one address and Burn at the other. The base makes them equal; a
    // subclass may set them apart.
    m_firstWriteAddress = m_cacherStart = static_cast<std::uint32_t>(m_parameters.StartAddress);
}

void WriteTaskBase::OnFirstPacket(CachePacket&)
{
    m_sectorsHandedOver = 0;
}

// Assigns the result directly, so an abort replaces a failure that SetResult had kept. Clearing
// the buffer figures makes the drive buffer show as empty.
bool WriteTaskBase::IsAborted()
{
    if (!m_abort.load())
        return false;
    m_result = ErrAbortedByUser;
    m_bufferSize = m_bufferFree = 0;
    return true;
}

bool WriteTaskBase::FitsBelowLastAddress(std::uint32_t sectors) const
{
    // The sum is made in 64 bits so that it cannot wrap. With LastAddress 1000, 32 sectors at 968
    // fit (1000 <= 1000) and at 969 they do not; -1 becomes 4294967295.
    const auto limit = static_cast<std::uint32_t>(m_parameters.LastAddress);
    return std::uint64_t(m_currentAddress) + sectors <= limit;
}

// Fills the cache first, then alternates between writing a packet and waiting for the next one.
// The outer loop writes; the inner one polls for abort and errors, reports progress and sets the
// pace.
bool WriteTaskBase::Burn()
{
    LogLine(KString(u"WriteTaskBase::Burn(ICacher)"));
    m_currentAddress = m_firstWriteAddress;
    std::uint64_t bytesWritten = 0;
    // IsFinished ends the wait for a session too small to bring the cache to 90 percent.
    while (m_cacher->GetFillLevel() < kPrefillLevel && !m_cacher->IsFinished()) {
        if (IsAborted())
            return true;
        UpdateProgress(0);
        // Faulting in the ring's fresh memory beside the reader shortens the
        // wait more than sleeping through it.
        if (!m_cacher->PrefaultAhead())
            KThread::Sleep(kRetryPauseMs);
    }
    CachePacket packet = m_cacher->GetPacket();
    OnFirstPacket(packet);
    // Only whole packets ever go to the drive; the buffer pads a short last
    // one where the medium needs that.
    std::unique_ptr<std::uint8_t[]> padded;
    const bool wholePackets = NeedsWholePackets(m_medium);
    for (;;) {
        // An empty packet gets here when the source has finished, or at the very start when it had
        // nothing to give, so the error state decides whether this is a failure.
        if (packet.sectorCount == 0) {
            if (m_cacher->HasError())
                SetResult(m_cacher->GetErrorCode());
            LogLine(KString(u"WriteTaskBase::Burn() completed"));
            return true;
        }
        CachePacket send = packet;
        if (wholePackets && packet.sectorCount != kPacketSectors &&
            packet.sectorSize * kPacketSectors == kPacketBytes) {
            if (!padded)
                padded.reset(new std::uint8_t[kPacketBytes]);
            // A last packet of 10 sectors of 2048 bytes fills 20480 bytes of the buffer; the other
            // 45056 must be zeros, and the packet goes out as 32 sectors.
            std::memset(padded.get(), 0, kPacketBytes);
            std::memcpy(padded.get(), packet.data, std::size_t(packet.sectorCount) * packet.sectorSize);
            send.data = padded.get();
            send.sectorCount = kPacketSectors;
        }
        if (m_logger->GetLevel() <= 0)
            m_logger->LogF(0, "WritePacket (nSize=%d)", static_cast<int>(packet.sectorCount));
        std::uint32_t written = 0;
        if (!WritePacket(send, written)) {
            LogLine(KString(u"WriteTaskBase::Burn() completed"));
            return true;
        }
        // A padded packet reports 32 sectors written though the cacher gave fewer. The clamp keeps
        // the padding out of the progress and out of what is released to the cacher.
        written = std::min(written, packet.sectorCount);
        bytesWritten += std::uint64_t(written) * packet.sectorSize;
        m_cacher->ReleasePacket(CachePacket{packet.data, written, packet.sectorSize});
        for (;;) {
            if (IsAborted() || m_cacher->HasError()) {
                LogLine(KString(u"WriteTaskBase::Burn() completed"));
                if (m_cacher->HasError())
                    SetResult(m_cacher->GetErrorCode());
                return true;
            }
            UpdateProgress(bytesWritten);
            // Must be read before GetPacket. Asked afterwards, the source could add its last
            // packet and finish between the two calls, and the loop would end with that packet
            // unwritten.
            const bool finished = m_cacher->IsFinished();
            if (!finished) {
                const float fill =
                    m_bufferSize ? static_cast<float>(m_bufferSize - m_bufferFree) / static_cast<float>(m_bufferSize)
                                 : 0.0f;
                if (fill >= kDriveBufferHigh) {
                    // The drive has enough for now, so the pause gives the reader time to catch
                    // up, longer the emptier the cache: at 0.5 it is 15 ms, from 0.9 on there is
                    // none.
                    const float level = m_cacher->GetFillLevel();
                    if (level < 0.4f)
                        KThread::Sleep(20);
                    else if (level < 0.7f)
                        KThread::Sleep(15);
                    else if (level < 0.9f)
                        KThread::Sleep(10);
                    m_cacher->SetIdleWait(10);
                } else {
                    // The emptier the drive's buffer, the larger the value: a fill of 0.25 gives
                    // 75, and an unknown buffer size counts as empty and gives 100.
                    m_cacher->SetIdleWait(static_cast<int>((1.0f - fill) * 100.0f));
                }
            }
            packet = m_cacher->GetPacket();
            if (packet.sectorCount != 0 || finished)
                break;
            m_cacher->WaitForPacket(kRetryPauseMs);
        }
    }
}

bool WriteTaskBase::WritePacket(CachePacket& packet, std::uint32_t& written)
{
    // Counted before the write, padding included, so a packet that then fails is in the count as
    // well.
    m_sectorsHandedOver += packet.sectorCount;
    if (!WriteSectors(packet, packet.sectorCount, true))
        return false;
    written = packet.sectorCount;
    return true;
}

bool WriteTaskBase::SendWrite(std::uint32_t lba, std::uint8_t* data, std::uint32_t sectors, std::uint32_t sectorSize)
{
    DrvLib::ScsiBuffer buffer(data, sectors * sectorSize);
    // The sector count of WRITE(10) has 16 bits, so callers must stay at or below 65535.
    return m_device->Write10(lba, static_cast<std::uint16_t>(sectors), buffer);
}

// Repeats the same address until the write succeeds, the step is aborted or the attempts run out;
// m_currentAddress moves only on success, which keeps retries from leaving a gap.
bool WriteTaskBase::WriteSectors(const CachePacket& packet, std::uint32_t sectors, bool askOnWriteError)
{
    int attempts = 0;
    for (;;) {
        if (IsAborted())
            return false;
        if (!FitsBelowLastAddress(sectors)) {
            // The session does not fit where it was meant to go: a burn
            // cut short here must not pass for a complete one.
            m_logger->LogF("Packet of %u sectors at LBA %u passes the last writable address %d", sectors,
                           m_currentAddress, m_parameters.LastAddress);
            SetResult(ErrVolumeOverflow);
            return false;
        }
        // With writing disabled no command is sent, but the address advances as if it had been.
        if (!m_writeEnabled || SendWrite(m_currentAddress, packet.data, sectors, packet.sectorSize)) {
            m_currentAddress += sectors;
            return true;
        }
        const DrvLib::SenseCode sense(m_device->GetSenseData());
        // ASC 0x04 means the unit is not ready and 0x00 carries no further cause; both are waited
        // out like a busy drive. 10000 attempts with 10 ms pauses make at least 100 seconds.
        if (DrvLib::IsDeviceBusy(*m_device) || sense.Asc() == 0x04 || sense.Asc() == 0x00) {
            KThread::Sleep(kRetryPauseMs);
            if (++attempts >= kBusyAttempts) {
                SetResult(ErrDeviceBusy);
                return false;
            }
            continue;
        }
        // A handler that returns true repeats the write without using up an attempt, so it has to
        // bring its own limit.
        if (askOnWriteError && OnWriteError(sense))
            continue;
        if (!askOnWriteError)
            LogLine(KString(u"Write error occured: ") + sense.ToString());
        if (++attempts >= kWriteAttempts) {
            SetResult(ErrWriteFailed);
            return false;
        }
    }
}

bool WriteTaskBase::OnWriteError(const DrvLib::SenseCode& sense)
{
    LogLine(KString(u"Write error occured: ") + sense.ToString() + KString::Formatted(" at LBA %u", m_currentAddress));
    return false;
}

void WriteTaskBase::UpdateProgress(std::uint64_t bytesWritten)
{
    // With the interval at 2, the first call asks the drive and then each second one does. This
    // comes before the check for a progress receiver because Burn paces itself by these figures.
    if (m_medium != DrvLib::MediumType::DVDRAM && --m_bufferPollCountdown <= 0) {
        std::uint32_t size = 0, free = 0;
        if (m_device->ReadBufferCapacity(&size, &free)) {
            m_bufferSize = size;
            // Keeps the unsigned difference size - free, used for the fill level, from wrapping.
            m_bufferFree = std::min(free, size);
        }
        m_bufferPollCountdown = m_bufferPollInterval;
    }
    if (!m_taskProgress)
        return;
    const std::uint64_t total = GetTotalBytes();
    const float fraction = total ? static_cast<float>(double(bytesWritten) / double(total)) : 0.0f;
    const float bufferFill =
        m_bufferSize ? static_cast<float>(m_bufferSize - m_bufferFree) / static_cast<float>(m_bufferSize) : 0.0f;
    m_taskProgress->Report(fraction, bufferFill, m_cacher ? m_cacher->GetFillLevel() : 0.0f,
                           static_cast<double>(bytesWritten));
}

void WriteTaskBase::ReportProgress(float fraction)
{
    if (!m_taskProgress)
        return;
    const float shown = m_progressGenerator ? m_progressGenerator->Generate(fraction) : fraction;
    m_taskProgress->Report(shown, 0.0f, 0.0f, static_cast<double>(GetTotalBytes()));
}

// Waits first for the unit, then for readable disc information, with one time budget for both.
// Elapsed counts just the pauses, not the time the commands take. False means an abort, which sets
// the result, or a timeout, which leaves it for the caller to set.
bool WriteTaskBase::WaitForDeviceReady(std::uint32_t timeoutMs)
{
    std::uint32_t elapsed = 0;
    while (!m_device->TestUnitReady(10)) {
        if (IsAborted())
            return false;
        if (elapsed >= timeoutMs) {
            LogLine(KString(u"Timeout waiting for device to become ready."));
            return false;
        }
        std::uint8_t sense[DrvLib::kRequestSenseBytes] = {};
        if (m_progressGenerator && m_device->RequestSense(sense))
            ReportProgress(SenseProgress(sense));
        KThread::Sleep(kReadyPollMs);
        elapsed += kReadyPollMs;
    }
    std::uint8_t disc[DrvLib::kDiscInformationBytes] = {};
    while (!m_device->ReadDiscInformation(disc)) {
        if (IsAborted())
            return false;
        if (elapsed >= timeoutMs) {
            LogLine(KString(u"Timeout reading disc information after device became ready."));
            return false;
        }
        const std::uint8_t* sense = m_device->GetSenseData();
        // The top bit of sense byte 15 marks the progress value in bytes 16 and 17 as valid.
        if (sense && (sense[15] & 0x80))
            ReportProgress(SenseProgress(sense));
        KThread::Sleep(kReadyPollMs);
        elapsed += kReadyPollMs;
    }
    return true;
}

void WriteTaskBase::LogLine(const KString& text)
{
    m_logger->LogLine(text);
}

void WriteTaskBase::LogLines(const KString* lines, int count)
{
    // The first line opens the block, so there must be at least one.
    if (count <= 0)
        return;
    m_logger->BeginBlock(lines[0]);
    for (int i = 1; i < count; ++i)
        m_logger->LogLine(lines[i]);
    m_logger->EndBlock();
}

} // namespace Projects

namespace Projects {

void WriteTaskBase::LogF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_logger->LogV(1, format, args);
    va_end(args);
}

int WriteTaskBase::LogSenseFailure(const char* text)
{
    LogLine(KString::FromUtf8(text) + DrvLib::SenseCode(m_device->GetSenseData()).ToString());
    const int code = DrvLib::ErrorCodeFromDeviceSense(*m_device);
    return code ? code : ErrGeneral;
}

} // namespace Projects
