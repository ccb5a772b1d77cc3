// The MPEG analyser over arbitrary file contents, with the full scan on
// (picture counts, pack map and scan points).
#include "engine/media/video/Mpeg2Analyzer.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("mpeg", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    static const KString path(("/proc/self/fd/" + std::to_string(fd)).c_str());
    CMPEG2Analyzer analyzer;
    MPEGStreamInfo info;
    MpegScanPoints points;
    MpegSectorMap map;
    analyzer.Analyze(path, &info, nullptr, nullptr, &points, &map);
    return 0;
}
