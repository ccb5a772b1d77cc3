#pragma once

#include <string>
#include <vector>

#include "engine/api/dialogs/DialogEngine.h"
#include "engine/api/dialogs/DialogView.h"

namespace RavIZA::Dialogs {

// The device box of the erase and burn dialogs: the writers, the current
// burn device selected (matched by its drive letter), and "Multiple
// devices" last when there is more than one writer.
class DeviceChoice {
public:
    static constexpr int kBox = 1000;

    explicit DeviceChoice(IDialogEngine& engine) : m_engine(engine) {}

    void Fill(IDialogView& view);
    // Acts on the box's new selection: a device becomes the burn device
    // (the status shows the result), "Multiple devices" opens the
    // several-devices dialog. Returns the status text.
    std::u16string Choose(IDialogView& view);
    // The chosen entry's name; empty for "Multiple devices" or none.
    std::u16string ChosenName(IDialogView& view) const;

private:
    IDialogEngine& m_engine;
    std::vector<std::u16string> m_names;
    bool m_multipleEntry = false;
};

// Two devices are the same when their first two characters (the drive
// letter and its colon) are.
bool SameDevice(const std::u16string& a, const std::u16string& b);

} // namespace RavIZA::Dialogs
