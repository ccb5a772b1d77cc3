/*
 * Answers the dialogs' requests by calling the exported operations and the engine object's own
 * services. Most methods pass their arguments on and return the engine's code unchanged. Event
 * hooking is the part with state: a dialog hooks itself when it opens and must unhook before it
 * goes away, with the destructor as the last resort.
 */
#pragma once

#include "engine/api/Orbisk.h"
#include "engine/api/dialogs/DialogEngine.h"

namespace RavIZA::Dialogs {

// The engine object as its dialogs see it: the same exported operations a
// host calls, the engine's texts, and its event registrations.
class ExportDialogEngine : public IDialogEngine {
public:
    // Keeps a reference, so the engine must outlive this object; even the destructor still uses
    // it.
    explicit ExportDialogEngine(Orbisk& engine) : m_engine(engine) {}
    ~ExportDialogEngine() override;

    std::u16string Text(int code) override;
    std::vector<std::u16string> WriterDevices() override;
    std::vector<std::u16string> BurnDevices() override;
    int SetBurnDevice(const std::u16string& name) override;
    int AddBurnDevice(const std::u16string& name) override;
    int RemoveBurnDevice(const std::u16string& name) override;
    int RescanDevices() override;
    std::optional<bool> MediumReady(const std::u16string& device) override;
    // Replaces the vector's contents; on an error code the vector comes back empty.
    int PossibleBurnSpeeds(std::vector<SpeedEntry>& speeds) override;
    int GetBurnSpeed(int32_t& kbPerSec) override;
    int SetBurnSpeed(int32_t kbPerSec) override;
    int ProjectType(int32_t& type) override;
    int GetOptions(ProjectOptions& options) override;
    int SetOptions(const ProjectOptions& options) override;
    int GetCompressEncrypt(CompressEncryptInfo& info) override;
    int SetCompressEncrypt(const CompressEncryptInfo& info) override;
    int GetUDFOptions(UDFOptionsEx& options) override;
    int SetUDFOptions(UDFOptionsEx& options) override;
    int SetImageFilePath(const std::u16string& path) override;
    int Erase(bool fast, bool eject) override;
    int Prepare() override;
    int Burn() override;
    int BurnImage(const std::u16string& imagePath, const ProjectOptions& options) override;
    int Abort() override;
    int SaveLog(const std::u16string& path) override;
    // On success errorText is left untouched, so callers should look at the returned pointer or
    // the code first.
    std::unique_ptr<Media::ITagProvider> CreateTagProvider(int& code, std::u16string& errorText) override;
    std::unique_ptr<Media::IMatchParam> CreateMatchParam(int device) override;
    int32_t KeepNetworkTags(std::unique_ptr<Media::DatabaseEntry> entry) override;
    void Log(const std::u16string& text) override;
    void HookEvents(IDialogEvents* dialog) override;

private:
    Orbisk& m_engine;
    // Tells whether this object holds the events; it makes a repeated hook or unhook do nothing.
    bool m_hooked = false;
};

} // namespace RavIZA::Dialogs
