/*
 * Keeps the backup options in range, moves them between the settings file and memory, and runs the
 * dialog that edits them. The dialog holds the caller's options by reference and fills the view
 * from them on Attach; only OK changes them. The cache size travels apart from the other values,
 * as text, so that it can be checked before it is accepted. Attach has to come first, because the
 * other handlers use the view without a check.
 */
#include "tools/disc/fennicor/BackupOptions.h"

#include <algorithm>
#include <cstdlib>

#include "tools/framework/forms/DiscCopySettings.h"
#include "tools/framework/forms/ReadRetry.h"

namespace Quorvex {

namespace {

constexpr const char* kSection = SettingsKeys::kMainSection;

} // namespace

int LimitedCacheMB(long megabytes)
{
    // Clamping happens in long, before the narrowing cast: 5000 gives 1024 and -3 gives 0.
    return static_cast<int>(std::clamp(megabytes, 0L, static_cast<long>(kMaxCacheMB)));
}

std::int32_t CacheBytes(int cacheMB)
{
    // Limited once more, so the product fits 32 bits: at most 1024 * 1048576 = 1073741824.
    return LimitedCacheMB(cacheMB) * 1048576;
}

BackupOptions ReadBackupOptions(const TSettingsFile& settings)
{
    using namespace DiscCopyKeys;
    BackupOptions options;
    options.cacheMB = LimitedCacheMB(settings.ReadInteger(kSection, kCacheSize, 80));
    ReadRetryKeys(settings, options);
    options.lowestSpeed = settings.ReadBool(kSection, kLowRead, false);
    options.fullCapacity = settings.ReadBool(kSection, kFullCapacity, true);
    return options;
}

void WriteBackupOptions(TSettingsFile& settings, const BackupOptions& options)
{
    using namespace DiscCopyKeys;
    settings.WriteBool(kSection, kLowRead, options.lowestSpeed);
    WriteReadRetryKeys(settings, options);
    settings.WriteBool(kSection, kFullCapacity, options.fullCapacity);
    settings.WriteInteger(kSection, kCacheSize, options.cacheMB);
}

Tfrm_BackupOptions::Tfrm_BackupOptions(FormServices& services, BackupOptions& options)
    : m_services(services), m_options(options)
{
}

std::map<std::string, std::string> Tfrm_BackupOptions::Texts(const FormServices& services)
{
    static constexpr NamedText kTexts[] = {
        {"frm_Options", {"v2.3.3", "Options", "Options"}},
        {"chk_FullCapacity", {"v18.0", "FullCapacity", "Backup full capacity"}},
        {"chk_Lowest", {"v18.0", "LowRead", "Use lowest read speed"}},
        {"lbl_Cache", {"v6.0", "CacheMB", "Cache size (MB):"}},
    };
    return TranslatedTexts(services, {kTexts, kOptionsButtonTexts, kReadRetryTexts});
}

void Tfrm_BackupOptions::Attach(IBackupOptionsView& view)
{
    m_view = &view;
    view.SetTexts(Texts(m_services));
    view.SetValues(m_options);
    view.SetCacheText(std::to_string(m_options.cacheMB));
    RetryToggled();
}

void Tfrm_BackupOptions::RetryToggled()
{
    // Reads the box back from the view, so it has to run after SetValues.
    m_view->SetRetryCountsEnabled(m_view->Values().retry);
}

void Tfrm_BackupOptions::DefaultClicked()
{
    // Only the view receives the defaults; m_options and the settings file wait for OK.
    const BackupOptions defaults;
    m_view->SetValues(defaults);
    m_view->SetCacheText(std::to_string(defaults.cacheMB));
    RetryToggled();
}

void Tfrm_BackupOptions::OkClicked()
{
    const BackupOptions shown = m_view->Values();
    m_options.retry = shown.retry;
    m_options.blank = shown.blank;
    m_options.hardwareRetry = shown.hardwareRetry;
    m_options.softwareRetry = shown.softwareRetry;
    m_options.fullCapacity = shown.fullCapacity;
    const std::string cache = m_view->CacheText();
    char* end = nullptr;
    const long megabytes = std::strtol(cache.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "80MB" leaves end at the "M" and is
    // refused. An empty text would leave end at the terminator and pass as 0, hence its own test.
    // A number too big for long saturates and is limited below.
    if (cache.empty() || *end != '\0') {
        // The dialog stays open; nothing is stored.
        m_services.messages.Show("'" + cache + "' is not a valid integer value", MessageKind::Error,
                                 MessageButtons::Ok);
        return;
    }
    m_options.cacheMB = LimitedCacheMB(megabytes);
    m_options.lowestSpeed = shown.lowestSpeed;
    TSettingsFile settings(m_services.settingsPath);
    settings.Load();
    WriteBackupOptions(settings, m_options);
    settings.Save();
    m_view->Close();
}

void Tfrm_BackupOptions::CancelClicked()
{
    m_view->Close();
}

} // namespace Quorvex
