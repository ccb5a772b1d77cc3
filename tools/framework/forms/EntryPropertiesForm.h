// The image tools' properties window of one list entry: name, type,
// source, size and date, all read-only, with the desktop's large icon.
#pragma once

#include <string>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/SessionEntryList.h"

namespace Quorvex {

class IEntryPropertiesView : public ICaptionedView {
public:
    // Labels in order: type, source, size, modified; then the OK button.
    virtual void SetTexts(const std::string& type, const std::string& source, const std::string& size,
                          const std::string& modified, const std::string& ok) = 0;
    virtual void SetFields(const std::string& name, const std::string& type, const std::string& source,
                           const std::string& size, const std::string& modified) = 0;
    // The icon the desktop shows for a name (looked up, never opened).
    virtual void SetIconFor(const std::string& name, bool folder) = 0;
    virtual void Close() = 0;
};

class Tfrm_EntryProperties {
public:
    Tfrm_EntryProperties(FormServices& services, const SessionEntry& entry, const SizeUnits& units,
                         const NumberFormat& format = {});

    bool IsFolder() const { return m_isFolder; }
    void Attach(IEntryPropertiesView& view);
    void Shown();
    void OkClicked();

private:
    FormServices& m_services;
    IEntryPropertiesView* m_view = nullptr;
    std::string m_name, m_type, m_source, m_size, m_modified;
    bool m_isFolder = false;
};

} // namespace Quorvex
