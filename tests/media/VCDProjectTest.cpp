// Video CD and Super Video CD projects: what the scan accepts, the names
// and numbering of items, playback control, stopping a scan, and the
// refusals of media.
#include "engine/filesys/FSObject.h"
#include "engine/media/video/VCDAnalyserThread.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/media/MpegStreamKit.h"
#include "tests/media/VCDDiscKit.h"

#include <gtest/gtest.h>

using namespace Projects;

namespace {

// Checks what a Video CD project accepts and how it keeps its items. The format rules and wait
// codes are tested directly on hand-made values, while additions go through AddFile, which starts
// a scan on another thread and returns before it ends. That thread inserts an accepted file and
// reports to ScanCallBacks, so tests wait for the n-th end of a scan before looking at the tree.
// Tests of numbering and playback control put files in directly and need no scan. Stopping is
// tested with a file long enough to keep a scan running.
MPEGStreamInfo Stream(int width, int height, double rate, int bitRate, int aspect, int vbv)
{
    // Fields not set here keep the defaults of MPEGStreamInfo.
    MPEGStreamInfo info;
    info.width = width;
    info.height = height;
    info.frameRate = rate;
    info.bitRate = bitRate;
    info.aspectRatio = static_cast<std::uint8_t>(aspect);
    info.vbvBufferSize = static_cast<std::uint8_t>(vbv);
    return info;
}

// The callbacks must outlive the returned project, because a scan may still report to them while
// the project is being destroyed.
std::unique_ptr<VCDProjectBase> NewProject(CallBacks* events, bool svcd)
{
    auto project = CreateVCDProject(events, svcd);
    EXPECT_EQ(project->SetDefaultOptions(), ErrNone);
    return project;
}

std::vector<std::string> FileNames(FileSys::Directory* folder)
{
    // Names are copied in the directory's own order, so a list taken earlier does not change when
    // items are renumbered.
    std::vector<std::string> names;
    for (FileSys::FSObject* child : *folder)
        names.push_back(child->GetName().Utf8Str());
    return names;
}

// A Video CD stream's sequence header, then a gigabyte of nothing (a
// sparse file) that keeps the full scan busy.
std::string LongStream(const TempDir& dir)
{
    MpegStreamWriter s;
    // The same format as the accepted "PAL VCD" row below: rate code 3 is 25 pictures a second,
    // and 2875 units of 400 bit/s make 1150000.
    s.SequenceHeader(352, 288, 8, 3, 2875, 20);
    std::string path = dir.Write("long.mpg", s.Text());
    // Grown to 2^30 bytes after the header is written; the cast makes the shift happen in a 64-bit
    // type.
    std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
    return path;
}

// Packed record fields are read by value: EXPECT_EQ binds references, and
// a field of a packed record may sit at a misaligned address.
template <class T>
T ByValue(T field)
{
    return field;
}

} // namespace

TEST(VCDProject, FormatCheckOfBothDiscTypes)
{
    // Kept as exact fractions, about 29.97 and 23.976: the table tells 240 lines at this rate,
    // accepted, from 240 lines at 30, refused.
    const double ntsc = 30000.0 / 1001;
    const double film = 24000.0 / 1001;
    // Each row gives the expected result for both disc types, and no row is accepted by both. Rows
    // in pairs pin the limits: a buffer of 112 passes and 113 fails, a rate of 2151929 passes and
    // 2151930 fails. The "variable rate" row is far above that limit and still passes, so its
    // value must be told apart before the limit is applied.
    const struct {
        const char* name;
        MPEGStreamInfo info;
        int vcd, svcd;
    } cases[] = {
        {"PAL VCD", Stream(352, 288, 25, 1150000, 8, 20), ErrNone, ErrInvalidFileFormat},
        {"PAL SVCD", Stream(480, 576, 25, 2516000, 2, 112), ErrInvalidFileFormat, ErrNone},
        {"SVCD buffer too large", Stream(480, 576, 25, 2516000, 2, 113), ErrInvalidFileFormat, ErrInvalidFileFormat},
        {"SVCD square pixels", Stream(480, 480, ntsc, 2516000, 1, 100), ErrInvalidFileFormat, ErrInvalidFileFormat},
        {"240 lines at 30", Stream(352, 240, 30, 1150000, 12, 20), ErrInvalidFileFormat, ErrInvalidFileFormat},
        {"240 lines at 29.97", Stream(352, 240, ntsc, 1150000, 12, 20), ErrNone, ErrInvalidFileFormat},
        {"288 lines film", Stream(352, 288, film, 1150000, 8, 20), ErrNone, ErrInvalidFileFormat},
        {"largest rate", Stream(352, 288, 25, 2151929, 8, 20), ErrNone, ErrInvalidFileFormat},
        {"rate too high", Stream(352, 288, 25, 2151930, 8, 20), ErrInvalidFileFormat, ErrInvalidFileFormat},
        {"variable rate", Stream(352, 288, 25, 104800400, 8, 20), ErrNone, ErrInvalidFileFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckVideoCDFormat(c.info, false), c.vcd);
        EXPECT_EQ(CheckVideoCDFormat(c.info, true), c.svcd);
    }
}

