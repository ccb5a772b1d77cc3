#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/api/dialogs/DialogEngine.h"
#include "engine/api/dialogs/DialogView.h"

namespace RavIZA::Dialogs {

// Looks the disc in a device up over CDDB and lets the user pick one of
// the matching entries. Result: 0 with the chosen entry, the provider's
// error code, 177 when the disc cannot be described, 138 when the user
// left without an entry.
class NetworkTagsPresenter : public DialogPresenter {
public:
    static constexpr int kTemplate = 3500;
    static constexpr int kStatus = 3501;
    static constexpr int kOk = 3502;
    static constexpr int kExit = 3503;
    static constexpr int kList = 3504;
    static constexpr int kLabel = 1052;

    // How far the lookup got; Exit acts on it.
    enum Stage : int { kStarted = 1, kProviderMade = 2, kQuerying = 3, kMatchesShown = 4 };

    NetworkTagsPresenter(IDialogEngine& engine, int device);
    ~NetworkTagsPresenter() override;

    int Template() const override { return kTemplate; }
    void Shown() override;
    void Clicked(int id) override;
    void CloseRequested() override;
    std::u16string Localized(const std::u16string& caption) override;

    // The entry chosen with OK (once); null otherwise.
    std::unique_ptr<Media::DatabaseEntry> TakeEntry();
    // The chosen entry with its row's number from 1; empty before OK.
    const Media::IndexedDatabaseEntry& Chosen() const { return m_chosen; }
    int CurrentStage() const;

private:
    // What the lookup thread shares with the dialog; it outlives the dialog
    // when Exit leaves a query running.
    struct Lookup {
        std::mutex lock;
        DialogPresenter* owner = nullptr;
        std::atomic<int> stage{0};
        std::atomic<bool> ended{false};
        std::atomic<int> code{0};
        std::unique_ptr<Media::ITagProvider> provider;
        std::vector<std::unique_ptr<Media::IMatch>> matches;

        void Send(std::function<void()> event);
    };

    void Run(const std::shared_ptr<Lookup>& lookup);
    void Fail(int statusCode, const std::u16string& value);
    void ShowMatches();
    void Fetch();

    IDialogEngine& m_engine;
    int m_device;
    std::shared_ptr<Lookup> m_lookup;
    std::thread m_worker;
    Media::IndexedDatabaseEntry m_chosen;
};

} // namespace RavIZA::Dialogs
