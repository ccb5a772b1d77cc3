/*
 * Reads the files of a written disc one after another and reports how many bytes of each could be
 * read, either through the engine's verify job or from a mounted folder on a worker. The
 * constructor chosen fixes the way: one sets the engine pointer, the other the workers. The caller
 * lists the files and hands them to Start; Next begins a read, its completion arrives in FileRead,
 * and that goes on to Next or to Finish. The index of the next file and the running, reading and
 * stopping flags carry the state between these callbacks.
 */
#include "tools/framework/forms/ReadBackVerifier.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

namespace {

std::string DiscChild(const std::string& folder, const std::string& name)
{
    // The root already ends in a backslash, so "\" and "a" give "\a", while "\a" and "b" give
    // "\a\b".
    return (folder == "\\" ? std::string("\\") : folder + "\\") + name;
}

void ListFolder(TQuorvexSDK& sdk, const std::string& folder, std::vector<ReadBackVerifier::File>& files)
{
    TFileEntryArray entries;
    // A folder that cannot be loaded adds nothing, and the walk goes on with its siblings.
    if (!sdk.LoadDirectory(Utf8ToUtf16(folder), entries))
        return;
    for (const TFileEntry& entry : entries) {
        const std::string name = Utf16ToUtf8(entry.FileName);
        if (name == "." || name == "..")
            continue;
        const std::string path = DiscChild(folder, name);
        if (entry.Attrib.Contains(ftDirectory))
            ListFolder(sdk, path, files);
        else
            files.push_back({path, entry.FileSize, {}});
    }
}

// Symbolic links are not followed: a link on the disc must not lead the
// walk outside it or round in a circle.
void ListMountedFolder(const std::string& local, const std::string& onDisc, std::vector<ReadBackVerifier::File>& files)
{
    DIR* folder = opendir(local.c_str());
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = local + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            // An entry that cannot be examined is still listed, with size 0, so that the later
            // read reports on it instead of the file silently dropping out.
            files.push_back({DiscChild(onDisc, name), 0, path});
            continue;
        }
        if (S_ISDIR(info.st_mode))
            ListMountedFolder(path, DiscChild(onDisc, name), files);
        else if (S_ISREG(info.st_mode))
            files.push_back({DiscChild(onDisc, name), static_cast<std::int64_t>(info.st_size), path});
    }
    closedir(folder);
}

} // namespace

ReadBackVerifier::ReadBackVerifier(TQuorvexSDK& sdk, Handlers handlers) : m_sdk(&sdk), m_handlers(std::move(handlers))
{
}

ReadBackVerifier::ReadBackVerifier(IWorkers& workers, std::string mountPoint, Handlers handlers)
    : m_workers(&workers), m_mountPoint(std::move(mountPoint)), m_handlers(std::move(handlers))
{
}

ReadBackVerifier::~ReadBackVerifier()
{
    // The worker is released first, while the members used by its completion callback still exist.
    // The engine's events are then cleared because their handlers hold this object's pointer.
    m_worker.reset();
    if (m_sdk) {
        m_sdk->Events().OnJobDone.Set(nullptr);
        m_sdk->Events().OnVerifyError.Set(nullptr);
    }
}

std::vector<ReadBackVerifier::File> ReadBackVerifier::ListLastSession(TQuorvexSDK& sdk, int device)
{
    sdk.SetReadDevice(device);
    sdk.GetMediumInformation(0);
    // The medium has to be queried before its last session is known. A reported 0 is raised to
    // session 1.
    sdk.SetDiskSession(std::max(1, static_cast<int>(sdk.MediumInformation().LastSession)));
    std::vector<File> files;
    ListFolder(sdk, "\\", files);
    return files;
}

std::vector<ReadBackVerifier::File> ReadBackVerifier::ListMounted(const std::string& mountPoint)
{
    std::vector<File> files;
    ListMountedFolder(mountPoint, "\\", files);
    return files;
}

// Returns the bytes read, or -1 when the file cannot be opened or examined, in which case size
// keeps the caller's value. Otherwise size becomes that of the open file, so a result below it
// means a short read.
std::int64_t ReadBackVerifier::ReadMountedFile(const std::string& path, std::int64_t& size)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return -1;
    }
    size = static_cast<std::int64_t>(info.st_size);
    std::int64_t total = 0;
    char block[kReadBlock];
    while (total < size) {
        const ssize_t got = read(fd, block, sizeof block);
        // A read interrupted by a signal is repeated, not taken for a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // a failing read ends the file as a short one
        total += got;
    }
    close(fd);
    return total;
}

