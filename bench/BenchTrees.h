#pragma once

// Source trees shared by the image build benchmarks, made once per run in
// a scratch folder removed at exit.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

namespace fs = std::filesystem;

struct Scratch {
    Scratch()
    {
        std::string templ = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (mkdtemp(templ.data()))
            path = templ;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

inline Scratch& Work()
{
    static Scratch scratch;
    return scratch;
}

inline void WriteSmallFile(const fs::path& p, std::size_t size)
{
    static const std::string bytes(4096, 'k');
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (write(fd, bytes.data(), size) < 0)
            std::perror("write");
        close(fd);
    }
}

// 100,000 small files in 1,000 folders (ten groups of a hundred).
inline const fs::path& WideTree()
{
    static const fs::path root = [] {
        const fs::path r = Work().path / "wide";
        for (int group = 0; group < 10; ++group)
            for (int folder = 0; folder < 100; ++folder) {
                const fs::path dir = r / ("group " + std::to_string(group)) / ("folder " + std::to_string(folder));
                fs::create_directories(dir);
                for (int file = 0; file < 100; ++file)
                    WriteSmallFile(dir / ("file " + std::to_string(file) + ".dat"),
                                   static_cast<std::size_t>(100 + (file * 37 + folder) % 3000));
            }
        // Let write-back of the new tree finish before anything is timed.
        sync();
        return r;
    }();
    return root;
}

inline double ChildCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace bench
