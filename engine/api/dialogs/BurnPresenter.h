#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/api/dialogs/DeviceChoice.h"
#include "engine/api/dialogs/DialogEngine.h"
#include "engine/api/dialogs/DialogView.h"
#include "engine/api/dialogs/MediumWatch.h"
#include "engine/api/dialogs/RemainingTime.h"
#include "engine/api/dialogs/SettingsPages.h"

namespace RavIZA::Dialogs {

// The burn dialog: the project's settings pages, the recorder, the burn
// with its progress and times, further copies, a real burn after a
// successful simulation, verification and the engine log. Work that may
// wait on a drive runs on a worker thread; engine events and the worker's
// results come back through the dialog's event queue.
class BurnPresenter : public DialogPresenter, private IDialogEvents {
public:
    static constexpr int kTemplate = 101;
    static constexpr int kWriteBar = 1001;
    static constexpr int kStatus = 1002;
    static constexpr int kAbort = 1005;
    static constexpr int kBurn = 1006;
    static constexpr int kShowSettings = 1007;
    static constexpr int kSheet = 1008;
    static constexpr int kWritten = 1022;
    static constexpr int kRemaining = 1023;
    static constexpr int kElapsed = 1028;
    static constexpr int kBufferBar = 1031;
    static constexpr int kSaveLog = 1043;
    static constexpr int kRescan = 1045;
    static constexpr int kBarEnd = 1030;
    // The copies counter's value that means "no further copies".
    static constexpr int kNoMoreCopies = 99;

    struct Settings {
        bool autoRun = false;
        bool openSettings = false;
        bool viewSettings = false;
        std::u16string caption{};
        std::u16string imagePath{}; // empty: burn the current project
    };
    // A clock in milliseconds, the short waits between copies and the pace
    // at which the burn devices are watched for a disc; tests replace them.
    struct Timing {
        std::function<std::int64_t()> nowMs;
        std::function<void(int)> waitMs;
        MediumWatch::Pace mediumWatch;
    };

    BurnPresenter(IDialogEngine& engine, Settings settings, Timing timing = {});
    ~BurnPresenter() override;

    int Template() const override { return kTemplate; }
    std::vector<int> PageTemplates() const override;
    void Shown() override;
    void Clicked(int id) override;
    void SelectionChanged(int id) override;
    void PageClicked(int page, int id) override;
    void PageSelectionChanged(int page, int id) override;
    void DroppedDown(int page, int id) override;
    void CloseRequested() override;
    std::u16string Localized(const std::u16string& caption) override;

    bool Running() const { return m_running; }
    int CopiesMade() const { return m_copies; }

private:
    void InitPages();
    void StartBurn();
    ProjectOptions CollectOptions();
    void RunWorker(ProjectOptions options);
    int StartNextCopy();
    void JobEnded(bool failed);
    void FinishRun();
    void EnableControls(bool enabled);
    void ShowAbort(bool shown, bool enabled);
    void Abort();
    void WatchMedium();
    void WatchDevices(std::vector<std::u16string> devices);
    // A disc arrived in or left a burn device: the medium page reads the
    // project's settings again.
    void MediumChanged();

    void OnProgress(float percent, float deviceBuffer, double bytesWritten, double bytesTotal) override;
    void OnFinalize() override;
    void OnBurnDone(const std::u16string& errorText) override;
    void OnJobDone() override;
    void OnAudioDecodeDone(const std::u16string& errorText) override;
    void OnInfoText(const std::u16string& text) override;
    void OnStartVerify() override;
    void OnVerifyFile(const std::u16string& fileName) override;

    IDialogEngine& m_engine;
    Settings m_settings;
    Timing m_timing;
    DeviceChoice m_devices;
    MediumSettings m_medium;
    GeneralSettings m_general;
    BurningSettings m_burning;
    CompressionSettings m_compression;
    UdfSettings m_udf;
    bool m_compressionShown = false;
    bool m_udfShown = false;

    ProjectOptions m_options{};
    bool m_running = false;
    bool m_imageDevice = false;
    int m_simulations = 0;
    bool m_verifying = false;
    bool m_jobEnded = false;
    bool m_runFailed = false;
    int m_copies = 0;
    std::int64_t m_startMs = 0;
    RemainingTime m_remaining;
    std::thread m_worker;
    std::mutex m_watchedLock;
    std::vector<std::u16string> m_watched;
    // Last: it calls back into the members above until it stops.
    MediumWatch m_mediumWatch;
};

} // namespace RavIZA::Dialogs
