/*
 * Lets the user pick which writers burn together and brings the engine's set in line with the
 * choice. Shown fills the list from the engine and marks the devices already in use, and
 * SelectionChanged lets OK be pressed only while a row is selected. Clicked then adds and removes
 * devices before closing. List rows are indexes into m_devices, so that vector must not change
 * while the dialog is open.
 */
#include "engine/api/dialogs/MultiDevicePresenter.h"

#include <algorithm>

#include "engine/api/dialogs/CaptionTable.h"
#include "engine/api/dialogs/DeviceChoice.h"
#include "engine/support/errors/EngineErrors.h"

namespace RavIZA::Dialogs {

void MultiDevicePresenter::Shown()
{
    IDialogView& view = *View();
    view.SetCaption(m_engine.Text(772));
    view.SetText(kIdCancel, m_engine.Text(737));
    m_devices = m_engine.WriterDevices();
    view.SetItems(kList, m_devices);
    const std::vector<std::u16string> chosen = m_engine.BurnDevices();
    std::vector<int> rows;
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        if (std::any_of(chosen.begin(), chosen.end(), [&](const auto& c) { return SameDevice(c, m_devices[i]); }))
            rows.push_back(static_cast<int>(i));
    view.SelectRows(kList, rows);
    // Called by hand so that OK has the right state from the start, whether or not setting the
    // selection raises an event.
    SelectionChanged(kList);
}

void MultiDevicePresenter::SelectionChanged(int id)
{
    if (id == kList)
        View()->SetEnabled(kIdOk, !View()->SelectedRows(kList).empty());
}

void MultiDevicePresenter::Clicked(int id)
{
    if (id == kIdCancel)
        return CloseRequested();
    if (id != kIdOk)
        return;
    const std::vector<int> rows = View()->SelectedRows(kList);
    if (rows.empty())
        return;
    // Adding first keeps the set of burn devices from ever being empty.
    std::vector<bool> selected(m_devices.size(), false);
    // Turns row numbers into one flag per device, ignoring rows outside the list: with three
    // devices, rows {0, 2} give {true, false, true}. The two loops below then split the devices by
    // flag.
    for (const int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < m_devices.size())
            selected[static_cast<std::size_t>(row)] = true;
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        if (selected[i])
            m_engine.AddBurnDevice(m_devices[i]);
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        if (!selected[i])
            m_engine.RemoveBurnDevice(m_devices[i]);
    CloseWith(ErrNone);
}

void MultiDevicePresenter::CloseRequested()
{
    CloseWith(ErrAbortedByUser);
}

std::u16string MultiDevicePresenter::Localized(const std::u16string& caption)
{
    return LocalizeCaption(caption, [this](int code) { return m_engine.Text(code); });
}

} // namespace RavIZA::Dialogs
