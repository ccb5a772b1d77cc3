// Reads the files of a disc back, one after the other. Through the engine:
// each file is read by its verify job, which reports a file whose sectors
// the drive does not deliver (the engine's file reader gives zeros for
// them, so a copy of the file would look whole); this runs on the engine's
// job events. From a mounted disc: each file is read through the system's file
// system in 1024-byte reads on a worker. Either way the GUI thread never
// waits for a file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quorvex {

class TQuorvexSDK;
class IWorkers;
class IWorker;

class ReadBackVerifier {
public:
    struct File {
        std::string path; // on the disc, "\"-separated from the root
        std::int64_t size = 0;
        std::string mounted; // where a mounted disc's file is on the system
    };

    struct Handlers {
        // Before a file is read.
        std::function<void(const File&)> started;
        // After it was read: the bytes that came back whole (0 when the
        // engine found the file unreadable, -1 when a mounted file could
        // not be opened). The size is the
        // one found when the file was opened.
        std::function<void(const File&, std::int64_t read)> checked;
        // After the last file, or after Stop.
        std::function<void()> finished;
    };

    explicit ReadBackVerifier(TQuorvexSDK& sdk, Handlers handlers);
    // Reads the files below the folder where the disc is mounted.
    ReadBackVerifier(IWorkers& workers, std::string mountPoint, Handlers handlers);
    ~ReadBackVerifier();
    ReadBackVerifier(const ReadBackVerifier&) = delete;
    ReadBackVerifier& operator=(const ReadBackVerifier&) = delete;

    // Every file of the read device's last session, depth first in the
    // order the disc lists them; makes that session the one read.
    static std::vector<File> ListLastSession(TQuorvexSDK& sdk, int device);
    // Every file below a mounted disc's folder, depth first in the order
    // the system lists them, as paths on the disc; a folder that cannot
    // be listed is skipped.
    static std::vector<File> ListMounted(const std::string& mountPoint);
    // The bytes a file gives in reads of kReadBlock until one gives none or
    // the size it had when opened (size) is reached; -1 when it cannot be
    // opened.
    static std::int64_t ReadMountedFile(const std::string& path, std::int64_t& size);
    static constexpr std::size_t kReadBlock = 1024;

    void Start(std::vector<File> files);
    // Ends the run after the file being read; finished follows.
    void Stop();
    // Ends the run once the file being read has been read to its end and
    // reported.
    void StopAfterThisFile();
    bool Running() const { return m_running; }

private:
    void Next();
    bool StartEngineRead(const File& file);
    void StartMountedRead(const File& file);
    void FileRead();
    void Finish();

    TQuorvexSDK* m_sdk = nullptr;
    IWorkers* m_workers = nullptr;
    std::unique_ptr<IWorker> m_worker;
    std::string m_mountPoint;
    Handlers m_handlers;
    std::vector<File> m_files;
    std::size_t m_next = 0;
    std::int64_t m_mountedRead = 0;
    bool m_running = false, m_reading = false, m_stopping = false, m_stopAfterFile = false;
    bool m_fileFailed = false;
};

} // namespace Quorvex
