#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

// Removes a folder with everything in it, read-only folders included:
// trees copied off a disc keep its read-only folder modes, and only root
// may empty such a folder without first giving its owner write access.
// Says why the removal failed; empty when it succeeded.
inline std::string RemoveTreeReporting(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const auto isFolder = [](const fs::path& path) {
        std::error_code ignored;
        return fs::symlink_status(path, ignored).type() == fs::file_type::directory;
    };
    const auto letOwnerWrite = [](const fs::path& path) {
        std::error_code ignored; // what stays read-only fails the removal below
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    };
    std::error_code error;
    if (isFolder(root)) {
        letOwnerWrite(root);
        // The walk opens a folder after its entry was seen here; it follows
        // no links.
        for (fs::recursive_directory_iterator walk(root, error), end; !error && walk != end; walk.increment(error))
            if (isFolder(walk->path()))
                letOwnerWrite(walk->path());
    }
    error.clear();
    fs::remove_all(root, error);
    return error ? "cannot remove " + root.string() + ": " + error.message() : std::string();
}

// The same inside a test, where a tree that stays is the test's failure.
inline void RemoveTree(const std::filesystem::path& root)
{
    const std::string failed = RemoveTreeReporting(root);
    EXPECT_TRUE(failed.empty()) << failed;
}

// A fresh folder below the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::string templ = (parent / "korvane-XXXXXX").string();
        if (mkdtemp(templ.data()))
            m_path = templ;
        EXPECT_FALSE(m_path.empty()) << "no temporary folder";
    }
    ~TempDir()
    {
        // A folder left behind is worth a line, not the test's result: the
        // test has said what it checks by now.
        if (!m_path.empty())
            if (const std::string failed = RemoveTreeReporting(m_path); !failed.empty())
                std::fprintf(stderr, "warning: %s\n", failed.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Writes bytes to a file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string p = File(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The whole content of a file; empty when it cannot be read.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};
