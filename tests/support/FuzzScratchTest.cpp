// The test kit's folder for fuzz targets: made below TMPDIR and gone with
// the process, so runs of the targets leave no folders behind.
#include "tests/testkit/FuzzScratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(FuzzScratch, TheFolderGoesWithTheProcess)
{
    TempDir parent;
    const std::string below = parent.Path().string() + "/";
    // libFuzzer ends a run over the seeds, or a fuzzing session, with exit().
    EXPECT_EXIT(
        {
            setenv("TMPDIR", parent.Path().c_str(), 1);
            const std::string& folder = FuzzScratchFolder();
            std::ofstream(folder + "/input.bin") << "written by the target";
            std::exit(folder.rfind(below, 0) == 0 && std::filesystem::exists(folder + "/input.bin") ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(parent.Path()));
}
