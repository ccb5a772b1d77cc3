// Export of a recorded disc for outside checkers: its user data as plain
// 2048-byte sectors, or for CD raw 2352-byte sectors, alone or as BIN+CUE.
#include "platform/recorder/CdSector.h"
#include "platform/recorder/RecorderCore.h"
#include "platform/recorder/SoftwareRecorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Platform {

namespace {

struct FileCloser {
    // unique_ptr skips its deleter for a null pointer, so the test matters just for direct calls.
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes beside the target and renames at the end, so a failed export
// leaves no file that looks complete.
class AtomicFile {
public:
    // m_temp is built from m_path, not from the moved-out argument, so m_path has to stay declared
    // before m_temp.
    explicit AtomicFile(std::string path) : m_path(std::move(path)), m_temp(m_path + ".part") {}
    ~AtomicFile()
    {
        // m_file is still set only if Commit was not reached. Commit releases it, so a finished
        // export is not deleted here. The handle is closed before its file is removed.
        if (m_file) {
            m_file.reset();
            std::remove(m_temp.c_str());
        }
    }
    bool Open(std::string& error)
    {
        m_file.reset(std::fopen(m_temp.c_str(), "wb"));
        if (!m_file)
            error = "cannot create " + m_temp + ": " + std::strerror(errno);
        return m_file != nullptr;
    }
    // With an item size of 1, fwrite returns the number of bytes written, so a short write shows
    // up as a smaller count and fails the export.
    bool Put(const void* p, size_t n, std::string& error)
    {
        if (std::fwrite(p, 1, n, m_file.get()) == n)
            return true;
        error = "cannot write " + m_temp + ": " + std::strerror(errno);
        return false;
    }
    bool Commit(std::string& error)
    {
        // Both results are taken before either is tested, so the handle is closed even when the
        // flush fails. fclose can itself report a late write error, and release() keeps the
        // destructor from closing the handle a second time.
        const bool flushed = std::fflush(m_file.get()) == 0;
        const bool closed = std::fclose(m_file.release()) == 0;
        if (!flushed || !closed || std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
            error = "cannot finish " + m_path + ": " + std::strerror(errno);
            std::remove(m_temp.c_str());
            return false;
        }
        return true;
    }

private:
    std::string m_path, m_temp;
    File m_file;
};

std::string BaseName(const std::string& path)
{
    // "out/disc.bin" gives "disc.bin"; a path without a slash is returned whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool RecorderCore::Export(const ExportRequest& request, std::string& error)
{
    if (!m_disc.Present() || m_trayOpen) {
        error = "no disc loaded";
        return false;
    }
    const bool cd = m_disc.Traits().family == MediumFamily::Cd;
    if (request.format != ExportFormat::UserData && !cd) {
        error = "raw sectors exist only on CD media";
        return false;
    }
    if (request.path.empty()) {
        error = "no export path";
        return false;
    }
    // The range is half-open: first is exported, end is not. Overwritable media take their end
    // from the recorded extent instead of ReadableEnd().
    uint32_t first = 0, end = m_disc.ReadableEnd();
    if (m_disc.Overwritable())
        end = m_disc.extent;
    std::vector<TrackRecord> tracks;
    // Session 0 stands for the whole disc. The tracks kept here also drive the audio check and the
    // cue sheet, so both see just the chosen session.
    for (const auto& t : m_disc.tracks)
        if (request.session == 0 || t.session == request.session)
            tracks.push_back(t);
    if (request.session != 0) {
        if (tracks.empty()) {
            error = "no session " + std::to_string(request.session) + " on the disc";
            return false;
        }
        first = tracks.front().start - tracks.front().pregap;
        // A closed track counts with its full size, an open one just with what has been recorded
        // so far.
        end = tracks.back().start + (tracks.back().closed ? tracks.back().size : tracks.back().recorded);
    }
    if (end <= first) {
        error = "nothing recorded to export";
        return false;
    }
    // Checked before the image is opened, so a refused request creates no temporary file.
    if (request.format == ExportFormat::UserData)
        for (const auto& t : tracks)
            if (!t.IsData()) {
                error = "audio tracks have no 2048-byte user data";
                return false;
            }

    // For BIN+CUE the request names the sheet, and the image takes the same name: "a/disc.cue"
    // gives "a/disc.bin". The other formats write straight to the requested path.
    const std::string imagePath = request.format == ExportFormat::BinCue
                                      ? request.path.substr(0, request.path.rfind('.')) + ".bin"
                                      : request.path;
    AtomicFile image(imagePath);
    if (!image.Open(error))
        return false;
    constexpr uint32_t kChunk = 256;
    const bool raw = request.format != ExportFormat::UserData;
    std::vector<uint8_t> in(size_t(kChunk) * m_store.Stride());
    std::vector<uint8_t> out(size_t(kChunk) * (raw ? CdSector::kRawBytes : 2048));
    for (uint32_t at = first; at < end; at += kChunk) {
        // The last chunk may be short: 300 sectors go out as 256 and then 44.
        const uint32_t n = std::min(kChunk, end - at);
        if (!m_store.Read(at, n, in.data())) {
            error = "cannot read the backing file";
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* src = in.data() + size_t(i) * m_store.Stride();
            if (!raw) {
                // A 2048-byte store holds plain user data. Otherwise the sector is raw, and byte
                // 15, the mode byte after 12 sync and 3 address bytes, tells where the user data
                // starts.
                const uint32_t offset = m_store.Stride() == 2048 ? 0 : CdSector::UserDataOffset(src[15]);
                std::memcpy(out.data() + size_t(i) * 2048, src + offset, 2048);
            } else if (m_store.Stride() == CdSector::kRawBytes) {
                std::memcpy(out.data() + size_t(i) * CdSector::kRawBytes, src, CdSector::kRawBytes);
            } else {
                // The store has just the user data here, so the raw sector is built around it. The
                // sector's disc address goes in, not its place in the file, because a raw header
                // carries the address.
                CdSector::BuildMode1(static_cast<int32_t>(at + i), src, out.data() + size_t(i) * CdSector::kRawBytes);
            }
        }
        if (!image.Put(out.data(), size_t(n) * (raw ? CdSector::kRawBytes : 2048), error))
            return false;
    }
    if (request.format == ExportFormat::BinCue) {
        std::string cue;
        if (m_disc.mcn.size() == 13)
            cue += "CATALOG " + m_disc.mcn + "\r\n";
        // Just the file name goes in, so the sheet and its image can be moved together.
        cue += "FILE \"" + BaseName(imagePath) + "\" BINARY\r\n";
        for (const auto& t : tracks) {
            char line[64];
            const char* mode = !t.IsData() ? "AUDIO" : t.dataMode == 2 ? "MODE2/2352" : "MODE1/2352";
            std::snprintf(line, sizeof line, "  TRACK %02u %s\r\n", unsigned(t.number), mode);
            cue += line;
            if (t.isrc.size() == 12)
                cue += "    ISRC " + t.isrc + "\r\n";
            // A pregap before the exported range (the first track's) is not in the file.
            if (t.pregap && t.start >= first + t.pregap)
                cue += "    INDEX 00 " + MSFString(t.start - t.pregap - first) + "\r\n";
            // Index times count from the start of the image, not of the disc. With first = 11400,
            // a track starting at 11550 gets its INDEX 01 at frame 150.
            cue += "    INDEX 01 " + MSFString(t.start - first) + "\r\n";
        }
        AtomicFile sheet(request.path);
        if (!sheet.Open(error) || !sheet.Put(cue.data(), cue.size(), error))
            return false;
        // The image gets its final name before the sheet does, so a sheet is not put in place when
        // its image could not be finished.
        if (!image.Commit(error))
            return false;
        return sheet.Commit(error);
    }
    return image.Commit(error);
}

} // namespace Platform
