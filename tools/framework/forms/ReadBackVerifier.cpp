#include "tools/framework/forms/ReadBackVerifier.h"

#include <algorithm>
#include <filesystem>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

namespace {

void ListFolder(TQuorvexSDK& sdk, const std::string& folder, std::vector<ReadBackVerifier::File>& files)
{
    TFileEntryArray entries;
    if (!sdk.LoadDirectory(Utf8ToUtf16(folder), entries))
        return;
    for (const TFileEntry& entry : entries) {
        const std::string name = Utf16ToUtf8(entry.FileName);
        if (name == "." || name == "..")
            continue;
        const std::string path = (folder == "\\" ? std::string("\\") : folder + "\\") + name;
        if (entry.Attrib.Contains(ftDirectory))
            ListFolder(sdk, path, files);
        else
            files.push_back({path, entry.FileSize});
    }
}

} // namespace

ReadBackVerifier::ReadBackVerifier(TQuorvexSDK& sdk, std::string scratchFolder, Handlers handlers)
    : m_sdk(sdk), m_scratch(std::move(scratchFolder)), m_handlers(std::move(handlers))
{
}

ReadBackVerifier::~ReadBackVerifier()
{
    m_sdk.Events().OnJobDone.Set(nullptr);
}

std::vector<ReadBackVerifier::File> ReadBackVerifier::ListLastSession(TQuorvexSDK& sdk, int device)
{
    sdk.SetReadDevice(device);
    sdk.GetMediumInformation(0);
    sdk.SetDiskSession(std::max(1, static_cast<int>(sdk.MediumInformation().LastSession)));
    std::vector<File> files;
    ListFolder(sdk, "\\", files);
    return files;
}

void ReadBackVerifier::Start(std::vector<File> files)
{
    m_files = std::move(files);
    m_next = 0;
    m_running = true;
    m_stopping = false;
    m_sdk.Events().OnJobDone.Set([this](TQuorvexSDK&) { FileRead(); });
    Next();
}

void ReadBackVerifier::Stop()
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    if (m_reading)
        m_sdk.Abort();
    else
        Finish();
}

// Starts the next file that has bytes to read; files that hold none, or
// whose read cannot start, are reported at once.
void ReadBackVerifier::Next()
{
    while (m_running && !m_stopping && m_next < m_files.size()) {
        const File& file = m_files[m_next];
        if (m_handlers.started)
            m_handlers.started(file);
        if (file.size <= 0) {
            ++m_next;
            if (m_handlers.checked)
                m_handlers.checked(file, 0);
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_scratch, ignored);
        MakeFolder(m_scratch);
        if (m_sdk.ImportFile(Utf8ToUtf16(file.path), Utf8ToUtf16(m_scratch))) {
            m_reading = true;
            return;
        }
        ++m_next;
        if (m_handlers.checked)
            m_handlers.checked(file, 0);
    }
    if (m_running)
        Finish();
}

void ReadBackVerifier::FileRead()
{
    if (!m_reading)
        return;
    m_reading = false;
    const File file = m_files[m_next++];
    const std::string name = file.path.substr(file.path.rfind('\\') + 1);
    std::error_code missing, ignored;
    const auto copied = std::filesystem::file_size(m_scratch + "/" + name, missing);
    std::filesystem::remove_all(m_scratch, ignored);
    if (!m_stopping && m_handlers.checked)
        m_handlers.checked(file, missing ? 0 : static_cast<std::int64_t>(copied));
    if (m_stopping)
        Finish();
    else
        Next();
}

void ReadBackVerifier::Finish()
{
    m_running = m_reading = false;
    m_sdk.Events().OnJobDone.Set(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_scratch, ignored);
    if (m_handlers.finished)
        m_handlers.finished();
}

} // namespace Quorvex
