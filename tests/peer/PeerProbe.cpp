// Runs inside a small virtual machine against the machine's own CD/DVD-ROM
// drive: lists it through the kernel backend, asks every disc query, reads
// the disc, takes the drive exclusively, locks and ejects it, and asks again
// with the tray empty. The disc is an image whose sectors the test wrote
// with a known pattern (see PeerPattern.h).
//
//   korvane_peer_probe peer.blocks=<image blocks> peer.kind=cd|dvd peer.drives=<n> ...
//
// Unknown arguments (the rest of the kernel command line) are ignored. Each
// failed check prints a line; the last line is the result the test reads:
//   KORVANE-PEER PASS <checks>    or    KORVANE-PEER FAIL <failed>/<checks>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/drive/disc/DiscLayout.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/disc/DiscReader.h"
#include "engine/drive/disc/MediumType.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/transport/SPTIDriver.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"
#include "platform/StorageLayer.h"
#include "tests/peer/PeerPattern.h"

using namespace DrvLib;

namespace {

// Satisfies the interface the driver asks for and drops all it is told, so that progress and log
// messages do not mix with the result lines on the output.
class QuietCallBacks : public CallBacks {
public:
    KString GetText(int) override { return KString(); }
    void SetProgress(float, float, float, double, double) override {}
    void OnBurnDone(const KString&) override {}
    void OnFinalize() override {}
    void OnBurnFile(const KString&) override {}
    void OnInfoText(const KString&, int) override {}
    void OnRemoveFile(const KString&, const KString&, const KString&) override {}
    void OnStartVerify() override {}
    void OnVerifyFile(const KString&) override {}
    void OnVerifyError(const KString&, const KString&) override {}
    void OnVerifySector(double, double, int) override {}
    void OnVerifyDone(int) override {}
    void LogDebugMessage(const KString&, int) override {}
    // The leading :: picks the global function. Without it the name would mean this method, which
    // would call itself without end.
    KLogger* GetLogger() override { return ::GetLogger(); }
};

// Counts checks and failures without throwing or stopping, so one run reports as many problems as
// it can. Finish must be the last call, as its line is the one the test reads.
class Checks {
public:
    void Expect(bool ok, const std::string& what)
    {
        ++m_count;
        if (ok)
            return;
        ++m_failed;
        std::printf("korvane-peer: FAILED %s\n", what.c_str());
        // Flushed at once, so the line gets out even if the machine stops or hangs in a later
        // check.
        std::fflush(stdout);
    }
    // Both values go through std::to_string, so they must be numbers. That is why the callers turn
    // enum values and error codes into int first.
    template <typename A, typename B>
    void Equal(const A& got, const B& want, const std::string& what)
    {
        Expect(got == want, what + ": " + std::to_string(got) + ", expected " + std::to_string(want));
    }
    int Finish() const
    {
        if (m_failed == 0)
            std::printf("KORVANE-PEER PASS %d\n", m_count);
        else
            std::printf("KORVANE-PEER FAIL %d/%d\n", m_failed, m_count);
        std::fflush(stdout);
        return m_failed == 0 ? 0 : 1;
    }

private:
    int m_count = 0;
    int m_failed = 0;
};

struct Arguments {
    // 0 also stands for a missing argument, which main refuses.
    uint32_t blocks = 0;
    bool dvd = false;
    int drives = 1; // the disc's drive first; any others are empty
};

// rfind with position 0 can match only at the start, so it works as a test for a prefix. Both
// prefixes are 12 characters long, hence substr(12): peer.drives=2 leaves "2". A repeated argument
// overrides the earlier one.
Arguments Parse(int argc, char** argv)
{
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("peer.blocks=", 0) == 0)
            a.blocks = uint32_t(std::stoul(arg.substr(12)));
        else if (arg == "peer.kind=dvd")
            a.dvd = true;
        else if (arg.rfind("peer.drives=", 0) == 0)
            a.drives = std::stoi(arg.substr(12));
    }
    return a;
}

// Builds each expected sector from its block number and compares it with the data, which must hold
// count * 2048 bytes. As the pattern depends on the block number, a correct sector from the wrong
// place fails as well.
bool SectorsMatch(const uint8_t* data, uint32_t firstLba, uint32_t count)
{
    std::vector<uint8_t> want(PeerPattern::kSectorBytes);
    for (uint32_t i = 0; i < count; ++i) {
        PeerPattern::Fill(firstLba + i, want.data());
        if (std::memcmp(data + size_t(i) * PeerPattern::kSectorBytes, want.data(), want.size()) != 0)
            return false;
    }
    return true;
}

