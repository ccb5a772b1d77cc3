/*
 * Builds DVD-Video discs: it keeps VIDEO_TS and AUDIO_TS in the root, turns down edits that do not
 * fit them, and orders the VIDEO_TS files to match the sectors their IFO files name. The edit
 * methods check a change and then hand it to ISOUDFProject. Prepare fixes the names, checks that
 * the needed IFO files are present and then runs the base preparation. CollectFiles decides the
 * file order, first from the IFO tables and, if those do not fit, back to back with padding. File
 * lists hold bare pointers to zero-filled files that m_paddingFiles owns, so they are valid only
 * until CollectVideoTs runs again.
 */
#include "engine/projects/dvd/DVDVideoProject.h"

#include <algorithm>
#include <unordered_set>
#include <sys/stat.h>

#include "discformat/SectorSizes.h"
#include "engine/filesys/iso/FolderList.h"
#include "engine/filesys/iso/PathHelpers.h"
#include "engine/projects/items/CachedAttr.h"
#include "engine/projects/dvd/DvdVideoIfo.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KFile.h"
#include "engine/support/files/KStat.h"
#include "engine/support/host/EngineText.h"

namespace Projects {

namespace {

constexpr char16_t kVideoTs[] = u"VIDEO_TS";
constexpr char16_t kAudioTs[] = u"AUDIO_TS";
// Players expect at least this many sectors between a VOB set and its
// backup IFO.
constexpr std::uint64_t kBackupGap = 16;
constexpr std::uint64_t kSector = DiscFormat::kDataSectorSize;
// An IFO is read up to this size; its tables lie at its start.
constexpr unsigned kMaxIfoBytes = 1u << 20;
// Zeros between two files the IFO files place: mastering leaves a few
// sectors, a larger gap is taken for a damaged IFO.
constexpr std::uint64_t kMaxIfoGap = 1024;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Compares only as many characters as `wanted` has; the length test comes first, so GetAt stays
// inside the text.
bool TextAt(const KString& text, int at, const char16_t* wanted)
{
    for (int i = 0; wanted[i]; ++i)
        if (at + i >= text.GetLength() || text.GetAt(at + i) != wanted[i])
            return false;
    return true;
}

// Rounds up to whole sectors: with 2048-byte sectors, 2049 bytes take 2, and an empty file takes
// 0.
std::uint64_t SectorsOf(const FileSys::File& file)
{
    return (file.GetSize() + kSector - 1) / kSector;
}

// The title set of a DVD-Video file name in capitals; 0 for the VIDEO_TS
// files and for VTS_00, which is no title set.
int TitleSetOf(const KString& upperName)
{
    if (!TextAt(upperName, 0, u"VTS_"))
        return 0;
    // CheckPlayable passes on only names that IsDVDVideoFileName accepted, so both characters are
    // digits: VTS_12_0.IFO gives 1 * 10 + 2 = 12.
    return (upperName.GetAt(4) - u'0') * 10 + (upperName.GetAt(5) - u'0');
}

// Why a player could not play VIDEO_TS files of these names (capitals):
// it starts from VIDEO_TS.IFO, finds each title set through its IFO and
// needs one title set at least. Empty when nothing is missing.
KString MissingInfoFile(const std::vector<KString>& upperNames)
{
    auto holds = [&upperNames](const KString& name) {
        return std::find(upperNames.begin(), upperNames.end(), name) != upperNames.end();
    };
    if (!holds(KString(u"VIDEO_TS.IFO")))
        return KString(u"VIDEO_TS holds no VIDEO_TS.IFO: a DVD player cannot start the disc");
    // Each file of a title set needs that set's IFO: VTS_03_1.VOB without VTS_03_0.IFO is reported
    // under the VOB's name. VTS_00 files count as set 0 and are passed over.
    for (const KString& name : upperNames) {
        const int set = TitleSetOf(name);
        if (set == 0 || holds(KString::Formatted("VTS_%02d_0.IFO", set)))
            continue;
        return KString::Formatted(u"%ls: VIDEO_TS holds no VTS_%02d_0.IFO, so a DVD player cannot find title set %d",
                                  name.WideStr(), set, set);
    }
    if (!std::any_of(upperNames.begin(), upperNames.end(), [](const KString& name) { return TitleSetOf(name) != 0; }))
        return KString(u"VIDEO_TS holds no VTS_01_0.IFO: the disc would have no title to play");
    return {};
}

// Returns an empty vector when the file has no source path or cannot be opened, and a shorter one
// when less could be read; the parsers get the real size.
std::vector<std::uint8_t> ReadIfo(const FileSys::File& file)
{
    KFile source;
    if (file.IsSourcePathEmpty() || !source.OpenRegularForReading(file.GetSourcePath()))
        return {};
    // The limit is applied in 64 bits before the cast, so a very large size cannot wrap to a small
    // one.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(file.GetSize(), kMaxIfoBytes)));
    const int read = source.Read(bytes.data(), static_cast<unsigned>(bytes.size()));
    // A negative result is a failed read and leaves no bytes.
    bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return bytes;
}

} // namespace

bool IsDVDVideoFileName(const KString& name)
{
    const KString upper = name.Upper();
    if (upper == u"VIDEO_TS.IFO" || upper == u"VIDEO_TS.VOB" || upper == u"VIDEO_TS.BUP")
        return true;
    // VTS_nn_n.VOB has 12 characters; the length test protects the fixed positions read below.
    if (upper.GetLength() < 12 || !TextAt(upper, 0, u"VTS_"))
        return false;
    if (!IsDigit(upper.GetAt(4)) || !IsDigit(upper.GetAt(5)) || upper.GetAt(6) != u'_' || !IsDigit(upper.GetAt(7)))
        return false;
    return TextAt(upper, 8, u".VOB") || TextAt(upper, 8, u".BUP") || TextAt(upper, 8, u".IFO");
}

// One subfolder, unreadable entry or foreign name makes the whole folder invalid, as does an empty
// listing.
bool IsValidVideoTsFolder(const KString& folder)
{
    KString pattern = folder;
    if (pattern.IsEmpty() || pattern.GetAtFromEnd(0) != u'/')
        pattern += u'/';
    pattern += u'*';
    std::vector<KString> entries;
    if (FileSys::ListFolder(pattern, entries) != 0 || entries.empty())
        return false;
    bool menu = false;
    for (const KString& entry : entries) {
        struct stat status {};
        if (KStat(entry, &status) != 0 || S_ISDIR(status.st_mode))
            return false;
        const KString name = FileSys::ExtractFileName(entry);
        if (!IsDVDVideoFileName(name))
            return false;
        menu = menu || name.Upper() == u"VIDEO_TS.IFO";
    }
    // Without it a player finds nothing on the disc.
    return menu;
}

DVDVideoProject::DVDVideoProject(CallBacks* callbacks) : ISOUDFProject(callbacks) {}

DVDVideoProject::~DVDVideoProject() = default;

// Null when the root has no such entry or when the entry is a file. The folder is looked up on
// each call, so no pointer is kept across edits.
FileSys::Directory* DVDVideoProject::FindRootFolder(const char16_t* name) const
{
    FileSys::Directory* root = GetRoot();
    auto found = root->Find(KString(name));
    return found == root->end() ? nullptr : (*found)->AsDirectory();
}

// Compares the folder objects, not their names, so a VIDEO_TS deeper in the tree is an ordinary
// folder. Null is accepted, which lets callers pass AsDirectory() of a file.
bool DVDVideoProject::IsSpecialFolder(const FileSys::Directory* directory) const
{
    return directory && (directory == FindRootFolder(kVideoTs) || directory == FindRootFolder(kAudioTs));
}

// Creates only what is missing, so it can be called repeatedly. The parent is the root, which the
// check in OnCreateDir lets through.
void DVDVideoProject::CreateFolders()
{
    for (const char16_t* name : {kVideoTs, kAudioTs})
        if (!FindRootFolder(name))
            OnCreateDir(GetRoot(), KString(name));
}

int DVDVideoProject::Clear()
{
    const int result = UDFProject::Clear();
    // The folders are restored whatever the base call returned, since the edit checks and the file
    // collection look for them in the root.
    CreateFolders();
    return result;
}

int DVDVideoProject::SetDefaultOptions()
{
    if (const int result = ISOUDFProject::SetDefaultOptions())
        return result;
    // Set after the base defaults so that these values win.
    m_options.JolietFileSystem = false;
    m_options.Bootable = false;
    m_options.Finalize = true;
    m_options.BootImage.reset();
    CreateFolders();
    return ErrNone;
}

int DVDVideoProject::OnCreateDir(FileSys::Directory* parent, const KString& name)
{
    if (IsSpecialFolder(parent))
        return ErrNotAllowed;
    return ISOUDFProject::OnCreateDir(parent, name);
}

int DVDVideoProject::OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child)
{
    // Only the two folders themselves are protected; what lies inside them can be removed.
    if (parent == GetRoot() && IsSpecialFolder((*child)->AsDirectory()))
        return ErrNotAllowed;
    return ISOUDFProject::OnRemoveDir(parent, child);
}