TEST(VCDProject, WaitTimesAreCoded)
{
    // Up to 60 the code is the number of seconds; beyond that each step is ten seconds, rounded
    // down: 70 gives 60 + 10 / 10 = 61 and 2000 gives 60 + 1940 / 10 = 254. Longer waits stay at
    // 254, as does -1. 0xFFFF has its own code, 255, and so must be caught before the cap.
    const std::pair<int, int> cases[] = {{0, 0},      {60, 60},    {61, 60},  {70, 61},
                                         {2000, 254}, {2001, 254}, {-1, 254}, {0xFFFF, 255}};
    for (const auto& [seconds, coded] : cases)
        EXPECT_EQ(VCDProjectBase::CodeWaitTime(seconds), coded) << seconds;
}

TEST(VCDProject, FactoryMakesBothTypesWithTheirStructure)
{
    // The types have to be registered before CreateProjectByType can make them by number.
    RegisterVCDProjectTypes();
    const struct {
        int type;
        const char16_t* standard;
        const char16_t* sequences;
        std::size_t standardFiles;
    } cases[] = {{kProjectVCD, u"VCD", u"MPEGAV", 4}, {kProjectSVCD, u"SVCD", u"MPEG2", 6}};
    for (const auto& c : cases) {
        // Starts at a value other than ErrNone, so the check below also proves that the factory
        // wrote its result.
        int error = -1;
        auto project = CreateProjectByType(c.type, nullptr, &error);
        ASSERT_EQ(error, ErrNone);
        ASSERT_TRUE(project);
        EXPECT_EQ(project->GetProjectType(), c.type);
        EXPECT_EQ(project->GetSupportedOptions(), 0x43u);
        ASSERT_EQ(project->SetDefaultOptions(), ErrNone);
        FileSys::Directory* root = project->GetRoot();
        ASSERT_NE(root->GetDirectory(KString(c.standard)), nullptr);
        // For a directory GetSize is the number of entries: four standard files on a Video CD, six
        // on a Super Video CD.
        EXPECT_EQ(root->GetDirectory(KString(c.standard))->GetSize(), c.standardFiles);
        EXPECT_NE(root->GetDirectory(KString(c.sequences)), nullptr);
        EXPECT_NE(root->GetDirectory(KString(u"SEGMENT")), nullptr);
        EXPECT_NE(root->GetDirectory(KString(u"EXT")), nullptr);
        EXPECT_TRUE(project->IsMediumSupported(DrvLib::MediumType::CDR));
        EXPECT_FALSE(project->IsMediumSupported(DrvLib::MediumType::DVDR));
        Projects::ProjectOptions options;
        project->GetOptions(options);
        EXPECT_FALSE(options.JolietFileSystem);
        EXPECT_FALSE(options.VerifyAfterBurn);
    }
}

