/*
 * Drives three small forms around a disc: reading it, waiting for one and erasing it. Each is
 * attached to its view, then shown, and starts its engine work from there so that the panel can
 * appear first. Slow queries run on workers whose end callbacks update the main form and close the
 * view, while an erase is ended by engine events. The two helpers at the end of their sections run
 * a form and turn its outcome into a plain result: the main form's ModalOK for a disc request, an
 * error text for an erase.
 */
#include "tools/framework/forms/DiscForms.h"

#include <cstdio>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

int DiscFamilyOf(int code)
{
    // DVD is tested first, then Blu-ray and HD DVD; whatever is left, an unknown code included,
    // falls into the CD-or-none family.
    const auto typed = static_cast<TMediumTypeCode>(code);
    if (IsDVDMedium(typed))
        return dfDVD;
    if (IsBDOrHDDVDMedium(typed))
        return dfBlurayOrHDDVD;
    return dfCDOrNone;
}

// ---- Tfrm_ReadDisc

Tfrm_ReadDisc::Tfrm_ReadDisc(TMainFormContract& main) : m_main(main) {}

Tfrm_ReadDisc::~Tfrm_ReadDisc()
{
    // Released here because members declared after it, such as the gathering callbacks and the
    // disc family, would otherwise be destroyed while the worker still exists.
    m_worker.reset();
}

void Tfrm_ReadDisc::Attach(IWaitPanelView& view)
{
    m_view = &view;
    m_view->SetText(m_main.Services().Translate("Captions", "Gathering", "Gathering information, please wait..."));
}

void Tfrm_ReadDisc::SetGathering(std::function<void()> gather, std::function<void()> shown)
{
    m_gather = std::move(gather);
    m_gathered = std::move(shown);
}

void Tfrm_ReadDisc::Shown()
{
    // m_gather must be set before the form shows; it is tested here and again on the worker.
    if (m_gather) {
        StartWorker();
        return;
    }
    m_timer = m_main.Services().timers.Create(10, true, [this] {
        m_timer->Stop();
        StartWorker();
    });
    m_timer->Start();
}

void Tfrm_ReadDisc::StartWorker()
{
    m_worker = m_main.Services().workers.Start(
        [this] {
            Work();
            if (m_gather) {
                // The gathering reads the facts the GUI thread would set.
                m_main.SetNoDisc(m_noDisc);
                m_main.SetIsItDVD(m_family);
                try {
                    m_gather();
                } catch (const EQuorvexSDK&) {
                    // An inactive wrapper: the tool shows what was gathered.
                }
            }
        },
        [this] { Finished(); });
}

void Tfrm_ReadDisc::Work()
{
    // Every early return below leaves these values, so a failed query reads as an empty drive even
    // if an earlier one found a disc.
    m_family = dfCDOrNone;
    m_noDisc = true;
    TQuorvexSDK& sdk = m_main.Burner();
    try {
        sdk.GetDeviceInfo(sdk.BurnDevice());
        // A query that succeeds but reports an unknown medium also counts as no disc.
        if (!sdk.GetMediumInformation(0) || sdk.MediumInformation().MediumTypeCode == mtcUnknown)
            return;
    } catch (const EQuorvexSDK&) {
        return; // an inactive wrapper reads as an empty drive
    }
    m_noDisc = false;
    m_family = DiscFamilyOf(sdk.MediumInformation().MediumTypeCode);
}

void Tfrm_ReadDisc::Finished()
{
    // Without a gathering this is the first time the main form hears the result; with one, the
    // same values are set again.
    m_main.SetNoDisc(m_noDisc);
    m_main.SetIsItDVD(m_family);
    // Called before the view closes, so the tool's display is filled in by the time the wait panel
    // goes.
    if (m_gathered)
        m_gathered();
    if (m_view)
        m_view->Close();
}

// ---- Tfrm_Insert

Tfrm_Insert::Tfrm_Insert(TMainFormContract& main) : m_main(main) {}

int Tfrm_Insert::Drive() const
{
    // Index 0 is a real drive, so only a negative value means the selected one.
    return m_drive >= 0 ? m_drive : m_main.SelectedDrive();
}