int DVDVideoProject::OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                               int savePathMode)
{
    // The name is checked only for savePathMode 0. Files that get into VIDEO_TS under other names
    // are still written, after the DVD-Video files, by CollectFiles.
    if (savePathMode == 0 && destination == FindRootFolder(kVideoTs) && !IsDVDVideoFileName(name))
        return ErrNotAllowed;
    return ISOUDFProject::OnAddFile(destination, sourcePath, name, savePathMode);
}

int DVDVideoProject::MoveObject(FileSys::Directory* oldParent, FileSys::Directory::iterator child,
                                FileSys::Directory* newParent, const KString& newName)
{
    FileSys::FSObject* object = *child;
    // This bars renaming as well as moving, because both come through here.
    if (IsSpecialFolder(object->AsDirectory()))
        return ErrNotAllowed;
    // Neither folder takes subfolders, and VIDEO_TS only DVD-Video names.
    if (object->AsDirectory() && IsSpecialFolder(newParent))
        return ErrNotAllowed;
    if (newParent == FindRootFolder(kVideoTs) && !IsDVDVideoFileName(newName))
        return ErrNotAllowed;
    return ISOUDFProject::MoveObject(oldParent, child, newParent, newName);
}

void DVDVideoProject::UpperCaseVideoTsNames()
{
    FileSys::Directory* videoTs = FindRootFolder(kVideoTs);
    if (!videoTs)
        return;
    std::vector<std::unique_ptr<FileSys::FSObject>> entries;
    std::vector<KString> names;
    // All children are taken out before any goes back, so a new name is compared only with names
    // already in capitals, not with old ones still waiting. begin() is fetched anew each round
    // because the removal changes the folder.
    while (videoTs->begin() != videoTs->end()) {
        auto first = videoTs->begin();
        names.push_back((*first)->GetName().Upper());
        entries.push_back(videoTs->RemoveChild(first));
    }
    // The folder makes a clashing name unique.
    for (std::size_t i = 0; i < entries.size(); ++i)
        videoTs->AddChild(names[i], std::move(entries[i]));
}

