// Facts about the inserted medium, turned from raw MMC answers: type and
// state, sessions and tracks, size, used and free space, where the next
// write may start, indexes, ISRC and catalogue number, the CDDB disc id and
// the maker. Free functions over MMDevice operations only, so they work on
// single drives, drive groups and image devices alike. They keep no state.
#pragma once

#include "engine/drive/device/MMDevice.h"
#include "engine/support/text/KString.h"
#include "engine/support/text/MSF.h"

#include <cstdint>
#include <vector>

class ILogger;

namespace DrvLib {

// Extended medium types, in the order of the host's enumeration.
enum ExtendedMediumType : int16_t {
    ExtendedUnknown = -1,
    ExtendedCDROM = 0,   // Mode 1 data
    ExtendedCDROMXA = 1, // Mode 2 data
    ExtendedAudioCD = 2,
    ExtendedMixedMode = 3,  // data track, then audio
    ExtendedEnhancedCD = 4, // audio session, then data session
    ExtendedMultisessionCD = 5,
    ExtendedDVD = 6,
    ExtendedBD = 7,
    ExtendedHDDVD = 8,
};

struct MediumInformation {
    uint8_t mediumType = 0;
    int16_t extendedType = ExtendedUnknown;
    uint8_t discStatus = 0; // 0 empty, 1 incomplete, 2 complete, 3 other
    uint32_t capacity = 0;  // blocks
    uint32_t used = 0;
    uint32_t freeBlocks = 0;
    uint32_t blockSize = 2048;
    uint32_t firstSession = 0;
    uint32_t lastSession = 0;
    uint8_t lastSessionState = 0; // 0 empty, 1 incomplete, 2 damaged, 3 complete
    uint32_t firstTrack = 0;
    uint32_t lastTrack = 0;
    KString catalogNumber;
    KString manufacturer;
    float maxSpeed = -1; // speed factor, -1 unknown
};

struct TrackInformation {
    uint16_t trackNumber = 0;
    uint16_t sessionNumber = 0;
    int32_t start = 0;
    uint32_t size = 0;
    uint8_t dataForm = 0;    // 0 audio, 1 Mode 1, 2 Mode 2
    uint8_t fileSystems = 0; // SessionFileSystemFlags
};

#pragma pack(push, 1)
struct SessionInformation {
    uint32_t size = 0; // blocks, the sum of the session's tracks
    uint8_t last = 0;  // 1 for the disc's last session
    int32_t start = 0;
    uint32_t firstTrack = 0;
    uint32_t lastTrack = 0;
};
#pragma pack(pop)
static_assert(sizeof(SessionInformation) == 17);

// What the recorded-session layer finds on a data track: kind 1 ISO 9660,
// 2 UDF, 3 both, other values none.
struct DetectedTrackFileSystems {
    int kind = 0;
    bool joliet = false;
    bool bootRecord = false;
    bool rockRidge = false;
};
// The file-system detection lives above this layer; it registers itself
// here. 0 on success, else an engine code. Without one, no file systems
// are reported.
using SessionFileSystemDetector = int (*)(MMDevice& device, uint16_t track, DetectedTrackFileSystems& found);
void SetSessionFileSystemDetector(SessionFileSystemDetector detector);

// Devices that know a track's indexes without reading sub-channel data
// (disc images) answer the index queries themselves: 0, 1 for a track
// number out of range, 2 for a track without index positions.
class ITrackIndexSource {
public:
    virtual int GetTrackIndexes(uint16_t track, std::vector<uint32_t>& positions) = 0;
    virtual int GetTrackIndexCount(uint16_t track, int& count) = 0;

protected:
    ~ITrackIndexSource() = default;
};

// Where an image file keeps a track's sectors.
struct StoredTrack {
    uint64_t fileOffset = 0;   // the sector at the track's start
    uint32_t sectorBytes = 0;  // bytes kept per sector
    int32_t pregapSectors = 0; // sectors before the start kept just before it
    bool scrambled = false;    // kept as the disc carries them, scrambled
    // The SectorPart bits a kept sector holds for the track's data mode; 0
    // when it holds more (sub-channel) or is scrambled: not writable as it is.
    uint32_t parts = 0;
};

// Devices backed by an image file say how it keeps each track: 0, or 1 for
// a track number out of range. Every field but `parts` is theirs to fill.
class ITrackStorageSource {
public:
    virtual int GetStoredTrack(uint16_t track, StoredTrack& stored) = 0;

protected:
    ~ITrackStorageSource() = default;
};

// A device made of several drives (a drive group) lets queries that must
// agree across drives ask each member.
class IDeviceMembers {
public:
    virtual int GetMemberCount() = 0;
    virtual MMDevice& GetMember(int index) = 0;

protected:
    ~IDeviceMembers() = default;
};

// Option bits of QueryTrackInformation.
constexpr int kQueryDataForm = 2;
constexpr int kQueryFileSystems = 4; // implies the data form
constexpr int kQueryEverything = 15;

int QueryMediumInformation(MMDevice& device, MediumInformation& info);
int16_t GetExtendedMediumType(MMDevice& device, const MediumInformation& info);
void ReadMediumManufacturer(MMDevice& device, MediumInformation& info);
uint16_t GetSessionCount(MMDevice& device);
uint16_t GetTrackCount(MMDevice& device);
int QuerySessionInformation(MMDevice& device, uint16_t session, SessionInformation& info);
int QueryTrackInformation(MMDevice& device, uint16_t track, TrackInformation& info, int options);
// The track size of a block ReadTrackInformation gave (host order).
uint32_t TrackSize(const uint8_t* block);
bool ReadTrackInfo(MMDevice& device, uint16_t track, uint8_t block[kTrackInformationBytes]);
bool TrackInfoFromTOC(MMDevice& device, uint16_t track, uint8_t block[kTrackInformationBytes]);
int GetTrackDataMode(MMDevice& device, uint16_t track, uint8_t& mode);
// How the image behind `device` keeps a track, its parts for the data mode
// GetTrackDataMode reports; ErrNotAllowed for a drive without an image.
int QueryStoredTrack(MMDevice& device, uint16_t track, StoredTrack& stored);
int QueryTrackIndexes(MMDevice& device, const TrackInformation& track, std::vector<int32_t>& indexes);
int GetTrackIndexCount(MMDevice& device, const TrackInformation& track, int& count);
int ReadTrackISRC(MMDevice& device, const TrackInformation& track, KString& isrc);
int ComputeFreedbDiscId(MMDevice& device, KString& id);
uint32_t GetMediumCapacity(MMDevice& device);
uint32_t GetUsedBlocks(MMDevice& device);
uint32_t GetFreeBlocks(MMDevice& device);
int GetRecordedSize(MMDevice& device, uint32_t& blocks);
int ReadISOVolumeSize(MMDevice& device, uint32_t& blocks);
int GetNextWritableAddress(MMDevice& device, int32_t& address, ILogger* logger);
// Throws KException with the drive's error on a failed command.
bool IsMediumBlank(MMDevice& device);
int IsDiscNotBlank(MMDevice& device, bool* notBlank);
bool IsDeviceBusy(MMDevice& device);
bool GetLastSessionLeadIn(MMDevice& device, MSF& address);
bool GetLastPossibleLeadOut(MMDevice& device, MSF& address);
int ReadTrackStartAddresses(MMDevice& device, std::vector<int32_t>& starts);

} // namespace DrvLib
