/*
 * Copies a disc into an image file, compares a disc with an image, or does both in one job. For a
 * copy, a producer thread reads sectors into a ring buffer while the task's own thread moves the
 * bytes from the ring to the file and reports progress. The two share the ring, a counter of
 * unreadable sectors and the producer's failure code, which is looked at once the thread has been
 * joined. The raw format also gets a CUE sheet, written after the reading has ended. Comparing
 * needs no thread: it reads disc and file in step.
 */
#include "engine/projects/image/ImageCreateTask.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/disc/DiscReader.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/image/CueDocument.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/threads/KCircularBuffer.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KFile.h"
#include "engine/support/files/KStat.h"
#include "engine/support/threads/KThread.h"
#include "engine/support/threads/KThreadAttributes.h"

namespace Projects {

namespace {

constexpr std::uint32_t kReadyTimeoutMs = 5000;
// Room for 128 read blocks of 65536 bytes, so a slow write to the host disk does not stall the
// drive at once.
constexpr std::uint32_t kRingBytes = 8 * 1024 * 1024;
// An upper bound: a read takes as many whole sectors as fit.
constexpr std::uint32_t kReadBlockBytes = 65536;
// The image file takes the ring's bytes in place, as much as is there (to
// the ring's wrap) up to this many: one write call and one progress report
// each.
constexpr std::uint32_t kImageWriteBytes = 1024 * 1024;
// The ImageFormat value that selects raw sectors and a CUE sheet.
constexpr std::uint16_t kBinFormat = 2;

// Takes text from a fixed field of at most the given number of units. A field filled to its end
// has no terminator, so the count stops the scan, and the u16string supplies the zero that c_str()
// needs.
KString TextOf(const char16_t* field, int units)
{
    int length = 0;
    while (length < units && field[length])
        ++length;
    return KString(std::u16string(field, std::size_t(length)).c_str());
}

// The result of the removal is dropped, so a CUE sheet that was not yet written is passed over.
void DeleteHostFile(const KString& path)
{
    std::remove(path.Utf8Str());
}

// The code comes from the sense data the device holds at the moment of the call, so call this
// before another command can replace it.
[[noreturn]] void ThrowDeviceError(DrvLib::MMDevice& device)
{
    throw KException(FailureCode(DrvLib::ErrorCodeFromDeviceSense(device)));
}

// Appends one line to the bad-sector log, when there is one.
void LogLine(const KString& path, const char* line)
{
    if (path.IsEmpty())
        return;
    // Opened anew for each line. A log that cannot be opened costs the line, not the job.
    KFile log(path, "a");
    if (log.IsOpen())
        log.Write(line, static_cast<unsigned>(std::strlen(line)));
}

// Reads the disc from LBA 0 into the ring; every sector lands at its own
// place, an unreadable one as zeros.
class ImageCreateProducer : public KThread, public DrvLib::IReadErrorsCallBacks {
public:
    // recorded: the [first, end) blocks of the disc's tracks, where an
    // unreadable sector is a damaged one; none known: every block.
    ImageCreateProducer(DrvLib::MMDevice* device, std::uint32_t sectors, std::uint32_t sectorBytes,
                        const ImageCreateParameters& parameters, KCircularBuffer& ring,
                        std::atomic<std::uint32_t>& unreadable,
                        std::vector<std::pair<std::int64_t, std::int64_t>> recorded)
        : m_device(device), m_sectors(sectors), m_sectorBytes(sectorBytes), m_ring(ring), m_unreadable(unreadable),
          m_logPath(TextOf(parameters.BadSectorLogPath, 260)), m_recorded(std::move(recorded))
    {
        const ::ReadErrorCorrectionParams& given = parameters.ReadErrorCorrection;
        // Filled by position: the four values must stay in the order of the target's fields.
        m_correction = {given.ErrorCorrection, given.BlankBadSectors, given.HardwareRetryCount,
                        given.SoftwareRetryCount};
    }
    // The thread uses this object's members, so it has to end here, before they are destroyed; the
    // base destructor would run too late for that.
    ~ImageCreateProducer() override
    {
        Cancel();
        Join();
    }

