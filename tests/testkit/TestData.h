#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Reads a fixture other tools made (../shared/testdata, see its README).
// A missing or empty file fails with its path named:
//     std::vector<std::uint8_t> bin;
//     ASSERT_TRUE(LoadTestData("cd/isofs-m1.bin", bin));
inline ::testing::AssertionResult LoadTestData(const std::string& relative, std::vector<std::uint8_t>& out)
{
    const std::string path = std::string(KORVANE_TESTDATA) + "/" + relative;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "test data missing: " << path;
    out.assign(std::istreambuf_iterator<char>(in), {});
    if (out.empty())
        return ::testing::AssertionFailure() << "test data empty: " << path;
    return ::testing::AssertionSuccess();
}
