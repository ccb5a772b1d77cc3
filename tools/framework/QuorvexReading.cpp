// Recorded sessions of the read device (or the current project as session
// 0): folders, totals, volume data, importing and verifying files, and the
// disc's CD-Text.
#include <cstring>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/RecordText.h"

namespace Quorvex {

namespace {

// No engine code means "no session open"; the wrapper reports it as 3.
constexpr std::int32_t kNoSession = 3;
// A CD has at most 99 tracks.
constexpr int kMaxCDTextEntries = 100;
// CD-Text holds at most a few kilobytes per text.
constexpr std::int32_t kMaxCDTextChars = 1 << 16;

// The engine picks a session's reader by flag bits (0: the first it finds).
std::int32_t FileSystemFlag(TFileSystemType type)
{
    // Indexed by the enum's value, so the order of the table must follow TFileSystemType: value 3
    // gives flag 4, value 4 gives flag 8. A value past the table falls back to 0, the engine's own
    // choice.
    static constexpr std::int32_t kFlags[] = {0, 1, 2, 4, 8};
    return type < std::size(kFlags) ? kFlags[type] : 0;
}

SdkString WithTrailingBackslash(const SdkString& dir)
{
    // An empty name also gets a backslash, which turns it into the root. "\A" becomes "\A\", while
    // "\A\" is returned as it is, so joining names never doubles the separator.
    return !dir.empty() && dir.back() == u'\\' ? dir : dir + u'\\';
}

// Calls fetch twice: first with a null buffer to learn the length, then with a buffer of that
// size. Failure, a length of zero or less and a length above kMaxCDTextChars all give an empty
// text, so a caller cannot tell a missing tag from a failed one.
template <class Fetch>
SdkString FetchText(Fetch fetch)
{
    std::int32_t length = 0;
    if (fetch(nullptr, &length) != 0 || length <= 0 || length > kMaxCDTextChars)
        return {};
    SdkString buffer(static_cast<std::size_t>(length), u'\0');
    if (fetch(buffer.data(), &length) != 0)
        return {};
    // The reported length may include a terminator or padding, so the text is cut at its first
    // null. The search cannot leave the buffer, since c_str() is itself null-terminated.
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    return buffer;
}

} // namespace

// Only stores the choice. It is used when SetDiskSession next opens a session; one that is already
// open keeps the reader it was opened with.
void TQuorvexSDK::SetReadFileSystem(TFileSystemType value)
{
    CheckActive();
    m_readFileSystem = value;
}

// The old session is closed before the new one is tried, so after a failed open there is no
// session at all and LoadDirectory, ImportFile and VerifyFile answer kNoSession. Selecting the
// same number again closes and reopens it.
void TQuorvexSDK::SetDiskSession(std::int32_t value)
{
    CheckActive();
    const EngineEntryPoints& fn = m_library.Fn();
    if (m_haveSession) {
        fn.CloseDiskSession(m_sessionHandle);
        m_haveSession = false;
        m_sessionHandle = 0;
    }
    // -1 means "no session": the close above has done the work, and this counts as success.
    if (value == -1) {
        m_lastError = 0;
        m_diskSession = -1;
        return;
    }
    // The read device the wrapper selected by name, not its own 1-based
    // number, which the engine would take for another drive.
    std::int32_t handle = 0;
    m_lastError = fn.OpenDiskSession(KESTROM_READ_DEVICE, value, &handle, FileSystemFlag(m_readFileSystem));
    // The handle and the flag are set together and only on success, which lets other methods test
    // m_haveSession alone before they use m_sessionHandle.
    if (m_lastError == 0) {
        m_sessionHandle = handle;
        m_haveSession = true;
        m_diskSession = value;
    }
}

// Fills the member list that DirectoryContents reads. The overload below takes any list, which
// allows walks through the folders without disturbing this one.
bool TQuorvexSDK::LoadDirectory(const SdkString& directoryName)
{
    return LoadDirectory(directoryName, m_directoryContents);
}

bool TQuorvexSDK::LoadDirectory(const SdkString& directoryName, TFileEntryArray& contents)
{
    CheckActive();
    // Emptied before the first check that can fail, so a failed call does not leave the previous
    // folder's entries behind.
    contents.clear();
    if (!m_haveSession)
        return CheckResult(kNoSession);
    const EngineEntryPoints& fn = m_library.Fn();
    std::int32_t directory = 0;
    if (!CheckResult(fn.OpenDirectory(m_sessionHandle, directoryName.c_str(), &directory)))
        return false;
    std::int32_t count = 0;
    const bool listed = CheckResult(fn.GetNumberOfFiles(directory, &count));
    if (listed && count > 0) {
        contents.resize(static_cast<std::size_t>(count));
        FileEntryRecord entry;
        for (std::int32_t i = 0; i < count; ++i) {
            // One record is reused for all entries. Clearing it each time keeps a longer name or
            // other data of the previous entry from showing through in the next.
            std::memset(&entry, 0, sizeof entry);
            fn.ReadDirectory(directory, i, &entry);
            contents[static_cast<std::size_t>(i)] = FileEntryFromEngine(entry);
        }
    }
    // Reached whether or not the count could be read, so an opened directory handle is released on
    // both paths. The result of the close is ignored, which leaves LastError with the code of the
    // count.
    fn.CloseDirectory(directory);
    return listed;
}

// The index is 1-based: with three entries, 1 to 3 are valid and 3 reads element 2. The reference
// points into m_directoryContents and is invalid after the next LoadDirectory that fills that
// list.
const TFileEntry& TQuorvexSDK::DirectoryContents(std::int32_t index)
{
    CheckActive();
    if (index < 1 || index > DirectoryCount())
        throw EQuorvexSDK("DirectoryContents index out of bounds");
    return m_directoryContents[static_cast<std::size_t>(index - 1)];
}

// Adds up add(entry) over the files of a folder and its subfolders, depth first; folders
// themselves add nothing. With files of 100 and 200 bytes and a subfolder holding one of 50, the
// size is 350 and the count 3.
template <class Total, class Add>
Total TQuorvexSDK::DirectoryTotal(const SdkString& dir, int depth, Add add)
{
    // Local to each level of the recursion, because the loop below is still walking this list
    // while deeper calls load theirs.
    TFileEntryArray entries;
    // The depth limit ends the recursion even if folders on a disc refer back to each other. A
    // folder that is too deep or cannot be read counts as 0 and the walk goes on, so a total can
    // be partial; LastError holds the code of the last folder tried.
    if (depth > kMaxSessionFolderDepth || !LoadDirectory(dir, entries))
        return 0;
    Total total = 0;
    for (const TFileEntry& entry : entries) {
        if (!entry.Attrib.Contains(ftDirectory))
            total += add(entry);
        else if (IsWalkableName(entry.FileName))
            total += DirectoryTotal<Total>(WithTrailingBackslash(dir) + entry.FileName + u'\\', depth + 1, add);
    }
    return total;
}

std::int64_t TQuorvexSDK::GetDirectoryTotalSize(const SdkString& dir)
{
    return DirectoryTotal<std::int64_t>(dir, 0, [](const TFileEntry& entry) { return entry.FileSize; });
}

std::int32_t TQuorvexSDK::GetDirectoryTotalCount(const SdkString& dir)
{
    return DirectoryTotal<std::int32_t>(dir, 0, [](const TFileEntry&) { return 1; });
}

std::int64_t TQuorvexSDK::DataProjectSize()
{
    // Session 0 is the current project. It replaces the session selected before and stays selected
    // afterwards, so a caller reading a disc has to choose its session again.
    SetDiskSession(0);
    return GetDirectoryTotalSize(u"\\");
}

std::int32_t TQuorvexSDK::DataProjectCount()
{
    SetDiskSession(0);
    return GetDirectoryTotalCount(u"\\");
}

bool TQuorvexSDK::GetISOVolumeInformation()
{
    CheckActive();
    ::ISOVolumeInformation record{};
    if (!CheckResult(m_library.Fn().GetISOVolumeInformation(m_sessionHandle, &record)))
        return false;
    TISOVolumeInfo& volume = m_isoVolumeInformation;
    volume.VolumeLabel = FixedText(&record.VolumeLabel);
    volume.VolumeDescriptorAddress = static_cast<std::int32_t>(record.DescriptorAddress);
    volume.VolumeSize = static_cast<std::int32_t>(record.VolumeSize);
    volume.RootAddress = static_cast<std::int32_t>(record.RootAddress);
    volume.PathTableAddress = static_cast<std::int32_t>(record.PathTableAddress);
    volume.PathTableSize = static_cast<std::int32_t>(record.PathTableSize);

    // The session's identifiers become the project's, through the writers
    // that push them to the engine.
    ISOInfoEx info{};
    // The identifiers arrive as a plain block inside the volume record and are copied out by
    // bytes, which avoids reading it through a pointer of another type. The block must not be
    // larger than ISOInfoEx, since its size sets the length of the copy.
    std::memcpy(&info, record.Info, sizeof record.Info);
    static constexpr TISOInfo::Identifier kIdentifiers[] = {
        TISOInfo::AbstractFileIdentifier,  TISOInfo::ApplicationIdentifier,  TISOInfo::BiblioIdentifier,
        TISOInfo::CopyrightFileIdentifier, TISOInfo::DataPreparerIdentifier, TISOInfo::PublisherIdentifier,
        TISOInfo::SetIdentifier,           TISOInfo::SystemIdentifier};
    // Runs parallel to kIdentifiers: entry i here is the text for entry i there, so an identifier
    // added or moved in one list must be added or moved in the other.
    const SdkString texts[] = {FixedText(&info.AbstractFileIdentifier), FixedText(&info.ApplicationIdentifier),
                               FixedText(&info.BiblioIdentifier),       FixedText(&info.CopyrightFileIdentifier),
                               FixedText(&info.DataPreparerIdentifier), FixedText(&info.PublisherIdentifier),
                               FixedText(&info.SetIdentifier),          FixedText(&info.SystemIdentifier)};
    for (std::size_t i = 0; i < std::size(kIdentifiers); ++i)
        m_isoInfo.SetIdentifierText(kIdentifiers[i], texts[i]);
    m_isoInfo.SetFlag(TISOInfo::AddSuffix, info.AddSuffix == 1);
    // The engine counts levels from 1 (4 long names), as the push writes them.
    if (info.Level >= 1 && info.Level <= 4)
        m_isoInfo.SetLevel(static_cast<TISOLevel>(info.Level - 1));
    // Only a value of exactly 1 counts as set, matching what Flag writes on a push.
    m_isoInfo.SetFlag(TISOInfo::AllowManyDirectories, info.AllowManyDirectories == 1);
    m_isoInfo.SetFlag(TISOInfo::AllowLowercaseNames, info.AllowLowercaseNames == 1);
    // The pushes leave their codes; the query itself succeeded.
    m_lastError = 0;
    return true;
}

bool TQuorvexSDK::GetUDFVolumeInformation()
{
    CheckActive();
    ::UDFVolumeInformation record{};
    if (!CheckResult(m_library.Fn().GetUDFVolumeInformation(m_sessionHandle, &record)))
        return false;
    TUDFVolumeInfo& volume = m_udfVolumeInformation;
    volume.VolumeLabel = FixedText(&record.VolumeLabel);
    volume.Preparer = FixedText(&record.Preparer);
    volume.Version = static_cast<std::uint8_t>(record.Revision);
    volume.PartitionType = static_cast<std::uint8_t>(record.PartitionKind);
    // Paired by position with the fields below: numbers[i] goes to *fields[i]. A change in one
    // array needs the same change in the other, as the compiler cannot notice two swapped
    // addresses.
    const std::uint32_t numbers[] = {record.MainSequenceAddress, record.ReserveSequenceAddress,
                                     record.RootAddress,         record.RootEntryAddress,
                                     record.PartitionAddress,    record.PartitionLength,
                                     record.LvdAddress,          record.PvdAddress,
                                     record.FsdAddress,          record.VatAddress,
                                     record.MetadataAddress,     record.SparingAddress,
                                     record.FileCount,           record.DirectoryCount};
    std::int32_t* fields[] = {&volume.MVDSAddress,   &volume.RVDSAddress,      &volume.RootAddress,
                              &volume.RootFEAddress, &volume.PartitionAddress, &volume.PartitionLength,
                              &volume.LVDAddress,    &volume.PVDAddress,       &volume.FSDAddress,
                              &volume.VATAddress,    &volume.MetadataAddress,  &volume.SparingAddress,
                              &volume.FileCount,     &volume.DirCount};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = static_cast<std::int32_t>(numbers[i]);
    return true;
}

bool TQuorvexSDK::ImportFile(const SdkString& sourcePath, const SdkString& destFolderPath)
{
    CheckActive();
    // Without this check the engine would be handed 0, the value m_sessionHandle has while no
    // session is open.
    if (!m_haveSession)
        return CheckResult(kNoSession);
    return CheckResult(m_library.Fn().ImportFile(m_sessionHandle, sourcePath.c_str(), destFolderPath.c_str()));
}

bool TQuorvexSDK::VerifyFile(const SdkString& sourcePath)
{
    CheckActive();
    if (!m_haveSession)
        return CheckResult(kNoSession);
    return CheckResult(m_library.Fn().VerifyFile(m_sessionHandle, sourcePath.c_str()));
}

// Fills m_cdTextTags with the disc's own texts at element 0, followed by one element per track in
// order. With tracks 1 to 12 there are 13 elements and track 5 is at index 5. If the CD-Text
// cannot be read at all, the earlier list is left as it was.
bool TQuorvexSDK::GetCDTextTags(std::int32_t index)
{
    CheckActive();
    const EngineEntryPoints& fn = m_library.Fn();
    std::int32_t handle = -1;
    if (!CheckResult(fn.ReadCDText(index, &handle)))
        return false;

    auto tagsOf = [&](auto fetchTag) {
        TCDTextTags tags;
        // The position in this array is the engine's tag number, 0 for the arranger up to 5 for
        // the songwriter, so the order must not follow that of the struct if the struct is ever
        // rearranged.
        SdkString* texts[] = {&tags.Arranger, &tags.Composer,  &tags.Title,
                              &tags.Message,  &tags.Performer, &tags.SongWriter};
        for (std::int32_t tag = 0; tag < 6; ++tag)
            *texts[tag] =
                FetchText([&](char16_t* buffer, std::int32_t* length) { return fetchTag(tag, buffer, length); });
        return tags;
    };
    m_cdTextTags.assign(1, tagsOf([&](std::int32_t tag, char16_t* buffer, std::int32_t* length) {
                            return fn.GetCDTextDiskTagString(handle, tag, buffer, length);
                        }));

    ::MediumInformation medium{};
    const bool haveTracks = CheckResult(fn.GetMediumInformation(index, &medium));
    const std::int32_t first = medium.FirstTrack, last = medium.LastTrack;
    // The count tested is the tracks plus the disc's element: 1 to 99 gives 99 - 1 + 2 = 100,
    // which just fits. A range that fails the test leaves the list with the disc's texts only.
    if (haveTracks && first >= 0 && last >= first && last - first + 2 <= kMaxCDTextEntries) {
        for (std::int32_t track = first; track <= last; ++track)
            m_cdTextTags.push_back(tagsOf([&](std::int32_t tag, char16_t* buffer, std::int32_t* length) {
                return fn.GetCDTextTrackTagString(handle, track, tag, buffer, length);
            }));
    }
    // Closed only after the last track has been read, since the track tags are fetched through the
    // same handle. This line runs even when the medium query fails.
    fn.CloseCDTextHandle(handle);
    return haveTracks;
}

// Counts from 0, unlike DirectoryContents, because index 0 is the disc itself. It reads what
// GetCDTextTags stored and needs no active engine.
const TCDTextTags& TQuorvexSDK::CDTextTags(std::int32_t index) const
{
    if (index < 0 || index >= CDTextTagsCount())
        throw EQuorvexSDK("CDTextTags index out of bounds");
    return m_cdTextTags[static_cast<std::size_t>(index)];
}

} // namespace Quorvex