    // Each round reserves room, reads a block, settles what was unreadable and only then commits
    // the bytes, so the consumer does not see a block before its zeros are in place.
    void Run() override
    {
        // Whole sectors only: 32 of 2048 bytes fill the block exactly, while 27 of 2352 bytes take
        // 63504 and leave the rest unused.
        const std::uint32_t perRead = kReadBlockBytes / m_sectorBytes;
        std::vector<std::uint8_t> block(std::size_t(perRead) * m_sectorBytes);
        std::uint32_t done = 0;
        try {
            std::unique_ptr<DrvLib::DiscReader> reader = ReaderFrom(0);
            while (done < m_sectors) {
                // The last read may be shorter: 100 sectors at 32 a read go as 32, 32, 32 and 4.
                const std::uint32_t n = std::min(perRead, m_sectors - done);
                const std::uint32_t bytes = n * m_sectorBytes;
                // The drive's answer goes straight into the ring, or through
                // the block where the ring's storage ends first.
                std::uint8_t* room = nullptr;
                const int free = m_ring.Reserve(room, bytes);
                if (free <= 0)
                    break;
                // The reserved piece may be smaller than the read. The block then takes the data,
                // and the ring's Write further down copies it in.
                std::uint8_t* target = std::uint32_t(free) >= bytes ? room : block.data();
                std::uint32_t read = 0;
                const bool whole = reader->Read(target, bytes, n, read);
                // A failed read over blocks outside the tracks does not end the job; it goes on as
                // zeros even when blank sectors were not asked for.
                if (!whole && !m_correction.blankBadSectors && Recorded(done, n))
                    Fail();
                // Zeros stand for an unreadable sector only when the caller
                // asked for blank sectors; otherwise the image ends here.
                if (m_failure != ErrNone)
                    break;
                if (!whole) {
                    // A block that failed whole stays zeros; reading goes on
                    // after it.
                    std::memset(target, 0, bytes);
                    // Whatever the reader got before failing was just overwritten, so the whole
                    // block counts as unreadable.
                    read = 0;
                    if (done + n < m_sectors)
                        reader = ReaderFrom(done + n);
                }
                // With 30 of 32 sectors read this adds 2. The min keeps the unsigned difference
                // from wrapping should the reader report more than was asked.
                m_unreadable += n - std::min(read, n);
                if (target == room)
                    m_ring.Commit(bytes);
                else if (!m_ring.Write(block.data(), bytes))
                    break;
                done += n;
            }
        } catch (const KException&) {
            // The drive stopped answering: the image stays short, which the
            // consumer reports.
        }
        // Reached after the last sector, after a break and after a caught KException, so the
        // consumer learns that no more bytes will come.
        m_ring.SetEnd();
    }

private:
    // A reader covers everything from the given block to the end of the image and reports its
    // errors to this object.
    std::unique_ptr<DrvLib::DiscReader> ReaderFrom(std::uint32_t lba)
    {
        return std::make_unique<DrvLib::DiscReader>(m_device, static_cast<std::int32_t>(lba), m_sectors - lba,
                                                    m_sectorBytes, m_correction, this);
    }
    // The log gets the first block and the count, as in "1200 - 16", or the block alone when the
    // count is zero.
    void OnReadError(std::int32_t firstLba, std::uint32_t count) override
    {
        char line[48];
        if (count != 0)
            std::snprintf(line, sizeof line, "%d - %u\r\n", firstLba, count);
        else
            std::snprintf(line, sizeof line, "%d\r\n", firstLba);
        LogLine(m_logPath, line);
    }
    void OnUnreadableSector(std::uint32_t, std::int32_t lba) override
    {
        char line[24];
        std::snprintf(line, sizeof line, "%d\r\n", lba);
        LogLine(m_logPath, line);
        // The check for ErrNone keeps the first error: a later sector must not replace the code
        // that explains why reading stopped.
        if (!m_correction.blankBadSectors && m_failure == ErrNone && Recorded(lba, 1))
            Fail();
    }

    // The blocks between sessions are in no track and read as zeros.
    bool Recorded(std::int64_t first, std::int64_t count) const
    {
        // With no known extents the strict reading applies: an unreadable block anywhere counts as
        // damage.
        if (m_recorded.empty())
            return true;
        // Two half-open ranges overlap when each starts before the other ends. For a track [0,
        // 1000), blocks 990 to 1021 touch it, but a read starting at 1000 does not.
        for (const auto& [start, end] : m_recorded)
            if (first < end && start < first + count)
                return true;
        return false;
    }

