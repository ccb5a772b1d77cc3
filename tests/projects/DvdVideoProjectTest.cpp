// Video DVDs: the VIDEO_TS file set laid out in player order on an ISO
// 9660 + UDF bridge session, the folder rules, the options, and a disc
// authored by programs nobody here wrote, burned and read back by others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "engine/drive/jobs/TaskList.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/dvd/DVDVideoProject.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/time/KClock.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"

namespace fs = std::filesystem;
using Platform::MediumKind;

namespace {

// The tests share sources under m_source, burn work under m_work and one event sink, m_events.
// NewProject gives a project with defaults, Source and AddToVideoTs fill it, and after a Prepare
// the Starts map tells where each file was laid out.
class DvdVideo : public ::testing::Test {
protected:
    // The factory returns the project by its interface, so the typed pointer comes from a
    // dynamic_cast. The expectations in here do not stop the test and the result can be null, so
    // callers check it before use.
    std::unique_ptr<Projects::DVDVideoProject> NewProject()
    {
        int error = 0;
        std::unique_ptr<Projects::IProject> made =
            Projects::CreateProjectByType(Projects::kProjectDVDVideo, &m_events, &error);
        EXPECT_EQ(error, 0);
        auto* dvd = dynamic_cast<Projects::DVDVideoProject*>(made.get());
        EXPECT_NE(dvd, nullptr);
        // On a failed cast `made` still owns the object and deletes it on return.
        if (!dvd)
            return nullptr;
        // The project now belongs to the typed pointer below.
        static_cast<void>(made.release());
        std::unique_ptr<Projects::DVDVideoProject> project(dvd);
        EXPECT_EQ(project->SetDefaultOptions(), 0);
        Projects::ProjectOptions options;
        // The current options are read first, so that applying them back changes nothing but the
        // ejecting.
        project->GetOptions(options);
        options.EjectAfterBurn = 0;
        project->ApplyOptions(options);
        return project;
    }

    // A source file of the given sectors (the last one half full).
    std::string Source(const std::string& name, std::uint32_t sectors)
    {
        // The name may hold folders, as in "nested/SUB/VTS_02_1.VOB"; the missing ones are made
        // first, because opening an output file does not create them.
        const fs::path path = m_source.Path() / name;
        fs::create_directories(path.parent_path());
        // 3 sectors give 3 * 2048 - 1024 = 5120 bytes, which take up 3 sectors on disc. The count
        // must be at least 1: zero would wrap around to nearly 4 GiB. The fill byte is the sector
        // count, so files of different counts below 256 differ in content too.
        std::ofstream(path, std::ios::binary) << std::string(sectors * 2048 - 1024, static_cast<char>(sectors));
        return path.string();
    }

    // Only the last part of the name becomes the name on disc; folders in it matter to the source
    // path, and to the disc only through savePathMode. The result is AddFile's error code, so
    // refusals can be tested as well.
    int AddToVideoTs(Projects::IProject& project, const std::string& name, std::uint32_t sectors, int savePathMode = 0)
    {
        return project.AddFile(KString(Source(name, sectors).c_str()), KString(u"\\VIDEO_TS"),
                               KString(fs::path(name).filename().c_str()), savePathMode);
    }

    // Start sector of each file of the tree, by path.
    static std::map<std::string, std::uint32_t> Starts(FileSys::Directory& directory)
    {
        // Works depth first: a subfolder's map is built by the same call and its keys get the
        // folder's name in front, giving keys such as "VIDEO_TS/VIDEO_TS.IFO". An empty folder
        // leaves no entry. The addresses mean something only after Prepare has laid out the tree.
        std::map<std::string, std::uint32_t> starts;
        for (FileSys::FSObject* child : directory) {
            if (FileSys::Directory* sub = child->AsDirectory()) {
                for (const auto& [name, start] : Starts(*sub))
                    starts[std::string(sub->GetName().Utf8Str()) + "/" + name] = start;
            } else {
                starts[std::string(child->GetName().Utf8Str())] = child->AsFile()->GetStartAddress();
            }
        }
        return starts;
    }

    TempDir m_source;
    TempDir m_work;
    FakeCallBacks m_events;
    HurryingClock m_clock;
    // Must stay below m_clock: members are built in order of declaration and destroyed in reverse,
    // so the scope starts after its clock exists and ends before it goes.
    KClockScope m_clockScope{m_clock};
};

} // namespace

