// Saving a track sector by sector: a producer thread reads the disc into a
// 20 MiB ring while the job thread writes the file. A save that does not
// finish leaves no file (and no CUE sheet) behind.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/disc/DiscReader.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/image/CueDocument.h"
#include "engine/media/audio/WaveFileWriter.h"
#include "engine/media/tasks/DiscTrackTasks.h"
#include "engine/media/tasks/TrackReading.h"
#include "engine/projects/image/ImageCreateTask.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KFile.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/threads/KCircularBuffer.h"
#include "engine/support/threads/KThread.h"
#include "engine/support/threads/KThreadAttributes.h"

namespace Media {

namespace {

// Copies a track to a file with two threads joined by a ring buffer. Run checks the drive and the
// track; Save starts the producer, drains the ring through WriteBlock and finishes the file. The
// producer marks the end of the ring even when reading broke off, so the writer judges success by
// comparing the bytes it took with the track's size. The drive is shared: once the producer has
// started, the job thread does not use it again until the producer is joined.
constexpr std::uint32_t kReadyTimeoutMs = 5000;
constexpr std::uint32_t kRingBytes = 20 * 1024 * 1024;
// Upper limit of one transfer, cut down to whole sectors: 27 of 2352 bytes make 63504, 32 of 2048
// bytes make exactly 65536.
constexpr std::uint32_t kBlockBytes = 65536;
// A Mode 2 sector whose user data starts an MPEG pack.
constexpr std::uint32_t kUserDataOffset = 24;
constexpr std::uint8_t kPackStart[4] = {0x00, 0x00, 0x01, 0xBA};

bool FormatFitsTrack(int format, const DrvLib::TrackInformation& info, bool cd)
{
    switch (format) {
    // BIN takes a track of any form, as long as the disc is a CD; the other formats depend on the
    // form alone.
    case kTrackBin: return cd;
    case kTrackWave: return info.dataForm == 0;
    case kTrackIso: return info.dataForm == 1;
    case kTrackMpeg: return info.dataForm == 2;
    default: return false;
    }
}

// Reads the track into the ring; unreadable sectors arrive as zeros.
class SaveTrackProducer : public KThread {
public:
    SaveTrackProducer(DrvLib::MMDevice* device, const DrvLib::TrackInformation& info, std::uint32_t sectorBytes,
                      KCircularBuffer& ring)
        : m_device(device), m_info(info), m_sectorBytes(sectorBytes), m_ring(ring)
    {
    }
    ~SaveTrackProducer() override
    {
        // Run does not look at the cancel flag. It ends with the track, a failed read or a ring
        // that refuses a write, so the join lasts until one of these happens.
        Cancel();
        Join();
    }

    void Run() override
    {
        const std::uint32_t perBlock = kBlockBytes / m_sectorBytes;
        std::vector<std::uint8_t> block(std::size_t(perBlock) * m_sectorBytes);
        try {
            const DrvLib::ReadErrorCorrectionParams correction{1, 1, 20, 0};
            DrvLib::DiscReader reader(m_device, m_info.start, m_info.size, m_sectorBytes, correction, nullptr);
            for (std::uint32_t done = 0; done < m_info.size;) {
                const std::uint32_t n = std::min(perBlock, m_info.size - done);
                std::uint32_t read = 0;
                // A block may come back short; done then moves by what was read and the reader
                // goes on from there. A success with zero sectors also ends the loop, which would
                // otherwise make no headway.
                if (!reader.Read(block.data(), static_cast<std::uint32_t>(block.size()), n, read) || read == 0)
                    break;
                if (!m_ring.Write(block.data(), read * m_sectorBytes))
                    break;
                done += read;
            }
        } catch (const KException&) {
            // The drive stopped answering: the file stays short, which the
            // writing side reports.
        }
        // Reached after a full read, a break and a KException alike. Without it the writing side
        // would wait for data that does not come.
        m_ring.SetEnd();
    }

private:
    DrvLib::MMDevice* m_device;
    DrvLib::TrackInformation m_info;
    std::uint32_t m_sectorBytes;
    KCircularBuffer& m_ring;
};

class SaveTrackTask : public Projects::ITask {
public:
    // ISO holds the user data of each sector. The other formats take whole 2352-byte sectors, MPEG
    // because WriteBlock looks for the pack inside the raw sector.
    SaveTrackTask(std::uint16_t track, int format, const KString& path, CallBacks* callbacks)
        : m_track(track), m_format(format), m_path(path), m_callbacks(callbacks),
          m_sectorBytes(format == kTrackIso ? DiscFormat::kDataSectorSize : kCdSectorBytes)
    {
    }

