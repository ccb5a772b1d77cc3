// Draviko's options dialog: the six burn switches, the engine cache and
// the number of copies of the next run.
#pragma once

#include <map>
#include <string>

#include "tools/framework/forms/FormServices.h"
#include "tools/image/draviko/DravikoSettings.h"

namespace Quorvex {

class IDravikoOptionsView {
public:
    virtual ~IDravikoOptionsView() = default;
    // Check boxes by object name: chk_Lowest, chk_Finalize, chk_Eject,
    // chk_Verify, chk_BurnProof, chk_OPC.
    virtual void SetChecked(const std::string& box, bool checked) = 0;
    virtual bool Checked(const std::string& box) const = 0;
    virtual void SetCache(int megabytes) = 0;
    // The text of the cache and copies boxes as typed.
    virtual std::string CacheText() const = 0;
    virtual void SetCopies(int copies) = 0;
    virtual std::string CopiesText() const = 0;
    virtual void Close() = 0;
};

class Tfrm_DravikoOptions {
public:
    // options: the main window's values, changed on OK.
    Tfrm_DravikoOptions(FormServices& services, DravikoOptions& options);

    // Translated texts by object name, the caption under "".
    std::map<std::string, std::string> Texts() const;

    void Attach(IDravikoOptionsView& view);
    void DefaultClicked();
    // False, with an error box, when a number box does not hold a number;
    // the values taken before it stay set and nothing is written.
    bool OkClicked();
    void CancelClicked();

private:
    FormServices& m_services;
    DravikoOptions& m_options;
    IDravikoOptionsView* m_view = nullptr;
};

} // namespace Quorvex
