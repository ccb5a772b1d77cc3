#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"

// The folder of fixtures other tools made: ../shared/testdata beside the
// checkout, or where KORVANE_TESTDATA points.
inline std::string TestDataFolder()
{
    const char* folder = std::getenv("KORVANE_TESTDATA");
    return folder && *folder ? folder : KORVANE_TESTDATA;
}

// Ends a test that reads fixtures when their folder is not there (a clone
// without it): a skip naming the folder, a failure under CI. Use it in the
// test body itself, before LoadTestData or TestDataPath.
#define REQUIRE_TEST_DATA()                                                                                            \
    do {                                                                                                               \
        if (!std::filesystem::is_directory(TestDataFolder()))                                                          \
            KORVANE_SKIP_UNLESS_CI("the test data folder " + TestDataFolder() + " is not there");                      \
    } while (0)

// Reads a fixture other tools made (see the folder's README).
// A missing or empty file fails with its path named:
//     std::vector<std::uint8_t> bin;
//     ASSERT_TRUE(LoadTestData("cd/isofs-m1.bin", bin));
inline ::testing::AssertionResult LoadTestData(const std::string& relative, std::vector<std::uint8_t>& out)
{
    std::string path = TestDataFolder() + "/" + relative;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "test data missing: " << path;
    out.assign(std::istreambuf_iterator<char>(in), {});
    if (out.empty())
        return ::testing::AssertionFailure() << "test data empty: " << path;
    return ::testing::AssertionSuccess();
}

// The path of such a fixture, for code that opens it itself; a missing
// file fails the test with the path named.
inline std::string TestDataPath(const std::string& relative)
{
    std::string path = TestDataFolder() + "/" + relative;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "test data missing: " << path;
    return path;
}