void Tfrm_Insert::Attach(IInsertView& view)
{
    m_view = &view;
    const FormServices& services = m_main.Services();
    const char letter = m_main.DriveLetter(Drive());
    // The count of 0 or 1 drops a null letter: 'E' gives "[E:]", no letter gives "[:]".
    m_view->SetCaption(services.Translate("Captions", "Insert", "Waiting for disc") + " [" +
                       std::string(letter ? 1 : 0, letter) + ":]");
    m_view->SetMessage(m_message);
    m_view->SetMedia(m_media);
    m_view->SetButtonTexts(services.Translate("Buttons", "OK", "OK"),
                           services.Translate("Buttons", "Cancel", "Cancel"));
    // Cancel stays off until OpenTray has finished with the drive.
    m_view->SetCancelEnabled(false);
}

void Tfrm_Insert::Shown()
{
    m_timer = m_main.Services().timers.Create(10, true, [this] { OpenTray(); });
    m_timer->Start();
}

void Tfrm_Insert::OpenTray()
{
    m_timer->Stop();
    FormServices& services = m_main.Services();
    const bool unattended = services.messages.Unattended();
    if (unattended && !m_nextDisc) {
        // Nobody will change the disc the run started with: it ends with
        // what the form says, the disc left in the drive.
        const char letter = m_main.DriveLetter(Drive());
        services.messages.Show(m_message + "\r" + m_media + "\r" +
                                   services.Translate("Captions", "Insert", "Waiting for disc") + " [" +
                                   std::string(letter ? 1 : 0, letter) + ":]",
                               MessageKind::Error, MessageButtons::Ok);
        // Ends the form as a user's Cancel would, so AskForDisc returns false; the tray has not
        // been touched.
        CancelClicked();
        return;
    }
    // The engine numbers devices from 1, so list index 2 is device 3.
    const std::int32_t device = Drive() + 1;
    TQuorvexSDK& sdk = m_main.Burner();
    try {
        sdk.UnlockDevice(device);
        sdk.EjectDevice(device);
    } catch (const EQuorvexSDK&) {
        // No tray to open: the user can still answer.
    }
    m_view->SetCancelEnabled(true);
    if (unattended) {
        // Started only after the eject attempt, so that the old disc is not taken for the next
        // one.
        m_pollTimer = services.timers.Create(1000, false, [this] { PollMedium(); });
        m_pollTimer->Start();
    }
}

bool Tfrm_Insert::MediumLoaded()
{
    TQuorvexSDK& sdk = m_main.Burner();
    try {
        // 0 asks the burn device, as the disc reading does.
        return sdk.GetMediumInformation(m_drive >= 0 ? m_drive + 1 : 0) &&
               sdk.MediumInformation().MediumTypeCode != mtcUnknown;
    } catch (const EQuorvexSDK&) {
        return false;
    }
}

// The open tray holds no medium; a disc put in and the tray closed
// continues as OK would, and the tool checks the disc.
void Tfrm_Insert::PollMedium()
{
    // A query may take longer than the one-second interval; ticks that come meanwhile are dropped
    // rather than starting a second query.
    if (m_polling)
        return;
    m_polling = true;
    // The worker writes this flag and the end callback reads it; sharing it keeps it alive for
    // both after this tick has returned.
    auto loaded = std::make_shared<bool>(false);
    m_poll = m_main.Services().workers.Start([this, loaded] { *loaded = MediumLoaded(); },
                                             [this, loaded] {
                                                 m_polling = false;
                                                 if (*loaded)
                                                     OkClicked();
                                             });
}

void Tfrm_Insert::OkClicked()
{
    // Answered before the tray opened: it stays shut on the disc just put in.
    if (m_timer)
        m_timer->Stop();
    if (m_pollTimer)
        m_pollTimer->Stop();
    // The answer is stored before the view closes, because AskForDisc reads it as soon as the
    // form's run returns.
    m_main.SetModalOK(true);
    m_view->Close();
}

void Tfrm_Insert::CancelClicked()
{
    if (m_timer)
        m_timer->Stop();
    if (m_pollTimer)
        m_pollTimer->Stop();
    m_main.SetModalOK(false);
    m_view->Close();
}

// ---- Tfrm_Erase