int DVDVideoProject::Prepare(DrvLib::MMDevice* device)
{
    // Cleared first, so that each early return below leaves the project unprepared.
    SetPrepared(false);
    if (m_forceUpperCase)
        UpperCaseVideoTsNames();
    if (const int refused = CheckPlayable())
        return refused;
    if (const int result = ISOUDFProject::Prepare(device))
        return result;
    // The video files must start with the disc's first session. The base preparation accepts a
    // later start, so its prepared state is taken back here.
    if (SessionStart() != 0) {
        SetPrepared(false);
        return ErrEraseBeforeWriting;
    }
    return ErrNone;
}

// Names are compared in capitals, so the result is the same with forced upper case off. Files of
// other names are ignored, and a missing VIDEO_TS gives an empty list, which fails for want of
// VIDEO_TS.IFO.
int DVDVideoProject::CheckPlayable()
{
    std::vector<KString> names;
    if (FileSys::Directory* videoTs = FindRootFolder(kVideoTs))
        for (FileSys::FSObject* child : *videoTs)
            if (child->AsFile() && IsDVDVideoFileName(child->GetName()))
                names.push_back(child->GetName().Upper());
    const KString missing = MissingInfoFile(names);
    return missing.IsEmpty() ? ErrNone : ReportFailure(GetCallBacks(), KException(ErrNotAllowed, missing));
}

