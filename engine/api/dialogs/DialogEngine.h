// What the engine's own dialogs ask of the engine: texts, devices, options,
// jobs and the title lookup, and the events they take over from the host
// while they are open. The engine object answers through the exports
// (ExportDialogEngine); tests answer with a scripted engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/cddb/TagProviders.h"
#include "engine/support/public/kestrom.h"

namespace RavIZA::Dialogs {

// The events a dialog listens to while it is open. The host's own callback
// for the event has already been called; these run on the event thread
// (or a job's thread) and must only queue work for the GUI thread.
class IDialogEvents {
public:
    virtual void OnProgress(float percent, float deviceBuffer, double bytesWritten, double bytesTotal)
    {
        (void)percent;
        (void)deviceBuffer;
        (void)bytesWritten;
        (void)bytesTotal;
    }
    virtual void OnEraseDone(const std::u16string& errorText) { (void)errorText; }
    virtual void OnFinalize() {}
    virtual void OnBurnDone(const std::u16string& errorText) { (void)errorText; }
    virtual void OnJobDone() {}
    virtual void OnAudioDecodeDone(const std::u16string& errorText) { (void)errorText; }
    virtual void OnInfoText(const std::u16string& text) { (void)text; }
    virtual void OnStartVerify() {}
    virtual void OnVerifyFile(const std::u16string& fileName) { (void)fileName; }

protected:
    ~IDialogEvents() = default;
};

class IDialogEngine {
public:
    virtual ~IDialogEngine() = default;

    // The engine text of a code in the current language.
    virtual std::u16string Text(int code) = 0;

    // Devices.
    virtual std::vector<std::u16string> WriterDevices() = 0;
    virtual std::vector<std::u16string> BurnDevices() = 0;
    virtual int SetBurnDevice(const std::u16string& name) = 0;
    virtual int AddBurnDevice(const std::u16string& name) = 0;
    virtual int RemoveBurnDevice(const std::u16string& name) = 0;
    virtual int RescanDevices() = 0;
    // Whether a disc is ready in the device; nothing while that cannot be
    // told (a job holds the device, the device is gone).
    virtual std::optional<bool> MediumReady(const std::u16string& device) = 0;
    virtual int PossibleBurnSpeeds(std::vector<SpeedEntry>& speeds) = 0;
    virtual int GetBurnSpeed(int32_t& kbPerSec) = 0;
    virtual int SetBurnSpeed(int32_t kbPerSec) = 0;

    // The current project's settings.
    virtual int ProjectType(int32_t& type) = 0;
    virtual int GetOptions(ProjectOptions& options) = 0;
    virtual int SetOptions(const ProjectOptions& options) = 0;
    virtual int GetCompressEncrypt(CompressEncryptInfo& info) = 0;
    virtual int SetCompressEncrypt(const CompressEncryptInfo& info) = 0;
    virtual int GetUDFOptions(UDFOptionsEx& options) = 0;
    virtual int SetUDFOptions(UDFOptionsEx& options) = 0;
    virtual int SetImageFilePath(const std::u16string& path) = 0;

    // Jobs; each returns once the job has started.
    virtual int Erase(bool fast, bool eject) = 0;
    virtual int Prepare() = 0;
    virtual int Burn() = 0;
    virtual int BurnImage(const std::u16string& imagePath, const ProjectOptions& options) = 0;
    virtual int Abort() = 0;
    virtual int SaveLog(const std::u16string& path) = 0;

    // Title lookup: a provider (null and the provider error's code and
    // text on failure), the disc in a device, and the entry kept by handle.
    virtual std::unique_ptr<Media::ITagProvider> CreateTagProvider(int& code, std::u16string& errorText) = 0;
    virtual std::unique_ptr<Media::IMatchParam> CreateMatchParam(int device) = 0;
    virtual int32_t KeepNetworkTags(std::unique_ptr<Media::DatabaseEntry> entry) = 0;
    virtual void Log(const std::u16string& text) = 0;

    // Takes the events over for the dialog (null gives them back).
    virtual void HookEvents(IDialogEvents* dialog) = 0;
};

// The code of a provider error's kind as the dialogs answer it.
int TagErrorCode(int kind);

// A text with its first "%s" or "%ls" replaced by a value.
std::u16string FillText(const std::u16string& pattern, const std::u16string& value);

} // namespace RavIZA::Dialogs