// The reader's code for a range, or 0 when it was accepted.
int ReaderRefusal(MMDevice& device, int32_t start, uint32_t count)
{
    // The constructor itself checks the range and throws when it refuses it, so building the
    // reader is the whole test and no sector is requested through Read.
    try {
        DiscReader reader(&device, start, count, 2048, ReadErrorCorrectionParams(), nullptr);
        return 0;
    } catch (const KException& e) {
        return e.code;
    }
}

// Expects a finished disc with one session and one track that starts at 0 and covers all blocks.
// The same size is asked for in several ways, as medium, session, track and layout, and each
// answer has to agree with the image.
void CheckDisc(Checks& checks, MMDevice& device, const Arguments& args)
{
    const uint32_t n = args.blocks;
    MediumInformation medium;
    checks.Equal(QueryMediumInformation(device, medium), 0, "medium information");
    checks.Equal(int(medium.mediumType), int(args.dvd ? MediumType::DVDROM : MediumType::CDROM), "medium type");
    checks.Equal(int(medium.discStatus), 2, "disc status");
    checks.Equal(medium.capacity, n, "capacity");
    checks.Equal(medium.used, n, "used blocks");
    checks.Equal(medium.freeBlocks, 0u, "free blocks");
    checks.Expect(medium.firstSession == 1 && medium.lastSession == 1, "one session");
    checks.Expect(medium.firstTrack == 1 && medium.lastTrack == 1, "one track");
    checks.Equal(GetSessionCount(device), 1, "session count");
    checks.Equal(GetTrackCount(device), 1, "track count");

    SessionInformation session;
    checks.Equal(QuerySessionInformation(device, 1, session), 0, "session information");
    const uint32_t sessionSize = session.size;
    const int32_t sessionStart = session.start;
    checks.Equal(sessionSize, n, "session size");
    checks.Equal(sessionStart, 0, "session start");
    checks.Expect(session.last == 1 && session.firstTrack == 1 && session.lastTrack == 1, "session tracks");

    TrackInformation track;
    checks.Equal(QueryTrackInformation(device, 1, track, kQueryDataForm), 0, "track information");
    checks.Expect(track.trackNumber == 1 && track.sessionNumber == 1, "track and session number");
    checks.Equal(track.start, 0, "track start");
    checks.Equal(track.size, n, "track size");
    checks.Equal(int(track.dataForm), 1, "data form");
    // The disc has a single track, so a number past it must be refused as a bad parameter and not
    // answered with another track's data.
    checks.Equal(QueryTrackInformation(device, 3, track, 0), int(ErrBadParameter), "track 3");

    DiscLayout layout;
    checks.Equal(ReadDiscLayout(device, layout), 0, "disc layout");
    checks.Expect(layout.sessions.size() == 1 && layout.tracks.size() == 1 && layout.tracks[0].start == 0 &&
                      uint32_t(layout.tracks[0].length) == n,
                  "disc layout: one session, one track over the disc");

    ScsiBuffer sixteen(16 * PeerPattern::kSectorBytes);
    // The && matters here: the buffer is compared only after the read has succeeded.
    checks.Expect(device.Read10(0, 16, sixteen) && SectorsMatch(sixteen.Data(), 0, 16), "Read10 of blocks 0-15");
    ScsiBuffer one(PeerPattern::kSectorBytes);
    // Blocks are numbered from 0, so n - 1 is the last one and n, tried next, is the first that
    // must fail.
    checks.Expect(device.Read10(n - 1, 1, one) && SectorsMatch(one.Data(), n - 1, 1), "Read10 of the last block");
    checks.Expect(!device.Read10(n, 1, one), "Read10 past the end fails");
    // Takes the error from the sense data the failed read left behind, so no other command may
    // come between the two lines.
    checks.Equal(ErrorCodeFromDeviceSense(device), int(ErrSenseLogicalBlockAddressOutOfRange), "its error");

    const uint32_t total = PeerPattern::kReaderSectors;
    // Both the constructor and the reads may throw. Catching here turns that into one failed
    // check, and the checks after it still run.
    try {
        DiscReader reader(&device, 0, total, 2048, ReadErrorCorrectionParams(), nullptr);
        std::vector<uint8_t> buffer(DiscReader::kBlockBytes);
        uint32_t done = 0;
        bool same = true;
        while (done < total && same) {
            uint32_t read = 0;
            // A read that succeeds with no sectors also ends the loop, which would otherwise never
            // advance.
            if (!reader.Read(buffer.data(), uint32_t(buffer.size()), reader.SectorsPerRead(), read) || read == 0)
                break;
            // The reader started at block 0, so the number of sectors done so far is also the
            // block number of the next one.
            same = SectorsMatch(buffer.data(), done, read);
            done += read;
        }
        // Both parts are needed: a loop that broke off early leaves same true, but done falls
        // short of the total.
        checks.Expect(same && done == total, "the disc reader's sectors equal the image");
    } catch (const KException& e) {
        checks.Expect(false, "disc reader: error " + std::to_string(e.code));
    }
    // Six blocks from n - 5 reach block n, one past the end. Five would just fit.
    checks.Equal(ReaderRefusal(device, int32_t(n - 5), 6), int(ErrGeneral), "a reader range past the end");
}