// `sectorsBefore` is the length of the VOB files between an IFO and its backup. With 10 sectors 6
// of zeros are added, with none 16, and from 16 on nothing.
void DVDVideoProject::AddPadding(FileList& files, std::uint64_t sectorsBefore)
{
    if (m_padding && sectorsBefore < kBackupGap)
        AddZeroSectors(files, kBackupGap - sectorsBefore);
}

// Adds a nameless file whose content is a zeroed memory block attached as a CachedAttr, since
// there is no source file to read.
void DVDVideoProject::AddZeroSectors(FileList& files, std::uint64_t sectors)
{
    const std::uint64_t bytes = sectors * kSector;
    std::shared_ptr<std::uint8_t[]> zeros(new std::uint8_t[bytes]());
    FileSys::FileTimes now;
    now.SetNow();
    auto padding = FileSys::NewFile(KString(), now, 0, bytes);
    padding->SetAttribute(&kCachedAttrKey, std::make_unique<CachedAttr>(std::move(zeros), bytes));
    // The list gets the bare pointer before the move hands ownership to m_paddingFiles.
    files.push_back(padding.get());
    m_paddingFiles.push_back(std::move(padding));
}

FileSys::File* DVDVideoProject::FindVideoTsFile(const KString& name) const
{
    FileSys::Directory* videoTs = FindRootFolder(kVideoTs);
    if (!videoTs)
        return nullptr;
    auto found = videoTs->Find(name);
    return found == videoTs->end() ? nullptr : (*found)->AsFile();
}

