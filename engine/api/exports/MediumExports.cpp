// The disc in a drive: medium, session and track information, track
// formats, ISRCs, index positions and the image formats it allows.
#include <algorithm>
#include <cstring>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/api/exports/DeviceTarget.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/support/public/kestrom.h"
#include "engine/drive/disc/DiscQueries.h"

using namespace RavIZA;

namespace {

// Copies at most `capacity` characters; the terminator only when it fits.
void PutUnits(const KString& text, char16_t* field, int capacity)
{
    // With a capacity of 13, a text of 20 characters is cut to 13 and gets no terminator, while
    // one of 12 is followed by it. Callers that need an ended text must leave room for it.
    const int length = std::min(text.GetLength(), capacity);
    std::memcpy(field, text.WideStr(), sizeof(char16_t) * static_cast<std::size_t>(length));
    if (length < capacity)
        field[length] = u'\0';
}

// Host numbers of sessions and tracks as the drive layer takes them;
// anything it cannot hold becomes 0, which every query refuses.
uint16_t DiscNumber(int32_t number)
{
    // The range is checked before the cast because the cast alone would wrap: 70000 would become
    // 4464 and query a different track. Here 70000, 0 and -5 all become 0.
    return number > 0 && number <= UINT16_MAX ? static_cast<uint16_t>(number) : 0;
}

// Fills the host's record from the drive layer's. Block counts become bytes here, and the texts
// are cut to their fixed fields.
void ToExportRecord(const DrvLib::MediumInformation& from, MediumInformation& to)
{
    // A double makes the products below floating-point, so a large disc's byte count cannot
    // overflow an integer type.
    constexpr double kBlockBytes = DiscFormat::kDataSectorSize;
    // Also provides the terminators that the two shortened fields below rely on.
    std::memset(&to, 0, sizeof to);
    PutUnits(DrvLib::MediumType(from.mediumType).GetName(), to.MediumName, KESTROM_MEDIUM_NAME_CHARS);
    to.DiscStatus = from.discStatus;
    to.MediumSize = from.capacity * kBlockBytes;
    to.UsedSize = from.used * kBlockBytes;
    to.FreeSize = from.freeBlocks * kBlockBytes;
    to.FirstSession = static_cast<int32_t>(from.firstSession);
    to.LastSession = static_cast<int32_t>(from.lastSession);
    to.FirstTrack = static_cast<int32_t>(from.firstTrack);
    to.LastTrack = static_cast<int32_t>(from.lastTrack);
    to.LastSessionStatus = from.lastSessionState;
    to.MediumType = from.mediumType;
    // -1 when there is no extended type.
    to.ExtendedMediumType = from.extendedType;
    // One less than the field, so its last character keeps the zero from the memset even when the
    // text is cut.
    PutUnits(from.catalogNumber, to.CatalogNumber, KESTROM_CATALOG_NUMBER_CHARS - 1);
    PutUnits(from.manufacturer, to.MediaId, KESTROM_MEDIA_ID_CHARS - 1);
    to.MaxWriteSpeed = from.maxSpeed;
}

int32_t MediumInformationOn(DeviceTarget target, MediumInformation* info)
{
    return Export([&](Orbisk& engine) {
        if (target.Missing() || !info)
            return static_cast<int>(ErrBadParameter);
        return target.Use(engine, true, [&](DrvLib::MMDevice& device) {
            // The query fills a local record, and the host's is written only after it succeeded.
            // On failure the host's record stays as it was.
            DrvLib::MediumInformation found;
            if (const int failed = DrvLib::QueryMediumInformation(device, found))
                return failed;
            ToExportRecord(found, *info);
            return static_cast<int>(ErrNone);
        });
    });
}

// The session and track queries: the drive must hold a medium (23 with
// the drive named), then body(device) answers.
template <class Body>
int32_t DiscQuery(DeviceTarget target, bool argumentsGiven, Body body)
{
    // The order of answers is 1 without an engine, 2 for a missing drive name or result pointer,
    // then what opening the drive or waiting for the medium reports, and last the body's own code.
    // Bodies can use their result pointer unchecked because a null one never gets this far.
    return Export([&](Orbisk& engine) {
        if (target.Missing() || !argumentsGiven)
            return static_cast<int>(ErrBadParameter);
        return target.Use(engine, false, [&](DrvLib::MMDevice& device) {
            // Runs before the body so that no query reaches a drive whose disc is not ready.
            if (const int notReady = WaitForMedium(engine, device))
                return notReady;
            return body(device);
        });
    });
}

// The record is filled field by field and not cleared first, as ToExportRecord and TrackStorageOn
// do. A memset over the whole record would wipe the part that belongs to the host.
int32_t SessionInformationOn(DeviceTarget target, int32_t session, SessionInformation* info)
{
    return DiscQuery(target, info != nullptr, [&](DrvLib::MMDevice& device) {
        DrvLib::SessionInformation found;
        if (const int failed = DrvLib::QuerySessionInformation(device, DiscNumber(session), found))
            return failed;
        // Only the first 17 bytes: the rest stays as the host set it.
        info->Size = found.size;
        info->IsLast = found.last;
        info->StartLBA = found.start;
        info->FirstTrack = found.firstTrack;
        info->LastTrack = found.lastTrack;
        return 0;
    });
}

int32_t TrackInformationOn(DeviceTarget target, int32_t track, TrackInformation* info)
{
    return DiscQuery(target, info != nullptr, [&](DrvLib::MMDevice& device) {
        DrvLib::TrackInformation found;
        // kQueryEverything is asked for because the data form and file systems are reported below.
        // The ISRC and index queries pass 0, as they need the track only to hand it on.
        if (const int failed =
                DrvLib::QueryTrackInformation(device, DiscNumber(track), found, DrvLib::kQueryEverything))
            return failed;
        info->TrackNumber = found.trackNumber;
        info->SessionNumber = found.sessionNumber;
        info->StartLBA = found.start;
        info->Size = static_cast<int32_t>(found.size);
        info->Format = found.dataForm;
        info->FileSystems = found.fileSystems;
        return 0;
    });
}

int32_t TrackFormatOn(DeviceTarget target, int32_t track, uint8_t* format)
{
    return DiscQuery(target, format != nullptr, [&](DrvLib::MMDevice& device) {
        // The drive layer writes directly into the host's byte, with no local copy in between.
        return DrvLib::GetTrackDataMode(device, DiscNumber(track), *format);
    });
}

int32_t TrackStorageOn(DeviceTarget target, int32_t track, TrackStorage* info)
{
    return DiscQuery(target, info != nullptr, [&](DrvLib::MMDevice& device) {
        DrvLib::StoredTrack stored;
        if (const int failed = DrvLib::QueryStoredTrack(device, DiscNumber(track), stored))
            return failed;
        // Cleared only after the query succeeded, so a failure leaves the host's record untouched
        // and a success leaves no old values in it.
        std::memset(info, 0, sizeof *info);
        info->FileOffset = static_cast<int64_t>(stored.fileOffset);
        info->SectorBytes = static_cast<int32_t>(stored.sectorBytes);
        info->DataTypeMask = static_cast<int32_t>(stored.parts);
        info->PregapSectors = stored.pregapSectors;
        return 0;
    });
}

int32_t TrackIsrcOn(DeviceTarget target, int32_t track, char16_t* isrc)
{
    return DiscQuery(target, isrc != nullptr, [&](DrvLib::MMDevice& device) {
        DrvLib::TrackInformation found;
        // Two steps are needed: the track is looked up first because ReadTrackISRC takes its
        // record and not its number.
        if (const int failed = DrvLib::QueryTrackInformation(device, DiscNumber(track), found, 0))
            return failed;
        KString text;
        if (const int failed = DrvLib::ReadTrackISRC(device, found, text))
            return failed;
        // The host's buffer must hold KESTROM_ISRC_CHARS characters, since all of them are
        // written. A shorter code is followed by zeros up to the end.
        std::fill_n(isrc, KESTROM_ISRC_CHARS, u'\0');
        PutUnits(text, isrc, KESTROM_ISRC_CHARS);
        return 0;
    });
}

// A null buffer or *count of 0 only counts; a buffer too small for every
// position gives 2 and copies nothing.
int32_t TrackIndexesOn(DeviceTarget target, int32_t track, int32_t* indexes, int32_t* count)
{
    return DiscQuery(target, count != nullptr, [&](DrvLib::MMDevice& device) {
        DrvLib::TrackInformation found;
        if (const int failed = DrvLib::QueryTrackInformation(device, DiscNumber(track), found, 0))
            return failed;
        // *count is read only when a buffer was given, so a host that passes null need not set it
        // first.
        if (!indexes || *count == 0) {
            int positions = 0;
            const int result = DrvLib::GetTrackIndexCount(device, found, positions);
            // On failure the host's count keeps its old value.
            if (result == 0)
                *count = positions;
            return result;
        }
        std::vector<int32_t> positions;
        if (const int failed = DrvLib::QueryTrackIndexes(device, found, positions))
            return failed;
        // The negative test must come first: -1 cast to size_t is a huge number and would pass the
        // comparison. With 4 positions, a count of 3 gives 2 and stays 3, so the needed size has
        // to be asked for with a null buffer.
        if (*count < 0 || static_cast<std::size_t>(*count) < positions.size())
            return static_cast<int>(ErrBadParameter);
        *count = static_cast<int32_t>(positions.size());
        // With room for 10 and 4 positions, the count becomes 4 and the last 6 places keep what
        // they held.
        std::copy(positions.begin(), positions.end(), indexes);
        return 0;
    });
}

// What images the medium allows; the code of the track query, 0 when none
// was made.
int QueryPossibleImageFormats(DrvLib::MMDevice& device, uint16_t& flags)
{
    // Set first so that the host gets a defined value even when the track query below fails.
    flags = 0;
    const uint16_t tracks = DrvLib::GetTrackCount(device);
    int result = 0;
    // ISO is offered only for a disc with exactly one track whose data form is 1; with more tracks
    // no track query is made.
    if (tracks == 1) {
        DrvLib::TrackInformation track;
        result = DrvLib::QueryTrackInformation(device, 1, track, DrvLib::kQueryDataForm);
        if (result == 0 && track.dataForm == 1)
            flags |= KESTROM_IMAGE_FORMAT_ISO;
    }
    // Independent of the query above. A CD with one track of form 1 gets both flags, a CD with 12
    // tracks only RAW. If the query failed on a one-track CD, RAW is still set and the failure
    // code is returned beside it.
    if (device.GetMediumType().IsCD() && tracks != 0)
        flags |= KESTROM_IMAGE_FORMAT_RAW;
    return result;
}

// Takes neither the engine mutex nor looks for a running job.
int32_t ImageFormatsOn(DeviceTarget target, uint16_t* flags)
{
    return Export([&](Orbisk& engine) {
        if (target.Missing() || !flags)
            return static_cast<int>(ErrBadParameter);
        // The device is owned here and released when the call ends. If it cannot be opened the
        // answer is 1, the same as without an engine, and *flags is not written.
        const std::unique_ptr<DrvLib::MMDevice> device = target.OpenUnframed(engine);
        if (!device)
            return static_cast<int>(ErrNotAllowed);
        return QueryPossibleImageFormats(*device, *flags);
    });
}

} // namespace

