/*
 * Runs one drive's side of a multi-drive write. Run finds where raw data has to start, meets the
 * creator at the barrier, then passes each entry it takes to WriteEntry and asks ShouldRetry after
 * a refusal. A drive that gives up is reported through Fail, a working one has its cache flushed,
 * and both then meet Finish at the barrier. Cancellation leaves early, without that last meeting.
 */
#include "engine/drive/group/WriterThread.h"

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/group/MultiWriter.h"
#include "engine/support/threads/KBarrier.h"
#include "engine/support/time/KClock.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/text/MSF.h"

namespace DrvLib {

namespace {
constexpr uint8_t kScsiStatusBusy = 0x08;
} // namespace

WriterThread::WriterThread(MultiWriter& writer, MMDevice& drive, uint32_t driveNumber, KBarrier& barrier,
                           bool rawWriting)
    : m_writer(writer), m_drive(drive), m_driveNumber(driveNumber), m_barrier(barrier), m_rawWriting(rawWriting)
{
}

WriterThread::~WriterThread()
{
    if (GetState() == Running)
        Cancel();
    Join();
}

void WriterThread::Run()
{
    // Asked before the barrier, so the query is over before the first block can be queued. Without
    // an answer m_firstAddress keeps its default and nothing is cut off.
    if (m_rawWriting) {
        MSF leadIn;
        if (GetLastSessionLeadIn(m_drive, leadIn))
            m_firstAddress = MSFToFrames(leadIn);
    }
    if (m_barrier.Wait() != 0)
        return; // cancelled before writing began

    bool failed = false;
    int attempts = 0;
    int64_t busySince = -1;
    RingEntry entry;
    for (;;) {
        if (IsCancelRequested())
            return;
        if (!m_writer.TakeEntry(m_driveNumber, entry)) {
            // Finish raises this flag only after the ring has emptied, so leaving here drops no
            // block.
            if (m_writer.IsFinishing())
                break;
            // Idle writers block instead of spinning, so the producer and
            // the busy writers keep the processors.
            m_writer.WaitForEntry(m_driveNumber);
            continue;
        }
        if (WriteEntry(entry)) {
            m_writer.Release(m_driveNumber);
            attempts = 0;
            busySince = -1;
            continue;
        }
        if (!ShouldRetry(attempts, busySince)) {
            // ShouldRetry also refuses on cancellation, which must not be counted as a failure of
            // the drive.
            if (IsCancelRequested())
                return;
            KString name;
            GetLogger()->LogF(3, u"MultiWriter: drive %ls gives up at block %d : %ls", m_drive.GetName(name).WideStr(),
                              int(entry.address), SenseCode(m_drive.GetSenseData()).ToString().WideStr());
            failed = true;
            m_writer.Fail(m_driveNumber);
            break;
        }
        KThread::Yield();
    }
    // A drive that failed keeps its write error as its last sense data;
    // a flush would replace it.
    if (!failed && !m_drive.FlushCache(kFlushTimeoutMs, false)) {
        KString name;
        GetLogger()->LogF(3, u"MultiWriter: drive %ls failed to synchronise its cache : %ls",
                          m_drive.GetName(name).WideStr(), SenseCode(m_drive.GetSenseData()).ToString().WideStr());
        m_writer.Fail(m_driveNumber);
    }
    // Failed drives come here too: the barrier counts every thread, and Finish waits for all of
    // them.
    m_barrier.Wait();
}

bool WriterThread::WriteEntry(const RingEntry& entry)
{
    int32_t address = entry.address;
    uint16_t sectors = entry.sectors;
    uint32_t offset = 0;
    if (address < m_firstAddress) {
        // Raw writing: the drive makes the lead-in itself; only the part
        // from its start on is sent.
        if (int64_t(address) + sectors < m_firstAddress)
            return true;
        // With a first address of -150, an entry of 20 sectors at -160 with 48960 bytes skips 10
        // sectors of 2448 bytes: the offset is 24480 and 10 sectors go out from -150.
        const uint32_t skipped = uint32_t(m_firstAddress - address);
        offset = skipped * (entry.length / sectors);
        sectors = uint16_t(sectors - skipped);
        address = m_firstAddress;
    }
    ScsiBuffer buffer(entry.data + offset, entry.length - offset);
    return m_drive.Write10(uint32_t(address), sectors, buffer);
}

bool WriterThread::ShouldRetry(int& attempts, int64_t& busySince)
{
    if (IsCancelRequested())
        return false;
    const uint8_t* sense = m_drive.GetSenseData();
    const bool busy =
        ((sense[2] & 0x0F) == 0x02 && sense[12] == 0x04) || m_drive.GetLastStatus().target == kScsiStatusBusy;
    if (busy) {
        const int64_t now = KClock::Now();
        if (busySince < 0)
            busySince = now;
        // Busy refusals use up time and not attempts. The clock starts at the first one and Run
        // resets it after a successful write.
        if (now - busySince >= kBusyLimitMs)
            return false;
        KThread::Sleep(kBusyPauseMs);
        return true;
    }
    // The first and second refusals return true, the third returns false.
    return ++attempts < kMaxWriteAttempts;
}

} // namespace DrvLib
