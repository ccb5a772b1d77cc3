#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// Bytes that no file system or coder can take a short cut on, repeatable
// from their seed so a failing comparison can be run again.
inline std::string RandomBytes(std::size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

inline std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    return RandomBytes(size, random);
}

// Writes such bytes to a file, making its folders first.
inline void WriteRandomFile(const std::filesystem::path& path, std::size_t size, unsigned seed)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << RandomBytes(size, seed);
}