KESTROM_API int32_t GetMediumInformation(int32_t device, MediumInformation* info)
{
    return MediumInformationOn(DeviceTarget::ByIndex(device), info);
}

KESTROM_API int32_t DAGetMediumInformation(const char16_t* name, MediumInformation* info)
{
    // A missing name is not refused here. The target carries it into the shared function, which
    // asks Missing() only once the engine is known to exist, so the by-name exports keep the same
    // order of error codes as the others.
    return MediumInformationOn(DeviceTarget::ByName(name), info);
}

KESTROM_API int32_t GetSessionInformation(int32_t device, int32_t session, SessionInformation* info)
{
    return SessionInformationOn(DeviceTarget::ByIndex(device), session, info);
}

KESTROM_API int32_t DAGetSessionInformation(const char16_t* name, int32_t session, SessionInformation* info)
{
    return SessionInformationOn(DeviceTarget::ByName(name), session, info);
}

KESTROM_API int32_t GetTrackInformation(int32_t device, int32_t track, TrackInformation* info)
{
    return TrackInformationOn(DeviceTarget::ByIndex(device), track, info);
}

KESTROM_API int32_t DAGetTrackInformation(const char16_t* name, int32_t track, TrackInformation* info)
{
    return TrackInformationOn(DeviceTarget::ByName(name), track, info);
}