    // The drive's sense of the read that failed ends the job.
    void Fail() { m_failure = FailureCode(DrvLib::ErrorCodeFromDeviceSense(*m_device)); }

    DrvLib::MMDevice* m_device;
    std::uint32_t m_sectors;
    std::uint32_t m_sectorBytes;
    KCircularBuffer& m_ring;
    // Lives in the consumer's Create, which reads it for the progress report while this thread
    // adds to it.
    std::atomic<std::uint32_t>& m_unreadable;
    KString m_logPath;
    DrvLib::ReadErrorCorrectionParams m_correction;
    std::atomic<int> m_failure{ErrNone};
    std::vector<std::pair<std::int64_t, std::int64_t>> m_recorded;

public:
    // The error that stopped the reading, ErrNone when none did.
    int Failure() const { return m_failure; }
};

// One job on one device: the flags choose creating, verifying or both, in that order. Errors
// travel as exceptions inside the class and leave Run as a code.
class ImageCreateTask : public ITask {
public:
    ImageCreateTask(const ImageCreateParameters& parameters, CallBacks* callbacks, int jobFlags)
        : m_parameters(parameters), m_callbacks(callbacks), m_jobFlags(jobFlags),
          m_imagePath(TextOf(parameters.ImagePath, 260))
    {
    }

    int Run(DrvLib::MMDevice* device) override
    {
        m_device = device;
        int code = ErrNone;
        bool verifying = false;
        try {
            if (!device)
                throw KException(ErrNotAllowed);
            if (m_jobFlags & kImageJobCreate)
                Create();
            if (m_jobFlags & kImageJobVerify) {
                // From here on a failure leaves the image in place: it was completed before, or
                // was there before the job.
                verifying = true;
                Verify();
            }
        } catch (...) {
            code = FailureCode(CodeOfCaughtException("creating the image", ErrUnknown));
        }
        // An image cut short is no image: it goes, with its CUE sheet.
        if (m_createdImage && !verifying && code != ErrNone) {
            // m_createdImage is set only once the file has been opened for writing, so a job that
            // fails earlier does not delete a file already at that path.
            DeleteHostFile(m_imagePath);
            if (m_parameters.ImageFormat == kBinFormat)
                DeleteHostFile(CueSheetPathFor(m_imagePath));
        }
        return code;
    }
    bool HasWrittenToMedium() override { return false; }
    std::uint64_t GetTotalBytes() override { return 0; }
    // Only sets a flag. The loops of Create and Verify look at it between pieces, so a read or
    // write under way is finished first.
    void Abort() override { m_abort = true; }

private:
    void RequireReady()
    {
        if (!m_device->TestUnitReady(kReadyTimeoutMs) && !m_device->WaitForReady(30000, 5000))
            throw KException(ErrNotReady);
    }

    void ReadMedium()
    {
        m_device->LoadMedium(false);
        DrvLib::MediumType medium = m_device->GetMediumType();
        if (medium == DrvLib::MediumType::Unknown) {
            // The error is taken before the next question to the drive, whose commands could
            // replace the sense data. It is thrown only if the DVD-RW check says no.
            const int code = DrvLib::SenseCode(m_device->GetSenseData()).ToErrorCode();
            if (!DrvLib::AllDrivesHoldDVDMinusRW(m_device))
                throw KException(code);
            medium = DrvLib::MediumType::DVDRWRestrictedOverwrite;
        }
        m_medium = medium;
    }

    // The drive gives the address of the last block, so the count is one more: last block 359999
    // means 360000 sectors.
    std::uint32_t Capacity()
    {
        std::uint32_t lastLba = 0;
        if (!m_device->ReadCapacity(&lastLba, nullptr))
            ThrowDeviceError(*m_device);
        return lastLba + 1;
    }

    // Needs m_medium, so ReadMedium has to run first.
    std::uint32_t UsedSize()
    {
        DrvLib::MediumInformation info;
        if (DrvLib::QueryMediumInformation(*m_device, info) != ErrNone)
            ThrowDeviceError(*m_device);
        // The used size counts the last track's blocks only: on a disc of
        // several tracks the image would stop short of the last one. On
        // media written once READ CAPACITY gives the recorded end.
        std::uint32_t lastLba = 0;
        // If the last track uses 50000 blocks and the last block is 299999, the result is 300000.
        // When the command fails, or its answer reaches the limit, the used size stands alone.
        if (!m_medium.IsOverwritable() && m_device->ReadCapacity(&lastLba, nullptr) && lastLba < 0x7F000000u)
            return std::max(info.used, lastLba + 1);
        return info.used;
    }

