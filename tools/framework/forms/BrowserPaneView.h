// What the browsers' windows (a folder tree beside the list of one folder)
// show alike, and the dialogs both open; each tool's interfaces derive from
// these and add their own.
#pragma once

#include <string>
#include <vector>

#include "tools/framework/forms/BrowserWindowSettings.h"
#include "tools/framework/forms/EntryPropertiesForm.h"
#include "tools/framework/forms/ExtractForm.h"
#include "tools/framework/forms/SessionEntryList.h"
#include "tools/framework/forms/VerifyForm.h"

namespace Quorvex {

class IBrowserPaneView {
public:
    virtual ~IBrowserPaneView() = default;
    // Selects and expands the node of those captions below the root (none:
    // the root), without reporting it back.
    virtual void SelectTreeNode(const std::vector<std::string>& path) = 0;
    virtual void SetEntries(const std::vector<SessionEntry>& entries) = 0;
    virtual void SetCurrentEntry(int index) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetTotals(const std::string& text) = 0;
    virtual void SetEnabled(const std::string& name, bool enabled) = 0;
    virtual bool Enabled(const std::string& name) const = 0;
    virtual void SetSortArrow(int column, bool descending) = 0;
    // The loading panel while an image, the disc or a session is read.
    virtual void ShowLoading(const std::string& text, bool shown) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void ApplyWindowSettings(const BrowserWindowSettings& settings) = 0;
    virtual BrowserWindowState WindowState() const = 0;
};

class IBrowserDialogs {
public:
    virtual ~IBrowserDialogs() = default;
    virtual void RunExtract(Tfrm_ExtractAudio& form) = 0;
    virtual void RunVerify(Tfrm_Verify& form) = 0;
    virtual void RunProperties(Tfrm_EntryProperties& form) = 0;
};

} // namespace Quorvex
