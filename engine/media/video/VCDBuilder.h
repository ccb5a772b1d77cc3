// Lays a Video CD or Super Video CD project out as a disc: sector addresses
// for every file, the ISO 9660 file system with CD-XA records, the standard
// files (INFO, ENTRIES, LOT, PSD; for a Super Video CD also TRACKS.SVD and
// SEARCH.DAT) and the burn items that make every sector of the disc in
// order: one Mode 2 data track, then one track per MPEG sequence.
//
// Numbers in the standard files are big-endian; disc addresses are BCD
// minute, second and frame of the sector address + 150.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/projects/tao/TAOTask.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace FileSys {
class Directory;
class File;
class FileSysImage;
} // namespace FileSys

namespace Projects {

class VCDAttributes;

// List keys (and playback item numbers): sequence track k has k, segment
// item j has 1000 + j.
inline constexpr int kFirstSegmentKey = 1000;
inline constexpr int kMostSequenceTracks = 98;
// INFO holds one content byte per 150-sector segment unit from offset 56.
inline constexpr std::uint32_t kMostSegmentUnits = 2048 - 56;

class VCDBuilderBase {
public:
    explicit VCDBuilderBase(CallBacks* callbacks) : m_callbacks(callbacks) {}
    virtual ~VCDBuilderBase() = default;
    VCDBuilderBase(const VCDBuilderBase&) = delete;
    VCDBuilderBase& operator=(const VCDBuilderBase&) = delete;

    // 0, or the code of what could not be laid out: 4 a standard folder or
    // file missing or more than 98 sequence tracks, 1 no sequence track,
    // 145 a segment area or a file system too large for its place. The
    // image and track list may be left partly filled on failure.
    int Build(FileSys::Directory& root, FileSys::FileSysImage& image, std::vector<TAOTrack>& tracks,
              const KString& volumeLabel, std::uint32_t* discLength, bool trackAtOnce);

    virtual bool IsVCD() const = 0;

protected:
    virtual void FindFiles();
    virtual void WriteFiles();
    // The first free sector after the standard files.
    virtual std::uint32_t LayoutFiles();

    // Fills the standard file (its content and size) and appends its item.
    void WriteStandardFile(FileSys::File& file, std::vector<std::uint8_t> bytes);
    std::uint32_t PlaceStandardFile(FileSys::File& file, std::uint32_t sector, std::uint64_t size);
    std::uint32_t SequenceCount() const { return static_cast<std::uint32_t>(m_sequences.size()); }
    std::uint32_t TotalScanPoints() const;
    const std::vector<FileSys::File*>& Sequences() const { return m_sequences; }
    FileSys::Directory* FindStandardFolder(const char16_t* name);
    FileSys::File& FindStandardFile(const char16_t* name);

    FileSys::Directory* m_root = nullptr;
    FileSys::FileSysImage* m_image = nullptr;
    FileSys::Directory* m_sequenceFolder = nullptr;
    FileSys::Directory* m_standardFolder = nullptr;
    FileSys::File* m_info = nullptr;
    FileSys::File* m_entries = nullptr;
    FileSys::File* m_lot = nullptr;
    FileSys::File* m_psd = nullptr;

private:
    void LayoutSegments(std::uint32_t& sector);
    std::uint32_t LayoutOtherFiles(std::uint32_t first);
    void CollectFiles(FileSys::Directory& directory);
    void BuildTrackList();
    void BuildFileSystem();
    void SetXARecords(FileSys::Directory& directory);
    void SetFileSizes(bool forFileSystem);
    void AddSegmentItems();
    void AddTrackItems();

    void WriteInfo();
    void WriteEntries();
    void WriteLOT();
    void WritePSD();
    std::uint32_t GetPSDSize() const;
    // The lists in LOT order: all segment items, then all sequence tracks.
    std::vector<std::pair<int, FileSys::File*>> Lists() const;
    void WriteSelectionList(std::uint8_t* out, const VCDAttributes& attributes, std::uint16_t listId,
                            std::uint16_t playItem) const;
    std::uint16_t ListOffsetOf(int target) const;

    CallBacks* m_callbacks;
    std::vector<TAOTrack>* m_tracks = nullptr;
    std::uint32_t* m_discLength = nullptr;
    std::uint32_t m_firstSegmentSector = 0;
    std::uint32_t m_segmentUnits = 0;
    std::uint32_t m_dataTrackLength = 600;
    std::uint32_t m_discEnd = 0;
    bool m_trackAtOnce = false;
    KString m_volumeLabel;
    FileSys::Directory* m_segmentFolder = nullptr;
    std::vector<FileSys::File*> m_sequences;
    std::vector<FileSys::File*> m_segments;
    std::vector<FileSys::File*> m_otherFiles;
    std::map<int, std::uint16_t> m_listOffsets; // list key to PSD offset / 8
};

class VCDBuilder : public VCDBuilderBase {
public:
    using VCDBuilderBase::VCDBuilderBase;
    bool IsVCD() const override { return true; }
};

class SVCDBuilder : public VCDBuilderBase {
public:
    using VCDBuilderBase::VCDBuilderBase;
    bool IsVCD() const override { return false; }

protected:
    void FindFiles() override;
    void WriteFiles() override;
    std::uint32_t LayoutFiles() override;

private:
    void WriteTracksSVD();
    void WriteSearchData();

    FileSys::File* m_tracksFile = nullptr;
    FileSys::File* m_searchFile = nullptr;
};

} // namespace Projects