    void Create()
    {
        RequireReady();
        ReadMedium();
        // Refused before the image is opened, so a bad value does not truncate an existing file.
        if (m_parameters.SectorsPerRead < 1 || m_parameters.SectorsPerRead > 27)
            throw KException(ErrGeneral);
        const std::uint32_t sectorBytes =
            m_parameters.ImageFormat == kBinFormat ? DiscFormat::kRawSectorSize : DiscFormat::kDataSectorSize;
        const std::uint32_t sectors = m_parameters.FullCapacity ? Capacity() : UsedSize();
        KeepSpeeds();

        // The ring and the counter are declared before the producer so that they outlive it: on an
        // exception the producer is destroyed first, and its destructor joins the thread that uses
        // them.
        KCircularBuffer ring;
        ring.Allocate(kRingBytes);
        std::atomic<std::uint32_t> unreadable{0};
        // TrackExtents runs while the arguments are built, before the thread starts, so its
        // queries do not mix with the reads.
        ImageCreateProducer producer(m_device, sectors, sectorBytes, m_parameters, ring, unreadable, TrackExtents());
        KThreadAttributes attributes;
        if (!producer.Start(attributes))
            throw KException(ErrGeneral);
        KFile image(m_imagePath, "wb");
        if (!image.IsOpen()) {
            // Every early exit from here on aborts the ring first. A producer waiting for room
            // could otherwise hold up the Join in its destructor.
            ring.Abort();
            // The host's message names the file, so a missing or read-only
            // folder shows where the image was to go.
            throw KException(ErrCreateFile, ReportFilledText(m_callbacks, ErrCreateFile, {m_imagePath}));
        }
        m_createdImage = true;
        // Each piece goes from the ring to the file in one write call, so
        // the stream keeps no buffer of its own.
        std::setvbuf(image.GetHandle(), nullptr, _IONBF, 0);
        std::uint64_t bytes = 0;
        for (;;) {
            if (m_abort) {
                ring.Abort();
                throw KException(ErrAbortedByUser);
            }
            const std::uint8_t* piece = nullptr;
            const int got = ring.Peek(piece, kImageWriteBytes);
            if (got <= 0)
                break;
            // The piece still lies in the ring, so its room is released only after the write;
            // sooner, the producer could overwrite it.
            if (image.Write(piece, unsigned(got)) != got) {
                ring.Abort();
                throw KException(ErrGeneral);
            }
            ring.Release(std::uint32_t(got));
            // Counted in bytes because a piece need not end on a sector: 1048576 bytes are 445
            // whole sectors of 2352 bytes and a part of the next.
            bytes += std::uint32_t(got);
            // Progress counts whole sectors.
            const std::uint32_t doneSectors = bytes / sectorBytes;
            const double done = doneSectors;
            Progress(done / sectors, unreadable.load(), done, sectors);
        }
        // After the join the failure code is final and the drive is free for the queries of
        // WriteCue.
        producer.Join();
        // Checked before the length, since a failed read also leaves the image short and its own
        // code says more.
        if (producer.Failure() != ErrNone)
            throw KException(producer.Failure());
        // A drive that stopped answering leaves a short image: no success.
        if (bytes != std::uint64_t(sectors) * sectorBytes)
            ThrowDeviceError(*m_device);
        Progress(1, unreadable.load(), sectors, sectors);
        if (m_parameters.ImageFormat == kBinFormat)
            WriteCue();
        image.Close();
    }

