// The burn items of a Video CD or Super Video CD and their readers: the
// ISO file system, the standard files and other files as Mode 2 form 1
// sectors, the MPEG streams as form 2 sectors, and the blank gap, pause
// and margin sectors between them.
//
// Disc-at-once readers deliver whole 2352-byte sectors; track-at-once
// readers the 2332 bytes from the sub-header on, which the recorder
// completes (data block type 13).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/filesys/IBurnItem.h"
#include "engine/projects/readers/IReader.h"
#include "engine/support/files/KFile.h"
#include "engine/support/text/MSF.h"

class CallBacks;

namespace FileSys {
class File;
class FileSysImage;
} // namespace FileSys

namespace Projects {

inline constexpr std::uint32_t kVCDRawSectorBytes = DiscFormat::kRawSectorSize;
inline constexpr std::uint32_t kVCDTrackAtOnceSectorBytes = DiscFormat::kForm2WithSubHeaderSize;
inline constexpr std::uint32_t kForm2DataBytes = DiscFormat::kForm2DataSize;
inline constexpr std::uint32_t kForm1DataBytes = DiscFormat::kDataSectorSize;
// Blank sectors ahead of every MPEG track written disc at once.
inline constexpr std::uint32_t kVCDPauseSectors = DiscAddress::kPregapSectors;

class VCDReaderBase : public IReader {
public:
    explicit VCDReaderBase(bool trackAtOnce)
        : m_trackAtOnce(trackAtOnce), m_sectorSize(trackAtOnce ? kVCDTrackAtOnceSectorBytes : kVCDRawSectorBytes)
    {
    }

    // Whole sectors; fewer at the end, -1 when the source failed.
    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return m_sectorSize; }

    // One 2352-byte sector; false at the end (or on failure, see Failed).
    virtual bool ReadSector(std::uint8_t* sector) = 0;

protected:
    void Fail() { m_failed = true; }

private:
    bool m_trackAtOnce;
    std::uint32_t m_sectorSize;
    bool m_failed = false;
    std::uint8_t m_buffer[kVCDRawSectorBytes] = {};
};

// Blank sectors from a template whose header follows the address.
class GAPReader : public VCDReaderBase {
public:
    // subheader: file number, channel, submode, coding.
    GAPReader(bool trackAtOnce, std::int32_t firstLBA, std::uint32_t count, const std::uint8_t (&subheader)[4]);
    bool ReadSector(std::uint8_t* sector) override;

private:
    std::uint8_t m_template[kVCDRawSectorBytes] = {};
    std::int32_t m_lba;
    std::uint32_t m_left;
};

// The in-memory ISO sectors of the data track as form 1 sectors.
class VCDFSReader : public VCDReaderBase {
public:
    VCDFSReader(bool trackAtOnce, const FileSys::FileSysImage& image, std::uint32_t first,
                const std::uint32_t (&marked)[3]);
    bool ReadSector(std::uint8_t* sector) override;

private:
    std::uint8_t SubmodeOf(std::uint32_t lba) const;

    const FileSys::FileSysImage& m_image;
    std::uint32_t m_current;
    std::uint32_t m_left;
    std::uint32_t m_marked[3];
    std::uint8_t m_template[kVCDRawSectorBytes] = {};
};

// A file of the data track (a standard file or another file) as form 1
// sectors with the file's sub-header.
class VCDFlatReader : public VCDReaderBase {
public:
    VCDFlatReader(bool trackAtOnce, std::unique_ptr<IReader> data, FileSys::File& file);
    bool ReadSector(std::uint8_t* sector) override;

private:
    std::unique_ptr<IReader> m_data;
    std::int32_t m_lba;
    std::int32_t m_lastLBA;
    std::uint8_t m_subheader[8];
    bool m_endOfRecord;
    bool m_endOfFile;
};

// An MPEG stream as form 2 sectors, each marked video or audio by the
// file's sector map.
class VideoReader : public VCDReaderBase {
public:
    VideoReader(bool trackAtOnce, std::unique_ptr<KFile> source, FileSys::File& file, std::uint32_t frontMargin);
    bool ReadSector(std::uint8_t* sector) override;

private:
    std::unique_ptr<KFile> m_source;
    std::uint64_t m_left;
    std::int32_t m_lba;
    std::uint8_t m_subheader[8] = {};
    std::vector<bool> m_videoSectors;
    std::size_t m_sector = 0;
};

// Items. Their length is only known to the layout (-1), but for the pause.

class GAPItem : public IBurnItem {
public:
    GAPItem(bool trackAtOnce, std::int32_t endSector) : m_trackAtOnce(trackAtOnce), m_end(endSector) {}
    // Null when the running sector is at or past the end.
    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override { return KString(u"track gap"); }

private:
    bool m_trackAtOnce;
    std::int32_t m_end;
};

class MarginItem : public IBurnItem {
public:
    MarginItem(bool trackAtOnce, std::uint8_t track, std::int32_t startSector, std::uint32_t count)
        : m_trackAtOnce(trackAtOnce), m_track(track), m_start(startSector), m_count(count)
    {
    }
    // At the item's own address: in track-at-once writing the running
    // sector does not count the recorder's gaps between tracks.
    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override { return KString(u"track margin"); }

private:
    bool m_trackAtOnce;
    std::uint8_t m_track;
    std::int32_t m_start;
    std::uint32_t m_count;
};

// The 150 blank sectors ahead of a track written disc at once.
class PauseItem : public IBurnItem {
public:
    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return kVCDPauseSectors; }
    KString GetName() override { return KString(u"pause"); }
};

class VCDFSItem : public IBurnItem {
public:
    VCDFSItem(bool trackAtOnce, const FileSys::FileSysImage& image, std::uint32_t mark1, std::uint32_t mark2,
              std::uint32_t mark3)
        : m_trackAtOnce(trackAtOnce), m_image(image), m_marked{mark1, mark2, mark3}
    {
    }
    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override { return KString(u"VCD file system"); }

private:
    bool m_trackAtOnce;
    const FileSys::FileSysImage& m_image;
    std::uint32_t m_marked[3];
};

class VCDFileItem : public IBurnItem {
public:
    VCDFileItem(FileSys::File* file, bool trackAtOnce, CallBacks* callbacks)
        : m_file(file), m_trackAtOnce(trackAtOnce), m_callbacks(callbacks)
    {
    }
    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override;

private:
    FileSys::File* m_file;
    bool m_trackAtOnce;
    CallBacks* m_callbacks;
};

class VideoItem : public IBurnItem {
public:
    // frontMargin: the blank sectors of a sequence track before its data
    // (30), 0 for a segment item.
    VideoItem(bool trackAtOnce, FileSys::File* file, CallBacks* callbacks, std::uint32_t frontMargin)
        : m_trackAtOnce(trackAtOnce), m_file(file), m_callbacks(callbacks), m_frontMargin(frontMargin)
    {
    }
    // A source that cannot be opened fails the burn (139, named to the
    // host): burning it as silence would make a disc that looks whole.
    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override;

private:
    bool m_trackAtOnce;
    FileSys::File* m_file;
    CallBacks* m_callbacks;
    std::uint32_t m_frontMargin;
};

} // namespace Projects
