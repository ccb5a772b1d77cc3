/*
 * Burns an open image file with two threads that share one TCDFiles: StartImageWrite runs
 * RunCacheThread, which reads the file into the queue, and adds RunWriteThread once enough is
 * queued. The writer takes pieces through GetFirst, sends them to the drive and, unless a write or
 * a read failed, lets CloseMedium finish the disc. An abort normally reaches the writer by way of
 * the reader, which empties the queue and sets Finished. Once both threads run, the writer reports
 * the end, and only after the reader has set CacheThreadTerminated. The queue and its counters are
 * changed under CriticalSection.
 */
#include "tools/multidrive/ImageWrite.h"

#include "tools/multidrive/DriveCommands.h"
#include "tools/multidrive/MediumQueries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace Multidrive {

using namespace std::chrono_literals;

namespace {

constexpr uint8_t kNotReady = 0x04;
// With the 100 ms pause between tries, a drive that stays busy is given up after about 500 seconds
// of pauses.
constexpr uint32_t kMaxWriteTries = 5000;
constexpr int kBelowNormal = 5;

// Rounds up: one byte past a sector boundary costs a whole further sector, and zero bytes need
// none. The sum is made in 64 bits, so only the sector count is narrowed.
uint32_t SectorsOf(uint64_t bytes)
{
    return static_cast<uint32_t>((bytes + kSectorBytes - 1) / kSectorBytes);
}

// Reads exactly `count` bytes at `offset`; empty when it did, else the
// byte where reading stopped and the system's words for why.
std::string ReadFully(int fd, uint8_t* into, uint32_t count, uint64_t offset)
{
    uint32_t done = 0;
    while (done < count) {
        // pread may give fewer bytes than asked, so the loop goes on from where it stopped. If a
        // piece at offset 65536 ends after 1000 bytes, the text is "byte 66536 (end of file)".
        const ssize_t n = ::pread(fd, into + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string why = n == 0 ? "end of file" : std::error_code(errno, std::generic_category()).message();
            return "byte " + std::to_string(offset + done) + " (" + why + ")";
        }
        done += static_cast<uint32_t>(n);
    }
    return {};
}

void CloseImage(TCDFiles& f)
{
    if (f.ISOImage >= 0)
        ::close(f.ISOImage);
    // The -1 keeps a second call from closing a descriptor number that the system may have given
    // to another file since.
    f.ISOImage = -1;
}

bool IsOneOf(TMedium m, std::initializer_list<TMedium> media)
{
    return std::find(media.begin(), media.end(), m) != media.end();
}

void ClearBufferFigures(TSCSIDevice& d)
{
    d.DeviceBufferSize = 0;
    d.DeviceBufferPosition = 0;
}

bool PollUnitReady(TSCSIDevice& d)
{
    return TestUnitReady(d);
}

// The medium is closed as its kind needs; failures here are not reported.
void CloseMedium(TCDFiles& f, TSCSIDevice& d, TMedium m, uint32_t sessions)
{
    const auto track = [](uint32_t n) { return static_cast<uint8_t>(n); };
    switch (m) {
    // The numbers follow from the sessions counted before the write: with one earlier session the
    // three calls carry 2, 3 and 4.
    case mtDVDR:
        SyncCache(d, false);
        ClearBufferFigures(d);
        CloseTrackSession(d, false, 1, 0, 0, track(sessions + 1));
        CloseTrackSession(d, false, 1, 0, 0, track(sessions + 2));
        CloseTrackSession(d, false, 2, 0, 0, track(sessions + 3));
        break;
    case mtDVDPLUSR:
        SyncCache(d, false);
        ClearBufferFigures(d);
        CloseTrackSession(d, false, 1, 0, 0, track(sessions + 1));
        CloseTrackSession(d, false, 2, 0, 0, 255);
        break;
    case mtDVDPLUSRDL:
        SyncCache(d, false);
        ClearBufferFigures(d);
        CloseTrackSession(d, false, 1, 0, 0, track(sessions + 1));
        CloseTrackSession(d, false, d.FinalizeDisc ? 6 : 2, 0, 0, 0);
        break;
    case mtDVDPLUSRW:
        SyncCache(d, false);
        ClearBufferFigures(d);
        CloseTrackSession(d, false, 3, 0, 0, 255);
        break;
    case mtDVDRWRO:
    case mtDVDRWSR:
        SyncCache(d, false);
        ClearBufferFigures(d);
        CloseTrackSession(d, false, 1, 0, 0, 1);
        CloseTrackSession(d, true, 2, 0, 0, 0);
        WaitWhileNotReady(f, d, PollDiscState, true);
        break;
    case mtCDR:
    case mtCDRW:
        SyncCache(d, true);
        ClearBufferFigures(d);
        WaitWhileNotReady(f, d, PollDiscState, true);
        WaitWhileNotReady(f, d, PollUnitReady, true);
        // The page sent before the write did not carry the choice to finalize for these media, so
        // it is sent again here, before the close that depends on it.
        SetWriteParameters(d, d.TestWrite, d.BurnProof, m, !d.FinalizeDisc);
        // The second form of the command is tried only when the drive refuses the first.
        if (!CloseTrackOrSession(d, false, true))
            CloseTrackOrSession(d, true, true);
        break;
    default:
        SyncCache(d, true);
        ClearBufferFigures(d);
        // DVD-RAM skips both waits and goes straight from the cache flush to the close commands.
        if (m != mtDVDRAM) {
            WaitWhileNotReady(f, d, PollDiscState, true);
            WaitWhileNotReady(f, d, PollUnitReady, true);
        }
        if (!CloseTrackOrSession(d, true, false))
            CloseTrackOrSession(d, true, true);
        SetWriteParameters(d, d.TestWrite, d.BurnProof, m, !d.FinalizeDisc);
        if (!CloseTrackOrSession(d, false, true))
            CloseTrackOrSession(d, false, false);
        break;
    }
}

// Failed and Stopped both end the burn, but only Failed marks it as a write error; after Stopped
// the disc is still closed.
enum class PieceResult { Written, Failed, Stopped };

// Writes one piece, retrying while the drive is busy or not ready; an
// abort ends the retries.
PieceResult WritePiece(TCDFiles& f, TSCSIDevice& d, uint32_t lba, TPiece& piece)
{
    const uint32_t blocks = SectorsOf(piece.count);
    // The image's last partial sector goes to the disc padded with zeros.
    std::fill(piece.bytes.begin() + piece.count, piece.bytes.begin() + blocks * kSectorBytes, uint8_t(0));
    for (uint32_t tries = 0;;) {
        if (Write10(d, lba, static_cast<uint16_t>(blocks), blocks * kSectorBytes, piece.bytes.data()))
            return PieceResult::Written;
        const uint8_t asc = d.LastSenseInfo.AddSenseCode;
        // A failure without an additional sense code is retried like a busy or not-ready drive;
        // any other code ends the burn at once.
        const bool worthRetry = d.TargetBusy || asc == kNotReady || asc == 0;
        if (!worthRetry || ++tries >= kMaxWriteTries)
            return PieceResult::Failed;
        // Looked at only after a failed try, so an abort never discards the result of a write that
        // went through.
        if (f.Aborted || f.Destroying)
            return PieceResult::Stopped;
        d.waits->Sleep(100ms);
    }
}

} // namespace

