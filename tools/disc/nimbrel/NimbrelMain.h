// Nimbrel's main window: a drive box, Verify, and the list of the files of
// the disc that could not be read back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/disc/nimbrel/NimbrelVerify.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

// The tool's own window, shown modally.
class INimbrelForms : public IFormsRunner<Nimbrel::Tfrm_Verify> {};

// The window's place in korvane.ini, section "Verify".
struct NimbrelWindowSettings {
    std::optional<int> height;
    int width = 880;
    bool maximized = false;
    std::array<int, 3> columns{280, 250, 150};
};

class INimbrelView : public IToolMainView {
public:
    virtual void SetColumnTexts(const std::array<std::string, 3>& texts) = 0;
    virtual void SetRows(const std::vector<Nimbrel::VerifyResultRow>& rows) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void ShowSortArrow(int column, bool descending) = 0;
    virtual void ApplyWindowSettings(const NimbrelWindowSettings& settings) = 0;
    virtual NimbrelWindowSettings WindowState() const = 0;
};

namespace Nimbrel {

class Tfrm_Main : public TToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, INimbrelForms& nimbrelForms,
              std::string programFolder);

    // The desktop's entry of the program, for the progress shown while the
    // disc is read back.
    const TWin7TaskProgressBar& Taskbar() const { return *m_taskbar; }

    void Attach(INimbrelView& view);
    // The window is on screen: texts, then the start-up 10 ms later.
    void Shown();
    // The translated texts of the window's labels and buttons by object name.
    std::map<std::string, std::string> Texts() const;

    void DriveChanged(int index) override;
    void VerifyClicked();
    void NimbrelEjectClicked();
    void ColumnClicked(int column);
    // Saves the window's place; closing is never refused.
    void Closing();

    const std::vector<Nimbrel::VerifyResultRow>& Rows() const { return m_rows; }
    std::int64_t FilesChecked() const { return m_files; }

private:
    void BuildActionTable();
    void SortRows();

    INimbrelForms& m_nimbrelForms;
    INimbrelView* m_view = nullptr;
    std::unique_ptr<ITimer> m_startTimer;
    std::vector<Nimbrel::VerifyResultRow> m_rows;
    std::int64_t m_files = 0;
    int m_sortColumn = 0;
    bool m_sortReversed = false;
    std::string m_filesCheckedText, m_errorsText;
};

} // namespace Nimbrel

NimbrelWindowSettings ReadNimbrelWindowSettings(const TSettingsFile& settings);
void WriteNimbrelWindowSettings(TSettingsFile& settings, const NimbrelWindowSettings& state);

} // namespace Quorvex