TEST(DvdVideoNames, OnlyDvdVideoNamesPass)
{
    // The pairs cover either letter case, both digits of the title set number, the separator and
    // the extension. VTS_00 passes as a name, although the layout does not treat it as a title
    // set.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"VIDEO_TS.IFO", true},  {u"video_ts.vob", true},  {u"VIDEO_TS.BUP", true},
        {u"VIDEO_TS.DAT", false}, {u"VTS_01_0.IFO", true},  {u"vts_99_9.vob", true},
        {u"VTS_00_1.VOB", true},  {u"VTS_1_1.VOB", false},  {u"VTS_01_1.VOBX", true},
        {u"VTS_01_A.VOB", false}, {u"VTS_01-1.VOB", false}, {u"VTS_01_1.MPG", false},
        {u"VTS_01_1", false},     {u"README.TXT", false},   {u"", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Projects::IsDVDVideoFileName(KString(name)), expected) << KString(name).Utf8Str();
}

// One folder is changed step by step, and each step adds a single reason for the answer to change.
// The order matters: SUB is removed before the one-digit name is added, otherwise the subfolder
// alone would explain the last refusal.
TEST(DvdVideoNames, ValidVideoTsFolderHoldsOnlyDvdVideoFiles)
{
    TempDir folder;
    EXPECT_FALSE(Projects::IsValidVideoTsFolder(KString(folder.Path().c_str()))) << "empty";
    folder.Write("video_ts.ifo", "x");
    folder.Write("VTS_01_1.VOB", "x");
    EXPECT_TRUE(Projects::IsValidVideoTsFolder(KString(folder.Path().c_str())));
    // A path that does not exist is answered with false, just like a folder with wrong contents.
    EXPECT_FALSE(Projects::IsValidVideoTsFolder(KString((folder.Path() / "missing").c_str())));
    fs::create_directories(folder.Path() / "SUB");
    EXPECT_FALSE(Projects::IsValidVideoTsFolder(KString(folder.Path().c_str()))) << "a subfolder";
    fs::remove(folder.Path() / "SUB");
    folder.Write("VTS_1_1.VOB", "x");
    EXPECT_FALSE(Projects::IsValidVideoTsFolder(KString(folder.Path().c_str()))) << "one digit";

    // A new folder is needed since the first one now holds a bad name. Both names here are valid,
    // so only the absent VIDEO_TS.IFO can cause the refusal.
    TempDir videoOnly;
    videoOnly.Write("VIDEO_TS.VOB", "x");
    videoOnly.Write("VTS_01_1.VOB", "x");
    EXPECT_FALSE(Projects::IsValidVideoTsFolder(KString(videoOnly.Path().c_str()))) << "no VIDEO_TS.IFO";
}