TEST(VCDProject, ScannedFilesEnterUnderTheirNumbers)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    const std::string vcdClip = MakeVideoCdClip(dir, "pal-vcd", 3);
    const std::string svcdClip = MakeVideoCdClip(dir, "pal-svcd", 2);
    ASSERT_FALSE(vcdClip.empty());
    ASSERT_FALSE(svcdClip.empty());
    ScanCallBacks events;
    auto project = NewProject(&events, false);

    ASSERT_EQ(project->AddFile(KString(vcdClip.c_str()), KString(), KString(u"a"), 0), ErrNone);
    // One scan at a time; and nothing may be laid out meanwhile.
    const int second = project->AddFile(KString(vcdClip.c_str()), KString(), KString(u"b"), 0);
    // Called while the first scan is probably still running; the result is kept and judged only
    // once that scan has ended.
    const int prepare = project->Prepare(nullptr);
    ScanCallBacks::ScanDone first = events.WaitForScan(1);
    // The first scan may already have ended when the second file was added. Then the second add is
    // accepted and there is no refusal to check, so both codes are compared only if it was
    // refused.
    if (events.DoneCount() == 1 && second != ErrNone) {
        EXPECT_EQ(second, ErrNotAllowed);
        EXPECT_EQ(prepare, ErrNotAllowed);
    }
    EXPECT_EQ(first.code, ErrNone);
    EXPECT_EQ(ByValue(first.format.Refused), 0);
    EXPECT_EQ(ByValue(first.format.Width), 352);
    EXPECT_EQ(ByValue(first.format.Height), 288);
    EXPECT_EQ(ByValue(first.format.PlayTime), 3);
    EXPECT_EQ(ByValue(first.format.AspectRatio), 4); // MPEG-1 code 8 is none of the four
    // An accepted second add has a scan of its own. It must end here, because AddAndScan below
    // waits for one more end than it has counted and would otherwise take this one for its own.
    if (second == ErrNone)
        events.WaitForScan(2);

    // The same clip may be added again; each addition gets its own number.
    EXPECT_EQ(AddAndScan(*project, events, vcdClip).code, ErrNone);
    EXPECT_EQ(AddAndScan(*project, events, vcdClip, true).code, ErrNone);
    // A Super Video CD stream is refused, with what was read.
    ScanCallBacks::ScanDone refused = AddAndScan(*project, events, svcdClip);
    // The refusal still carries the size that was read, so a host can tell the user what the
    // stream is.
    EXPECT_EQ(refused.code, ErrInvalidFileFormat);
    EXPECT_EQ(ByValue(refused.format.Refused), 1);
    EXPECT_EQ(ByValue(refused.format.Width), 480);
    EXPECT_EQ(ByValue(refused.format.AspectRatio), 1);

    FileSys::Directory* sequences = project->GetRoot()->GetDirectory(KString(u"MPEGAV"));
    const auto names = FileNames(sequences);
    // Two or three tracks, depending on whether the second add was accepted above; only the first
    // two names are certain.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "AVSEQ01.DAT");
    EXPECT_EQ(names[1], "AVSEQ02.DAT");
    // Segment items are numbered apart from the sequences, starting at 1 with four digits.
    EXPECT_EQ(FileNames(project->GetRoot()->GetDirectory(KString(u"SEGMENT"))),
              std::vector<std::string>{"ITEM0001.DAT"});
    // Neither the segment item nor the refused stream is counted.
    EXPECT_EQ(project->GetMpegCount(), static_cast<int>(names.size()));
    const auto added = events.Added();
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added.front().name, KString(u"AVSEQ01.DAT"));
    // The size reported to the host is that of the source file on disk.
    EXPECT_EQ(added.front().size, static_cast<std::int64_t>(std::filesystem::file_size(vcdClip)));

    FileSys::File* track = project->GetMpegItem(0);
    ASSERT_NE(track, nullptr);
    const VCDAttributes& attributes = GetVCDAttributes(*track);
    EXPECT_EQ(attributes.mpeg, 1);
    EXPECT_EQ(attributes.pal, 1);
    EXPECT_EQ(attributes.playSeconds, 3);
    // The scan leaves its audio and video map on the file; VideoItem uses such a map to mark each
    // sector when burning.
    ASSERT_NE(FindVCDAVFlags(*track), nullptr);
    EXPECT_FALSE(FindVCDAVFlags(*track)->bits.empty());

    // The Super Video CD takes the other stream under its own extension.
    auto svcd = NewProject(&events, true);
    // The callbacks have already counted the scans of the first project; AddAndScan waits relative
    // to that count, so they can be shared.
    EXPECT_EQ(AddAndScan(*svcd, events, svcdClip).code, ErrNone);
    EXPECT_EQ(FileNames(svcd->GetRoot()->GetDirectory(KString(u"MPEG2"))), std::vector<std::string>{"AVSEQ01.MPG"});
    EXPECT_FALSE(GetVCDAttributes(*svcd->GetMpegItem(0)).scanPoints.empty());
}

