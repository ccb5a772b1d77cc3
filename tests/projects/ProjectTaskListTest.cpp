/*
 * Checks that a task list created for a project carries the project's eject, verify and test-burn
 * options as plain flags, with an option that is not set giving a flag that is off.
 */
#include "engine/projects/ProjectTaskList.h"
#include "tests/testkit/FakeProject.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

TEST(TaskListTest, FlagsComeFromTheProjectOptions)
{
    // A flag not set is off.
    const std::optional<bool> notSet;
    struct Case {
        std::optional<bool> eject, verify, testBurn;
        bool wantEject, wantVerify, wantTestWrite;
    };
    // Eject and verify differ in the last two rows, so mixing up those two would be noticed.
    const Case cases[] = {
        {notSet, notSet, notSet, false, false, false},
        {true, false, notSet, true, false, false},
        {false, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        FakeProject project;
        project.options.EjectAfterBurn = c.eject;
        project.options.VerifyAfterBurn = c.verify;
        project.options.TestBurn = c.testBurn;
        std::unique_ptr<TaskList> list = Projects::CreateTaskList(project, nullptr);
        EXPECT_EQ(list->GetEjectFlag(), c.wantEject);
        EXPECT_EQ(list->GetVerifyFlag(), c.wantVerify);
        EXPECT_EQ(list->GetTestWriteFlag(), c.wantTestWrite);
    }
}
