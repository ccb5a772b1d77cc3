#pragma once

#include "engine/api/dialogs/DialogEngine.h"
#include "engine/api/dialogs/DialogView.h"

namespace RavIZA::Dialogs {

// The several-devices dialog: picks the set of burn devices. Closes with 0
// after OK, 138 otherwise.
class MultiDevicePresenter : public DialogPresenter {
public:
    static constexpr int kTemplate = 112;
    static constexpr int kList = 1044;

    explicit MultiDevicePresenter(IDialogEngine& engine) : m_engine(engine) { m_result = 138; }

    int Template() const override { return kTemplate; }
    void Shown() override;
    void Clicked(int id) override;
    void SelectionChanged(int id) override;
    void CloseRequested() override;
    std::u16string Localized(const std::u16string& caption) override;

private:
    IDialogEngine& m_engine;
    std::vector<std::u16string> m_devices;
};

} // namespace RavIZA::Dialogs