// The host may look into the tree while a scan inserts its file: each
// path operation waits for the insert (without that, ThreadSanitizer
// reports the lookups racing with it).
TEST(VCDProject, PathLookupsDuringAScanWaitForItsInsert)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    const std::string clip = MakeVideoCdClip(dir, "pal-vcd", 1);
    ASSERT_FALSE(clip.empty());
    ScanCallBacks events;
    auto project = NewProject(&events, false);
    const KString track(u"\\MPEGAV\\AVSEQ01.DAT");
    ASSERT_EQ(project->AddFile(KString(clip.c_str()), KString(), KString(u"a"), 0), ErrNone);
    int lookups = 0;
    // Runs without a pause until the end of the scan is reported, so that some lookups fall close
    // to the insert.
    while (events.DoneCount() == 0) {
        FileSys::FileEntry entry{};
        const int found = project->GetFileEntry(track, entry);
        // Either answer is right, depending on whether the insert has happened yet; a third code
        // would mean a half-made entry was seen.
        EXPECT_TRUE(found == ErrNone || found == FileSys::kTreeBadSourcePath) << found;
        EXPECT_EQ(project->DirExists(KString(u"\\MPEGAV")), FileSys::kTreePathExists);
        // Removing a name that does not exist takes the path of a change to the tree without
        // altering it.
        EXPECT_EQ(project->RemoveFile(KString(u"\\MPEGAV"), KString(u"NONE.DAT")), FileSys::kTreeBadFileName);
        ++lookups;
    }
    // Guards against a scan that ends before the loop starts, which would leave nothing tested.
    EXPECT_GT(lookups, 0);
    EXPECT_EQ(events.WaitForScan(1).code, ErrNone);
    FileSys::FileEntry entry{};
    // Once the end has been reported the file must be in the tree: the insert comes before the
    // report.
    EXPECT_EQ(project->GetFileEntry(track, entry), ErrNone);
}

TEST(VCDProject, RefusedAdditions)
{
    TempDir dir;
    ScanCallBacks events;
    auto project = NewProject(&events, false);
    const std::string path = dir.Write("x.mpg", "not an MPEG stream");
    // Only the root and "SEGMENT" take MPEG files.
    EXPECT_EQ(project->AddFile(KString(path.c_str()), KString(u"\\EXT"), KString(u"x"), 0), ErrNotAllowed);
    // A missing source is refused by AddFile itself, so no scan starts and no end is reported.
    EXPECT_EQ(project->AddFile(KString(dir.File("missing.mpg").c_str()), KString(), KString(u"x"), 0),
              ErrInvalidSourcePath);
    // Read, but no video: refused without a record of a format.
    ScanCallBacks::ScanDone done = AddAndScan(*project, events, path);
    EXPECT_EQ(done.code, ErrInvalidFileFormat);
    EXPECT_EQ(ByValue(done.format.Refused), 1);
    EXPECT_EQ(project->GetMpegCount(), 0);
    // With no scan running there is nothing to stop, and the call says so instead of succeeding.
    EXPECT_EQ(project->StopMpegAction(), ErrNotAllowed);
}

