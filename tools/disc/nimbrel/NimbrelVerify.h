// Nimbrel's read-back window: reads every file of the disc in the chosen
// drive and reports each file that cannot be read to its end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/ReadBackVerifier.h"

namespace Quorvex {

class TMainFormContract;

// The names of Nimbrel's own read-back window, apart from the image
// browser's verify form.
namespace Nimbrel {

// One unreadable file of the result list.
struct VerifyResultRow {
    std::string name;
    std::string folder; // "E:\folder\" with its trailing backslash
    std::string error;
    bool openFailed = false; // shown with the fixed error icon
};

class IVerifyView : public Quorvex::ICaptionedView {
public:
    // The captions of the name, size, files and errors labels and the button.
    virtual void SetLabels(const std::string& name, const std::string& size, const std::string& files,
                           const std::string& errors, const std::string& cancel) = 0;
    virtual void SetFile(const std::string& path) = 0;
    virtual void SetSize(const std::string& text) = 0;
    virtual void SetFilesCount(std::int64_t count) = 0;
    virtual void SetErrorCount(std::int64_t count) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void Close() = 0;
};

class Tfrm_Verify {
public:
    struct Results {
        std::function<void(const VerifyResultRow&)> unreadable;
        std::function<void(std::int64_t filesChecked)> checked;
    };

    Tfrm_Verify(TMainFormContract& main, Results results);
    ~Tfrm_Verify();

    void Attach(IVerifyView& view);
    void Shown();
    void CancelClicked();

    std::int64_t FilesChecked() const { return m_filesChecked; }
    std::int64_t ErrorCount() const { return m_errorCount; }
    bool Cancelled() const { return m_cancelled; }

private:
    void Walk();
    void Started(const ReadBackVerifier::File& file);
    void Checked(const ReadBackVerifier::File& file, std::int64_t read);

    TMainFormContract& m_main;
    Results m_results;
    IVerifyView* m_view = nullptr;
    std::unique_ptr<ITimer> m_timer;
    std::unique_ptr<ReadBackVerifier> m_verifier;
    std::string m_root; // "E:"
    std::int64_t m_filesChecked = 0, m_errorCount = 0;
    bool m_cancelled = false;
};

} // namespace Nimbrel

} // namespace Quorvex