// Places the files at the sectors the IFO tables give. On false `files` is unchanged, but
// m_paddingFiles may already hold zeros from the attempt, which the caller has to clear.
bool DVDVideoProject::CollectAtIfoSectors(FileList& files)
{
    auto find = [this](const KString& name) { return FindVideoTsFile(name); };
    FileSys::File* managerIfo = find(KString(u"VIDEO_TS.IFO"));
    if (!managerIfo)
        return false;
    const std::vector<std::uint8_t> managerBytes = ReadIfo(*managerIfo);
    const auto manager = ParseVideoManagerIfo(managerBytes.data(), managerBytes.size());
    if (!manager)
        return false;
    // Each file with its first sector, counted from VIDEO_TS.IFO's.
    std::vector<std::pair<FileSys::File*, std::uint64_t>> wanted{{managerIfo, 0}};
    // A menu VOB that exists while the IFO gives no sector for it means the two do not belong
    // together, so the whole attempt is dropped.
    if (FileSys::File* menu = find(KString(u"VIDEO_TS.VOB"))) {
        if (manager->menuVobSector == 0)
            return false;
        wanted.emplace_back(menu, manager->menuVobSector);
    }
    // The backup is as long as the IFO and ends at the last sector of the set. With a last sector
    // of 100 and an IFO ending at 9, it takes 10 sectors from 91 to 100.
    if (FileSys::File* backup = find(KString(u"VIDEO_TS.BUP")))
        wanted.emplace_back(backup, manager->lastSector - manager->ifoLastSector);
    for (int set = 1; set <= 99; ++set) {
        FileSys::File* info = find(KString::Formatted("VTS_%02d_0.IFO", set));
        if (!info)
            continue;
        const auto start = manager->titleSetSectors.find(set);
        const std::vector<std::uint8_t> setBytes = ReadIfo(*info);
        const auto titleSet = ParseTitleSetIfo(setBytes.data(), setBytes.size());
        // A set that the manager's table does not list, or whose own IFO cannot be parsed, ends
        // the attempt. `start` may be read only after this test.
        if (start == manager->titleSetSectors.end() || !titleSet)
            return false;
        // The sectors inside a title set's IFO count from the start of that set, so `first` is
        // added to each of them.
        const std::uint64_t first = start->second;
        wanted.emplace_back(info, first);
        if (FileSys::File* menu = find(KString::Formatted("VTS_%02d_0.VOB", set))) {
            if (titleSet->menuVobSector == 0)
                return false;
            wanted.emplace_back(menu, first + titleSet->menuVobSector);
        }
        // The IFO gives only the start of the first title VOB; the later parts follow directly by
        // size. With the set at 500 and the VOB offset at 200, part 1 starts at 700, and if it has
        // 1000 sectors part 2 starts at 1700.
        std::uint64_t next = first + titleSet->titleVobSector;
        for (int part = 1; part <= 9; ++part) {
            if (FileSys::File* video = find(KString::Formatted("VTS_%02d_%d.VOB", set, part))) {
                if (titleSet->titleVobSector == 0)
                    return false;
                wanted.emplace_back(video, next);
                next += SectorsOf(*video);
            }
        }
        if (FileSys::File* backup = find(KString::Formatted("VTS_%02d_0.BUP", set)))
            wanted.emplace_back(backup, first + titleSet->lastSector - titleSet->ifoLastSector);
    }
    // Zeros fill what lies between; a file that would overlap the one
    // before it, or a gap too large, means the IFO files do not describe
    // these files.
    FileList placed;
    std::uint64_t next = 0;
    for (const auto& [file, sector] : wanted) {
        // The overlap test comes first because the subtraction is unsigned. If the last file ended
        // before sector 10, one at 12 gets 2 sectors of zeros, while one at 8 or at 1035 is
        // refused. Title sets lying out of number order on the disc fail here too.
        if (sector < next || sector - next > kMaxIfoGap)
            return false;
        if (sector > next)
            AddZeroSectors(placed, sector - next);
        placed.push_back(file);
        next = sector + SectorsOf(*file);
    }
    files.insert(files.end(), placed.begin(), placed.end());
    return true;
}

void DVDVideoProject::CollectVideoTs(FileList& files)
{
    // Frees the zeros of an earlier run; lists built then must no longer be used.
    m_paddingFiles.clear();
    FileSys::Directory* videoTs = FindRootFolder(kVideoTs);
    if (!videoTs)
        return;
    if (CollectAtIfoSectors(files))
        return;
    // IFO files that say nothing usable: the files lie back to back.
    m_paddingFiles.clear();
    auto find = [this](const KString& name) { return FindVideoTsFile(name); };
    // Adds the file if it exists and returns its sectors, 0 for a missing one, so the sums below
    // need no extra test.
    auto take = [&files](FileSys::File* file) {
        if (file)
            files.push_back(file);
        return file ? SectorsOf(*file) : 0;
    };
    take(find(KString(u"VIDEO_TS.IFO")));
    const std::uint64_t menuSectors = take(find(KString(u"VIDEO_TS.VOB")));
    // Padding is added only with a backup to separate from the IFO; without one the next file
    // follows directly.
    if (FileSys::File* backup = find(KString(u"VIDEO_TS.BUP"))) {
        AddPadding(files, menuSectors);
        take(backup);
    }
    for (int set = 1; set <= 99; ++set) {
        FileSys::File* info = find(KString::Formatted("VTS_%02d_0.IFO", set));
        if (!info)
            continue;
        take(info);
        std::uint64_t videoSectors = 0;
        // Part 0 is the menu VOB, and it counts towards the gap as well: a menu of 4 sectors and
        // titles of 5 leave 7 to pad.
        for (int part = 0; part <= 9; ++part)
            videoSectors += take(find(KString::Formatted("VTS_%02d_%d.VOB", set, part)));
        if (FileSys::File* backup = find(KString::Formatted("VTS_%02d_0.BUP", set))) {
            AddPadding(files, videoSectors);
            take(backup);
        }
    }
}

