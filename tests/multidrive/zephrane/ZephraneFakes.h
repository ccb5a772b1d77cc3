// Fakes of Zephrane's window: a component whose scans, operations and
// end events the test drives, and a view that keeps what it was shown.
#pragma once

#include "tools/multidrive/CDFiles.h"
#include "tools/multidrive/zephrane/ZephraneMain.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ZephraneFakes {

// Stands in for one recorder component. Nothing finishes by itself: the calls for a burn, erase,
// eject or abort only record that they were made, and the test ends an operation by calling
// onWrite or onErase. A scan answers from the two drive lists the test fills beforehand.
class FakeComponent : public Zephrane::IRecorderComponent {
public:
    bool InitializeASPI(bool noInternalAspi) override
    {
        scans.push_back(noInternalAspi);
        // With noInternalAspi set the scan sees aspiDrives, without it passThroughDrives. The
        // chosen list is copied, so names and count stay those of the last scan, and an empty list
        // makes the scan report false.
        listed = noInternalAspi ? aspiDrives : passThroughDrives;
        return !listed.empty();
    }
    uint16_t DeviceCount() const override { return uint16_t(listed.size()); }
    std::string GetDeviceName(uint8_t index) const override { return index < listed.size() ? listed[index] : ""; }
    bool SelectDevice(uint8_t index) override
    {
        // Recorded even when the index is out of range and the call returns false.
        selected = index;
        return index < listed.size();
    }
    bool EjectMedium(bool) override
    {
        ++ejects;
        return true;
    }
    bool Ustavel(bool quick) override
    {
        erases.push_back(quick);
        return true;
    }
    bool BurnISOImage(const std::string& path) override
    {
        // The path is kept before the answer is given, so a refused start shows up here too.
        burned.push_back(path);
        return burnStarts;
    }
    void AbortOperation() override { ++aborts; }
    uint16_t ComponentStatus() const override { return status; }
    uint32_t ImageSize() const override { return imageBlocks; }
    uint32_t BlocksWritten() const override { return written; }
    // Reading the text also clears it, so a second call returns an empty string until the test
    // sets errorText again.
    std::string ErrorString() override { return std::exchange(errorText, ""); }
    void SetDoneHandlers(Zephrane::DoneHandler writeDone, Zephrane::DoneHandler eraseDone) override
    {
        onWrite = std::move(writeDone);
        onErase = std::move(eraseDone);
    }

    std::vector<std::string> passThroughDrives, aspiDrives, listed;
    std::vector<bool> scans; // the NoInternalASPI of each scan
    // Stays -1 until SelectDevice is called, which tells an unused component from one bound to
    // device 0.
    int selected = -1;
    int ejects = 0, aborts = 0;
    std::vector<bool> erases;
    std::vector<std::string> burned;
    bool burnStarts = true;
    uint16_t status = Multidrive::csIdle;
    uint32_t imageBlocks = 0, written = 0;
    std::string errorText;
    // The handlers the presenter registered. The tests pass true for a failed operation and false
    // for a successful one.
    Zephrane::DoneHandler onWrite, onErase;
};

struct ViewRow {
    std::string caption;
    bool checked = true;
    std::string status;
    bool red = false;
};

// Holds the window's state in plain fields. A test plays the user by writing rows, image or the
// two boxes, and reads the same fields to see what the presenter showed.
class FakeView : public Zephrane::IZephraneView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void ApplyTheme(const std::string& file) override { theme = file; }
    void ApplyIcons(Quorvex::IconSet) override {}
    void SetTexts(const std::map<std::string, std::string>& all) override { texts = all; }
    void AddRow(const std::string& text) override { rows.push_back({text, true, "", false}); }
    int RowCount() const override { return int(rows.size()); }
    // at() throws for a row that does not exist, and a negative row turns into a huge index, so a
    // wrong row number fails the test instead of reading stray memory.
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
    // An empty scanning text therefore means that no scan notice is showing.
    void EndScanning() override { scanning.clear(); }
    void Close() override { ++closed; }

    std::string caption, theme, image, scanning;
    std::map<std::string, std::string> texts;
    std::vector<ViewRow> rows;
    bool ejectAfterBurn = false, aspi = false, enabled = true, cancelEnabled = false;
    int closed = 0;
};

} // namespace ZephraneFakes
