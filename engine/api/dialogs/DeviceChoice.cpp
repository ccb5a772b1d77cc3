/*
 * Fills the device box and turns its selection into the engine's burn device. m_names keeps the
 * writers in box order, so a box index is also an index into it, and the entry for several
 * devices, when present, sits one past its end; Fill must run before a selection is read.
 */
#include "engine/api/dialogs/DeviceChoice.h"

#include "engine/api/dialogs/MultiDevicePresenter.h"
#include "engine/support/errors/EngineErrors.h"

namespace RavIZA::Dialogs {

bool SameDevice(const std::u16string& a, const std::u16string& b)
{
    // A name shorter than two characters matches nothing, not even itself.
    return a.size() >= 2 && b.size() >= 2 && a.compare(0, 2, b, 0, 2) == 0;
}

void DeviceChoice::Fill(IDialogView& view)
{
    m_names = m_engine.WriterDevices();
    const std::vector<std::u16string> burners = m_engine.BurnDevices();
    std::vector<std::u16string> items = m_names;
    int selected = -1;
    for (std::size_t i = 0; i < m_names.size() && !burners.empty(); ++i)
        if (selected < 0 && SameDevice(m_names[i], burners.front()))
            selected = static_cast<int>(i);
    m_multipleEntry = m_names.size() > 1;
    if (m_multipleEntry) {
        items.push_back(m_engine.Text(773));
        // With two writers the extra entry has index 2, and it replaces the single match found
        // above.
        if (burners.size() > 1)
            selected = static_cast<int>(items.size()) - 1;
    }
    view.SetItems(kBox, items);
    view.Select(kBox, selected);
}

std::u16string DeviceChoice::ChosenName(IDialogView& view) const
{
    const int index = view.Selected(kBox);
    if (index < 0 || static_cast<std::size_t>(index) >= m_names.size())
        return {};
    return m_names[static_cast<std::size_t>(index)];
}

std::u16string DeviceChoice::Choose(IDialogView& view)
{
    const int index = view.Selected(kBox);
    if (m_multipleEntry && index == static_cast<int>(m_names.size())) {
        MultiDevicePresenter several(m_engine);
        view.RunNested(several);
        // The nested dialog works on the same engine, so the box is filled again from its current
        // devices.
        Fill(view);
        return m_engine.Text(701);
    }
    const std::u16string name = ChosenName(view);
    if (name.empty())
        return m_engine.Text(701);
    const int code = m_engine.SetBurnDevice(name);
    return m_engine.Text(code == ErrNone ? 701 : code);
}

} // namespace RavIZA::Dialogs