TEST_F(DvdVideo, FoldersStayAndTakeNoSubfolders)
{
    auto project = NewProject();
    ASSERT_TRUE(project);
    EXPECT_EQ(project->DirExists(KString(u"\\VIDEO_TS")), 11);
    EXPECT_EQ(project->DirExists(KString(u"\\AUDIO_TS")), 11);
    EXPECT_EQ(project->CreateDir(KString(u"SUB"), KString(u"\\VIDEO_TS")), ErrNotAllowed);
    EXPECT_EQ(project->CreateDir(KString(u"SUB"), KString(u"\\AUDIO_TS")), ErrNotAllowed);
    // The root does take new folders. EXTRA also serves as an existing target and source for the
    // two refused renames below, and its removal at the end shows that it was still in its place.
    EXPECT_EQ(project->CreateDir(KString(u"EXTRA"), KString()), 0);
    EXPECT_EQ(project->RemoveDir(KString(u"\\VIDEO_TS")), ErrNotAllowed);
    EXPECT_EQ(project->RenameDir(KString(u"\\AUDIO_TS"), KString(u"\\EXTRA\\AUDIO_TS")), ErrNotAllowed);
    EXPECT_EQ(project->RenameDir(KString(u"\\EXTRA"), KString(u"\\VIDEO_TS\\EXTRA")), ErrNotAllowed);
    EXPECT_EQ(project->RemoveDir(KString(u"\\EXTRA")), 0);

    EXPECT_EQ(AddToVideoTs(*project, "notes.txt", 1), ErrNotAllowed);
    EXPECT_EQ(AddToVideoTs(*project, "video_ts.ifo", 1), 0) << "the name check compares capitals";
    // In the root the file is outside VIDEO_TS; the later rename moves it in. Renaming is
    // therefore checked against the target folder and the new name, and a valid name may enter
    // this way.
    ASSERT_EQ(project->AddFile(KString(Source("VTS_01_1.VOB", 1).c_str()), KString(), KString(u"VTS_01_1.VOB"), 0), 0);
    EXPECT_EQ(project->RenameFile(KString(u"\\VIDEO_TS\\video_ts.ifo"), KString(u"\\VIDEO_TS\\x.txt")), ErrNotAllowed);
    EXPECT_EQ(project->RenameFile(KString(u"\\VTS_01_1.VOB"), KString(u"\\VIDEO_TS\\VTS_01_1.VOB")), 0);

    // A folder added into VIDEO_TS meets the same rules for each entry.
    const auto addFolder = [&](const std::string& folder) {
        return project->AddDir(KString((m_source.Path() / folder).c_str()), KString(u"\\VIDEO_TS"), KString(u"*"), 0x7F,
                               true, 0);
    };
    // Source is called for the file it leaves on disk; the returned path is not needed, as
    // addFolder names the whole folder.
    Source("named/notes.txt", 1);
    EXPECT_EQ(addFolder("named"), ErrNotAllowed);
    Source("nested/SUB/VTS_02_1.VOB", 1);
    // A nested folder fails with another code than a bad file name does, so callers can tell the
    // two apart.
    EXPECT_EQ(addFolder("nested"), ErrCommandFailed);
    // A refused AddDir must not leave the offending entry behind in the tree.
    EXPECT_EQ(project->GetRoot()->FindByPath(KString(u"\\VIDEO_TS\\notes.txt")), nullptr);
    EXPECT_EQ(project->GetRoot()->FindByPath(KString(u"\\VIDEO_TS\\SUB")), nullptr);

    EXPECT_EQ(project->Clear(), 0);
    EXPECT_EQ(project->DirExists(KString(u"\\VIDEO_TS")), 11) << "made again after clearing";
    EXPECT_EQ(project->DirExists(KString(u"\\AUDIO_TS")), 11);

    Projects::BootInfo boot;
    // Setting boot information is refused, while reading it still succeeds.
    EXPECT_EQ(project->SetBootInfoEx(boot), ErrNotAllowedForBurner);
    EXPECT_EQ(project->GetBootInfoEx(boot), 0);
}

TEST_F(DvdVideo, OptionsKeepWhatIsNotSet)
{
    auto project = NewProject();
    ASSERT_TRUE(project);
    Projects::DVDVideoOptions options;
    ASSERT_EQ(project->GetDVDVideoOptions(options), 0);
    EXPECT_EQ(options.Padding, false);
    EXPECT_EQ(options.ForceUppercase, true);
    options.Padding = true;
    // An option without a value means "leave as it is": the stored true must survive the call
    // below, while Padding changes.
    options.ForceUppercase.reset();
    ASSERT_EQ(project->SetDVDVideoOptions(options), 0);
    // Starting from an empty struct makes sure that the values checked next come from the project
    // and not from the earlier assignments.
    options = Projects::DVDVideoOptions{};
    project->GetDVDVideoOptions(options);
    EXPECT_EQ(options.Padding, true);
    EXPECT_EQ(options.ForceUppercase, true);
    EXPECT_EQ(project->GetSupportedOptions(), 0x63u);
}