void DVDVideoProject::CollectFiles(FileList& files, FileSys::Directory& directory)
{
    FileSys::Directory* root = GetRoot();
    // Only the root needs the special order; a call for another folder gets the ordinary one.
    if (&directory != root) {
        ISOUDFProject::CollectFiles(files, directory);
        return;
    }
    FileList ordered;
    CollectVideoTs(ordered);
    // Every other file the project took, VIDEO_TS ones of other names
    // included, follows in the ordinary order.
    FileList rest;
    for (FileSys::FSObject* child : *root)
        if (FileSys::File* file = child->AsFile(); file && !file->IsSourcePathEmpty())
            rest.push_back(file);
    // This walks VIDEO_TS again, so files already placed turn up a second time in `rest`. The set
    // below filters them out, and what remains are those the DVD order did not take.
    for (FileSys::FSObject* child : *root)
        if (FileSys::Directory* sub = child->AsDirectory())
            ISOUDFProject::CollectFiles(rest, *sub);
    const std::unordered_set<FileSys::File*> placed(ordered.begin(), ordered.end());
    files.insert(files.end(), ordered.begin(), ordered.end());
    for (FileSys::File* file : rest)
        if (!placed.count(file))
            files.push_back(file);
    SortFiles(files);
}

std::unique_ptr<FileSys::UDFLib::UDFBuilder> DVDVideoProject::NewUDFBuilder(DrvLib::MediumType,
                                                                            std::uint32_t reservedSectors)
{
    FileSys::UDFLib::UDFBuildParams params = UDFParams(reservedSectors);
    // Players read 8-bit names; the files are contiguous, not relocatable
    // and archived.
    params.dateRecord = {};
    params.sixteenBitNames = 0;
    params.partitionContentsFlags = 2;
    // Bit 9 is contiguous, bit 5 archive and bit 4 non-relocatable: 0x200 + 0x20 + 0x10.
    params.icbFlags = 0x0230;
    return FileSys::UDFLib::CreateUDFBuilder(*GetRoot(), Image(), params);
}

std::unique_ptr<FileSys::ISOLib::ISOBuilder> DVDVideoProject::NewISOBuilder()
{
    // The changes are made on a copy of the project's settings, so Joliet, Rock Ridge and boot
    // stay off in the image whatever the options say.
    FileSys::ISOLib::ISOBuildSettings settings = ISOSettings();
    settings.isoInfo.addSuffix = true;
    settings.joliet = false;
    settings.rockRidge = false;
    settings.bootable = false;
    return std::make_unique<FileSys::ISOLib::ISOBuilder>(*GetRoot(), settings);
}

int DVDVideoProject::SetBootInfoEx(const BootInfo&)
{
    return ErrNotAllowedForBurner;
}

// An option left unset keeps its present value. The prepared state is dropped in either case,
// because padding and names affect the layout.
int DVDVideoProject::SetDVDVideoOptions(const DVDVideoOptions& options)
{
    if (options.Padding)
        m_padding = *options.Padding;
    if (options.ForceUppercase)
        m_forceUpperCase = *options.ForceUppercase;
    SetPrepared(false);
    return ErrNone;
}

int DVDVideoProject::GetDVDVideoOptions(DVDVideoOptions& options)
{
    options.Padding = m_padding;
    options.ForceUppercase = m_forceUpperCase;
    return ErrNone;
}

} // namespace Projects