KESTROM_API int32_t GetTrackFormatEx(int32_t device, int32_t track, uint8_t* format)
{
    return TrackFormatOn(DeviceTarget::ByIndex(device), track, format);
}

KESTROM_API int32_t DAGetTrackFormatEx(const char16_t* name, int32_t track, uint8_t* format)
{
    return TrackFormatOn(DeviceTarget::ByName(name), track, format);
}

KESTROM_API int32_t GetTrackStorage(int32_t device, int32_t track, TrackStorage* info)
{
    return TrackStorageOn(DeviceTarget::ByIndex(device), track, info);
}

KESTROM_API int32_t DAGetTrackStorage(const char16_t* name, int32_t track, TrackStorage* info)
{
    return TrackStorageOn(DeviceTarget::ByName(name), track, info);
}

KESTROM_API int32_t GetTrackISRC(int32_t device, int32_t track, char16_t* isrc)
{
    return TrackIsrcOn(DeviceTarget::ByIndex(device), track, isrc);
}

KESTROM_API int32_t DAGetTrackISRC(const char16_t* name, int32_t track, char16_t* isrc)
{
    return TrackIsrcOn(DeviceTarget::ByName(name), track, isrc);
}

KESTROM_API int32_t GetTrackIndexes(int32_t device, int32_t track, int32_t* indexes, int32_t* count)
{
    return TrackIndexesOn(DeviceTarget::ByIndex(device), track, indexes, count);
}

KESTROM_API int32_t DAGetTrackIndexes(const char16_t* name, int32_t track, int32_t* indexes, int32_t* count)
{
    return TrackIndexesOn(DeviceTarget::ByName(name), track, indexes, count);
}

KESTROM_API int32_t GetPossibleImageFormats(uint16_t* flags)
{
    // This export has no device argument, so the read device's fixed index takes its place.
    return ImageFormatsOn(DeviceTarget::ByIndex(KESTROM_READ_DEVICE), flags);
}

KESTROM_API int32_t DAGetPossibleImageFormats(const char16_t* name, uint16_t* flags)
{
    return ImageFormatsOn(DeviceTarget::ByName(name), flags);
}
