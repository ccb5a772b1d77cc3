// The project exports and the burn of the current project as a host calls
// them, with a stand-in project type on the emulated drives of this test
// program (E: a blank DVD+R, F: a blank DVD+RW).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/support/public/kestrom.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"
#include "tests/api/EngineJobKit.h"
#include "tests/testkit/FakeProject.h"
#include "tests/testkit/TempDir.h"

namespace {

// Stands in for a project type: its layout result is set by the test, it
// notes the drive it was prepared for, and its burn is one step that runs
// until aborted.
struct StandInState {
    int prepareResult = 0;
    int tasksResult = 0;
    std::string preparedOn;
    std::atomic<BlockingTask*> step{nullptr};
};
StandInState g_standIn;

class StandInProject : public FakeProject {
public:
    using FakeProject::FakeProject;
    int Prepare(DrvLib::MMDevice* device) override
    {
        KString name;
        g_standIn.preparedOn = device ? device->GetName(name).Utf8Str() : "none";
        return g_standIn.prepareResult;
    }
    int CreateBurnTasks(DrvLib::MMDevice*, std::unique_ptr<TaskList>& taskList) override
    {
        if (g_standIn.tasksResult)
            return g_standIn.tasksResult;
        auto step = std::make_unique<BlockingTask>();
        g_standIn.step = step.get();
        taskList = std::make_unique<TaskList>(false, false, GetCallBacks());
        taskList->AddTask(std::move(step));
        return 0;
    }
};

constexpr int kStandInType = Projects::kProjectRaw;

std::unique_ptr<Projects::IProject> MakeStandIn(CallBacks* callbacks)
{
    auto project = std::make_unique<StandInProject>(callbacks);
    project->projectType = kStandInType;
    return project;
}

std::atomic<int> g_jobsDone{0};
void CountJobDone(void*)
{
    ++g_jobsDone;
}

class ProjectExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_standIn.prepareResult = 0;
        g_standIn.tasksResult = 0;
        g_standIn.preparedOn.clear();
        g_standIn.step = nullptr;
        Projects::RegisterProjectMaker(kStandInType, MakeStandIn);
        ASSERT_EQ(Initialize(0, 0), ErrNone);
    }
    void TearDown() override
    {
        DeInitialize();
        Projects::RegisterProjectMaker(kStandInType, nullptr);
    }

    static int32_t ProjectType()
    {
        int32_t type = -7;
        EXPECT_EQ(GetProjectType(&type), ErrNone);
        return type;
    }
};

} // namespace

TEST_F(ProjectExportsTest, CreateReplacesTheProjectOnlyWhenItSucceeds)
{
    ASSERT_EQ(CreateProject(kStandInType, -1), ErrNone);
    EXPECT_EQ(ProjectType(), kStandInType);
    EXPECT_EQ(CreateProject(11, -1), ErrBadParameter);
    EXPECT_EQ(CreateProject(-1, -1), ErrBadParameter);
    EXPECT_EQ(ProjectType(), kStandInType); // the old project stays
    EXPECT_EQ(GetProjectType(nullptr), ErrBadParameter);

    EXPECT_EQ(DeleteProject(), ErrNone);
    EXPECT_EQ(ProjectType(), -1);
    EXPECT_EQ(ClearAll(), ErrNotAllowed);
    EXPECT_EQ(Prepare(), ErrNotAllowed);
    EXPECT_EQ(Burn(), ErrNotAllowed);
    EXPECT_EQ(SetFileAttr(u"\\a", 1), ErrNotAllowed);
}

TEST_F(ProjectExportsTest, PrepareLaysTheProjectOutForTheChosenDrive)
{
    ASSERT_EQ(CreateProject(kStandInType, -1), ErrNone);
    EXPECT_EQ(Prepare(), ErrNone);
    EXPECT_EQ(g_standIn.preparedOn, "E:");
    EXPECT_EQ(DAPrepare(u"F:"), ErrNone);
    EXPECT_EQ(g_standIn.preparedOn, "F:");

    // A name that matches no drive prepared nothing and says so.
    g_standIn.preparedOn.clear();
    EXPECT_EQ(DAPrepare(u"Q:"), ErrNotAllowed);
    EXPECT_EQ(DAPrepare(nullptr), ErrNotAllowed);
    EXPECT_EQ(g_standIn.preparedOn, "");

    g_standIn.prepareResult = ErrTooMuchData;
    EXPECT_EQ(Prepare(), ErrTooMuchData);
}

