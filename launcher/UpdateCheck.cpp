/*
 * Fetches a version text after the launcher's first show and offers a newer one in a dialog. One
 * timer's tick hands the fetch to a worker; when that has ended, a second timer opens the dialog.
 * m_newVersion carries the result between these steps and stays empty unless a newer version was
 * read, which is why a failed fetch shows nothing. Tfrm_Update fills the dialog and reports its
 * check box whichever button is pressed.
 */
#include "launcher/UpdateCheck.h"

#include <charconv>

#include "tools/framework/ProductInfo.h"

namespace Launcher {

namespace {

std::optional<int> ParseNumber(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that doesn't fit, so "4b" leaves stop before end and
    // is refused; a number too large for int sets error.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::pair<int, int>> ParseVersion(const std::string& text)
{
    // Split at the first point: "19.4.1" leaves "4.1" as the minor part, which ParseNumber
    // refuses.
    const auto point = text.find('.');
    if (point == std::string::npos)
        return std::nullopt;
    const auto major = ParseNumber(text.substr(0, point));
    const auto minor = ParseNumber(text.substr(point + 1));
    if (!major || !minor)
        return std::nullopt;
    return std::pair{*major, *minor};
}

bool IsNewerVersion(const std::string& remote, const std::string& own)
{
    const auto theirs = ParseVersion(remote);
    const auto ours = ParseVersion(own);
    // Pairs compare the major number first, so 20.0 is newer than 19.10. If either text can't be
    // parsed, the answer is false.
    return theirs && ours && *theirs > *ours;
}

UpdateCheck::UpdateCheck(Quorvex::FormServices& services, std::function<void(const std::string&)> showDialog,
                         std::shared_ptr<IHttpFetch> fetch, std::string address)
    : m_services(services), m_showDialog(std::move(showDialog)), m_address(std::move(address)),
      m_update(std::move(fetch))
{
    m_fetchTimer = services.timers.Create(10, true, [this] { StartFetch(); });
    m_dialogTimer = services.timers.Create(100, true, [this] {
        // Stopped before the dialog opens, so a further tick can't open a second one.
        m_dialogTimer->Stop();
        m_showDialog(m_newVersion);
    });
}

void UpdateCheck::FirstShown(bool checkForUpdates)
{
    if (checkForUpdates)
        m_fetchTimer->Start();
}

void UpdateCheck::StartFetch()
{
    // Once per start of the launcher.
    m_fetchTimer->Stop();
    WebDataItem item;
    item.URL = m_address;
    m_update.Data = {item};
    // Both callbacks are set before the collecting starts, since it runs on a worker and reports
    // through them.
    m_update.OnData = [this](int, const std::string& data) { CheckUpdateVersion(data); };
    m_update.OnCollectDone = [this] { FetchEnded(); };
    m_update.ThreadCollectData(m_services.workers);
}

void UpdateCheck::CheckUpdateVersion(const std::string& data)
{
    if (!data.empty() && IsNewerVersion(data, Quorvex::kProductVersion))
        m_newVersion = data;
}

void UpdateCheck::FetchEnded()
{
    // The dialog's timer is started here, on the GUI thread.
    if (!m_newVersion.empty())
        m_dialogTimer->Start();
}

Tfrm_Update::Tfrm_Update(Quorvex::FormServices& services, std::string newVersion,
                         std::function<void(bool)> setCheckForUpdates)
    : m_services(services), m_newVersion(std::move(newVersion)), m_setCheckForUpdates(std::move(setCheckForUpdates))
{
}

void Tfrm_Update::Attach(IUpdateView& view)
{
    // Finish uses this pointer, so Attach must come before either click and the view must outlive
    // them.
    m_view = &view;
    view.SetCaption(m_services.Translate("v2.2.3", "Update", "Update"));
    view.SetMessage(m_services.Translate("v2.2.3", "Available", "An update is available:"));
    view.SetMedia(std::string(Quorvex::kProductTitle) + " " + m_newVersion);
    view.SetDownload("\r" + m_services.Translate("v3.0", "Download", "Would you like to download new version?"));
    view.SetDontCheckText(m_services.Translate("v3.0", "DontCheck", "Don't check for updates"));
    view.SetButtonTexts(m_services.Translate("v2.2.3", "Yes", "Yes"), m_services.Translate("v2.2.3", "No", "No"));
}

void Tfrm_Update::OkClicked()
{
    m_services.system.OpenWithDesktop(Quorvex::kProductHomePage);
    Finish();
}

void Tfrm_Update::CancelClicked()
{
    Finish();
}

void Tfrm_Update::Finish()
{
    // The box says "don't check", so its state is inverted: ticked passes false.
    m_setCheckForUpdates(!m_view->DontCheckChecked());
    m_view->Close();
}

} // namespace Launcher
