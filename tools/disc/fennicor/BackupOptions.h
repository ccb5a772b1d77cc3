// The disc-to-image tool's reading options (read errors, capacity, speed,
// cache) and the dialog that edits and stores them. The read-error keys are
// the disc copier's, LowRead the ripper's, so each tool sees the other's
// change.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

struct BackupOptions {
    bool retry = true;
    bool blank = false;
    // Retry-count list indexes: the count is the index + 1.
    int hardwareRetry = 1;
    int softwareRetry = 1;
    bool fullCapacity = true;
    bool lowestSpeed = false;
    int cacheMB = 80;
};

// The cache reaches the engine as a signed 32-bit byte count: the dialog's
// range keeps it far below the overflow.
inline constexpr int kMaxCacheMB = 1024;
// A cache size of any source (typed, stored by an older version) within
// 0..kMaxCacheMB.
int LimitedCacheMB(long megabytes);
// The cache size in bytes as the engine takes it.
std::int32_t CacheBytes(int cacheMB);

BackupOptions ReadBackupOptions(const TSettingsFile& settings);
// Writes the seven keys in the dialog's order.
void WriteBackupOptions(TSettingsFile& settings, const BackupOptions& options);

class IBackupOptionsView {
public:
    virtual ~IBackupOptionsView() = default;
    // Translated texts by object name ("frm_Options", "chk_Retry", ...).
    virtual void SetTexts(const std::map<std::string, std::string>& texts) = 0;
    // Every control but the cache field, which shows cacheText.
    virtual void SetValues(const BackupOptions& values) = 0;
    virtual BackupOptions Values() const = 0;
    virtual void SetCacheText(const std::string& text) = 0;
    virtual std::string CacheText() const = 0;
    virtual void SetRetryCountsEnabled(bool enabled) = 0;
    virtual void Close() = 0;
};

class Tfrm_BackupOptions {
public:
    // Edits options in place on OK and stores them in the services'
    // settings file.
    Tfrm_BackupOptions(FormServices& services, BackupOptions& options);

    void Attach(IBackupOptionsView& view);
    void RetryToggled();
    void DefaultClicked();
    void OkClicked();
    void CancelClicked();

    static std::map<std::string, std::string> Texts(const FormServices& services);

private:
    FormServices& m_services;
    BackupOptions& m_options;
    IBackupOptionsView* m_view = nullptr;
};

} // namespace Quorvex