TEST_F(ProjectExportsTest, BurnRunsOneJobAndRefusesChangesWhileItRuns)
{
    ASSERT_EQ(SetJobDoneEventCallback(CountJobDone, nullptr), ErrNone);
    ASSERT_EQ(CreateProject(kStandInType, -1), ErrNone);
    EXPECT_EQ(DABurn(u"Q:"), ErrNotAllowed);

    g_standIn.tasksResult = ErrNotAllowed; // not prepared
    char16_t failed[16] = {};
    EXPECT_EQ(Burn(), ErrNotAllowed);
    EXPECT_EQ(GetErrorDeviceName(failed, 16), ErrNone);
    EXPECT_EQ(std::u16string(failed), u"E:");

    g_standIn.tasksResult = 0;
    const int jobsBefore = g_jobsDone.load();
    ASSERT_EQ(DABurn(u"F:"), ErrNone);
    ASSERT_TRUE(WaitFor([] { return g_standIn.step.load() && g_standIn.step.load()->started.load(); }));
    EXPECT_EQ(Burn(), ErrBusy);
    EXPECT_EQ(CreateProject(kStandInType, -1), ErrBusy);
    EXPECT_EQ(DeleteProject(), ErrBusy);
    EXPECT_EQ(ClearAll(), ErrBusy);
    EXPECT_EQ(Prepare(), ErrBusy);
    EXPECT_EQ(ProjectType(), kStandInType);

    EXPECT_EQ(Abort(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return g_jobsDone.load() == jobsBefore + 1; }));
    ASSERT_TRUE(WaitFor([] { return Abort() == ErrNotAllowed; }));
    // The next job starts.
    ASSERT_EQ(Burn(), ErrNone);
    ASSERT_TRUE(WaitFor([] { return Abort() == ErrNone; }));
    ASSERT_TRUE(WaitFor([&] { return g_jobsDone.load() == jobsBefore + 2; }));
}

TEST_F(ProjectExportsTest, ImageFilePathAndItsTextConvention)
{
    EXPECT_EQ(SetImageFilePath(nullptr), ErrBadParameter);
    ASSERT_EQ(SetImageFilePath(u"/tmp/disc.iso"), ErrNone);
    char16_t path[32];
    int32_t length = 5;
    EXPECT_EQ(GetImageFilePath(path, &length), ErrBufferTooSmall);
    EXPECT_EQ(length, 14);
    EXPECT_EQ(GetImageFilePath(path, &length), ErrNone);
    EXPECT_EQ(std::u16string(path), u"/tmp/disc.iso");
    EXPECT_EQ(length, 13);
}

namespace {

// Fills the current project through its tree, with the options that leave
// the disc open and in the drive.
int AddOpenSessionFile(const std::string& sourceFile, const char16_t* name)
{
    return GetEngine()->WithProject([&](Projects::IProject& project) {
        Projects::ProjectOptions options;
        project.GetOptions(options);
        options.Finalize = 0;
        options.EjectAfterBurn = 0;
        project.ApplyOptions(options);
        return project.AddFile(KString(sourceFile.c_str()), KString(), KString(name), 0);
    });
}

int RootEntries()
{
    return GetEngine()->WithProject(
        [](Projects::IProject& project) { return static_cast<int>(project.GetRoot()->GetSize()); });
}

} // namespace

