/*
 * Records what the engine reports during a job so that a test can check it afterwards. Each event
 * handler takes the one mutex and appends its arguments to a list or raises a counter, while
 * GetText, the logger and the raw-data source supply what the test set up beforehand. Each list
 * keeps the order of its own calls, but the order between different lists is not recorded. The
 * fields are public and read without the lock, so the threads that report events must have
 * finished first.
 */
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/support/host/CallBacks.h"

// Stands in for the engine's event dispatcher: records every event and
// answers texts from a table ("" for unknown codes). Safe to call from
// several threads.
class FakeCallBacks : public CallBacks {
public:
    // SetProgress fills this by position, so the fields must stay in the order of its arguments;
    // swapping two floats would still compile.
    struct Progress {
        float done, deviceBuffer, cache;
        double bytesDone, bytesTotal;
    };
    struct RemovedFile {
        KString fullPath, folderPath, sourcePath;
    };
    struct DebugLine {
        KString text;
        int level;
    };
    struct VerifyError {
        KString fileName, errorText;
    };
    struct VerifySector {
        double sector, count;
        int good;
    };

    KString GetText(int code) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = texts.find(code);
        // An unknown code gives an empty string. find is used instead of operator[], which would
        // add an entry to the test's table on each miss.
        return found == texts.end() ? KString() : found->second;
    }
    void SetProgress(float done, float deviceBuffer, float cache, double bytesDone, double bytesTotal) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        progress.push_back({done, deviceBuffer, cache, bytesDone, bytesTotal});
    }
    void OnBurnDone(const KString& errorText) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        burnDone.push_back(errorText);
    }
    void OnFinalize() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++finalizeCount;
    }
    void OnAudioDecodeDone(const KString& fileName, int errorCode) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        decodeDone.emplace_back(fileName, errorCode);
    }
    void OnBurnFile(const KString& name) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        burnFiles.push_back(name);
    }
    void OnInfoText(const KString& text, int level) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Shares the DebugLine type but keeps texts of any level, unlike LogDebugMessage.
        infoTexts.push_back({text, level});
    }
    void OnRemoveFile(const KString& fullPath, const KString& folderPath, const KString& sourcePath) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        removedFiles.push_back({fullPath, folderPath, sourcePath});
    }
    void OnStartVerify() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++startVerifyCount;
    }
    void OnVerifyFile(const KString& fileName) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        verifyFiles.push_back(fileName);
    }
    void OnVerifyError(const KString& fileName, const KString& errorText) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        verifyErrors.push_back({fileName, errorText});
    }
    void OnVerifySector(double sector, double count, int good) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        verifySectors.push_back({sector, count, good});
    }
    void OnVerifyDone(int errorCount) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        verifyDone.push_back(errorCount);
    }
    void OnEraseDone(const KString& errorText) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        eraseDone.push_back(errorText);
    }
    void LogDebugMessage(const KString& text, int level) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Lines above level 50 are dropped: 50 is still recorded, 51 is not.
        if (level <= 50)
            debugLines.push_back({text, level});
    }
    KLogger* GetLogger() override { return logger; }
    // An empty std::function converts to false, so a test has a raw-data source only once it
    // assigns one.
    bool HasRawDataSource() override { return static_cast<bool>(rawData); }
    std::int32_t ReadRawData(std::int32_t lba, void* buffer, std::int32_t bytes, std::int32_t& read) override
    {
        // Calling an empty std::function throws std::bad_function_call, so HasRawDataSource has to
        // be asked first. The mutex is not held here, so the source may itself call the event
        // handlers, but it must cope with calls from several threads on its own.
        return rawData(lba, buffer, bytes, read);
    }

    // Filled by the test; read after the code under test has finished.
    std::map<int, KString> texts;
    // Not owned: the test keeps the logger alive while it is in use. Without one, GetLogger
    // returns null.
    KLogger* logger = nullptr;
    // The host's RAW-data source; empty for none.
    std::function<std::int32_t(std::int32_t lba, void* buffer, std::int32_t bytes, std::int32_t& read)> rawData;
    std::vector<Progress> progress;
    std::vector<KString> burnDone;
    int finalizeCount = 0;
    std::vector<KString> burnFiles;
    std::vector<std::pair<KString, int>> decodeDone; // file, code
    std::vector<DebugLine> infoTexts;
    std::vector<RemovedFile> removedFiles;
    std::vector<DebugLine> debugLines;
    int startVerifyCount = 0;
    std::vector<KString> verifyFiles;
    std::vector<VerifyError> verifyErrors;
    std::vector<VerifySector> verifySectors;
    std::vector<int> verifyDone;
    std::vector<KString> eraseDone;

private:
    // Not recursive, so a handler must not call another handler while it holds the lock.
    std::mutex m_mutex;
};
