/*
 * Plans the whole disc before any of it is written. Build finds the folders and files, gives them
 * sectors, then lists the tracks, writes the file system and standard files, and appends burn
 * items in sector order. The steps pass results on through members, so their order counts: the
 * file system needs the planned addresses and sizes, and WritePSD needs the list offsets that
 * WriteLOT stores. The Super Video CD class replaces the search for files, and extends the layout
 * and write steps after calling the base ones. Failures are thrown as KException, which Build
 * turns into its return code.
 */
#include "engine/media/video/VCDBuilder.h"

#include <algorithm>
#include <cstring>

#include "engine/drive/commands/CommandBlock.h"
#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/MadeAtOnceImage.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/filesys/iso/ISOSystemUseAttrib.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/media/video/VCDItems.h"
#include "engine/projects/items/CachedAttr.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/tables/VcdNames.h"

namespace Projects {

namespace {

using Bytes::PutBE16;
using Bytes::PutBE32;
using DiscAddress::ToBcd;

constexpr std::uint32_t kInfoSector = 150;
constexpr std::uint32_t kEntriesSector = 151;
constexpr std::uint32_t kLotSector = 152;
// LOT fills 65536 / 2048 = 32 sectors from 152, so PSD follows it directly at 184.
constexpr std::uint32_t kPsdSector = 184;
constexpr std::uint32_t kLastFileSystemSector = 149;
constexpr std::uint32_t kStandardFileBytes = 2048;
constexpr std::uint32_t kLotBytes = 65536;
constexpr std::uint32_t kSegmentUnitSectors = 150;
constexpr std::uint32_t kSegmentAlignment = 75;
// Four seconds at 75 sectors a second. A data track with less content is brought up to this length
// by the gap in AddTrackItems.
constexpr std::uint32_t kShortestDataTrack = 300;
constexpr std::uint32_t kFrontMarginSectors = 30;
constexpr std::uint32_t kRearMarginSectors = 45;
constexpr std::uint32_t kTrackAtOncePause = 152;
constexpr std::uint8_t kMode2TrackDataType = 13;
// The file system counts 60 sectors of each track's margins in its size.
constexpr std::uint32_t kMarginSectorsInFileSize = 60;

// The three values share the low bits 0x0555 and differ above them: 0x8800 for a directory, 0x1000
// for form 2, 0x0800 for form 1.
constexpr std::uint16_t kDirectoryXA = 0x8D55;
constexpr std::uint16_t kForm2FileXA = 0x1555;
constexpr std::uint16_t kForm1FileXA = 0x0D55;
constexpr std::uint8_t kSelectionListHeader = 0x18;
constexpr std::uint8_t kEndListHeader = 0x1F;
constexpr std::uint8_t kSegmentContent = 0x18;

// Rounds up, so 2049 bytes in units of 2048 give 2, and 0 gives 0. The sum is made in 64 bits, but
// the result must fit 32.
std::uint32_t CeilDiv(std::uint64_t value, std::uint32_t unit)
{
    return static_cast<std::uint32_t>((value + unit - 1) / unit);
}

// The next multiple of the unit, or the value itself when it is one already: 185 in units of 75
// gives 225.
std::uint32_t RoundUp(std::uint32_t value, std::uint32_t unit)
{
    return CeilDiv(value, unit) * unit;
}

// Copies the characters without the closing zero, so the fixed-width field that follows is left
// alone. The caller provides the room.
void PutText(std::uint8_t* out, const char* text)
{
    std::memcpy(out, text, std::strlen(text));
}

void PutBcdMsf(std::uint8_t* out, const MSF& msf)
{
    out[0] = ToBcd(msf.minute);
    out[1] = ToBcd(msf.second);
    out[2] = ToBcd(msf.frame);
}

// The disc address of a sector.
void PutSectorAddress(std::uint8_t* out, std::uint32_t sector)
{
    PutBcdMsf(out, MSF::FromLba(static_cast<std::int32_t>(sector)));
}

// Counts the span from the lowest to the highest key, gaps included, because a list stores a base
// key and then consecutive entries. Keys 2 and 5 give 4.
std::uint32_t SelectionCount(const VCDAttributes& attributes)
{
    if (attributes.keyTargets.empty())
        return 0;
    return static_cast<std::uint32_t>(attributes.keyTargets.rbegin()->first - attributes.keyTargets.begin()->first + 1);
}

// A 20-byte head plus two bytes per selection, rounded to 8 because LOT stores offsets in units of
// 8 bytes. No keys give 24 bytes; three consecutive keys give 26, rounded to 32.
std::uint32_t SelectionListSize(const VCDAttributes& attributes)
{
    return RoundUp(20 + 2 * SelectionCount(attributes), 8);
}

// Takes direct children only, in folder order; that order later decides track and item numbers. A
// null folder gives an empty list, which lets the segment folder be absent.
std::vector<FileSys::File*> FilesOf(FileSys::Directory* folder)
{
    std::vector<FileSys::File*> files;
    if (folder)
        for (FileSys::FSObject* child : *folder)
            if (FileSys::File* file = child->AsFile())
                files.push_back(file);
    return files;
}

// Builds the 14-byte CD-XA record: the attribute word goes in high byte first, so 0x8D55 becomes
// 8D 55, and the unset bytes stay zero. An earlier record is removed first, so a tree can be built
// again.
void SetSystemUse(FileSys::FSObject& object, std::uint16_t attributes, std::uint8_t fileNumber)
{
    auto record = std::make_unique<FileSys::ISOLib::ISOSystemUseAttrib>();
    record->bytes.assign(14, 0);
    record->bytes[4] = static_cast<std::uint8_t>(attributes >> 8);
    record->bytes[5] = static_cast<std::uint8_t>(attributes);
    record->bytes[6] = 'X';
    record->bytes[7] = 'A';
    record->bytes[8] = fileNumber;
    object.RemoveAttribute(&FileSys::ISOLib::kISOSystemUseAttributesKey);
    object.SetAttribute(&FileSys::ISOLib::kISOSystemUseAttributesKey, std::move(record));
}

} // namespace

// Throws instead of returning null, so callers use the result unchecked.
FileSys::Directory* VCDBuilderBase::FindStandardFolder(const char16_t* name)
{
    FileSys::Directory* folder = m_root->GetDirectory(KString(name));
    if (!folder)
        throw KException(ErrGeneral, KString(u"Video CD folder missing: ") + KString(name));
    return folder;
}

// Searches m_standardFolder, which must therefore be set before the first call.
FileSys::File& VCDBuilderBase::FindStandardFile(const char16_t* name)
{
    FileSys::File* file = m_standardFolder->GetFile(KString(name));
    if (!file)
        throw KException(ErrGeneral, KString(u"Video CD file missing: ") + KString(name));
    return *file;
}

void VCDBuilderBase::FindFiles()
{
    m_standardFolder = FindStandardFolder(VcdName::Vcd);
    m_sequenceFolder = FindStandardFolder(VcdName::MpegAv);
    m_info = &FindStandardFile(u"INFO.VCD");
    m_entries = &FindStandardFile(u"ENTRIES.VCD");
    m_lot = &FindStandardFile(u"LOT.VCD");
    m_psd = &FindStandardFile(u"PSD.VCD");
}

// Does not call the base version, since the folders and the four shared files have other names
// here and the base search would throw.
void SVCDBuilder::FindFiles()
{
    m_standardFolder = FindStandardFolder(VcdName::Svcd);
    m_sequenceFolder = FindStandardFolder(VcdName::Mpeg2);
    m_info = &FindStandardFile(u"INFO.SVD");
    m_entries = &FindStandardFile(u"ENTRIES.SVD");
    m_lot = &FindStandardFile(u"LOT.SVD");
    m_psd = &FindStandardFile(u"PSD.SVD");
    m_tracksFile = &FindStandardFile(u"TRACKS.SVD");
    m_searchFile = &FindStandardFile(u"SEARCH.DAT");
}

// Resets the image and the track list, then plans, then writes. The tree is changed too: files get
// new addresses, sizes and attributes. The disc length is stored only when the build succeeds, and
// a null pointer for it is accepted.
int VCDBuilderBase::Build(FileSys::Directory& root, FileSys::FileSysImage& image, std::vector<TAOTrack>& tracks,
                          const KString& volumeLabel, std::uint32_t* discLength, bool trackAtOnce)
{
    try {
        m_root = &root;
        m_image = &image;
        m_tracks = &tracks;
        m_volumeLabel = volumeLabel;
        m_discLength = discLength;
        m_trackAtOnce = trackAtOnce;
        image.Reset();
        image.SetHeadStart(0);
        tracks.clear();

        FindFiles();
        // Unlike the other two folders, this one may be missing; its file list is then empty.
        m_segmentFolder = root.GetDirectory(KString(VcdName::Segment));
        m_sequences = FilesOf(m_sequenceFolder);
        m_segments = FilesOf(m_segmentFolder);
        if (m_sequences.empty())
            throw KException(ErrNotAllowed, KString(u"Video CD without a sequence track"));
        // With the data track in front, 98 sequences make 99 tracks, the most a CD can number.
        if (m_sequences.size() > kMostSequenceTracks)
            throw KException(ErrGeneral, KString(u"Video CD with more than 98 sequence tracks"));

        // From here each layout step starts at the sector where the one before it ended: standard
        // files, segments, then the remaining files.
        std::uint32_t sector = LayoutFiles();
        LayoutSegments(sector);
        m_dataTrackLength = std::max(LayoutOtherFiles(sector), kShortestDataTrack);

        // This must come before the file system is built, because it sets the start addresses of
        // the sequences and the disc end used as the volume size.
        BuildTrackList();
        BuildFileSystem();
        WriteFiles();
        AddSegmentItems();
        // These follow the segments, matching the sectors that LayoutOtherFiles gave them.
        for (FileSys::File* file : m_otherFiles)
            image.AddItem(std::make_unique<VCDFileItem>(file, m_trackAtOnce, m_callbacks));
        AddTrackItems();
        return ErrNone;
    } catch (const KException& e) {
        // Only KException becomes a code; other exceptions pass on to the caller.
        return e.code;
    }
}

// Returns the sector after the file. Even an empty file takes one sector, so no two standard files
// share an address.
std::uint32_t VCDBuilderBase::PlaceStandardFile(FileSys::File& file, std::uint32_t sector, std::uint64_t size)
{
    file.SetStartAddress(sector);
    file.SetSize(size);
    return sector + std::max<std::uint32_t>(1, CeilDiv(size, kStandardFileBytes));
}

// The first three files have fixed places, so only the end of PSD, whose size varies, matters to
// the caller.
std::uint32_t VCDBuilderBase::LayoutFiles()
{
    PlaceStandardFile(*m_info, kInfoSector, kStandardFileBytes);
    PlaceStandardFile(*m_entries, kEntriesSector, kStandardFileBytes);
    PlaceStandardFile(*m_lot, kLotSector, kLotBytes);
    return PlaceStandardFile(*m_psd, kPsdSector, GetPSDSize());
}

// Looking up the attributes creates default ones on a file that has none, so this const method can
// still change the tree.
std::uint32_t VCDBuilderBase::TotalScanPoints() const
{
    std::uint32_t points = 0;
    for (FileSys::File* file : m_sequences)
        points += static_cast<std::uint32_t>(GetVCDAttributes(*file).scanPoints.size());
    return points;
}

// The two sizes must equal those of the buffers made in WriteTracksSVD and WriteSearchData,
// because later files are placed right behind them. With a one-sector PSD, TRACKS.SVD lands at 185
// and SEARCH.DAT at 186.
std::uint32_t SVCDBuilder::LayoutFiles()
{
    std::uint32_t sector = VCDBuilderBase::LayoutFiles();
    sector = PlaceStandardFile(*m_tracksFile, sector, 11 + 4 * SequenceCount());
    return PlaceStandardFile(*m_searchFile, sector, 13 + 3 * std::uint64_t(TotalScanPoints()));
}

// Gives each segment whole units of 150 sectors. If the standard files end at 185, the area starts
// at 225, and a segment of 200 sectors takes two units, up to 525. Without segments the sector is
// unchanged and the first segment sector stays 0, which WriteInfo reads as "none".
void VCDBuilderBase::LayoutSegments(std::uint32_t& sector)
{
    m_firstSegmentSector = 0;
    m_segmentUnits = 0;
    if (m_segments.empty())
        return;
    sector = RoundUp(sector, kSegmentAlignment);
    m_firstSegmentSector = sector;
    for (FileSys::File* file : m_segments) {
        file->SetStartAddress(sector);
        const std::uint32_t units = CeilDiv(CeilDiv(file->GetSize(), kForm2DataBytes), kSegmentUnitSectors);
        m_segmentUnits += units;
        sector += units * kSegmentUnitSectors;
    }
    // INFO has one byte per unit and no room beyond its sector.
    if (m_segmentUnits > kMostSegmentUnits)
        throw KException(ErrTooMuchData, KString(u"Video CD segment area larger than INFO can describe"));
}

// Walks the tree depth first and skips the three special folders, whose contents are placed
// elsewhere. They are recognised by pointer, so the folders must have been found beforehand; a
// null segment folder matches nothing.
void VCDBuilderBase::CollectFiles(FileSys::Directory& directory)
{
    for (FileSys::FSObject* child : directory) {
        if (FileSys::File* file = child->AsFile()) {
            m_otherFiles.push_back(file);
        } else if (FileSys::Directory* sub = child->AsDirectory()) {
            if (sub == m_standardFolder || sub == m_sequenceFolder || sub == m_segmentFolder)
                continue;
            CollectFiles(*sub);
        }
    }
}

// Packs the files one after another in 2048-byte sectors. An empty file takes no sector and shares
// its address with the next one.
std::uint32_t VCDBuilderBase::LayoutOtherFiles(std::uint32_t first)
{
    m_otherFiles.clear();
    CollectFiles(*m_root);
    std::uint32_t sector = first;
    for (FileSys::File* file : m_otherFiles) {
        file->SetStartAddress(sector);
        sector += CeilDiv(file->GetSize(), kStandardFileBytes);
    }
    return sector;
}

// The data track comes first, then one track per sequence. In track-at-once mode with a data track
// of 300 sectors, the first sequence starts at 300 + 152 = 452; a stream of 10 sectors gives a
// track of 30 + 10 + 45 = 85, so the next pause begins at 537. AddTrackItems repeats this sum and
// must stay in step with it.
void VCDBuilderBase::BuildTrackList()
{
    TAOTrack data;
    data.sectorCount = m_dataTrackLength;
    data.secondCount = 0;
    data.dataType = kMode2TrackDataType;
    m_tracks->push_back(data);
    std::uint32_t running = m_dataTrackLength;
    for (FileSys::File* file : m_sequences) {
        const std::uint32_t pause = m_trackAtOnce ? kTrackAtOncePause : kVCDPauseSectors;
        running += pause;
        // The address is that of the front margin; the MPEG data begins 30 sectors later.
        file->SetStartAddress(running);
        TAOTrack track;
        track.sectorCount = CeilDiv(file->GetSize(), kForm2DataBytes) + kFrontMarginSectors + kRearMarginSectors;
        track.secondCount = pause;
        track.dataType = kMode2TrackDataType;
        running += track.sectorCount;
        m_tracks->push_back(track);
    }
    m_discEnd = running;
}

// Puts an XA record on the given folder and everything below it. It runs before the ISO builder is
// made, so the records exist when directory sizes are asked for.
void VCDBuilderBase::SetXARecords(FileSys::Directory& directory)
{
    SetSystemUse(directory, kDirectoryXA, 0);
    std::uint8_t sequenceNumber = 0;
    for (FileSys::FSObject* child : directory) {
        if (FileSys::Directory* sub = child->AsDirectory()) {
            SetXARecords(*sub);
            continue;
        }
        FileSys::File* file = child->AsFile();
        if (!file)
            continue;
        const VCDAttributes& attributes = GetVCDAttributes(*file);
        // Files in the sequence folder count from 1 in folder order, which gives the same numbers
        // that AddTrackItems writes into their sub-headers. Files elsewhere get 0.
        const std::uint8_t number = &directory == m_sequenceFolder ? ++sequenceNumber : 0;
        SetSystemUse(*file, attributes.mpeg ? kForm2FileXA : kForm1FileXA, number);
    }
}

// The calls come in pairs, first true and then false; the second undoes the first. A stream of
// 23000 bytes counts as 10 sectors, is shown as 70 sectors of 2048 bytes, and returns as 10
// sectors or 23240 bytes. The last partial sector thus stays rounded up, but the sector count
// planned earlier still holds.
void VCDBuilderBase::SetFileSizes(bool forFileSystem)
{
    // For the file system a stream counts 2048-byte sectors; for the burn
    // whole 2324-byte sectors of MPEG data.
    for (FileSys::File* file : m_sequences) {
        if (forFileSystem) {
            const std::uint64_t sectors = CeilDiv(file->GetSize(), kForm2DataBytes) + kMarginSectorsInFileSize;
            file->SetSize(sectors * kForm1DataBytes);
        } else {
            // The 60 margin sectors come off again here. Calling this without the matching true
            // call would shorten the stream, or wrap below zero for a short one.
            const std::uint64_t sectors = CeilDiv(file->GetSize(), kForm1DataBytes) - kMarginSectorsInFileSize;
            file->SetSize(sectors * kForm2DataBytes);
        }
    }
    // Segments have no margins, so only the bytes per sector change.
    for (FileSys::File* file : m_segments) {
        const std::uint32_t from = forFileSystem ? kForm2DataBytes : kForm1DataBytes;
        const std::uint32_t to = forFileSystem ? kForm1DataBytes : kForm2DataBytes;
        file->SetSize(std::uint64_t(CeilDiv(file->GetSize(), from)) * to);
    }
}

// Writes the ISO 9660 structures in front of INFO: descriptors from 16, then directories, then
// path tables. The sizes are asked for first, as each start depends on the length of the part
// before it. With 2 descriptors and 3 directory sectors, the path tables start at 21.
void VCDBuilderBase::BuildFileSystem()
{
    SetXARecords(*m_root);

    FileSys::ISOLib::ISOBuildSettings settings;
    settings.volumeName = m_volumeLabel;
    settings.isoInfo.systemId = KString(u"CD-RTOS CD-BRIDGE");
    settings.isoInfo.publisherId = KString(u"Orbisk      ");
    settings.isoInfo.dataPreparerId = KString(u"Orbisk     ");
    settings.isoInfo.applicationId = KString(u"Orbisk     ");
    settings.isoInfo.addSuffix = true;
    // Equals the length of the record made in SetSystemUse.
    settings.fixedSystemUseLength = 14;
    PutText(settings.applicationUse + 141, "CD-XA001");
    settings.joliet = false;
    settings.rockRidge = false;
    settings.bootable = false;

    FileSys::ISOLib::ISOBuilder builder(*m_root, settings);
    const auto descriptors = static_cast<std::uint32_t>(builder.GetVolumeDescriptorCount());
    const std::uint32_t directories = builder.GetDirectorySectors();
    const std::uint32_t pathTables = builder.GetPathTableSectors();
    const std::uint32_t directoryStart = 16 + descriptors;
    const std::uint32_t pathTableStart = directoryStart + directories;
    // Everything of the file system lies before INFO at sector 150.
    if (pathTableStart + pathTables > kLastFileSystemSector + 1)
        throw KException(ErrTooMuchData, KString(u"Video CD file system larger than its 150 sectors"));
    // The volume spans the whole disc, up to the last track's end.
    builder.SetVolumeSpace(m_discEnd);
    // Directories come before the path tables here: the descriptors keep
    // their place at 16.
    builder.SetDescriptorStart(16);
    builder.SetDirectoryStart(directoryStart);
    builder.SetPathTableStart(pathTableStart);

    // Directory records must show stream sizes in 2048-byte sectors, so the sizes are switched
    // just for this write and switched back even when it throws.
    SetFileSizes(true);
    try {
        FileSys::MadeAtOnceImage eager(*m_image);
        builder.WriteTo(eager);
    } catch (...) {
        SetFileSizes(false);
        throw;
    }
    m_image->Write(kLastFileSystemSector, FileSys::NewSector(), true);
    SetFileSizes(false);

    // Passes the last directory sector and the starts of the two halves of the path tables.
    m_image->AddItem(std::make_unique<VCDFSItem>(m_trackAtOnce, *m_image, pathTableStart - 1, pathTableStart,
                                                 pathTableStart + pathTables / 2));
}

// Attaches the bytes to the file as cached content, replacing content from an earlier build. The
// directory records are already written by now, so the byte count must equal the size planned in
// LayoutFiles.
void VCDBuilderBase::WriteStandardFile(FileSys::File& file, std::vector<std::uint8_t> bytes)
{
    std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    file.RemoveAttribute(&kCachedAttrKey);
    file.SetAttribute(&kCachedAttrKey, std::make_unique<CachedAttr>(std::move(data), bytes.size()));
    file.SetSize(bytes.size());
    m_image->AddItem(std::make_unique<VCDFileItem>(&file, m_trackAtOnce, m_callbacks));
}

// The order is that of the sectors on disc, and LOT must precede PSD because it fills the offsets
// that the lists refer to.
void VCDBuilderBase::WriteFiles()
{
    WriteInfo();
    WriteEntries();
    WriteLOT();
    WritePSD();
}

void SVCDBuilder::WriteFiles()
{
    VCDBuilderBase::WriteFiles();
    WriteTracksSVD();
    WriteSearchData();
}

// Fills one 2048-byte sector; bytes not set here stay zero.
void VCDBuilderBase::WriteInfo()
{
    std::vector<std::uint8_t> info(kStandardFileBytes, 0);
    PutText(&info[0], IsVCD() ? "VIDEO_CD" : "SUPERVCD");
    info[8] = IsVCD() ? 2 : 1;
    std::memset(&info[10], ' ', 16);
    PutBE16(&info[26], 1);
    PutBE16(&info[28], 1);
    info[30] = IsVCD() ? 1 : 3;
    PutBE32(&info[44], GetPSDSize() & 0xFFFF);
    if (m_firstSegmentSector != 0) {
        PutSectorAddress(&info[48], m_firstSegmentSector);
    } else {
        info[48] = 0x02;
    }
    // The unit of list offsets in bytes, matching the division by 8 in WriteLOT.
    info[51] = 8;
    PutBE16(&info[52], static_cast<std::uint32_t>(m_segments.size() + m_sequences.size() + 1));
    PutBE16(&info[54], m_segmentUnits);
    // One byte per unit from offset 56. LayoutSegments has limited the units to 1992, so this ends
    // at byte 2048 at the latest.
    std::memset(&info[56], kSegmentContent, m_segmentUnits);
    WriteStandardFile(*m_info, std::move(info));
}

// Each entry has four bytes: the track number in BCD and the address of the track's start.
void VCDBuilderBase::WriteEntries()
{
    std::vector<std::uint8_t> entries(kStandardFileBytes, 0);
    PutText(&entries[0], "ENTRYVCD");
    entries[8] = IsVCD() ? 2 : 1;
    PutBE16(&entries[10], SequenceCount());
    for (std::uint32_t k = 0; k < SequenceCount(); ++k) {
        std::uint8_t* entry = &entries[12 + 4 * k];
        // Track 1 is the data track, so sequence 0 is track 2; sequence 8 is track 10, stored as
        // 0x10.
        entry[0] = ToBcd(static_cast<std::uint8_t>(k + 2));
        PutSectorAddress(entry + 1, m_sequences[k]->GetStartAddress());
    }
    WriteStandardFile(*m_entries, std::move(entries));
}

// GetPSDSize, WriteLOT and WritePSD all walk this order, and that is what keeps list numbers,
// offsets and contents in agreement.
std::vector<std::pair<int, FileSys::File*>> VCDBuilderBase::Lists() const
{
    std::vector<std::pair<int, FileSys::File*>> lists;
    for (std::size_t j = 0; j < m_segments.size(); ++j)
        lists.emplace_back(kFirstSegmentKey + static_cast<int>(j), m_segments[j]);
    for (std::size_t k = 0; k < m_sequences.size(); ++k)
        lists.emplace_back(static_cast<int>(k), m_sequences[k]);
    return lists;
}

// Used for the layout and again for writing, so the key targets must not change in between.
std::uint32_t VCDBuilderBase::GetPSDSize() const
{
    std::uint32_t size = 8; // the end list
    for (const auto& [key, file] : Lists())
        size += SelectionListSize(GetVCDAttributes(*file));
    return size;
}

// Slot n, at byte 2n, holds the offset of list n. Slot 0 is zero, lists count from 1, and unused
// slots stay 0xFFFF. If the first list takes 24 bytes, the second has offset 24 / 8 = 3. The same
// values go into m_listOffsets for the links between lists.
void VCDBuilderBase::WriteLOT()
{
    std::vector<std::uint8_t> lot(kLotBytes, 0xFF);
    lot[0] = lot[1] = 0;
    m_listOffsets.clear();
    std::uint32_t offset = 0;
    std::size_t slot = 2;
    for (const auto& [key, file] : Lists()) {
        if (slot + 2 > lot.size())
            break;
        const auto units = static_cast<std::uint16_t>(offset / 8);
        PutBE16(&lot[slot], units);
        m_listOffsets[key] = units;
        slot += 2;
        offset += SelectionListSize(GetVCDAttributes(*file));
    }
    WriteStandardFile(*m_lot, std::move(lot));
}

// A target without a list, kNoVCDTarget included, gives 0xFFFF, the mark for no link.
std::uint16_t VCDBuilderBase::ListOffsetOf(int target) const
{
    const auto found = m_listOffsets.find(target);
    return found == m_listOffsets.end() ? 0xFFFF : found->second;
}

// Writes the 20-byte head and the selections. The rounding bytes at the end are not touched and
// keep the 0xFF with which WritePSD filled the buffer.
void VCDBuilderBase::WriteSelectionList(std::uint8_t* out, const VCDAttributes& attributes, std::uint16_t listId,
                                        std::uint16_t playItem) const
{
    const std::uint32_t selections = SelectionCount(attributes);
    const int base = attributes.keyTargets.empty() ? 1 : attributes.keyTargets.begin()->first;
    out[0] = kSelectionListHeader;
    out[1] = 0;
    out[2] = static_cast<std::uint8_t>(selections);
    out[3] = static_cast<std::uint8_t>(base);
    PutBE16(out + 4, listId);
    PutBE16(out + 6, ListOffsetOf(attributes.previousTarget));
    PutBE16(out + 8, ListOffsetOf(attributes.nextTarget));
    PutBE16(out + 10, ListOffsetOf(attributes.returnTarget));
    PutBE16(out + 12, ListOffsetOf(attributes.defaultTarget));
    PutBE16(out + 14, ListOffsetOf(attributes.timeOutTarget));
    out[16] = attributes.waitTime;
    out[17] = 1; // loop count
    PutBE16(out + 18, playItem);
    for (std::uint32_t i = 0; i < selections; ++i) {
        const auto key = attributes.keyTargets.find(base + static_cast<int>(i));
        // A number missing between the lowest and highest key still needs its entry, so it is
        // written as 0xFFFF. Keys 2 and 5 give four entries, with 3 and 4 leading nowhere.
        PutBE16(out + 20 + 2 * i, key == attributes.keyTargets.end() ? 0xFFFF : ListOffsetOf(key->second));
    }
}

void VCDBuilderBase::WritePSD()
{
    const std::uint32_t size = GetPSDSize();
    std::vector<std::uint8_t> psd(size, 0xFF);
    std::uint32_t offset = 0;
    std::uint16_t listId = 1;
    for (const auto& [key, file] : Lists()) {
        const VCDAttributes& attributes = GetVCDAttributes(*file);
        // Segment keys already are play item numbers, while sequence k plays track k + 2, as track
        // 1 holds the data.
        const auto playItem = static_cast<std::uint16_t>(key >= kFirstSegmentKey ? key : key + 2);
        WriteSelectionList(&psd[offset], attributes, listId++, playItem);
        offset += SelectionListSize(attributes);
    }
    // The last 8 bytes counted by GetPSDSize hold the end list.
    psd[offset] = kEndListHeader;
    std::memset(&psd[offset + 1], 0, 7);
    WriteStandardFile(*m_psd, std::move(psd));
}

// All play times come first, three bytes each from offset 11, followed by one content byte per
// track. With two tracks the times fill bytes 11 to 16 and the contents 17 and 18.
void SVCDBuilder::WriteTracksSVD()
{
    const std::uint32_t n = SequenceCount();
    std::vector<std::uint8_t> tracks(11 + 4 * n, 0);
    PutText(&tracks[0], "TRACKSVD");
    tracks[8] = 1;
    tracks[10] = static_cast<std::uint8_t>(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const VCDAttributes& attributes = GetVCDAttributes(*Sequences()[k]);
        // Only minutes and seconds are used; the frame is written as 0.
        PutBcdMsf(&tracks[11 + 3 * k], MSF(static_cast<std::uint8_t>(attributes.playMinutes),
                                           static_cast<std::uint8_t>(attributes.playSeconds), 0));
        tracks[11 + 3 * n + k] = attributes.pal ? 0x1D : 0x0D;
    }
    WriteStandardFile(*m_tracksFile, std::move(tracks));
}

// Turns scan points, which count from the start of their stream, into disc addresses, in track
// order.
void SVCDBuilder::WriteSearchData()
{
    const std::uint32_t points = TotalScanPoints();
    std::vector<std::uint8_t> search(13 + 3 * std::size_t(points), 0);
    PutText(&search[0], "SEARCHSV");
    search[8] = 1;
    PutBE16(&search[10], points);
    search[12] = 1; // half a second apart
    std::size_t at = 13;
    for (FileSys::File* file : Sequences()) {
        // The file's address is that of its front margin, so 30 sectors are added to reach the
        // stream. A track at 452 has data from 482, which is 00:08:32 on disc.
        const MSF dataStart = MSF::FromLba(static_cast<std::int32_t>(file->GetStartAddress() + kFrontMarginSectors));
        for (const MSF& point : GetVCDAttributes(*file).scanPoints) {
            PutBcdMsf(&search[at], dataStart + point);
            at += 3;
        }
    }
    WriteStandardFile(*m_searchFile, std::move(search));
}

// The first gap leads up to the aligned start of the area. Each segment is then followed by a gap
// to the end of its last unit, the same sector that LayoutSegments gave the next segment: 200
// sectors are filled up to 300.
void VCDBuilderBase::AddSegmentItems()
{
    if (m_segments.empty())
        return;
    m_image->AddItem(std::make_unique<GAPItem>(m_trackAtOnce, static_cast<std::int32_t>(m_firstSegmentSector)));
    for (FileSys::File* file : m_segments) {
        GetVCDAttributes(*file).SetSubheader(1, 2, kSubmodeRealTime | kSubmodeForm2 | kSubmodeVideo, 0x1F);
        m_image->AddItem(std::make_unique<VideoItem>(m_trackAtOnce, file, m_callbacks, 0));
        const std::uint32_t sectors = CeilDiv(file->GetSize(), kForm2DataBytes);
        const std::uint32_t end = file->GetStartAddress() + RoundUp(sectors, kSegmentUnitSectors);
        m_image->AddItem(std::make_unique<GAPItem>(m_trackAtOnce, static_cast<std::int32_t>(end)));
    }
}

// Starts with a gap to the planned end of the data track, then adds front margin, stream and rear
// margin for each sequence.
void VCDBuilderBase::AddTrackItems()
{
    m_image->AddItem(std::make_unique<GAPItem>(m_trackAtOnce, static_cast<std::int32_t>(m_dataTrackLength)));
    std::uint32_t running = m_dataTrackLength;
    std::uint8_t track = 0;
    for (FileSys::File* file : m_sequences) {
        ++track;
        // In track-at-once mode the pause counts in the addresses but gets no item; otherwise a
        // PauseItem supplies its sectors.
        std::uint32_t pause = kTrackAtOncePause;
        if (!m_trackAtOnce) {
            m_image->AddItem(std::make_unique<PauseItem>());
            pause = kVCDPauseSectors;
        }
        const std::uint32_t start = running + pause;
        const std::uint32_t sectors = CeilDiv(file->GetSize(), kForm2DataBytes);
        m_image->AddItem(
            std::make_unique<MarginItem>(m_trackAtOnce, track, static_cast<std::int32_t>(start), kFrontMarginSectors));
        GetVCDAttributes(*file).SetSubheader(track, 1, kSubmodeRealTime | kSubmodeForm2 | kSubmodeVideo, 0x0F);
        m_image->AddItem(std::make_unique<VideoItem>(m_trackAtOnce, file, m_callbacks, kFrontMarginSectors));
        m_image->AddItem(std::make_unique<MarginItem>(m_trackAtOnce, track,
                                                      static_cast<std::int32_t>(start + kFrontMarginSectors + sectors),
                                                      kRearMarginSectors));
        running += pause + sectors + kFrontMarginSectors + kRearMarginSectors;
    }
    if (!m_trackAtOnce) {
        // The data track's own pregap leads the stream of a disc written
        // at once: the cue sheet starts it at 00:00:00.
        m_image->InsertItemFront(std::make_unique<PauseItem>());
    }
    // The leading pause inserted above lies before sector 0, so it is not part of the running sum
    // and is added here.
    if (m_discLength)
        *m_discLength = running + (m_trackAtOnce ? 0 : kVCDPauseSectors);
}

} // namespace Projects
