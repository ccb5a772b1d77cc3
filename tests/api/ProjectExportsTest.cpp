// The project exports and the burn of the current project as a host calls
// them, with a stand-in project type on the emulated drives of this test
// program (E: a blank DVD+R, F: a blank DVD+RW).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/api/include/kestrom.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/support/EngineErrors.h"
#include "engine/support/EngineInstance.h"
#include "tests/api/EngineJobKit.h"
#include "tests/testkit/FakeProject.h"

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
    EXPECT_EQ(ProjectType(), kStandInType);  // the old project stays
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

    g_standIn.tasksResult = ErrNotAllowed;  // not prepared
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