// Linux keeps a nice value for each thread, so passing the thread id lowers the caller alone. The
// result is not checked: if the call fails, the thread goes on at its old priority.
void LowerThreadPriority()
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowNormal);
}

// Overwrites the start of tmpBuffer; WaitWhileNotReady looks only at the sense data the command
// leaves.
bool PollDiscState(TSCSIDevice& d)
{
    return ReadDiscState(d, d.tmpBuffer.data(), 42);
}

// The poll's own result is ignored: the sense code decides, so a failure for another reason ends
// the wait too. Destroying ends it as well, but Aborted does not, because closing a cancelled disc
// still needs these waits.
void WaitWhileNotReady(TCDFiles& f, TSCSIDevice& d, bool (*poll)(TSCSIDevice&), bool pollFirst)
{
    if (!pollFirst)
        d.waits->Sleep(5s);
    for (;;) {
        poll(d);
        if (d.LastSenseInfo.AddSenseCode != kNotReady || f.Destroying)
            return;
        d.waits->Sleep(5s);
    }
}

bool StartImageWrite(TCDFiles& f, TSCSIDevice& d, std::thread& reader, std::thread& writer)
{
    // The cache size in whole pieces, up to a fixed limit: 4 MiB in 64 KiB pieces asks for 64
    // entries.
    f.MaxPackets = std::min(f.CacheSize / kPieceBytes, kMaxQueueEntries);
    f.CanStart = false;
    f.CacheThreadTerminated = false;
    IWaits* waits = d.waits;
    // Both threads hold references to f and d, so these must outlive the threads. The caller owns
    // the thread objects and has to join them.
    reader = std::thread([&f, waits] { RunCacheThread(f, *waits); });
    f.WaitUntil([&f] { return f.CanStart || f.Aborted; });
    // No writer exists yet to report the end, so it is done here. The reader sees the same flags
    // and ends by itself.
    if (f.Aborted || f.Destroying) {
        if (f.ReportWriteDone)
            f.ReportWriteDone(true);
        return false;
    }
    writer = std::thread([&f, &d] { RunWriteThread(f, d); });
    return true;
}

