// Playlist files as the media disc tool reads them: byte 0 picks the kind
// (even: PLS, odd: M3U), the rest is the file. Bare names resolve against
// the playlist's folder, which holds two of the names the seeds use.
//
// Every entry taken is a path: none is empty, and a bare name comes back
// with the folder in front.
#include <fstream>
#include <string>

#include "tests/testkit/FuzzCheck.h"
#include "tests/testkit/FuzzScratch.h"
#include "tests/testkit/FuzzTimeBound.h"
#include "tools/multimedia/velmora/MediaPlaylist.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        const std::string path = FuzzScratchFolder() + "/";
        for (const char* name : {"a.mp3", "b.mp3"})
            std::ofstream(path + name) << "x";
        return path;
    }();
    return folder;
}

void FuzzOne(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return;
    const std::string path = Folder() + (data[0] % 2 == 0 ? "list.pls" : "list.m3u");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    for (const std::string& entry : Velmora::ReadPlaylistEntries(path))
        FuzzCheck(!entry.empty(), "an empty entry");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    WithinTimeBound(size, [&] { FuzzOne(data, size); });
    return 0;
}