    int Run(DrvLib::MMDevice* device) override
    {
        if (!device || !device->TestUnitReady(kReadyTimeoutMs))
            return ErrNoMedium;
        DrvLib::TrackInformation info;
        // Returns up to here come before a file is created, so they need no cleanup.
        if (const int code = DrvLib::QueryTrackInformation(*device, m_track, info, DrvLib::kQueryEverything))
            return code;
        int code = ErrNone;
        try {
            code = Save(*device, info);
        } catch (...) {
            code = FailureCode(CodeOfCaughtException("saving the track", ErrUnknown));
        }
        // Save has returned, so its file objects are gone before the removal. Without m_created, a
        // file already at the path that could not be opened would be deleted. The CUE sheet may
        // not exist yet; remove then returns an error, which is ignored.
        if (code != ErrNone && m_created) {
            std::remove(m_path.Utf8Str());
            if (m_format == kTrackBin)
                std::remove(Projects::CueSheetPathFor(m_path).Utf8Str());
        }
        return code;
    }
    bool HasWrittenToMedium() override { return false; }
    std::uint64_t GetTotalBytes() override { return 0; }
    void Abort() override { m_abort = true; }

private:
    int Save(DrvLib::MMDevice& device, const DrvLib::TrackInformation& info)
    {
        UseFastestReading(device, false);
        // Declared before the producer and so destroyed after it: the producer holds a reference
        // to the ring and is joined in its destructor.
        KCircularBuffer ring;
        ring.Allocate(kRingBytes);
        SaveTrackProducer producer(&device, info, m_sectorBytes, ring);
        KThreadAttributes attributes;
        attributes.SetPolicy(0);
        attributes.SetPriority(KThreadAttributes::MaxPriority - 5);
        if (!producer.Start(attributes))
            throw KException(ErrGeneral);

        WaveFileWriter wave;
        KFile file;
        const bool opened = m_format == kTrackWave ? wave.Open(m_path, "wb") : file.Open(m_path, "wb");
        if (!opened) {
            // The producer is already running and stops when the ring refuses a write. Aborting
            // the ring lets the join in its destructor end.
            ring.Abort();
            return ErrFileNotOpened;
        }
        m_created = true;
        // The same whole number of sectors as the producer's blocks, so that a full read starts
        // and ends on a sector boundary. WriteBlock depends on this for MPEG.
        const std::uint32_t blockBytes = (kBlockBytes / m_sectorBytes) * m_sectorBytes;
        std::vector<std::uint8_t> block(blockBytes);
        const double totalBytes = double(info.size) * m_sectorBytes;
        // Bytes taken from the ring and bytes put in the file differ for MPEG, where sectors are
        // dropped. The fraction and the completeness test use taken; written is reported as the
        // bytes done.
        std::uint64_t taken = 0;
        std::uint64_t written = 0;
        for (;;) {
            if (m_abort) {
                ring.Abort();
                return ErrAbortedByUser;
            }
            const int got = ring.Read(block.data(), blockBytes, true);
            // Zero or less ends the copying without saying why; the comparison after the loop
            // decides whether the track is complete.
            if (got <= 0)
                break;
            written += WriteBlock(wave, file, block.data(), static_cast<std::uint32_t>(got));
            taken += static_cast<std::uint32_t>(got);
            if (m_callbacks)
                m_callbacks->SetProgress(static_cast<float>(double(taken) / totalBytes), 0, 0, double(written),
                                         totalBytes);
        }
        // After the join the producer sends no more commands, so the sense data read below is not
        // disturbed by it.
        producer.Join();
        // A drive that stopped answering leaves the file short: no success.
        if (taken != std::uint64_t(info.size) * m_sectorBytes) {
            const int code = DrvLib::ErrorCodeFromDeviceSense(device);
            // When the sense data shows no error, a general read error is returned, so a short
            // file is not reported as saved.
            return code != ErrNone ? code : ErrUnrecoveredRead;
        }
        if (m_format == kTrackWave) {
            wave.Close();
        } else {
            // Buffered bytes may fail to reach the disk as late as this, so the flush is checked;
            // its failure makes Run remove the file.
            if (file.Flush() != 0)
                return ErrWriteFailed;
            file.Close();
        }
        if (m_format == kTrackBin)
            WriteCueForBin(info);
        return ErrNone;
    }

