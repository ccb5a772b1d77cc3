// Reads the files of a burnt disc back through the drive, one after the
// other: each file is copied out by the engine into a scratch folder and
// the copy's size compared with the size the disc lists. It runs on the
// engine's job events, so the GUI thread never waits for a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quorvex {

class TQuorvexSDK;

class ReadBackVerifier {
public:
    struct File {
        std::string path; // on the disc, "\"-separated from the root
        std::int64_t size = 0;
    };

    struct Handlers {
        // Before a file is read.
        std::function<void(const File&)> started;
        // After it was read: the bytes that came back (0 when none did).
        std::function<void(const File&, std::int64_t read)> checked;
        // After the last file, or after Stop.
        std::function<void()> finished;
    };

    ReadBackVerifier(TQuorvexSDK& sdk, std::string scratchFolder, Handlers handlers);
    ~ReadBackVerifier();
    ReadBackVerifier(const ReadBackVerifier&) = delete;
    ReadBackVerifier& operator=(const ReadBackVerifier&) = delete;

    // Every file of the read device's last session, depth first in the
    // order the disc lists them; makes that session the one read.
    static std::vector<File> ListLastSession(TQuorvexSDK& sdk, int device);

    void Start(std::vector<File> files);
    // Ends the run after the file being read; finished follows.
    void Stop();
    bool Running() const { return m_running; }

private:
    void Next();
    void FileRead();
    void Finish();

    TQuorvexSDK& m_sdk;
    std::string m_scratch;
    Handlers m_handlers;
    std::vector<File> m_files;
    std::size_t m_next = 0;
    bool m_running = false, m_reading = false, m_stopping = false;
};

} // namespace Quorvex
