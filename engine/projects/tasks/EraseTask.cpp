/*
 * Empties a rewritable disc in a fixed order: ready the drive and identify the medium, erase it
 * the way that medium needs, wait until the drive reports no operation in progress, then set its
 * parameters and speeds again. The first step must come first, as the medium type and write speed
 * it stores steer the erase and the formatters. Erasing steps signal failure by returning false,
 * with the cause in the stored failure code or the drive's sense data, while other failures are
 * thrown; both end as one result code and one event to the host. An abort is a flag that the write
 * and wait loops poll between commands.
 */
#include "engine/projects/tasks/EraseTask.h"

#include <algorithm>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/device/MediumFormatter.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/time/KClock.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

using DrvLib::MediumType;

constexpr std::uint32_t kReadyTimeoutMs = 5000;
constexpr std::uint32_t kFlushTimeoutMs = 300000;
// How long a drive may keep refusing READ DISC INFORMATION after an
// overwrite, and how often it is asked.
constexpr std::int64_t kDiscInformationLimitMs = 300000;
constexpr std::uint32_t kDiscInformationPollMs = 100;
// A BLANK or FORMAT in progress: at most as long as the longest format.
constexpr std::int64_t kCompletionLimitMs = DrvLib::MediumFormatter::kFormatWaitLimitMs;
constexpr std::uint32_t kCompletionPollMs = 10;
constexpr std::uint32_t kPauseAfterWriteMs = 10;
constexpr std::uint8_t kBlankWholeDisc = 0;
constexpr std::uint8_t kBlankMinimal = 1;
constexpr std::uint8_t kDataBlockMode1 = 8;
// The head of the disc a quick overwrite clears: the file-system
// descriptors of every format the engine writes.
constexpr std::uint32_t kHeadBlocks = 544;
// Distance in blocks from the end of the medium to the second tail unit that QuickOverwrite
// clears.
constexpr std::uint32_t kTailDistance = 256;

// Sense key/ASC/ASCQ of a drive still busy with a long operation.
bool StillWorking(const std::uint8_t* sense)
{
    // Key 2 with ASC 4 is SCSI's not-ready condition, and qualifiers 4, 7 and 8 mean a format, an
    // operation or a long write in progress. The mask drops the flag bits that share the byte with
    // the key.
    if ((sense[2] & 0x0F) != 0x02 || sense[12] != 0x04)
        return false;
    return sense[13] == 0x04 || sense[13] == 0x07 || sense[13] == 0x08;
}

} // namespace

int EraseTask::Run(DrvLib::MMDevice* device)
{
    m_device = device;
    int code = ErrNone;
    try {
        if (!device)
            throw KException(ErrNotAllowed);
        Erase();
    } catch (...) {
        // Every exception becomes a code here, so the done event below is still sent after a
        // failure.
        code = FailureCode(CodeOfCaughtException("erasing", ErrUnknown));
    }
    // An erase cut short left the disc neither erased nor as it was.
    if (m_abort && code == ErrNone)
        code = ErrAbortedByUser;
    if (m_callbacks)
        m_callbacks->OnEraseDone(code == ErrNone ? KString() : m_callbacks->GetText(code));
    return code;
}

void EraseTask::Erase()
{
    if (m_callbacks) {
        const KString text = m_callbacks->GetText(MsgErasingCdDvd);
        if (!text.IsEmpty())
            m_callbacks->OnInfoText(text, 0);
    }
    Prepare();
    // A false result carries no code of its own. The abort is checked first, because a write loop
    // stopped by it leaves no device error to report.
    if (!EraseMedium()) {
        if (m_abort)
            throw KException(ErrAbortedByUser);
        ThrowDeviceError();
    }
    WaitForCompletion();
    RestoreDrive();
}

