/*
 * Drives the window's three tabs from the chosen drive. Attach has to come first, then Shown,
 * which starts a timer whose callback does the start-up and selects the first drive. From there
 * DriveChanged does the work: it reads the disc through a form, then adds the write speed and the
 * drive's data. m_summary grows in that order and is what both the Summary tab and the clipboard
 * get.
 */
#include "tools/disc/lorvico/LorvicoMain.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/FormRunner.h"

namespace Quorvex {

Lorvico::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IClipboard& clipboard,
                              std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_clipboard(clipboard)
{
    BuildActionTable();
    m_startTimer = services.timers.Create(10, true, [this] {
        // Stopping the timer first makes the start-up run once for each Start. If it fails, or
        // finds no drives, no drive is selected here.
        m_startTimer->Stop();
        if (!StartUp(false) || DriveItems().empty())
            return;
        if (m_view)
            m_view->SetDriveItems(DriveItems(), 0);
        DriveChanged(0);
    });
}

// Keys only; the burning keys are there and do nothing.
void Lorvico::Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    AddReturnAndHelpKeys();
    table.Add({kRefresh, "", {"Captions3", "Refresh", "Refresh"}, "F5", "view-refresh", ActionPlace::MenuOnly, [this] {
                   RefreshClicked();
               }});
    table.Add({"Burn1", "", {"Menus", "Burn", "Burn"}, "Ctrl+B", "", ActionPlace::MenuOnly, {}});
    table.Add({kEject, "", {"Menus", "Eject", "Eject disc"}, "Ctrl+E", "", ActionPlace::MenuOnly, {}});
    table.Add({kErase, "", {"v2.3.0", "Erase", "Erase"}, "Ctrl+Del", "", ActionPlace::MenuOnly, {}});
}

void Lorvico::Tfrm_Main::Attach(ILorvicoMainView& view)
{
    // The view is kept as a plain pointer and not owned, so it has to stay alive for as long as
    // the presenter calls it.
    m_view = &view;
    AttachMainView(view);
    LoadSettings();
}

std::map<std::string, std::string> Lorvico::Tfrm_Main::Texts() const
{
    return {{"lbl_Write", T("v7.0", "Speed", "Speed") + ":"},      {"lbl_Drive", T("Menus", "Drive", "Drive") + ":"},
            {"tab_Drive", T("Menus", "Drive", "Drive")},           {"tab_Disc", T("Menus", "Disc", "Disc")},
            {"tab_Summary", T("Menus", "Summary", "Summary")},     {"btn_Copy", T("v2.3.0", "Copy", "Copy")},
            {"btn_Refresh", T("Captions3", "Refresh", "Refresh")}, {"btn_Close", T("Buttons", "Close", "Close")}};
}

void Lorvico::Tfrm_Main::Shown()
{
    // m_view is used here without a test, unlike in DriveChanged, so Attach must have been called.
    m_view->SetCaption(T("v3.0", "Lorvico2", "Lorvico") + " - Korvane");
    m_startTimer->Start();
}

std::string Lorvico::Tfrm_Main::DiscType() const
{
    // Burner() cannot be called on a const object, so the const is cast away to read the medium's
    // information.
    const TMediumInfo& medium = const_cast<Lorvico::Tfrm_Main*>(this)->Burner().MediumInformation();
    return LayeredDiscType(TToolMainForm::DiscType(), medium.MediumTypeCode, medium.MediumSize);
}

void Lorvico::Tfrm_Main::DriveChanged(int index)
{
    SelectDrive(index);
    // The old lines and tabs go before the reading starts, so the previous disc's data does not
    // stand beside the new drive while it runs.
    m_summary.clear();
    if (m_view)
        m_view->ClearTabs();
    {
        // The Disc tab's engine queries belong to the reading; the tab is
        // built from what they gathered once the form's worker has ended.
        Tfrm_ReadDisc read(*this);
        read.SetGathering([this] { m_facts = GatherDiscFacts(Burner(), NoDisc(), DiscType()); },
                          [this] {
                              const DiscTab tab = BuildDiscTab(m_facts, Services());
                              // Assigned, not appended: the disc's lines open the summary, and the
                              // speed and drive lines are added after Run has returned.
                              m_summary = tab.summary;
                              if (m_view)
                                  m_view->ShowDiscTab(tab);
                          });
        // read is a local object, so the form must be finished with it by the time Run returns;
        // the code below also relies on the new medium's state.
        Forms().Run(read);
    }
    // The speeds only show what the medium takes; the 1x figure stays.
    FillSpeedBox();
    if (!NoDisc() && !Speeds().entries.empty())
        m_summary.push_back(T("Captions3", "WriteSpeed", "Current write speed:") + " " + Speeds().entries.front());
    RefreshDriveInfo();
    if (m_view)
        m_view->SetSummary(m_summary);
}

void Lorvico::Tfrm_Main::RefreshDriveInfo()
{
    // An empty line divides the disc part from the drive part.
    m_summary.emplace_back();
    // The SDK counts devices from 1, the drive box from 0: the first entry is device 1.
    const std::int32_t device = SelectedDrive() + 1;
    TQuorvexSDK& sdk = Burner();
    TDeviceInfo drive;
    try {
        sdk.GetDeviceInfo(device);
        drive = sdk.GetDeviceInfoEntry(device);
    } catch (const EQuorvexSDK&) {
        // No drive information: the tab shows empty values.
    }
    const DriveTab tab = BuildDriveTab(drive, Services());
    m_summary.insert(m_summary.end(), tab.summary.begin(), tab.summary.end());
    if (m_view)
        m_view->ShowDriveTab(tab);
}

std::string Lorvico::Tfrm_Main::SummaryText() const
{
    // Each line ends in a line feed, the last one too; an empty summary gives an empty text.
    std::string text;
    for (const std::string& line : m_summary)
        text += line + "\n";
    return text;
}

void Lorvico::Tfrm_Main::CopyClicked()
{
    m_clipboard.SetText(SummaryText());
}

} // namespace Quorvex
