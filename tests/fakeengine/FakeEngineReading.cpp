// The fake's session reading: one fixed session whose tree the wrapper's
// tests walk, volume records with marks, and CD-Text of a 12-track disc.
//
//   \a.txt (10 bytes, 2024-05-06 07:08:09, archive)
//   \sub\b.bin (20 bytes)
//   \sub\deeper\c (30 bytes)
//   \. (a folder entry named ".", as a crafted disc may hold)
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/support/public/kestrom.h"
#include "tests/fakeengine/FakeEngineState.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using FakeEngine::Narrow;

namespace {

// Both handles are plain marks that the functions below compare or hand out. No table of open
// handles exists, so a handle stays valid after its close call.
constexpr int32_t kSessionHandle = 7;
constexpr int32_t kCDTextHandle = 5;

struct Entry {
    std::u16string name;
    uint64_t size;
    uint32_t attributes;
};

using SessionTree = std::map<std::u16string, std::vector<Entry>>;

SessionTree FixedTree()
{
    return {
        {u"\\", {{u"a.txt", 10, 0x20}, {u"sub", 0, 0x10}, {u".", 0, 0x10}}},
        {u"\\sub\\", {{u"b.bin", 20, 0}, {u"deeper", 0, 0x10}}},
        {u"\\sub\\deeper\\", {{u"c", 30, 0}}},
    };
}

// Tests add entries before the code under test reads the tree.
SessionTree& Tree()
{
    static SessionTree tree = FixedTree();
    return tree;
}

// Directory handles are 100 + the folder's place in the tree.
const std::vector<Entry>* Folder(int32_t handle)
{
    int32_t place = 100;
    for (const auto& [path, entries] : Tree())
        if (place++ == handle)
            return &entries;
    return nullptr;
}

std::int32_t Log(const std::string& call, const char* name)
{
    return FakeEngine::Record(call, name);
}

// N comes from the field itself, and at most N - 1 units are copied into the cleared field, so a
// terminator remains. A field of 4 units given "abcdef" holds "abc".
template <std::size_t N>
void Put(char16_t (&field)[N], std::u16string_view text)
{
    std::memset(field, 0, sizeof field);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), N - 1)), field);
}

// Makes a different text for each track and tag, so a mixed-up index shows in the result. Track 0
// stands for the disc: tag 2 gives "disc-title". Track 1 with tag 0 gives "tb-arr", and track 12
// uses the letter m. The tag must be 0 to 5; both callers check it before they call.
std::u16string CDText(int32_t track, int32_t tag)
{
    static const char16_t* kTags[] = {u"arr", u"comp", u"title", u"msg", u"perf", u"song"};
    return (track == 0 ? std::u16string(u"disc-") : u"t" + std::u16string(1, char16_t(u'a' + track)) + u"-") +
           kTags[tag];
}

int32_t GiveText(const std::u16string& text, char16_t* buffer, int32_t* length)
{
    // Lengths count the terminator: "disc-title" needs 11.
    const auto needed = static_cast<int32_t>(text.size() + 1);
    // First step of a two-call exchange: without a buffer the caller learns the length, then calls
    // again with a buffer of that size.
    if (!buffer) {
        *length = needed;
        return 0;
    }
    // A length of 10 for "disc-title" is refused with nothing written, neither to the buffer nor
    // to the length.
    if (*length < needed)
        return 1;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return 0;
}

} // namespace

void FakeEngine::ResetSessionTree()
{
    // Replaces the whole map, so added entries go and entry pointers taken from Folder() earlier
    // no longer hold.
    Tree() = FixedTree();
}

FAKE_EXPORT void FakeEngine_AddSessionEntry(const char16_t* folder, const char16_t* name, uint64_t size,
                                            uint32_t attributes)
{
    // An unknown folder is created on the spot, and its key needs the trailing backslash to match
    // the others. The parent does not list it by itself: that takes a second call which adds its
    // name to the parent with attribute 0x10.
    Tree()[folder].push_back({name, size, attributes});
}

FAKE_EXPORT int32_t OpenDiskSession(int32_t device, int32_t session, int32_t* handle, int32_t fileSystem)
{
    const int32_t code = Log("OpenDiskSession(" + std::to_string(device) + "," + std::to_string(session) + "," +
                                 std::to_string(fileSystem) + ")",
                             "OpenDiskSession");
    // On a configured error the caller's handle is left as it was.
    if (code == 0)
        *handle = kSessionHandle;
    return code;
}

FAKE_EXPORT int32_t CloseDiskSession(int32_t session)
{
    return Log("CloseDiskSession(" + std::to_string(session) + ")", "CloseDiskSession");
}

FAKE_EXPORT int32_t OpenDirectory(int32_t session, const char16_t* path, int32_t* directory)
{
    // The configured code comes before the lookup, so a test can make an existing folder fail to
    // open.
    const int32_t code = Log("OpenDirectory(" + std::to_string(session) + "," + Narrow(path) + ")", "OpenDirectory");
    if (code != 0)
        return code;
    int32_t place = 100;
    for (const auto& [folder, entries] : Tree()) {
        // The path must equal a key exactly: \sub without the last backslash ends in 2, and so
        // does a session handle other than the fixed one.
        if (session == kSessionHandle && folder == path) {
            *directory = place;
            return 0;
        }
        ++place;
    }
    return 2;
}