void EraseTask::Prepare()
{
    DrvLib::MMDevice& device = *m_device;
    device.TestUnitReady(kReadyTimeoutMs);
    device.LoadMedium(false);
    m_medium = device.GetMediumType();
    if (m_medium == MediumType::Unknown) {
        // The code is taken from the sense data before the query below, which may send commands of
        // its own and replace it.
        const int code = DrvLib::SenseCode(device.GetSenseData()).ToErrorCode();
        if (!DrvLib::AllDrivesHoldDVDMinusRW(&device))
            throw KException(code);
        // From here on the disc is handled as a DVD-RW, so EraseMedium takes its default branch
        // and blanks it.
        m_medium = MediumType::DVDRWRestrictedOverwrite;
    }
    RequireReady();
    if (m_medium != MediumType::DVDRAM) {
        DrvLib::SetupWriteParameters(device, false, false, false, m_medium, kDataBlockMode1, KString(), KString());
        device.SetWriteSpeed(m_params.writeSpeed);
    }
    // The speed the drive reports, not the one requested, goes to the formatters and the log.
    device.GetCurrentWriteSpeed(m_currentWriteSpeed);
    RequireReady();
    if (m_callbacks) {
        // Speed as a multiple of the medium's single speed: 5540 with a unit speed of 1385 gives
        // 4.
        const double factor = m_currentWriteSpeed / m_medium.GetUnitSpeed();
        LogDebugMessage(
            FilledEngineText(m_callbacks, MsgStartingErase, {m_medium.GetName(), KString::Formatted("%f", factor)}), 1,
            m_callbacks);
    }
}

void EraseTask::RequireReady()
{
    // The longer wait is entered only when the first test finds the drive not ready.
    if (!m_device->TestUnitReady(kReadyTimeoutMs) && !m_device->WaitForReady(30000, 5000))
        throw KException(ErrNotReady);
}

bool EraseTask::EraseMedium()
{
    const bool fast = m_params.fast != 0;
    switch (m_medium) {
    // The argument is the number of blocks in one error correction unit: 16 on DVD, 32 on Blu-ray.
    // Tail writes are aligned to it.
    case MediumType::DVDRAM: return fast ? QuickOverwrite(16) : FullOverwrite();
    case MediumType::DVDPlusRW: return fast ? EraseDVDPlusRW() : FullDVDPlusRWFormat();
    case MediumType::BDRE: return EraseBDRE();
    default: return m_device->Blank(fast ? kBlankMinimal : kBlankWholeDisc);
    }
}

bool EraseTask::EraseBDRE()
{
    bool notBlank = false;
    if (const int code = DrvLib::IsDiscNotBlank(*m_device, &notBlank))
        throw KException(code);
    if (!notBlank) {
        // A blank BD-RE only needs its format, whatever the request said.
        DrvLib::MediumFormatter formatter(m_callbacks, &m_abort);
        if (const int code = formatter.FormatBDRE(*m_device, m_currentWriteSpeed, m_medium))
            throw KException(code);
        return true;
    }
    // The second pass runs only when the first one succeeded.
    if (m_params.fast)
        return QuickOverwrite(32) && QuickOverwrite(32);
    std::uint32_t lastLba = 0;
    if (!m_device->ReadCapacity(&lastLba, nullptr))
        return false;
    // READ CAPACITY gives the last address, so the block count is one more.
    return WriteZeros(lastLba + 1, 0, true) && WaitForDiscInformation();
}

bool EraseTask::EraseDVDPlusRW()
{
    if (!FormatUnformattedDVDPlusRW())
        return false;
    const bool overwritten = QuickOverwrite(16);
    // This runs even after a failed overwrite, and only the overwrite decides the result.
    EndOfTrackOverwrite();
    return overwritten;
}

bool EraseTask::WriteZeros(std::uint32_t count, std::uint32_t first, bool withProgress)
{
    const std::uint32_t chunk = count < 32 ? 16 : 32;
    std::vector<std::uint8_t> zeros(std::size_t(chunk) * DiscFormat::kDataSectorSize, 0);
    // A count of 544 takes 17 writes of 32 blocks, and 40 takes one of 32 and one of 8. A count of
    // 0 skips the loop, so the progress division never sees it, and counts as success.
    for (std::uint32_t done = 0; done < count;) {
        if (m_abort)
            return false;
        const std::uint32_t n = std::min(chunk, count - done);
        DrvLib::ScsiBuffer data(zeros.data(), n * DiscFormat::kDataSectorSize);
        if (!m_device->Write10(first + done, static_cast<std::uint16_t>(n), data)) {
            // The code must be saved now, as the flushes and waits that follow replace the sense
            // data.
            RememberFailure();
            return false;
        }
        done += n;
        KClock::Sleep(kPauseAfterWriteMs);
        if (withProgress)
            Progress(double(done) / count);
    }
    return true;
}

