#include "engine/projects/ProjectTaskList.h"
#include "tests/testkit/FakeProject.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TaskListTest, FlagsComeFromTheProjectOptions)
{
    // Option bytes: 255 is "not set", 0 off, anything else on.
    struct Case {
        std::uint8_t eject, verify, testBurn;
        bool wantEject, wantVerify, wantTestWrite;
    };
    const Case cases[] = {
        {255, 255, 255, false, false, false},
        {1, 0, 255, true, false, false},
        {0, 2, 1, false, true, true},
    };
    for (const Case& c : cases) {
        FakeProject project;
        project.options.EjectAfterBurn = c.eject;
        project.options.VerifyAfterBurn = c.verify;
        project.options.TestBurn = c.testBurn;
        std::unique_ptr<TaskList> list = Projects::CreateTaskList(project, nullptr);
        EXPECT_EQ(list->GetEjectFlag(), c.wantEject) << int(c.eject);
        EXPECT_EQ(list->GetVerifyFlag(), c.wantVerify) << int(c.verify);
        EXPECT_EQ(list->GetTestWriteFlag(), c.wantTestWrite) << int(c.testBurn);
    }
}