void ReadBackVerifier::Start(std::vector<File> files)
{
    m_files = std::move(files);
    m_next = 0;
    m_running = true;
    m_stopping = m_stopAfterFile = false;
    if (m_sdk) {
        // A verify error only marks the current file; the job-done event that follows moves the
        // run on.
        m_sdk->Events().OnVerifyError.Set(
            [this](TQuorvexSDK&, const SdkString&, const SdkString&) { m_fileFailed = true; });
        m_sdk->Events().OnJobDone.Set([this](TQuorvexSDK&) { FileRead(); });
    }
    // An empty list finishes within this call, so the finished handler can run before Start
    // returns.
    Next();
}

void ReadBackVerifier::Stop()
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    // While a file is being read, Finish is left to FileRead. The engine is told to abort, but a
    // mounted read runs to its end. Between reads no completion is due, so the run finishes here.
    if (m_reading && m_sdk)
        m_sdk->Abort();
    else if (!m_reading)
        Finish();
}

void ReadBackVerifier::StopAfterThisFile()
{
    if (!m_running)
        return;
    // Unlike Stop, this lets the current read complete and its result reach the checked handler.
    m_stopAfterFile = true;
    if (!m_reading)
        Finish();
}

// Starts the next file that has bytes to read; files that hold none, or
// whose read cannot start, are reported at once.
void ReadBackVerifier::Next()
{
    while (m_running && !m_stopping && !m_stopAfterFile && m_next < m_files.size()) {
        File& file = m_files[m_next];
        if (m_handlers.started)
            m_handlers.started(file);
        if (m_workers) {
            // Mounted files go to the worker even at a listed size of 0: a result of 0 then means
            // an empty file and -1 one that could not be opened.
            StartMountedRead(file);
            return;
        }
        if (file.size > 0 && StartEngineRead(file))
            return;
        ++m_next;
        if (m_handlers.checked)
            m_handlers.checked(file, 0);
    }
    if (m_running)
        Finish();
}

bool ReadBackVerifier::StartEngineRead(const File& file)
{
    // Reset before the job starts, so that an error of the previous file is not charged to this
    // one.
    m_fileFailed = false;
    if (!m_sdk->VerifyFile(Utf8ToUtf16(file.path)))
        return false;
    m_reading = true;
    return true;
}

void ReadBackVerifier::StartMountedRead(const File& file)
{
    m_reading = true;
    m_mountedRead = 0;
    const std::string path = file.mounted;
    // The worker writes to shared values, not to this object's members; the completion callback
    // copies them over. They live as long as either callback does.
    auto size = std::make_shared<std::int64_t>(file.size);
    auto read = std::make_shared<std::int64_t>(0);
    m_worker = m_workers->Start([path, size, read] { *read = ReadMountedFile(path, *size); },
                                [this, size, read] {
                                    // The size found on opening replaces the listed one, so the
                                    // checked handler compares the bytes read with the current
                                    // size.
                                    m_files[m_next].size = *size;
                                    m_mountedRead = *read;
                                    FileRead();
                                });
}

void ReadBackVerifier::FileRead()
{
    // A job-done event that arrives with no read under way is ignored; it would otherwise count
    // off a file that was never read.
    if (!m_reading)
        return;
    m_reading = false;
    const File file = m_files[m_next++];
    std::int64_t read = m_mountedRead;
    // The engine gives no byte count, so a file counts as read in full or, after any verify error,
    // as 0 bytes.
    if (m_sdk)
        read = m_fileFailed ? 0 : file.size;
    // After Stop the file was perhaps read only in part, so no result is reported for it.
    if (!m_stopping && m_handlers.checked)
        m_handlers.checked(file, read);
    if (m_stopping || m_stopAfterFile)
        Finish();
    else
        Next();
}

void ReadBackVerifier::Finish()
{
    // A checked handler that calls Stop finishes the run at once, and FileRead then calls here
    // again; this check keeps the finished handler from running twice.
    if (!m_running)
        return;
    m_running = m_reading = false;
    if (m_sdk) {
        m_sdk->Events().OnJobDone.Set(nullptr);
        m_sdk->Events().OnVerifyError.Set(nullptr);
    }
    if (m_handlers.finished)
        m_handlers.finished();
}

} // namespace Quorvex
