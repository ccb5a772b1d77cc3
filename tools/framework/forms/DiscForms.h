// The forms around the disc in the selected drive: reading it, waiting for
// one, erasing it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

// The IsItDVD family of a medium type code (1 also for no disc).
int DiscFamilyOf(int mediumTypeCode);

// Queries the burn device and its medium on a worker while a wait panel
// shows; a failed query counts as no disc.
class Tfrm_ReadDisc {
public:
    explicit Tfrm_ReadDisc(TMainFormContract& main);
    ~Tfrm_ReadDisc();

    // A tool that gathers more about the disc on the same worker: gather
    // runs there after the medium query (the main form's disc facts are
    // set by then), shown on the GUI thread before the form closes. The
    // reading then starts as soon as the form shows.
    void SetGathering(std::function<void()> gather, std::function<void()> shown);

    void Attach(IWaitPanelView& view);
    void Shown();

private:
    void StartWorker();
    void Work();
    void Finished();

    TMainFormContract& m_main;
    IWaitPanelView* m_view = nullptr;
    std::unique_ptr<ITimer> m_timer;
    std::unique_ptr<IWorker> m_worker;
    std::function<void()> m_gather, m_gathered;
    bool m_noDisc = true;
    int m_family = dfCDOrNone;
};

class IInsertView : public ICaptionedView {
public:
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetMedia(const std::string& text) = 0;
    virtual void SetButtonTexts(const std::string& ok, const std::string& cancel) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void Close() = 0;
};

// Opens the tray of a drive (the selected one unless the creator names
// another) and waits for OK or Cancel; the answer goes to the main form's
// ModalOK. In a run nobody answers, the next disc of a run is awaited by
// the drive's medium change; a disc missing or unfit at the run's start
// ends the run with the form's message.
class Tfrm_Insert {
public:
    explicit Tfrm_Insert(TMainFormContract& main);

    // Set by the creator before the form is shown.
    void SetMessage(std::string text) { m_message = std::move(text); }
    void SetMedia(std::string text) { m_media = std::move(text); }
    // The drive list index to wait on, for a tool whose target is not the
    // selected drive.
    void SetDrive(int index) { m_drive = index; }
    // The prompt between the discs (or copies) of one run.
    void SetNextDisc(bool next) { m_nextDisc = next; }

    void Attach(IInsertView& view);
    void Shown();
    void OkClicked();
    void CancelClicked();

private:
    void OpenTray();
    int Drive() const;
    // True when the drive reports a medium (never while its tray is open).
    bool MediumLoaded();
    void PollMedium();

    TMainFormContract& m_main;
    IInsertView* m_view = nullptr;
    std::string m_message, m_media;
    int m_drive = -1;
    bool m_nextDisc = false;
    std::unique_ptr<ITimer> m_timer;
    // The unattended wait for a medium.
    std::unique_ptr<ITimer> m_pollTimer;
    std::unique_ptr<IWorker> m_poll;
    bool m_polling = false;
};

// What a run asks for while it waits for a disc.
struct DiscRequest {
    std::string message; // why it waits
    std::string media;   // what to insert
    // The disc the run needs, said after "Disc required for the compilation:".
    std::string required;
    int drive = -1; // the drive list index to wait on; -1: the selected drive
    bool nextDisc = false;
};

// The insert form for a run's disc; true when the user answered OK.
bool AskForDisc(TMainFormContract& main, IFormRunner& forms, const DiscRequest& request);

// Erases (quick) or formats (full) the medium and counts the time; the
// tool closes it from its erase-done handler.
class Tfrm_Erase {
public:
    explicit Tfrm_Erase(TMainFormContract& main);

    bool QuickErase() const { return m_quickErase; }
    void SetQuickErase(bool value) { m_quickErase = value; }

    void Attach(IWaitPanelView& view);
    void Shown();
    // The tool's erase-done handler.
    void Close();

    int ElapsedSeconds() const { return m_seconds; }
    // The wrapper's code when the erase job did not start (the form then
    // closes at once: no erase-done event would come); 0 otherwise.
    std::int32_t StartError() const { return m_startError; }

    // "<text> mm:ss"; minutes are not wrapped at 60.
    static std::string CounterText(const std::string& action, int seconds);

private:
    void StartErase();
    void Tick();

    TMainFormContract& m_main;
    IWaitPanelView* m_view = nullptr;
    bool m_quickErase = true;
    int m_seconds = 0;
    std::int32_t m_startError = 0;
    std::string m_eraseText, m_formatText, m_action;
    std::unique_ptr<ITimer> m_secondTimer, m_startTimer;
};

// Erases (quick) or formats the disc of the burn device through the erase
// form and waits for the engine's answer: its error text, empty when the
// disc was erased. An erase that cannot start gives the wrapper's text.
std::string EraseDisc(TMainFormContract& main, IFormRunner& forms, bool quick);

} // namespace Quorvex
