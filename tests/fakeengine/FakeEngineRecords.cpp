// The fake's exports that exchange records: they log the fields the
// wrapper fills and hand out records with marks the wrapper must keep.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/public/kestrom.h"
#include "tests/fakeengine/FakeEngineState.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using FakeEngine::Narrow;

namespace {

// Joins with commas and keeps empty fields between others: "a", "" and "b" give "a,,b". The comma
// depends on the text so far, so empty fields at the very start add none.
std::string Fields(std::initializer_list<std::string> fields)
{
    std::string out;
    for (const std::string& field : fields)
        out += (out.empty() ? "" : ",") + field;
    return out;
}

// The name serves twice: as the start of the logged text, as in "GetTrackInformation(0,3)", and as
// the key under which a test's result code is looked up.
std::int32_t Log(const char* name, const std::string& fields)
{
    return FakeEngine::Record(std::string(name) + "(" + fields + ")", name);
}

using std::to_string;

// Holds copies of what a test passed in. Sessions and tracks are numbered from 1 by callers, so
// number n sits at index n - 1.
struct ScriptedDisc {
    MediumInformation medium;
    std::vector<SessionInformation> sessions;
    std::vector<TrackInformation> tracks;
};
// Held for each access to g_disc, since a test may replace the disc while another thread asks
// about it.
std::mutex g_discLock;
// Empty means the default disc, which has medium data but no session or track records.
std::optional<ScriptedDisc> g_disc;

} // namespace

void FakeEngine::ResetDisc()
{
    std::lock_guard<std::mutex> guard(g_discLock);
    g_disc.reset();
}

FAKE_EXPORT void FakeEngine_SetDisc(const MediumInformation* medium, const SessionInformation* sessions,
                                    int32_t sessionCount, const TrackInformation* tracks, int32_t trackCount)
{
    std::lock_guard<std::mutex> guard(g_discLock);
    // Without a medium the other arguments are not looked at, and the default disc is back.
    if (!medium) {
        g_disc.reset();
        return;
    }
    // The arrays are copied, so the caller may free them after the call. Each count must not
    // exceed its array; a count of 0 makes every query for that kind answer 23.
    g_disc = ScriptedDisc{*medium, std::vector<SessionInformation>(sessions, sessions + sessionCount),
                          std::vector<TrackInformation>(tracks, tracks + trackCount)};
}

FAKE_EXPORT int32_t GetSessionInformation(int32_t device, int32_t session, SessionInformation* info)
{
    // Logged before the lock is taken, so a refused request is in the log too.
    const std::int32_t result = Log("GetSessionInformation", to_string(device) + "," + to_string(session));
    std::lock_guard<std::mutex> guard(g_discLock);
    // A configured error wins over 23, the answer for no scripted disc or a number out of range.
    // With two sessions, 2 reads index 1 and 3 gets 23. The caller's record is untouched in both
    // cases.
    if (result != 0 || !g_disc || session < 1 || session > static_cast<int32_t>(g_disc->sessions.size()))
        return result != 0 ? result : 23;
    *info = g_disc->sessions[static_cast<std::size_t>(session - 1)];
    return 0;
}

FAKE_EXPORT int32_t GetTrackInformation(int32_t device, int32_t track, TrackInformation* info)
{
    const std::int32_t result = Log("GetTrackInformation", to_string(device) + "," + to_string(track));
    std::lock_guard<std::mutex> guard(g_discLock);
    // Same order of checks as for sessions: first the configured code, then the disc, then the
    // range from 1 to the number of tracks.
    if (result != 0 || !g_disc || track < 1 || track > static_cast<int32_t>(g_disc->tracks.size()))
        return result != 0 ? result : 23;
    *info = g_disc->tracks[static_cast<std::size_t>(track - 1)];
    return 0;
}

FAKE_EXPORT int32_t GetMediumInformation(int32_t device, MediumInformation* info)
{
    {
        // The inner block ends the lock before the default record is filled, which needs no shared
        // data.
        std::lock_guard<std::mutex> guard(g_discLock);
        if (g_disc) {
            *info = g_disc->medium;
            // Record runs here with g_discLock held, so it must not call back into anything that
            // takes this lock, such as ResetDisc. The record is filled whatever code comes back.
            return Log("GetMediumInformation", to_string(device));
        }
    }
    *info = MediumInformation{};
    const char16_t name[] = u"DVD+R";
    // Stops before the terminator and relies on the freshly reset record for it.
    for (int i = 0; name[i]; ++i)
        info->MediumName[i] = name[i];
    info->MediumType = 11;
    info->ExtendedMediumType = 6;
    info->FreeSize = 4.0e9;
    info->FirstTrack = 1;
    // The same twelve tracks that the CD-Text functions accept.
    info->LastTrack = 12;
    return Log("GetMediumInformation", to_string(device));
}