bool EraseTask::QuickOverwrite(std::uint32_t unit)
{
    std::uint32_t lastLba = 0;
    if (!m_device->ReadCapacity(&lastLba, nullptr))
        return false;
    // Widened before adding, as the highest 32-bit address would wrap to 0 blocks.
    const std::uint64_t blocks = std::uint64_t(lastLba) + 1;
    // Nothing is written past the end of the medium.
    const auto clamped = [&](std::uint32_t first, std::uint32_t count) {
        // On a medium of 300 blocks the 544-block head shrinks to 300, and a 16-block unit at 288
        // shrinks to 12.
        return first >= blocks ? 0u : static_cast<std::uint32_t>(std::min<std::uint64_t>(count, blocks - first));
    };
    bool written = WriteZeros(clamped(0, kHeadBlocks), 0, true);
    m_device->FlushCache(kFlushTimeoutMs, false);
    // Rounds down to the start of the unit holding the last block: 2295103 with a unit of 16 gives
    // 2295088.
    const std::uint32_t lastUnit = unit * (lastLba / unit);
    written = written && WriteZeros(clamped(lastUnit, unit), lastUnit, false);
    // The same rounding 256 blocks earlier: 2295103 gives 2294832. On a medium too short for that
    // the subtraction would wrap, so the first unit is taken instead.
    const std::uint32_t nearEnd = lastLba > kTailDistance ? unit * ((lastLba - kTailDistance) / unit) : 0;
    written = written && WriteZeros(clamped(nearEnd, unit), nearEnd, false);
    m_device->FlushCache(kFlushTimeoutMs, false);
    // The wait stands first so that it also runs after a failed write; swapping the operands would
    // skip it.
    return WaitForDiscInformation() && written;
}

bool EraseTask::FullOverwrite()
{
    const std::uint32_t size = TrackOneSize();
    const bool written = WriteZeros(size, 0, true);
    m_device->FlushCache(kFlushTimeoutMs, false);
    return WaitForDiscInformation() && written;
}

std::uint32_t EraseTask::TrackOneSize()
{
    std::uint8_t info[DrvLib::kTrackInformationBytes] = {};
    // A failed query throws, so it cannot pass for a track of size 0, which WriteZeros would
    // report as done.
    if (!m_device->ReadTrackInformation(1, info, 1))
        ThrowDeviceError();
    return DrvLib::TrackSize(info);
}

bool EraseTask::FormatUnformattedDVDPlusRW()
{
    // The device may stand for a group of drives. Each member is then checked and formatted by
    // itself, while a single drive goes through the loop once.
    auto* group = dynamic_cast<DrvLib::IDeviceMembers*>(m_device);
    const int drives = group ? group->GetMemberCount() : 1;
    for (int i = 0; i < drives; ++i) {
        DrvLib::MMDevice& drive = group ? group->GetMember(i) : *m_device;
        std::uint8_t info[DrvLib::kDiscInformationBytes] = {};
        if (!drive.ReadDiscInformation(info))
            throw KException(DrvLib::ErrorCodeFromDeviceSense(drive));
        // The low two bits of byte 7 are the background format status; 0 means no format was ever
        // started, and such a disc is formatted before it is overwritten.
        if ((info[7] & 3) == 0) {
            DrvLib::MediumFormatter formatter(m_callbacks, &m_abort);
            if (const int code = formatter.FormatDVDPlusRW(drive, m_currentWriteSpeed, m_medium))
                throw KException(code);
        }
    }
    return WaitUntilReadyOrAborted();
}

bool EraseTask::WaitUntilReadyOrAborted()
{
    const std::int64_t deadline = KClock::Now() + kCompletionLimitMs;
    // Each call waits for a limited time, so abort and deadline are looked at between calls.
    while (!m_device->WaitForReady(10000, 5000)) {
        if (m_abort || KClock::Now() >= deadline)
            return false;
    }
    return !m_abort;
}

bool EraseTask::EndOfTrackOverwrite()
{
    std::uint8_t info[DrvLib::kTrackInformationBytes] = {};
    if (m_device->ReadTrackInformation(1, info, 1)) {
        const std::uint32_t size = DrvLib::TrackSize(info);
        if (size > 0) {
            // Starts at the last 32-block boundary inside the track: a size of 2295104 gives
            // 2295072. Without the minus one, that size would start just past the end; the test
            // for 0 keeps the subtraction from wrapping.
            WriteZeros(32, 32 * ((size - 1) / 32), false);
            m_device->FlushCache(kFlushTimeoutMs, false);
        }
    }
    return m_device->CloseTrackDVD(0, 0);
}