TEST(VCDProject, ItemsAreErasedAndRenumbered)
{
    ScanCallBacks events;
    auto project = NewProject(&events, false);
    FileSys::FileTimes times;
    // None of these paths exists; the files are entered directly, so nothing opens them.
    for (const char* source : {"/a.mpg", "/b.mpg", "/c.mpg"})
        project->AddSequenceTrack(FileSys::NewFile(KString(source), times, 0, 2324), false);
    project->AddSegmentItem(FileSys::NewFile(KString("/s.mpg"), times, 0, 2324), false);
    EXPECT_EQ(project->GetMpegCount(), 3);

    // The arguments are item, key and target. Sequences count from 0 and segments from 1000, so 0
    // to 2 and 1000 exist here, while item 3 and target 1001 do not. Key 104 is accepted although
    // 100 and 105 on either side are refused.
    EXPECT_EQ(project->SetKeyHandler(0, 1, 2), ErrNone);
    EXPECT_EQ(project->SetKeyHandler(0, 104, 1000), ErrNone);
    EXPECT_EQ(project->SetKeyHandler(0, 100, 1), ErrBadParameter);
    EXPECT_EQ(project->SetKeyHandler(0, 105, 1), ErrBadParameter);
    EXPECT_EQ(project->SetKeyHandler(3, 1, 1), ErrBadParameter);
    EXPECT_EQ(project->SetKeyHandler(0, 1, 1001), ErrBadParameter);
    EXPECT_EQ(project->SetTimeOutHandler(1000, 70, 2), ErrNone);
    // The wait is stored in its coded form: 70 seconds become 61.
    EXPECT_EQ(GetVCDAttributes(*project->GetMpegItem(1000)).waitTime, 61);
    // This comes from key 104 above, which sets the item's next target; the time-out call changed
    // item 1000 only.
    EXPECT_EQ(GetVCDAttributes(*project->GetMpegItem(0)).nextTarget, 1000);

    EXPECT_EQ(project->EraseMpegByIndex(0), ErrNone);
    FileSys::Directory* sequences = project->GetRoot()->GetDirectory(KString(u"MPEGAV"));
    EXPECT_EQ(FileNames(sequences), (std::vector<std::string>{"AVSEQ01.DAT", "AVSEQ02.DAT"}));
    // The names close up after the erase, so only the source paths show which track went: /b.mpg
    // has moved from index 1 to 0 and /c.mpg from 2 to 1.
    EXPECT_EQ(project->GetMpegItem(0)->GetSourcePath(), KString("/b.mpg"));
    EXPECT_EQ(project->GetMpegItem(1)->GetSourcePath(), KString("/c.mpg"));
    // Two sequences and one segment are left, so neither 3 nor 1001 names an item.
    EXPECT_EQ(project->EraseMpegByIndex(3), ErrNotAllowed);
    EXPECT_EQ(project->EraseMpegByIndex(1001), ErrNotAllowed);
    EXPECT_EQ(project->EraseMpegByIndex(1000), ErrNone);
    EXPECT_EQ(project->GetMpegCount(), 2);
}

TEST(VCDProject, AScanIsStoppedBeforeTheProjectChangesOrGoes)
{
    TempDir dir;
    const std::string path = LongStream(dir);
    // Declared outside the inner block because the last scan reports while the project is being
    // destroyed at its end.
    ScanCallBacks events;
    {
        auto project = NewProject(&events, false);
        ASSERT_EQ(project->AddFile(KString(path.c_str()), KString(), KString(u"x"), 0), ErrNone);
        EXPECT_EQ(project->StopMpegAction(), ErrNone);
        // A stopped scan still reports its end, with its own code, and leaves no item behind.
        EXPECT_EQ(events.WaitForScan(1).code, ErrAbortedByUser);
        EXPECT_FALSE(project->IsScanning());
        EXPECT_EQ(project->GetMpegCount(), 0);

        // Clearing waits for the scan: the tree it would fill is replaced.
        ASSERT_EQ(project->AddFile(KString(path.c_str()), KString(), KString(u"x"), 0), ErrNone);
        EXPECT_EQ(project->Clear(), ErrNone);
        EXPECT_FALSE(project->IsScanning());
        // Read without waiting: the second end must already be reported when Clear returns.
        EXPECT_EQ(events.DoneCount(), 2u);
        EXPECT_NE(project->GetRoot()->GetDirectory(KString(u"MPEGAV")), nullptr);

        // And a project deleted while it scans waits for the scan too.
        ASSERT_EQ(project->AddFile(KString(path.c_str()), KString(), KString(u"x"), 0), ErrNone);
    }
    // The third end is the scan cut short by the project's destruction, reported as aborted like
    // one stopped by the host.
    EXPECT_EQ(events.WaitForScan(3).code, ErrAbortedByUser);
}