    // Gives the producer the ranges where an unreadable block means damage, each cut at the used
    // size.
    std::vector<std::pair<std::int64_t, std::int64_t>> TrackExtents()
    {
        std::vector<std::pair<std::int64_t, std::int64_t>> extents;
        // The blank rest of a disc read at full capacity is no damage either.
        std::int64_t used = INT64_MAX;
        try {
            used = UsedSize();
        } catch (const KException&) {
            // Unknown: every track counts whole.
        }
        const std::uint16_t tracks = DrvLib::GetTrackCount(*m_device);
        for (std::uint16_t number = 1; number <= tracks; ++number) {
            DrvLib::TrackInformation info;
            // One unknown track makes the whole list useless, as its damage would pass for a gap.
            // An empty list makes every block count.
            if (DrvLib::QueryTrackInformation(*m_device, number, info, 0) != ErrNone)
                return {};
            // A track from 0 with 300000 blocks on a disc used up to 250000 gives [0, 250000). A
            // track wholly past the used size is left out.
            const std::int64_t end = std::min(std::int64_t{info.start} + info.size, used);
            if (info.start < end)
                extents.emplace_back(info.start, end);
        }
        return extents;
    }

    // Sets the speed the drive reports as current, or its maximum when there is none or it is
    // zero. When neither can be had, the setting is left alone.
    void KeepSpeeds()
    {
        std::uint32_t speed = 0;
        if ((m_device->GetCurrentReadSpeed(speed) && speed != 0) || m_device->GetMaxReadSpeed(speed))
            m_device->SetReadSpeed(speed);
        // Cleared so that the read speed cannot be taken for a write speed.
        speed = 0;
        if ((m_device->GetCurrentWriteSpeed(speed) && speed != 0) || m_device->GetMaxWriteSpeed(speed))
            m_device->SetWriteSpeed(speed);
    }

    // Describes the tracks of the first session as one binary file. A track that cannot be queried
    // throws, and Run then deletes the image as well.
    void WriteCue()
    {
        DrvLib::CueDocument document;
        DrvLib::CueFile file;
        file.type = DrvLib::CueFile::Binary;
        file.name = m_imagePath;
        const std::uint16_t tracks = DrvLib::GetTrackCount(*m_device);
        for (std::uint16_t number = 1; number <= tracks; ++number) {
            DrvLib::TrackInformation info;
            if (DrvLib::QueryTrackInformation(*m_device, number, info, DrvLib::kQueryDataForm) != ErrNone)
                ThrowDeviceError(*m_device);
            if (info.sessionNumber != 1)
                break;
            int mode = DrvLib::CueTrack::Audio;
            if (info.dataForm == 1)
                mode = m_medium.IsCD() ? DrvLib::CueTrack::Mode1_2352 : DrvLib::CueTrack::Mode1_2048;
            else if (info.dataForm == 2)
                mode = DrvLib::CueTrack::Mode2_2352;
            DrvLib::CueTrack track(mode);
            // INDEX 01 is the track's start. A negative start is raised to 0 before the cast,
            // which would turn it into a huge number.
            track.indexes[1] = MSF::FromFrames(static_cast<std::uint32_t>(std::max(info.start, 0)), 0);
            // An audio track's pause and later indexes come from the Q
            // sub-channel; without them the pause would count as the end of
            // the track before.
            std::vector<std::int32_t> indexes;
            // Trusted only when the second entry matches the known start: for a track at 20000,
            // entries 19850 and 20000 give index 0 and index 1. An entry that is negative or lies
            // before its predecessor is skipped.
            if (info.dataForm == 0 && number > 1 && DrvLib::QueryTrackIndexes(*m_device, info, indexes) == ErrNone &&
                indexes.size() >= 2 && indexes[1] == info.start)
                for (std::size_t k = 0; k < indexes.size(); ++k)
                    if (indexes[k] >= 0 && (k == 0 || indexes[k] >= indexes[k - 1]))
                        track.indexes[int(k)] = MSF::FromFrames(static_cast<std::uint32_t>(indexes[k]), 0);
            file.tracks.push_back(track);
        }
        document.files.push_back(file);
        DrvLib::WriteCueFile(CueSheetPathFor(m_imagePath), document, KString());
    }