bool EraseTask::FullDVDPlusRWFormat()
{
    DrvLib::MediumFormatter formatter(m_callbacks, &m_abort);
    if (const int code = formatter.FormatDVDPlusRW(*m_device, m_currentWriteSpeed, m_medium))
        throw KException(code);
    // The format must have finished before the track size is read and the zeros are written.
    if (!WaitUntilReadyOrAborted())
        return false;
    const std::uint32_t size = TrackOneSize();
    const bool written = WriteZeros(size, 0, true);
    m_device->FlushCache(kFlushTimeoutMs, false);
    m_device->WaitForReady(10000, 5000);
    const bool closed = m_device->CloseTrackDVD(0, 0);
    return written && closed;
}

bool EraseTask::WaitForDiscInformation()
{
    const std::int64_t deadline = KClock::Now() + kDiscInformationLimitMs;
    std::uint8_t info[DrvLib::kDiscInformationBytes];
    // Only the drive's answer matters here; the data it returns is not used.
    while (!m_device->ReadDiscInformation(info)) {
        if (m_abort || KClock::Now() >= deadline)
            return false;
        KClock::Sleep(kDiscInformationPollMs);
    }
    return true;
}

void EraseTask::WaitForCompletion()
{
    const std::int64_t deadline = KClock::Now() + kCompletionLimitMs;
    while (KClock::Now() < deadline) {
        // Sent for the sense data it leaves behind, which decides whether to go on waiting; its
        // own result is not needed.
        m_device->TestUnitReady(kReadyTimeoutMs);
        const std::uint8_t* sense = m_device->GetSenseData();
        if (!StillWorking(sense))
            return;
        // The top bit of byte 15 marks the progress field as valid. Bytes 16 and 17 hold it high
        // byte first, so 0x80 and 0x00 give 32768 / 65535, about one half.
        const bool indicated = (sense[15] & 0x80) != 0;
        Progress(indicated ? (sense[16] * 256 + sense[17]) / 65535.0 : 1.0);
        KClock::Sleep(kCompletionPollMs);
    }
    throw KException(ErrNotReady);
}

void EraseTask::RestoreDrive()
{
    DrvLib::MMDevice& device = *m_device;
    DrvLib::SetupWriteParameters(device, false, false, false, MediumType::CDROM, kDataBlockMode1, KString(), KString());
    std::uint32_t speed = 0;
    // The current speed is set again if the drive reports one other than 0, otherwise its maximum;
    // with neither, the setting is left alone.
    if ((device.GetCurrentReadSpeed(speed) && speed != 0) || device.GetMaxReadSpeed(speed))
        device.SetReadSpeed(speed);
    // Cleared so the read speed cannot be taken for a write speed.
    speed = 0;
    if ((device.GetCurrentWriteSpeed(speed) && speed != 0) || device.GetMaxWriteSpeed(speed))
        device.SetWriteSpeed(speed);
    device.Rewind();
    device.WaitForReady(10000, 5000);
}

void EraseTask::Progress(double fraction)
{
    if (m_params.reportProgress && m_callbacks)
        m_callbacks->SetProgress(static_cast<float>(fraction), 0, 0, 0, 0);
}

void EraseTask::RememberFailure()
{
    if (m_failureCode == ErrNone)
        m_failureCode = DrvLib::ErrorCodeFromDeviceSense(*m_device);
}

void EraseTask::ThrowDeviceError()
{
    // The flush and waits after a failed write leave a clean sense behind.
    const int code = m_failureCode != ErrNone ? m_failureCode : DrvLib::ErrorCodeFromDeviceSense(*m_device);
    throw KException(FailureCode(code));
}

std::unique_ptr<ITask> CreateEraseTask(const EraseParams& params, CallBacks* callbacks)
{
    // The task copies the parameters but keeps only a pointer to the callbacks, which must outlive
    // it. A null pointer turns off the task's own reports.
    return std::make_unique<EraseTask>(params, callbacks);
}

} // namespace Projects