    // Returns the bytes put in the file, which may be fewer than it was given. A short write
    // throws, which ends the save.
    std::uint64_t WriteBlock(WaveFileWriter& wave, KFile& file, const std::uint8_t* data, std::uint32_t bytes)
    {
        if (m_format == kTrackWave) {
            if (wave.Write(data, bytes) != static_cast<int>(bytes))
                throw KException(ErrWriteFailed);
            return bytes;
        }
        if (m_format != kTrackMpeg) {
            if (file.Write(data, bytes) != static_cast<int>(bytes))
                throw KException(ErrWriteFailed);
            return bytes;
        }
        std::uint64_t written = 0;
        // Steps through raw sectors and ignores a rest smaller than one. Of 27 sectors with 25
        // pack starts, 25 payloads are written and two sectors are dropped.
        for (std::uint32_t at = 0; at + kCdSectorBytes <= bytes; at += kCdSectorBytes) {
            const std::uint8_t* payload = data + at + kUserDataOffset;
            if (std::memcmp(payload, kPackStart, sizeof kPackStart) != 0)
                continue;
            if (file.Write(payload, DiscFormat::kForm2DataSize) != static_cast<int>(DiscFormat::kForm2DataSize))
                throw KException(ErrWriteFailed);
            written += DiscFormat::kForm2DataSize;
        }
        return written;
    }

    void WriteCueForBin(const DrvLib::TrackInformation& info)
    {
        DrvLib::CueDocument document;
        DrvLib::CueFile cueFile;
        cueFile.type = DrvLib::CueFile::Binary;
        cueFile.name = m_path;
        DrvLib::CueTrack track(info.dataForm == 0 ? DrvLib::CueTrack::Audio : DrvLib::CueTrack::Mode1_2352);
        // The BIN file holds this one track from its first sector, so the sheet calls it track 1
        // with index 1 at frame 0, whatever its number on the disc.
        track.number = 1;
        track.indexes[1] = MSF::FromFrames(0, 0);
        cueFile.tracks.push_back(track);
        document.files.push_back(cueFile);
        // Run's cleanup derives the sheet's path with the same function; the two must agree or a
        // failed save could leave its sheet behind.
        DrvLib::WriteCueFile(Projects::CueSheetPathFor(m_path), document, KString());
    }

    std::uint16_t m_track;
    int m_format;
    KString m_path;
    CallBacks* m_callbacks;
    std::uint32_t m_sectorBytes;
    bool m_created = false;
    std::atomic<bool> m_abort{false};
};

} // namespace

int CheckTrackForSave(int format, std::uint16_t track, DrvLib::MMDevice& device)
{
    if (!device.TestUnitReady(kReadyTimeoutMs))
        return ErrNotAllowed;
    DrvLib::TrackInformation info;
    if (const int code = DrvLib::QueryTrackInformation(device, track, info, DrvLib::kQueryEverything))
        return code;
    // Run repeats the tests of drive and track but not this match of format and track, so this
    // check belongs before CreateSaveTrackTask.
    return FormatFitsTrack(format, info, device.GetMediumType().IsCD()) ? ErrNone : ErrNotAllowed;
}

std::unique_ptr<Projects::ITask> CreateSaveTrackTask(std::uint16_t track, int format, const KString& outputPath,
                                                     CallBacks* callbacks)
{
    return std::make_unique<SaveTrackTask>(track, format, outputPath, callbacks);
}

} // namespace Media