// Runs in a fixed order: first exclusive use with two devices on one drive, then the lock and the
// eject. It leaves the drive without its disc, so checks that need the medium have to come
// earlier.
void CheckAccessAndEject(Checks& checks, SPTIDriver& driver, MMDevice& device)
{
    TaskList tasks(false, false);
    checks.Equal(device.BeginExclusiveUse(tasks), 0, "exclusive use");
    // Index 0 again, so this is a second device object on the same drive and competes with the
    // first for exclusive use.
    std::unique_ptr<MMDevice> other(driver.CreateDevice(0));
    checks.Expect(other != nullptr, "a second device on the drive");
    if (other)
        checks.Equal(other->BeginExclusiveUse(tasks), int(ErrDeviceLocked), "a second exclusive use");
    checks.Equal(device.EndExclusiveUse(tasks), 0, "end of exclusive use");
    if (other) {
        // Proves that ending the first use really released the drive, as the same call was refused
        // before. It is ended again so that the eject below is not affected.
        checks.Equal(other->BeginExclusiveUse(tasks), 0, "exclusive use after the first ended");
        other->EndExclusiveUse(tasks);
    }

    checks.Expect(device.LockMedium(true), "prevent medium removal");
    checks.Expect(!device.LoadMedium(true), "eject refused while prevented");
    // ATAPI drives give 02/53/00, SCSI ones 02/53/02: both refuse the removal.
    checks.Equal(int(SenseCode(device.GetSenseData()).Asc()), 0x53, "its additional sense code");
    // Removal has to be allowed again before the eject that follows, because the drive has just
    // refused one while locked.
    checks.Expect(device.LockMedium(false), "allow medium removal");
    checks.Expect(device.LoadMedium(true), "eject");
}

// Serves both the drives that never held a disc and the one just ejected. For the latter it also
// shows that the device does not answer from what it learned while the disc was in.
void CheckEmptyDrive(Checks& checks, MMDevice& device)
{
    MediumInformation medium;
    checks.Equal(QueryMediumInformation(device, medium), int(ErrNoMedium), "empty drive: medium information");
    TrackInformation track;
    checks.Equal(QueryTrackInformation(device, 1, track, kQueryEverything), int(ErrNoMedium), "empty drive: track 1");
    DiscLayout layout;
    checks.Equal(ReadDiscLayout(device, layout), int(ErrNoMedium), "empty drive: disc layout");
    checks.Equal(ReaderRefusal(device, 0, 1), int(ErrNoMedium), "empty drive: disc reader");
}

} // namespace

// Each way out goes through Finish, so the last line is a result even when the set-up fails early.
int main(int argc, char** argv)
{
    const Arguments args = Parse(argc, argv);
    Checks checks;
    checks.Expect(args.blocks > 16, "peer.blocks given");
    // The disc checks read blocks 0 to 15 as well as the last block, so a smaller image, or the 0
    // of a missing argument, would give them nothing sensible to compare.
    if (args.blocks <= 16)
        return checks.Finish();

    QuietCallBacks callbacks;
    // The driver is given references to the storage layer and the callbacks, so both are declared
    // before it and outlive it.
    auto storage = Platform::CreateStorageLayer(nullptr, nullptr);
    auto driver = KMakeRef<SPTIDriver>(&callbacks, *storage);
    checks.Expect(driver->Scan(), "drive scan");
    checks.Equal(driver->GetCount(), args.drives, "drives listed");
    if (driver->GetCount() < 1)
        return checks.Finish();
    // Only the first four characters are compared, so padding after the name does not matter.
    checks.Expect(std::strncmp(driver->GetDescriptor(0).vendor, "QEMU", 4) == 0, "INQUIRY vendor");
    std::unique_ptr<MMDevice> device(driver->CreateDevice(0));
    checks.Expect(device != nullptr, "device opened");
    if (!device)
        return checks.Finish();

    // Starts at 1 because index 0 is the drive with the disc. These drives are expected to be
    // empty from the start.
    for (int i = 1; i < driver->GetCount(); ++i) {
        std::unique_ptr<MMDevice> empty(driver->CreateDevice(i));
        checks.Expect(empty != nullptr, "an empty drive opened");
        if (empty)
            CheckEmptyDrive(checks, *empty);
    }
    // The order is fixed: the disc is read while it is in, the next call ejects it, and the last
    // one needs the tray empty.
    CheckDisc(checks, *device, args);
    CheckAccessAndEject(checks, *driver, *device);
    CheckEmptyDrive(checks, *device);
    return checks.Finish();
}
