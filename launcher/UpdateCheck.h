// The launcher's update check: once per start, when "Check for updates" is
// on, the version file is fetched on a worker; a newer version than the
// suite's own is offered in the update dialog. Every failure is silent.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "launcher/web/WebData.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/forms/FormServices.h"

namespace Launcher {

// "major.minor", two decimal integers and nothing else.
std::optional<std::pair<int, int>> ParseVersion(const std::string& text);
// Numbers, not texts, are compared: 19.10 is newer than 19.4.
bool IsNewerVersion(const std::string& remote, const std::string& own);

class UpdateCheck {
public:
    // showDialog runs on the GUI thread with the newer version's text.
    UpdateCheck(Quorvex::FormServices& services, std::function<void(const std::string&)> showDialog,
                std::shared_ptr<IHttpFetch> fetch = nullptr, std::string address = Quorvex::kProductUpdateFile);

    // The main window's first show.
    void FirstShown(bool checkForUpdates);

private:
    void StartFetch();
    // Fetch thread: touches nothing but m_newVersion.
    void CheckUpdateVersion(const std::string& data);
    void FetchEnded();

    Quorvex::FormServices& m_services;
    std::function<void(const std::string&)> m_showDialog;
    std::string m_address;
    std::unique_ptr<Quorvex::ITimer> m_fetchTimer;
    std::unique_ptr<Quorvex::ITimer> m_dialogTimer;
    // Written by the fetch thread, read on the GUI thread once it ended.
    std::string m_newVersion;
    // Last, so it is stopped and waited for before the rest goes.
    WebData m_update;
};

// What the update dialog shows and reports.
class IUpdateView {
public:
    virtual ~IUpdateView() = default;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetMedia(const std::string& text) = 0;
    virtual void SetDownload(const std::string& text) = 0;
    virtual void SetDontCheckText(const std::string& text) = 0;
    virtual void SetButtonTexts(const std::string& yes, const std::string& no) = 0;
    virtual bool DontCheckChecked() const = 0;
    virtual void Close() = 0;
};

class Tfrm_Update {
public:
    // setCheckForUpdates receives the new state of "Check for updates".
    Tfrm_Update(Quorvex::FormServices& services, std::string newVersion, std::function<void(bool)> setCheckForUpdates);

    void Attach(IUpdateView& view);
    // Yes: the web site in the user's browser.
    void OkClicked();
    void CancelClicked();

private:
    void Finish();

    Quorvex::FormServices& m_services;
    std::string m_newVersion;
    std::function<void(bool)> m_setCheckForUpdates;
    IUpdateView* m_view = nullptr;
};

} // namespace Launcher