FAKE_EXPORT int32_t GetNumberOfFiles(int32_t directory, int32_t* count)
{
    // An unknown handle answers 3 and leaves no trace in the call log. For a known one the count
    // is written even when the configured code is an error.
    const std::vector<Entry>* folder = Folder(directory);
    if (!folder)
        return 3;
    *count = static_cast<int32_t>(folder->size());
    return Log("GetNumberOfFiles(" + std::to_string(directory) + ")", "GetNumberOfFiles");
}

// Does not go through Log, so calls leave no record and a code configured for this name has no
// effect. A bad handle and an index outside 0 to size - 1 get the same answer, 168.
FAKE_EXPORT int32_t ReadDirectory(int32_t directory, int32_t index, FileEntryRecord* entry)
{
    const std::vector<Entry>* folder = Folder(directory);
    if (!folder || index < 0 || index >= static_cast<int32_t>(folder->size()))
        return 168;
    const Entry& e = (*folder)[static_cast<std::size_t>(index)];
    std::memset(entry, 0, sizeof *entry);
    Put(entry->FileName, e.name);
    // Tells entries of one folder apart, index 1 having 1001; the numbers repeat in the next
    // folder.
    entry->Address = 1000 + static_cast<uint32_t>(index);
    entry->FileSize = e.size;
    entry->Attrib = e.attributes;
    // Years count from 1900 and months from 1, so 124, 5, 6 is 2024-05-06.
    entry->DateTime = PackedDate{124, 5, 6, 7, 8, 9, {}};
    entry->CreationTime = PackedDate{124, 0, 6, 7, 8, 9, {}}; // month 0: not a date
    // The last second of a leap day, a date that exists only because 2024 is a leap year.
    entry->AccessTime = PackedDate{124, 2, 29, 23, 59, 59, {}};
    entry->UserParam = 0xBEEF;
    return 0;
}

FAKE_EXPORT int32_t CloseDirectory(int32_t directory)
{
    return Log("CloseDirectory(" + std::to_string(directory) + ")", "CloseDirectory");
}

FAKE_EXPORT int32_t GetISOVolumeInformation(int32_t session, ISOVolumeInformation* info)
{
    std::memset(info, 0, sizeof *info);
    Put(info->VolumeLabel, u"FAKE_VOLUME");
    info->DescriptorAddress = 16;
    info->VolumeSize = 1000;
    info->RootAddress = 20;
    info->PathTableAddress = 18;
    info->PathTableSize = 10;
    // Filled as a typed local first, then copied as bytes into the Info field. The copy takes the
    // size of Info, so ISOInfoEx must not be smaller than that field.
    ISOInfoEx iso{};
    Put(iso.ApplicationIdentifier, u"FAKE APPLICATION");
    Put(iso.SystemIdentifier, u"LINUX");
    iso.AddSuffix = 1;
    iso.Level = 3;
    iso.AllowManyDirectories = 1;
    std::memcpy(info->Info, &iso, sizeof info->Info);
    return Log("GetISOVolumeInformation(" + std::to_string(session) + ")", "GetISOVolumeInformation");
}

FAKE_EXPORT int32_t GetUDFVolumeInformation(int32_t session, UDFVolumeInformation* info)
{
    std::memset(info, 0, sizeof *info);
    Put(info->VolumeLabel, u"FAKE_UDF");
    Put(info->Preparer, u"PREPARER");
    info->Revision = 0x250;
    info->PartitionKind = 2;
    info->MainSequenceAddress = 32;
    // Fixed numbers: entries added to the tree do not change them.
    info->FileCount = 3;
    info->DirectoryCount = 4;
    return Log("GetUDFVolumeInformation(" + std::to_string(session) + ")", "GetUDFVolumeInformation");
}

// Only the call is logged; nothing is written at the destination.
FAKE_EXPORT int32_t ImportFile(int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder)
{
    return Log("ImportFile(" + std::to_string(session) + "," + Narrow(sourcePath) + "," + Narrow(destinationFolder) +
                   ")",
               "ImportFile");
}

FAKE_EXPORT int32_t VerifyFile(int32_t session, const char16_t* path)
{
    return Log("VerifyFile(" + std::to_string(session) + "," + Narrow(path) + ")", "VerifyFile");
}

FAKE_EXPORT int32_t ReadCDText(int32_t device, int32_t* handle)
{
    // Unlike OpenDiskSession, a failure here overwrites the handle, with -1.
    const int32_t code = Log("ReadCDText(" + std::to_string(device) + ")", "ReadCDText");
    *handle = code == 0 ? kCDTextHandle : -1;
    return code;
}

FAKE_EXPORT int32_t GetCDTextDiskTagString(int32_t handle, int32_t tag, char16_t* buffer, int32_t* length)
{
    // A wrong handle or tag gets the same 1 as a buffer that is too short.
    if (handle != kCDTextHandle || tag < 0 || tag > 5)
        return 1;
    return GiveText(CDText(0, tag), buffer, length);
}

FAKE_EXPORT int32_t GetCDTextTrackTagString(int32_t handle, int32_t track, int32_t tag, char16_t* buffer,
                                            int32_t* length)
{
    // Tracks run from 1 to 12. Track 0 is refused here because CDText would answer it with the
    // disc's text.
    if (handle != kCDTextHandle || tag < 0 || tag > 5 || track < 1 || track > 12)
        return 1;
    return GiveText(CDText(track, tag), buffer, length);
}

FAKE_EXPORT int32_t CloseCDTextHandle(int32_t handle)
{
    return Log("CloseCDTextHandle(" + std::to_string(handle) + ")", "CloseCDTextHandle");
}
