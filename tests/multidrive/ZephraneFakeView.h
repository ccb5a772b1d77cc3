// A Zephrane window view that keeps what its presenter showed.
#pragma once

#include "tools/zephrane/ZephraneMain.h"

#include <map>
#include <string>
#include <vector>

namespace ZephraneFakes {

// One list row as last shown. No view call changes checked after AddRow; a test that wants a row
// left out clears it in rows directly.
struct ViewRow {
    std::string caption;
    bool checked = true;
    std::string status;
    bool red = false;
};

// Calls overwrite public fields and the getters hand the same fields back, so a test plays the
// user by assigning image or ejectAfterBurn before a click, then reads the outcome from rows.
// Nothing is locked, so calls and reads belong on one thread.
class FakeView : public Zephrane::IZephraneView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void ApplyTheme(const std::string& file) override { theme = file; }
    void ApplyIcons(Quorvex::IconSet) override {}
    void SetTexts(const std::map<std::string, std::string>& all) override { texts = all; }
    void AddRow(const std::string& text) override { rows.push_back({text, true, "", false}); }
    int RowCount() const override { return int(rows.size()); }
    // at() throws on a row that was never added, and a row of -1 turns into a huge index, so a
    // wrong row number can't pass unnoticed.
    bool RowChecked(int row) const override { return rows.at(size_t(row)).checked; }
    void SetRowStatus(int row, const std::string& text, bool failed) override
    {
        rows.at(size_t(row)).status = text;
        rows.at(size_t(row)).red = failed;
    }
    std::string ImagePath() const override { return image; }
    void SetImagePath(const std::string& path) override { image = path; }
    bool EjectAfterBurn() const override { return ejectAfterBurn; }
    void SetEjectAfterBurn(bool on) override { ejectAfterBurn = on; }
    bool UseAspi() const override { return aspi; }
    void SetUseAspi(bool on) override { aspi = on; }
    void EnableControls(bool on, bool cancel) override
    {
        enabled = on;
        cancelEnabled = cancel;
    }
    void ShowScanning(const std::string& text) override { scanning = text; }
    // An empty scanning text stands for no scan on show.
    void EndScanning() override { scanning.clear(); }
    void Close() override { ++closed; }

    std::string caption, theme, image, scanning;
    std::map<std::string, std::string> texts;
    std::vector<ViewRow> rows;
    bool ejectAfterBurn = false, aspi = false, enabled = true, cancelEnabled = false;
    // A count rather than a flag, so a second close can be told from the first.
    int closed = 0;
};

} // namespace ZephraneFakes