// E: holds a blank DVD+R: one ISO session is burned and left open, then a
// new project continues it.
TEST_F(ProjectExportsTest, ContinuingADiscImportsItsSessionAndKeepsToThatDisc)
{
    TempDir files;
    const std::string source = files.Write("first.txt", "first session\n");
    ASSERT_EQ(SetJobDoneEventCallback(CountJobDone, nullptr), ErrNone);
    const int jobsBefore = g_jobsDone.load();
    ASSERT_EQ(CreateProject(Projects::kProjectISO, -1), ErrNone);
    ASSERT_EQ(AddOpenSessionFile(source, u"first.txt"), ErrNone);
    ASSERT_EQ(Prepare(), ErrNone);
    ASSERT_EQ(Burn(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return g_jobsDone.load() == jobsBefore + 1; }));

    EXPECT_EQ(CreateProject(Projects::kProjectUDF, 0), ErrImportProjectType); // an ISO session
    // The disc has one session: the drive refuses to describe a fifth.
    EXPECT_EQ(CreateProject(Projects::kProjectISO, 5), ErrBadParameter);
    EXPECT_EQ(ProjectType(), Projects::kProjectISO);
    ASSERT_EQ(CreateProject(Projects::kProjectISO, 0), ErrNone);
    EXPECT_EQ(RootEntries(), 1); // first.txt, imported

    const std::string more = files.Write("second.txt", "second session\n");
    ASSERT_EQ(AddOpenSessionFile(more, u"second.txt"), ErrNone);
    EXPECT_EQ(DAPrepare(u"F:"), ErrNotAllowed); // another disc
    ASSERT_EQ(Prepare(), ErrNone);
    ASSERT_EQ(Burn(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return g_jobsDone.load() == jobsBefore + 2; }));

    // Both sessions' files in the last one.
    ASSERT_EQ(CreateProject(Projects::kProjectISO, 0), ErrNone);
    EXPECT_EQ(RootEntries(), 2);
    // Starting anew forgets the disc.
    EXPECT_EQ(ClearAll(), ErrNone);
    EXPECT_EQ(RootEntries(), 0);
}

// Measuring the image between Prepare and Burn lays the project out for the
// image device; the burn lays it out again for the drive it writes to, so
// the continued session still follows the first one.
TEST_F(ProjectExportsTest, ABurnAfterMeasuringTheImageIsLaidOutForItsOwnDrive)
{
    TempDir files;
    const std::string source = files.Write("first.txt", "first session\n");
    ASSERT_EQ(SetJobDoneEventCallback(CountJobDone, nullptr), ErrNone);
    const int jobsBefore = g_jobsDone.load();
    ASSERT_EQ(CreateProject(Projects::kProjectISO, -1), ErrNone);
    ASSERT_EQ(AddOpenSessionFile(source, u"first.txt"), ErrNone);
    ASSERT_EQ(Prepare(), ErrNone);
    ASSERT_EQ(Burn(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return g_jobsDone.load() == jobsBefore + 1; }));

    const std::string measured = files.File("measured.iso");
    const std::u16string imagePath(measured.begin(), measured.end());
    ASSERT_EQ(EnableImageDevice(1), ErrNone);
    ASSERT_EQ(SetImageFilePath(imagePath.c_str()), ErrNone);
    ASSERT_EQ(SetBurnDevice(u"E:"), ErrNone);
    ASSERT_EQ(CreateProject(Projects::kProjectISO, 0), ErrNone);
    const std::string more = files.Write("second.txt", "second session\n");
    ASSERT_EQ(AddOpenSessionFile(more, u"second.txt"), ErrNone);
    ASSERT_EQ(Prepare(), ErrNone);
    double bytes = 0;
    ASSERT_EQ(GetImageSize(&bytes), ErrNone);
    EXPECT_GT(bytes, 0);
    ASSERT_EQ(Burn(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return g_jobsDone.load() == jobsBefore + 2; }));

    // The second session holds both files and the first is still readable.
    ASSERT_EQ(CreateProject(Projects::kProjectISO, 0), ErrNone);
    EXPECT_EQ(RootEntries(), 2);
    ASSERT_EQ(CreateProject(Projects::kProjectISO, 1), ErrNone);
    EXPECT_EQ(RootEntries(), 1);
}