    // Compares block by block and goes on after a difference. Differences do not make the job
    // fail; their count goes to the callbacks.
    void Verify()
    {
        KFile image(m_imagePath, "rb");
        if (!image.IsOpen())
            throw KException(ErrGeneral);
        // A job that only verifies has not been through Create, so the medium is still unknown.
        if (m_medium == DrvLib::MediumType::Unknown)
            ReadMedium();
        const bool raw = m_parameters.ImageFormat == kBinFormat && m_medium.IsCD();
        const std::uint32_t sectorBytes = raw ? DiscFormat::kRawSectorSize : DiscFormat::kDataSectorSize;
        const int asked = m_parameters.SectorsPerRead; // a copy: the record is packed
        // Out-of-range values are brought into 1 to 27 here, while Create refuses them.
        const std::uint32_t perRead = static_cast<std::uint32_t>(std::clamp(asked, 1, 27));
        const std::uint32_t sectors = (!m_parameters.FullCapacity && m_medium.IsRewritable()) ? UsedSize() : Capacity();
        std::vector<std::uint8_t> disc(std::size_t(perRead) * sectorBytes);
        std::vector<std::uint8_t> file(disc.size());
        if (m_callbacks)
            m_callbacks->OnStartVerify();
        // Counts differing blocks of up to perRead sectors, not single sectors.
        int mismatches = 0;
        for (std::uint32_t lba = 0; lba < sectors;) {
            if (m_abort) {
                if (m_callbacks)
                    m_callbacks->OnVerifyDone(0);
                throw KException(ErrAbortedByUser);
            }
            const std::uint32_t n = std::min(perRead, sectors - lba);
            const std::size_t bytes = std::size_t(n) * sectorBytes;
            DrvLib::ScsiBuffer data(disc.data(), static_cast<std::uint32_t>(bytes));
            const bool read = raw ? m_device->ReadCD(lba, std::uint16_t(n), 0xF8, 0, data)
                                  : m_device->Read10(lba, std::uint16_t(n), data);
            // Zeros are what Create puts in place of an unreadable sector, so a blanked sector
            // compares equal if it still cannot be read.
            if (!read)
                std::memset(disc.data(), 0, bytes);
            const int got = image.Read(file.data(), static_cast<unsigned>(bytes));
            // Fills what the file did not supply: 20480 of 55296 bytes leave 34816 to clear. A
            // negative result counts as nothing read, and old bytes from the round before cannot
            // take part in the comparison.
            if (got < int(bytes))
                std::memset(file.data() + std::max(got, 0), 0, bytes - std::size_t(std::max(got, 0)));
            const bool good = std::memcmp(disc.data(), file.data(), bytes) == 0;
            if (!good)
                ++mismatches;
            if (m_callbacks) {
                m_callbacks->OnVerifySector(lba, sectors, good ? 1 : 0);
                m_callbacks->SetProgress(float(double(lba) / sectors), mismatches / 100000.0f, 0, lba, sectors);
            }
            lba += n;
        }
        if (m_callbacks) {
            m_callbacks->SetProgress(1, mismatches / 100000.0f, 0, sectors, sectors);
            m_callbacks->OnVerifyDone(mismatches);
        }
    }

    void Progress(double fraction, std::uint32_t unreadable, double done, double total)
    {
        if (m_callbacks)
            m_callbacks->SetProgress(static_cast<float>(fraction), unreadable / 100000.0f, 0, done, total);
    }

    ImageCreateParameters m_parameters;
    // Not owned, and may be null: each use checks first. It has to outlive the task.
    CallBacks* m_callbacks;
    int m_jobFlags;
    KString m_imagePath;
    DrvLib::MMDevice* m_device = nullptr;
    // Set by ReadMedium; UsedSize, WriteCue and Verify choose their path by it.
    DrvLib::MediumType m_medium;
    bool m_createdImage = false;
    std::atomic<bool> m_abort{false};
};

} // namespace

KString CueSheetPathFor(const KString& imagePath)
{
    // The larger of the two positions is the last separator of either kind. With neither, -1 + 1
    // makes the name start at 0.
    const int nameStart = std::max(imagePath.ReverseFind(u'/'), imagePath.ReverseFind(u'\\')) + 1;
    const int dot = imagePath.ReverseFind(u'.');
    // The dot must lie inside the name: "disc.bin" gives "disc.cue", but "/a.b/disc" keeps its
    // folder's dot and gives "/a.b/disc.cue". A name that starts with its only dot, such as
    // ".bin", is kept whole.
    const KString stem = dot > nameStart ? imagePath.Left(dot) : imagePath;
    return stem + KString(u".cue");
}

std::unique_ptr<ITask> CreateImageCreateTask(const ImageCreateParameters& parameters, CallBacks* callbacks,
                                             int jobFlags)
{
    return std::make_unique<ImageCreateTask>(parameters, callbacks, jobFlags);
}

} // namespace Projects