Tfrm_Erase::Tfrm_Erase(TMainFormContract& main) : m_main(main)
{
    const FormServices& services = m_main.Services();
    m_eraseText = services.Translate("Strings", "Erase", "Erasing disc, please wait...");
    m_formatText = services.Translate("Strings", "Format", "Formatting disc, please wait...");
    // Runs from construction, but ticks leave the panel alone until Shown has set m_action; Shown
    // also puts the count back to 0.
    m_secondTimer = m_main.Services().timers.Create(1000, false, [this] { Tick(); });
    m_secondTimer->Start();
}

std::string Tfrm_Erase::CounterText(const std::string& action, int seconds)
{
    char clock[32];
    // 75 seconds give "01:15", and 3725 give "62:05" because hours are not split off.
    std::snprintf(clock, sizeof clock, "%02d:%02d", seconds / 60, seconds % 60);
    return action + " " + clock;
}

void Tfrm_Erase::Attach(IWaitPanelView& view)
{
    m_view = &view;
}

void Tfrm_Erase::Shown()
{
    m_seconds = 0;
    m_action = m_quickErase ? m_eraseText : m_formatText;
    m_view->SetText(CounterText(m_action, 0));
    m_startTimer = m_main.Services().timers.Create(10, true, [this] { StartErase(); });
    m_startTimer->Start();
}

void Tfrm_Erase::StartErase()
{
    m_startTimer->Stop();
    TQuorvexSDK& sdk = m_main.Burner();
    bool started = false;
    try {
        // True only means that the job started; its outcome arrives later through the engine's
        // events.
        started = sdk.Erase(m_quickErase, false);
        m_startError = started ? 0 : sdk.LastError();
    } catch (const EQuorvexSDK&) {
        // The exception leaves started false, so this code stands in for the engine's own and the
        // form closes below.
        m_startError = kErrSdkNotInitialized;
    }
    if (!started)
        Close();
}

void Tfrm_Erase::Tick()
{
    ++m_seconds;
    // Seconds are counted even without a view or text, so the elapsed time stays right.
    if (m_view && !m_action.empty())
        m_view->SetText(CounterText(m_action, m_seconds));
}

void Tfrm_Erase::Close()
{
    m_secondTimer->Stop();
    if (m_view)
        m_view->Close();
}

bool AskForDisc(TMainFormContract& main, IFormRunner& forms, const DiscRequest& request)
{
    Tfrm_Insert insert(main);
    insert.SetDrive(request.drive);
    insert.SetNextDisc(request.nextDisc);
    insert.SetMessage(request.message);
    insert.SetMedia(request.media + "\r\r" +
                    main.Services().Translate("Messages", "Required", "Disc required for the compilation:") + " " +
                    request.required);
    // The form lives on this stack frame, so the run must last until it closes; its answer is then
    // in ModalOK.
    forms.Run(insert);
    return main.ModalOK();
}

// ---- Erasing

std::string EraseDisc(TMainFormContract& main, IFormRunner& forms, bool quick)
{
    std::string error;
    Tfrm_Erase erase(main);
    erase.SetQuickErase(quick);
    TQuorvexEvents& events = main.Burner().Events();
    // The handler writes to a local variable, so it has to be removed before this function
    // returns.
    events.OnEraseDone.Set([&error](TQuorvexSDK&, const SdkString& text) { error = Utf16ToUtf8(text); });
    // The drive stays the erase job's until the engine says the job ended,
    // which comes after the erase's own result: what follows the form (an
    // eject, a read, the burn) would otherwise be refused as busy.
    const auto toolsJobDone = events.OnJobDone.Get();
    // Replaces the tool's own handler while the form runs, so the tool does not hear this job's
    // end; the handler is put back afterwards.
    events.OnJobDone.Set([&erase](TQuorvexSDK&) { erase.Close(); });
    forms.Run(erase);
    events.OnJobDone.Set(toolsJobDone);
    events.OnEraseDone.Set(nullptr);
    // A job that never started sends no erase result, so the text comes from the engine, or from
    // the bare code when it has none: code 5 gives "Error 5".
    if (erase.StartError() != 0) {
        error = Utf16ToUtf8(main.Burner().LastErrorText());
        if (error.empty())
            error = "Error " + std::to_string(erase.StartError());
    }
    return error;
}

} // namespace Quorvex