void RunCacheThread(TCDFiles& f, IWaits& waits)
{
    LowerThreadPriority();
    {
        // Aborted stays as the start left it: an abort that came first holds.
        std::lock_guard lock(f.CriticalSection);
        f.Packets.clear();
        f.BytesAvailable = 0;
        f.Finished = false;
    }
    struct stat st {};
    const uint64_t size = ::fstat(f.ISOImage, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    f.TotalImageSize = SectorsOf(size);
    {
        std::lock_guard lock(f.CriticalSection);
        // Must be set before CanStart lets the writer run: GetFirst takes zero remaining blocks
        // for the end of the image.
        f.RemainingBlocks = f.TotalImageSize;
    }
    waits.Sleep(20ms);
    // Every way out from here on has to call this, because the writer waits for
    // CacheThreadTerminated before it reports. Clearing the queue also drops pieces that were read
    // but not yet taken.
    auto end = [&f] {
        std::lock_guard lock(f.CriticalSection);
        f.Finished = true;
        f.Packets.clear();
        f.CacheThreadTerminated = true;
        f.QueueChanged.notify_all();
    };

    uint64_t offset = 0;
    while (offset < size) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(size - offset, kPieceBytes));
        auto block = std::make_unique<TPiece>();
        // A piece the file cannot give in full is never queued: the burn
        // stops and says which file failed, where and why.
        if (std::string failure = ReadFully(f.ISOImage, block->bytes.data(), piece, offset); !failure.empty()) {
            // The text and the number are stored before Aborted is set, so code that reacts to the
            // abort finds the reason in place.
            f.ReadFailure = std::move(failure);
            f.ErrorNumber = ceReadFile;
            f.Aborted = true;
            CloseImage(f);
            end();
            return;
        }
        block->count = piece;
        offset += piece;
        {
            std::lock_guard lock(f.CriticalSection);
            f.Packets.push_back(std::move(block));
            f.BytesAvailable += piece;
            f.QueueChanged.notify_all();
        }
        // The writer is held back until the queue has filled for the first time, so the drive
        // starts with a full reserve. An image too small to fill it is released after the loop.
        if (f.PacketCount() >= f.MaxPackets) {
            f.CanStart = true;
            f.Notify();
        }
        f.WaitUntil([&f] { return f.Packets.size() < f.MaxPackets || f.Aborted; });
        if (f.Aborted || f.Destroying) {
            CloseImage(f);
            end();
            return;
        }
    }
    CloseImage(f);
    f.CanStart = true;
    f.Notify();
    // Blocks count down when a piece is taken, not when it is written. The reader stays until then
    // so that a cancel can still empty the queue under the writer.
    f.WaitUntil([&f] { return f.RemainingBlocks == 0 || f.Aborted; });
    if (!f.Aborted && !f.Destroying) {
        {
            std::lock_guard lock(f.CriticalSection);
            f.Finished = true;
        }
        waits.Sleep(1000ms);
    }
    end();
}

std::unique_ptr<TPiece> GetFirst(TCDFiles& f)
{
    std::unique_lock lock(f.CriticalSection);
    for (;;) {
        // Tested before the queue, so pieces still waiting after Finished are not handed out.
        if (f.RemainingBlocks == 0 || f.Finished || f.Destroying)
            return nullptr;
        if (!f.Packets.empty())
            break;
        // The time limit makes the loop look at the flags again about every 10 ms, even when no
        // notification comes.
        f.QueueChanged.wait_for(lock, 10ms);
    }
    std::unique_ptr<TPiece> piece = std::move(f.Packets.front());
    f.Packets.pop_front();
    f.BytesAvailable -= piece->count;
    // Pieces other than the last are whole sectors, so the parts add up to the total: 150000 bytes
    // are 74 sectors of 2048, taken as 32, 32 and 10. The minimum keeps the count from passing
    // below zero.
    f.RemainingBlocks -= std::min<uint64_t>(f.RemainingBlocks, SectorsOf(piece->count));
    f.QueueChanged.notify_all();
    return piece;
}