// Player order with the padding gaps; files of other names that the
// project took are laid out too, after the file set.
TEST_F(DvdVideo, VideoTsFilesLieInPlayerOrder)
{
    auto project = NewProject();
    ASSERT_TRUE(project);
    Projects::DVDVideoOptions options;
    options.Padding = true;
    project->SetDVDVideoOptions(options);
    // The map hands the files over sorted by name, capitals before small letters, so VIDEO_TS.BUP
    // goes in first and video_ts.ifo last. The player order checked below therefore cannot come
    // from the order of adding.
    for (const auto& [name, sectors] : std::map<std::string, std::uint32_t>{{"VTS_01_0.BUP", 2},
                                                                            {"VTS_01_3.VOB", 4},
                                                                            {"video_ts.ifo", 2},
                                                                            {"VIDEO_TS.VOB", 5},
                                                                            {"VIDEO_TS.BUP", 2},
                                                                            {"VTS_01_1.VOB", 30},
                                                                            {"VTS_01_0.IFO", 3},
                                                                            {"VTS_00_1.VOB", 1}})
        ASSERT_EQ(AddToVideoTs(*project, name, sectors), 0) << name;
    // With mode 2 the source's folder is kept, and the file is looked up below as
    // VIDEO_TS/EXTRA/notes.txt.
    ASSERT_EQ(AddToVideoTs(*project, "extra/notes.txt", 1, 2), 0);
    ASSERT_EQ(project->AddFile(KString(Source("root.txt", 1).c_str()), KString(), KString(u"root.txt"), 0), 0);

    RecorderUnderTest drive(m_work, MediumKind::DvdPlusR, 40000, true, std::make_shared<StillRecorderClock>());
    ASSERT_EQ(project->Prepare(drive.device.get()), 0);
    auto starts = Starts(*project->GetRoot());
    // Checked before the first lookup because operator[] would add a missing name with start 0,
    // and every sum below builds on this address.
    ASSERT_TRUE(starts.count("VIDEO_TS/VIDEO_TS.IFO")) << "written in capitals";
    // The other positions are counted from here, so the test does not depend on how much the file
    // system structures take up before the file set.
    const std::uint32_t ifo = starts["VIDEO_TS/VIDEO_TS.IFO"];
    EXPECT_EQ(starts["VIDEO_TS/VIDEO_TS.VOB"], ifo + 2);
    // Padding fills the space between IFO and BUP up to 16 sectors: a VOB of 5 gets 11 more, no
    // VOB gets 16, and 34 sectors of title video get none.
    EXPECT_EQ(starts["VIDEO_TS/VIDEO_TS.BUP"], ifo + 2 + 5 + 11) << "11 zero sectors after a VOB of 5";
    const std::uint32_t title = ifo + 2 + 5 + 11 + 2;
    EXPECT_EQ(starts["VIDEO_TS/VTS_01_0.IFO"], title);
    EXPECT_EQ(starts["VIDEO_TS/VTS_01_1.VOB"], title + 3);
    EXPECT_EQ(starts["VIDEO_TS/VTS_01_3.VOB"], title + 3 + 30) << "a missing part is skipped";
    EXPECT_EQ(starts["VIDEO_TS/VTS_01_0.BUP"], title + 3 + 30 + 4) << "no padding after 34 sectors";
    // VTS_00 is no title set: laid out after the file set with the other
    // files, never left without an address.
    for (const char* other : {"VIDEO_TS/VTS_00_1.VOB", "VIDEO_TS/EXTRA/notes.txt", "root.txt"})
        EXPECT_GT(starts[other], title + 3 + 30 + 4) << other;
    // Every source file has at least one sector, so two files with the same start would overlap on
    // the disc. insert reports false for a start already seen.
    std::set<std::uint32_t> distinct;
    for (const auto& [name, start] : starts)
        EXPECT_TRUE(distinct.insert(start).second) << name << " shares its start";

    // Without padding and without VIDEO_TS.VOB the BUP follows the IFO.
    ASSERT_EQ(project->RemoveFile(KString(u"\\VIDEO_TS"), KString(u"VIDEO_TS.VOB")), 0);
    options.Padding = false;
    project->SetDVDVideoOptions(options);
    // Preparing the same project again must work the layout out anew from the changed files and
    // options.
    ASSERT_EQ(project->Prepare(drive.device.get()), 0);
    starts = Starts(*project->GetRoot());
    EXPECT_EQ(starts["VIDEO_TS/VIDEO_TS.BUP"], starts["VIDEO_TS/VIDEO_TS.IFO"] + 2);
    options.Padding = true;
    project->SetDVDVideoOptions(options);
    ASSERT_EQ(project->Prepare(drive.device.get()), 0);
    starts = Starts(*project->GetRoot());
    // All 16 sectors are padding now, which puts the BUP at IFO + 18, the same distance as with
    // the VOB of 5 and its 11 zero sectors.
    EXPECT_EQ(starts["VIDEO_TS/VIDEO_TS.BUP"], starts["VIDEO_TS/VIDEO_TS.IFO"] + 2 + 16);
}

