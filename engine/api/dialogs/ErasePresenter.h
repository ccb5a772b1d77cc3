/*
 * Declares the presenter of the erase dialog, which is driven by a view on one side and by engine
 * events on the other. The event interface is inherited privately, so outside code cannot use the
 * presenter as an event listener; it passes itself to the engine when shown.
 */
#pragma once

#include <atomic>
#include <thread>

#include "engine/api/dialogs/DeviceChoice.h"
#include "engine/api/dialogs/DialogEngine.h"
#include "engine/api/dialogs/DialogView.h"

namespace RavIZA::Dialogs {

// The erase dialog: pick a recorder, erase fast or completely, watch the
// progress. It cannot be closed while the erase runs.
class ErasePresenter : public DialogPresenter, private IDialogEvents {
public:
    static constexpr int kTemplate = 100;
    static constexpr int kEject = 999;
    static constexpr int kProgress = 1001;
    static constexpr int kStatus = 1002;
    static constexpr int kFast = 1003;
    static constexpr int kComplete = 1004;
    static constexpr int kRescan = 1045;
    // Equals 100 percent on the scale OnProgress uses, 100 * 10 + 30.
    static constexpr int kProgressEnd = 1030;

    ErasePresenter(IDialogEngine& engine, std::u16string caption);
    ~ErasePresenter() override;

    int Template() const override { return kTemplate; }
    void Shown() override;
    void Clicked(int id) override;
    void SelectionChanged(int id) override;
    void CloseRequested() override;
    std::u16string Localized(const std::u16string& caption) override;

    bool Running() const { return m_running; }

private:
    void StartErase(bool fast);
    void EnableControls(bool enabled);
    void OnProgress(float percent, float deviceBuffer, double bytesWritten, double bytesTotal) override;
    void OnEraseDone(const std::u16string& errorText) override;

    IDialogEngine& m_engine;
    std::u16string m_caption;
    DeviceChoice m_devices;
    // A plain bool is enough because it changes only on the GUI thread; the worker and the event
    // handlers reach it through Post.
    bool m_running = false;
    std::thread m_worker;
};

} // namespace RavIZA::Dialogs
