// What the browsers' windows (a folder tree beside the list of one folder)
// show alike; each tool's view interface derives from it and adds its tree.
#pragma once

#include <string>
#include <vector>

#include "tools/framework/forms/BrowserWindowSettings.h"
#include "tools/framework/forms/SessionEntryList.h"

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

} // namespace Quorvex