// Video files whose IFO is missing would make a disc no player can play.
TEST_F(DvdVideo, VideoWithoutItsIfoIsRefusedNamingWhatIsMissing)
{
    struct Case {
        std::vector<std::string> files;
        const char* named; // in the refusal's text; null: prepared
    };
    // In the second case the BUP of title set 2 is there, yet it does not stand in for the IFO.
    // The last case is the smallest complete set and is written in small letters, so the check
    // must not depend on case.
    const Case cases[] = {
        {{"VIDEO_TS.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB"}, "VIDEO_TS.IFO"},
        {{"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_02_1.VOB", "VTS_02_0.BUP"}, "VTS_02_0.IFO"},
        // Menus alone, or nothing at all, give a player no title to play.
        {{"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP"}, "VTS_01_0.IFO"},
        {{}, "VIDEO_TS.IFO"},
        {{"video_ts.ifo", "vts_01_0.ifo", "vts_01_1.vob"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named ? c.named : "complete");
        auto project = NewProject();
        ASSERT_TRUE(project);
        for (const std::string& name : c.files)
            ASSERT_EQ(AddToVideoTs(*project, name, 2), 0) << name;
        // The event sink is shared by all cases. Clearing it after the files are added and right
        // before Prepare leaves only the texts of this refusal to search.
        m_events.infoTexts.clear();
        // Declared before the recorder that works in it, so the folder is removed only after the
        // recorder is gone.
        TempDir disc;
        RecorderUnderTest drive(disc, MediumKind::DvdPlusR, 40000, true, std::make_shared<StillRecorderClock>());
        if (!c.named) {
            EXPECT_EQ(project->Prepare(drive.device.get()), 0);
            continue;
        }
        EXPECT_EQ(project->Prepare(drive.device.get()), ErrNotAllowed);
        std::string texts;
        for (const auto& line : m_events.infoTexts)
            texts += std::string(line.text.Utf8Str()) + "\n";
        EXPECT_NE(texts.find(c.named), std::string::npos) << texts;
    }
}

// A video DVD closes its disc, so the open session here is a data one.
TEST_F(DvdVideo, DiscWithASessionMustBeErasedFirst)
{
    RecorderUnderTest drive(m_work, MediumKind::DvdPlusR, 40000, true, std::make_shared<StillRecorderClock>());
    int error = 0;
    std::unique_ptr<Projects::IProject> first = Projects::CreateProjectByType(Projects::kProjectISO, &m_events, &error);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->SetDefaultOptions(), 0);
    ASSERT_EQ(first->AddFile(KString(Source("notes.txt", 1).c_str()), KString(), KString(u"notes.txt"), 0), 0);
    Projects::ProjectOptions options;
    first->GetOptions(options);
    // Leaves the disc open after the burn, so the second project meets a disc that is neither
    // empty nor closed.
    options.Finalize = 0;
    first->ApplyOptions(options);
    ASSERT_EQ(BurnProject(*first, *drive.device), 0);
    auto second = NewProject();
    // With both IFO files present the project is not refused for a missing one, and the error left
    // to see is the one about the disc.
    ASSERT_EQ(AddToVideoTs(*second, "VIDEO_TS.IFO", 2), 0);
    ASSERT_EQ(AddToVideoTs(*second, "VTS_01_0.IFO", 2), 0);
    EXPECT_EQ(second->Prepare(drive.device.get()), ErrEraseBeforeWriting);
}