void RunWriteThread(TCDFiles& f, TSCSIDevice& d)
{
    LowerThreadPriority();
    const TMedium m = d.Medium;
    // ErrorNumber was cleared by the start: an abort that came before this
    // thread ran keeps its number.
    f.ComponentStatus = csWriting;
    bool errorInBurn = false;
    ClearBufferFigures(d);

    const auto started = d.waits->Now();
    SyncCache(d, false);
    Rezero(d);
    SetWriteParameters(d, d.TestWrite, d.BurnProof, m, false);
    ReadDiscState(d, reinterpret_cast<uint8_t*>(&d.DiscInformation), sizeof d.DiscInformation);
    // A drive that answers but leaves additional sense code 14h is not asked for its buffer level
    // during the burn.
    const bool noPoll = ReadBufferCapacity(d) && d.LastSenseInfo.AddSenseCode == 0x14;

    uint32_t lba = 0;
    // Only DVD+R is told here whether the disc stays open.
    SetWriteParameters(d, d.TestWrite, d.BurnProof, m, m == mtDVDPLUSR ? !d.FinalizeDisc : false);
    SetCDSpeed(d, d.ReadSpeed, d.WriteSpeed);
    if (IsOneOf(m, {mtDVDR, mtDVDRWRO, mtDVDRWSR, mtDVDPLUSRW, mtDVDPLUSR, mtDVDPLUSRDL, mtBDRSR, mtBDRRR, mtBDRE,
                    mtHDDVDR, mtHDDVDRAM})) {
        const uint16_t writeSpeed = CurrentWriteSpeed(d);
        const uint16_t readSpeed = CurrentReadSpeed(d);
        if (!ReadTrackInformation(d, static_cast<uint8_t>(LastTrackOfLastSession(d))))
            d.TrackInformation.TrackSize = f.TotalImageSize + lba;
        SetStreamingPerformance(d, d.TrackInformation.TrackSize, readSpeed, writeSpeed);
    }
    // Has to be read before the first write, since CloseMedium derives its track and session
    // numbers from the earlier sessions.
    const uint32_t sessions = SessionCount(d);
    if (m == mtDVDR) {
        SendDVDRTimestamp(d, started);
        ReserveTrack(d, f.TotalImageSize);
    }
    d.CloseFH = false;

    f.BlocksWritten = 0;
    bool writeFailed = false;
    int countdown = 2;
    while (auto piece = GetFirst(f)) {
        const PieceResult result = WritePiece(f, d, lba, *piece);
        if (result == PieceResult::Failed)
            writeFailed = true;
        if (result != PieceResult::Written)
            break;
        // Asks after the third piece and then after every sixth: 3, 9, 15 and so on.
        if (--countdown < 0 && !noPoll) {
            ReadBufferCapacity(d);
            countdown = 5;
        }
        const uint32_t blocks = SectorsOf(piece->count);
        lba += blocks;
        f.BlocksWritten += blocks;
    }
    f.ComponentStatus = csClosing;
    // The reader sets its number before it ends the queue.
    const bool readFailed = f.ErrorNumber == ceReadFile;
    if (writeFailed) {
        // The reader may be waiting for room in the queue that no one will make now; without the
        // abort, the wait for its end below would not return.
        f.Aborted = true;
        f.Notify();
        d.waits->Sleep(100ms);
        f.ComponentStatus = csWriteError;
        errorInBurn = true;
    }

    d.CloseFH = true;
    // A write, or a read of the image, that failed part-way leaves the disc
    // as the failure left it: closing would pass a cut-off track for a
    // whole one. A cancel still closes what was written.
    if (errorInBurn || readFailed)
        ClearBufferFigures(d);
    else
        CloseMedium(f, d, m, sessions);
    // This runs after a failed burn too, except for DVD-RAM. Removal is allowed first because a
    // drive that prevents it refuses to eject.
    if (m != mtDVDRAM) {
        WaitWhileNotReady(f, d, PollDiscState, true);
        AllowRemoval(d);
        LoadMedium(d, false);
        Rezero(d);
        TestUnitReady(d);
    }
    // From here on the reader changes nothing more, so the error number and flags judged below are
    // final.
    f.WaitUntil([&f] { return f.CacheThreadTerminated.load(); });

    // An abort, a failed read or fewer sectors than the image never end as
    // a success.
    if (f.ErrorNumber != ceNone || f.Aborted || f.BlocksWritten < f.TotalImageSize)
        errorInBurn = true;
    // Set before the report, so a handler that asks for the status finds the component idle.
    f.ComponentStatus = csIdle;
    if (f.ReportWriteDone)
        f.ReportWriteDone(errorInBurn);
}

} // namespace Multidrive