// The engine's current options: a write method, a cache size and a reserved
// byte of its own.
FAKE_EXPORT int32_t GetOptions(ProjectOptions* options)
{
    *options = ProjectOptions{};
    options->WriteMethod = 1;
    // 8388608, the number SetOptions logs if the caller hands the value back unchanged.
    options->CacheSize = 8 << 20;
    // SetOptions logs this byte as 90. A caller that builds new options instead of changing the
    // ones it read would lose the mark, and the log shows it.
    options->Reserved[0] = 0x5A;
    return Log("GetOptions", "");
}

FAKE_EXPORT int32_t SetOptions(ProjectOptions o)
{
    // Only the label's length is logged. Narrow turns each 16-bit unit into one character, so the
    // size equals the label's units even for text outside ASCII.
    return Log("SetOptions", Fields({to_string(Narrow(o.VolumeLabel).size()), to_string(o.WriteMethod),
                                     to_string(o.JolietFileSystem), to_string(o.EjectAfterBurn), to_string(o.NCopies),
                                     to_string(o.Reserved[0]), to_string(o.CacheSize)}));
}

FAKE_EXPORT int32_t GetISOInfoEx(ISOInfoEx* info)
{
    *info = ISOInfoEx{};
    return Log("GetISOInfoEx", "");
}

FAKE_EXPORT int32_t SetISOInfoEx(ISOInfoEx i)
{
    // The year is logged as it stands in the record, without the 1900 that DateFields adds.
    // Minutes and seconds are not logged.
    return Log("SetISOInfoEx", Fields({Narrow(i.SystemIdentifier), to_string(i.Level),
                                       to_string(i.CreationDateTime.year), to_string(i.CreationDateTime.month),
                                       to_string(i.CreationDateTime.day), to_string(i.CreationDateTime.hour)}));
}

FAKE_EXPORT int32_t GetUDFOptions(UDFOptions* options)
{
    *options = UDFOptions{};
    return Log("GetUDFOptions", "");
}

FAKE_EXPORT int32_t SetUDFOptions(UDFOptions u)
{
    return Log("SetUDFOptions",
               Fields({to_string(u.Version), to_string(u.PartitionType), to_string(u.WriteFileStreams)}));
}

FAKE_EXPORT int32_t AddDir(AddDirRecord r)
{
    // Numbers are logged in decimal, so attributes 0x20 appear as 32.
    return Log("AddDir", Fields({Narrow(r.SourceDirPath), Narrow(r.DestinationPath), Narrow(r.FileSpecification),
                                 to_string(r.FileAttributes), to_string(r.Recursive), to_string(r.SavePath)}));
}

FAKE_EXPORT int32_t AddFile(AddFileRecord r)
{
    return Log("AddFile", Fields({Narrow(r.SourceFilePath), Narrow(r.DestinationPath), Narrow(r.FileName),
                                  to_string(r.SavePath)}));
}

FAKE_EXPORT int32_t CreateDir(CreateDirRecord r)
{
    return Log("CreateDir", Fields({Narrow(r.Name), Narrow(r.DestinationPath)}));
}

FAKE_EXPORT int32_t SetFileUserParam(const char16_t* path, int32_t value)
{
    return Log("SetFileUserParam", Fields({Narrow(path), to_string(value)}));
}

namespace {

// A missing date is logged as "null", which keeps it apart from a date of zeros. Numbers are not
// padded: 124, 5, 6, 7, 8, 9 gives "2024-5-6 7:8:9".
std::string DateFields(const PackedDate* date)
{
    if (!date)
        return "null";
    return to_string(1900 + date->year) + "-" + to_string(date->month) + "-" + to_string(date->day) + " " +
           to_string(date->hour) + ":" + to_string(date->minute) + ":" + to_string(date->second);
}

} // namespace

FAKE_EXPORT int32_t SetFileTimes(const char16_t* path, const PackedDate* creation, const PackedDate* modification,
                                 const PackedDate* access)
{
    // The order is creation, modification, access, so a test can tell swapped arguments by their
    // place in the text.
    return Log("SetFileTimes",
               Fields({Narrow(path), DateFields(creation), DateFields(modification), DateFields(access)}));
}

// No image is written; the call returns the configured code at once.
FAKE_EXPORT int32_t CreateImage(ImageCreateParameters p, int32_t jobFlags)
{
    const std::uint16_t format = p.ImageFormat; // copies: the record is packed
    const std::int32_t perRead = p.SectorsPerRead;
    return Log("CreateImage",
               Fields({Narrow(p.ImagePath), to_string(format), to_string(perRead), to_string(jobFlags)}));
}