// Two title sets authored by dvdauthor from ffmpeg clips, burned to DVD+R:
// lsdvd finds the titles and their lengths, udfinfo the UDF 1.02 volume,
// the ISO side lists the files in player order with the same bytes, and
// every sector the IFO files give is where the disc holds that file.
TEST_F(DvdVideo, AuthoredTitleReadsBackWithOutsidePrograms)
{
    REQUIRE_TOOLS("ffmpeg", "dvdauthor", "lsdvd", "udfinfo", "isoinfo", "python3");
    const fs::path authored = m_work.Path() / "dvd";
    // Each dvdauthor run on the same output folder adds the next title set, so the 4 second clip
    // becomes title 1 and the 2 second clip title 2, as the lengths read back below expect.
    for (const char* seconds : {"4", "2"}) {
        const fs::path clip = m_work.Path() / (std::string("clip") + seconds + ".mpg");
        const CommandResult encode =
            RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                       "sine=frequency=440 -t " +
                       std::string(seconds) + " -target pal-dvd " + ShellQuote(clip.string()) + " 2>&1");
        ASSERT_EQ(encode.exitCode, 0) << encode.output;
        const CommandResult author = RunCommand("VIDEO_FORMAT=PAL dvdauthor -o " + ShellQuote(authored.string()) +
                                                " -t " + ShellQuote(clip.string()) + " 2>&1");
        ASSERT_EQ(author.exitCode, 0) << author.output;
    }
    // The -T run writes VIDEO_TS.IFO from the title sets already in the folder, so it has to come
    // after the loop.
    const CommandResult author =
        RunCommand("VIDEO_FORMAT=PAL dvdauthor -o " + ShellQuote(authored.string()) + " -T 2>&1");
    ASSERT_EQ(author.exitCode, 0) << author.output;
    const fs::path videoTs = authored / "VIDEO_TS";
    ASSERT_TRUE(Projects::IsValidVideoTsFolder(KString(videoTs.c_str())));

    auto project = NewProject();
    ASSERT_TRUE(project);
    // A directory iterator gives no fixed order, so the order on disc has to be made by the
    // project.
    for (const auto& entry : fs::directory_iterator(videoTs))
        ASSERT_EQ(project->AddFile(KString(entry.path().c_str()), KString(u"\\VIDEO_TS"),
                                   KString(entry.path().filename().c_str()), 0),
                  0);
    RecorderUnderTest drive(m_work, MediumKind::DvdPlusR, 40000, true, std::make_shared<StillRecorderClock>());
    ASSERT_EQ(BurnProject(*project, *drive.device), 0);
    ExpectFinalized(drive);
    const std::string image = m_work.File("dvd.img");
    ASSERT_TRUE(drive.Export(image));

    const CommandResult titles = RunCommand("lsdvd " + ShellQuote(image) + " 2>&1");
    EXPECT_NE(titles.output.find("Title: 01, Length: 00:00:04"), std::string::npos) << titles.output;
    EXPECT_NE(titles.output.find("Title: 02, Length: 00:00:02"), std::string::npos) << titles.output;
    const CommandResult pointers = RunCommand(
        "/usr/bin/python3 " + ShellQuote(std::string(KORVANE_SOURCE_DIR) + "/tests/projects/dvd_ifo_check.py") + " " +
        ShellQuote(image) + " 2>&1");
    // The error stream is part of the output, so a script that fails or prints a warning does not
    // match either.
    EXPECT_EQ(pointers.output, "same\n");
    const CommandResult udf = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
    EXPECT_NE(udf.output.find("udfrev=1.02"), std::string::npos) << udf.output;

    const CommandResult listing = RunCommand("isoinfo -l -i " + ShellQuote(image) + " 2>&1");
    std::map<std::string, std::uint32_t> extents;
    // Takes the start sector and the name from a listing line: "[ 300 00] VIDEO_TS.IFO;1" gives
    // 300 for VIDEO_TS.IFO. Folders carry no ";1" and are passed over.
    const std::regex record(R"(\[\s*(\d+)\s+\d+\]\s+(\S+);1)");
    for (auto it = std::sregex_iterator(listing.output.begin(), listing.output.end(), record);
         it != std::sregex_iterator(); ++it)
        extents[(*it)[2].str()] = static_cast<std::uint32_t>(std::stoul((*it)[1].str()));
    // No menus were authored, so the list has no VIDEO_TS.VOB and each title set goes from its IFO
    // straight to the title's video.
    const std::vector<std::string> order = {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB",
                                            "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Stops here on a missing file, since operator[] below would quietly use sector 0 for it.
        ASSERT_TRUE(extents.count(order[i])) << order[i] << "\n" << listing.output;
        if (i > 0) {
            EXPECT_LT(extents[order[i - 1]], extents[order[i]]) << order[i] << "\n" << listing.output;
        }
    }
    // The exit code of a pipeline is that of its last command, so zero means cmp found the
    // extracted file equal to the authored one. The quotes keep the shell from ending the command
    // at the semicolon.
    const CommandResult same =
        RunCommand("isoinfo -i " + ShellQuote(image) + " -x '/VIDEO_TS/VTS_01_1.VOB;1' | cmp - " +
                   ShellQuote((videoTs / "VTS_01_1.VOB").string()) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
}
