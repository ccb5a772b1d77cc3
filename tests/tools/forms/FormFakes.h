// Fakes of the forms' services and views: timers fired by hand, workers
// that run at once, a system that records what it was asked, and views
// that keep what the presenter showed.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/framework/TextLookup.h"
#include "tools/framework/forms/BrowserPaneView.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/MainFormContract.h"
#include "tools/framework/forms/RunLog.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace FormFakes {

using namespace Quorvex;

// Message boxes that answer at once. The texts are kept in order, while kind and buttons are
// dropped, so a test can check what was asked but not which icon or buttons came with it.
class Messages : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageKind, MessageButtons) override
    {
        shown.push_back(text);
        // The same answer serves all questions until the test changes it.
        return answer;
    }
    // Set by a test to play a run with nobody at the screen; the fake itself still records and
    // answers as before.
    bool Unattended() const override { return unattended; }
    std::vector<std::string> shown;
    MessageAnswer answer = MessageAnswer::Ok;
    bool unattended = false;
};

// File dialogs answer from a script, in order; an empty script cancels.
class FileDialogs : public IFileDialogs {
public:
    std::string OpenFile(const FileRequest& request) override { return Answer("open", request); }
    std::string SaveFile(const FileRequest& request) override { return Answer("save", request); }
    // The folder question has no filter, so its request carries just the caption and the start
    // folder. The accept button's text does not go into it and is kept in acceptTexts.
    std::string ChooseFolder(const std::string& caption, const std::string& folder,
                             const std::string& acceptText) override
    {
        acceptTexts.push_back(acceptText);
        return Answer("folder", {caption, {}, folder, {}});
    }
    std::vector<std::string> acceptTexts; // of each folder question
    std::vector<std::string> answers;
    std::vector<std::pair<std::string, FileRequest>> asked; // kind and request

private:
    // The three kinds of dialog share one script, so the answers must be listed in the order the
    // questions come, whatever their kind. The question is recorded before the script is looked
    // at, and a cancelled dialog therefore shows up in asked too.
    std::string Answer(const char* kind, const FileRequest& request)
    {
        asked.emplace_back(kind, request);
        if (answers.empty())
            return {};
        std::string answer = answers.front();
        // Used answers are removed, so a dialog more than the test planned for is cancelled
        // instead of getting the last answer again.
        answers.erase(answers.begin());
        return answer;
    }
};

// Timers tick only when a test fires them.
class Timers : public ITimers {
public:
    // A timer known to its owner's list for as long as it lives. The form owns it through the
    // unique_ptr from Create; the list holds bare pointers only.
    struct Timer : ITimer {
        explicit Timer(Timers& owner) : owner(owner) {}
        // Leaving the list here is what keeps Fire from touching a dead timer. It also means that
        // the Timers object has to outlive the timers it made, so a test declares its fakes before
        // its forms.
        ~Timer() override { std::erase(owner.created, this); }
        Timers& owner;
        int interval = 0;
        bool singleShot = false;
        bool running = false;
        std::function<void()> tick;
        void Start() override { running = true; }
        void Stop() override { running = false; }
        bool Running() const override { return running; }
    };

    // A new timer does not run until Start is called, so a form that forgets to arm it gets no
    // tick from Fire.
    std::unique_ptr<ITimer> Create(int intervalMs, bool singleShot, std::function<void()> onTick) override
    {
        auto timer = std::make_unique<Timer>(*this);
        timer->interval = intervalMs;
        timer->singleShot = singleShot;
        timer->tick = std::move(onTick);
        created.push_back(timer.get());
        return timer;
    }

    // Fires every running timer of that interval once; how many fired.
    int Fire(int intervalMs)
    {
        int fired = 0;
        // A tick may create or destroy timers, which would upset a loop over the live list. The
        // loop runs over a copy, so a timer made during a tick waits for the next Fire.
        const std::vector<Timer*> now = created;
        // A timer from the copy is looked up in the live list before it is used, since an earlier
        // tick may have closed the form that owned it.
        for (Timer* timer : now)
            if (std::find(created.begin(), created.end(), timer) != created.end() && timer->interval == intervalMs &&
                timer->running) {
                // A single-shot timer is marked stopped before its tick, not after, so that a
                // handler which starts it again finds it still running afterwards.
                if (timer->singleShot)
                    timer->running = false;
                timer->tick();
                ++fired;
            }
        return fired;
    }

    // Fires the timers of that interval until none of them runs; how many
    // times any fired.
    int FireWhileRunning(int intervalMs)
    {
        // A single-shot timer that re-arms itself twice gives 1 + 1 + 1, so the result is 3. A
        // repeating timer has to be stopped by its own handler, or the loop does not end.
        int fired = 0;
        while (const int now = Fire(intervalMs))
            fired += now;
        return fired;
    }

    // The live timers; each leaves the list when its form goes.
    std::vector<Timer*> created;
};

// Work runs on the caller's thread, then its end handler.
class Workers : public IWorkers {
public:
    // Both callbacks run before Start returns. The finished handler is therefore called while the
    // caller has not yet received its worker, unlike with a real thread, and tests can check
    // results right after the timer that started the work.
    std::unique_ptr<IWorker> Start(std::function<void()> work, std::function<void()> finished) override
    {
        ++started;
        work();
        finished();
        // There is nothing left to wait for, so the caller gets a plain worker object just to
        // hold.
        return std::make_unique<IWorker>();
    }
    int started = 0;
};

// A system that touches nothing outside the test. Requests are recorded and answered with fixed
// values, or with fields a test can set beforehand.
class System : public ISystem {
public:
    std::string AppDataFolder() override { return appData; }
    std::string HomeFolder() override { return home; }
    bool DismountVolume(char drive, bool eject) override
    {
        dismounts.emplace_back(drive, eject);
        return true;
    }
    bool PowerOff() override
    {
        ++powerOffs;
        // The request is counted but reported as not carried out, so code under test also goes
        // through its path for a refused power-off.
        return false;
    }
    bool OpenWithDesktop(const std::string& target) override
    {
        opened.push_back(target);
        return true;
    }
    bool HasCDROMDrive() override { return hasDrive; }
    bool MayUseOpticalDrives() override { return mayUseDrives; }
    std::int64_t FreeBytes(const std::string& folder) override
    {
        // The folder is recorded, but the answer does not depend on it: all folders report the
        // same freeBytes.
        freeSpaceAsked.push_back(folder);
        return freeBytes;
    }
    std::int64_t freeBytes = -1;
    std::vector<std::string> freeSpaceAsked;

    // A path that should not exist, so a test that needs files in the data folder has to set its
    // own.
    std::string appData = "/nonexistent";
    std::string home = "/";
    std::vector<std::pair<char, bool>> dismounts;
    int powerOffs = 0;
    std::vector<std::string> opened;
    bool hasDrive = false;
    bool mayUseDrives = true;
};

// The sounds played, in order.
class Sounds : public ISounds {
public:
    void Play(RunSound sound) override { played.push_back(sound); }
    std::vector<RunSound> played;
};

// The service set of one test; texts are the defaults unless a language
// folder is given.
struct Services {
    // Hands the fakes below to the form services. With no settings path an empty one is passed on.
    explicit Services(const std::string& settingsPath = {})
        : services{messages, timers, workers, system, texts, settingsPath, &files, &sounds}
    {
    }
    Messages messages;
    Sounds sounds;
    FileDialogs files;
    Timers timers;
    Workers workers;
    System system;
    TextLookup texts;
    // Declared last on purpose: members are built in the order of declaration, so the fakes exist
    // before this one refers to them, and it is destroyed before they are. Since it points into
    // its own object, keep a Services in place and do not copy it.
    FormServices services;
};

struct LogLine {
    std::string text;
    std::uint32_t color;
    // Compares text and colour together, so a whole log can be checked against a list of expected
    // lines.
    bool operator==(const LogLine&) const = default;
};

// A log that keeps its lines with their colours. Whether it counts as styled, and with which text
// colour, is for the test to set before the run.
class Log : public ILogView {
public:
    void AppendLine(const std::string& line, std::uint32_t color) override { lines.push_back({line, color}); }
    bool Styled() const override { return styled; }
    std::uint32_t StyleTextColor() const override { return styleText; }
    // Each line ends with a newline, the last one too; an empty log gives an empty text.
    std::string PlainText() const override
    {
        std::string text;
        for (const LogLine& line : lines)
            text += line.text + "\n";
        return text;
    }
    std::vector<LogLine> lines;
    bool styled = false;
    std::uint32_t styleText = 0xEEEEEE;
};

// A run's progress panel that keeps what it was shown.
class RunPanelView : public IRunPanelView {
public:
    void SetAction(const std::string& text) override { action = text; }
    // Value and maximum are kept as a pair, so a test sees the latest position and its scale
    // together; earlier positions are overwritten.
    void SetDiscProgress(int value, int maximum) override { disc = {value, maximum}; }
    void SetBufferProgress(int value, int maximum) override { buffer = {value, maximum}; }
    void SetDiscProgressLabel(const std::string& text) override { discLabel = text; }
    void SetBufferLabel(const std::string& text) override { bufferLabel = text; }
    void SetUsage(const std::string& text) override { usage = text; }
    void SetWritten(const std::string& text) override { written = text; }
    void SetElapsed(const std::string& text) override { elapsed = text; }
    void SetRemaining(const std::string& text) override { remaining = text; }
    void SetCancel(bool visible, bool enabled) override { cancel = {visible, enabled}; }
    // A button that is enabled but hidden cannot be pressed, so both halves must be true. Until
    // the first SetCancel both are false.
    bool CancelEnabled() const override { return cancel.first && cancel.second; }
    void SetAdvanceVisible(bool visible) override { advance = visible; }
    void SetOptionsVisible(bool visible) override { options = visible; }
    // Reads the same field that SetVerifyChecked writes, so a test can tick the box as the user
    // would and also see the presenter change it.
    bool VerifyChecked() const override { return verify; }
    void SetVerifyChecked(bool checked) override { verify = checked; }
    bool ShutDownChecked() const override { return shutDown; }
    ILogView& Log() override { return log; }
    // Removes the lines only; the styled flag and its colour stay as the test set them.
    void ClearLog() override { log.lines.clear(); }

    std::string action, discLabel, bufferLabel, usage, written, elapsed, remaining;
    std::pair<int, int> disc, buffer;
    std::pair<bool, bool> cancel;
    bool advance = false, options = false, verify = false, shutDown = false;
    // Qualified because the member function Log of this class hides the type of the same name.
    FormFakes::Log log;
};

// Keeps all texts in order instead of the latest, so a test can check the first message as well as
// the last. Close is counted, which also reveals a form that closes twice.
class WaitPanel : public IWaitPanelView {
public:
    void SetText(const std::string& value) override { texts.push_back(value); }
    void Close() override { ++closed; }
    std::vector<std::string> texts;
    int closed = 0;
};

class LorvicoView : public ILorvicoView {
public:
    using Rows = std::vector<std::pair<std::string, std::string>>;
    void SetCaption(const std::string& text) override { caption = text; }
    void SetOkText(const std::string&) override {}
    // The changes are kept as a history: true followed by false shows that the busy state was both
    // entered and left.
    void SetBusy(bool value) override { busy.push_back(value); }
    void SetTree(const DiscTreeNode& value) override { root = value; }
    void SetRows(const Rows& value) override { rows = value; }
    void Close() override { ++closed; }
    // The value of a row, empty when there is none.
    std::string Row(const std::string& caption) const
    {
        // The first row with that caption wins. A missing row and a row with an empty value look
        // the same here, so compare rows itself where the difference matters.
        for (const auto& [name, value] : rows)
            if (name == caption)
                return value;
        return {};
    }
    std::string caption;
    std::vector<bool> busy;
    DiscTreeNode root;
    Rows rows;
    int closed = 0;
};

// An entry of a compilation with its attributes.
class CompilationNode : public ICompilationNode {
public:
    // The name is stored as an ordinary attribute, so it can be read and replaced like the others.
    explicit CompilationNode(std::string name) { attributes["name"] = std::move(name); }
    int ChildCount() const override { return static_cast<int>(children.size()); }
    // The index is not checked and must lie between 0 and ChildCount() - 1.
    ICompilationNode& Child(int index) override { return children[static_cast<std::size_t>(index)]; }
    std::string Attribute(std::string_view name) const override
    {
        // The map is keyed by std::string, so the view is copied for the lookup. An attribute that
        // was not set reads as empty, and asking for it does not add it.
        const auto found = attributes.find(std::string(name));
        return found == attributes.end() ? "" : found->second;
    }
    void SetAttribute(std::string_view name, std::string_view value) override
    {
        attributes[std::string(name)] = std::string(value);
    }
    // Children are held by value. Adding one may move its siblings in memory, which makes
    // references obtained from Child earlier invalid.
    std::vector<CompilationNode> children;
    std::map<std::string, std::string> attributes;
};

// A compilation tool's main form: its folder shown, its selection and what
// it was asked to add.
class CompilationForm : public TMainFormContract {
public:
    using TMainFormContract::TMainFormContract;
    // One element per call, so files added in a single batch can be told from files added one call
    // after another.
    void AddFiles(const std::vector<std::string>& paths) override { added.push_back(paths); }
    // The node stays owned by this form, and the pointer is good for as long as the form lives.
    ICompilationNode* GlobalNode() override { return &folder; }
    std::string SelectedFileCaption() const override { return selected; }
    std::vector<std::vector<std::string>> added;
    CompilationNode folder{"root"};
    std::string selected;
};

// Runs the shared forms the way their windows do: attach, show, let the
// armed start timer fire; the test then answers dialogs through hooks.
class Runner : public IFormRunner {
public:
    // This must be the same Timers object that the forms' services use. With another one, firing
    // the start timer would reach no form and the work would not begin.
    explicit Runner(Timers& timers) : m_timers(timers) {}
    void Run(Tfrm_Init& form) override;
    void Run(Tfrm_InitFix& form) override;
    void Run(Tfrm_ReadDisc& form) override;
    // Forms with an empty body return at once, as if their window had closed unanswered, and leave
    // no entry in ran. A test that needs an answer overrides the overload concerned.
    void Run(Tfrm_Insert&) override {}
    void Run(Tfrm_Erase&) override {}
    // These forms are noted but neither attached nor shown, so their presenters do no work here.
    void Run(Tfrm_Lorvico&) override { ran.push_back("Lorvico"); }
    void Run(Tfrm_About&) override { ran.push_back("About"); }
    void Run(Tfrm_Add&) override { ran.push_back("Add"); }
    void Run(Tfrm_Properties&) override {}
    void Run(Tfrm_MultiProperties&) override {}
    void Run(Tfrm_Input&) override { ran.push_back("Input"); }

    std::vector<std::string> ran; // form names in order
    std::string initFixCaption;
    // Outlives the form's view, so the lines can be checked after the run; several runs add to the
    // same log.
    Log initFixLog;

private:
    Timers& m_timers;
};

// The part of a tool's main view every tool shares: a program's fake view
// derives from it over its own view interface and adds only what differs.
template <class View = IToolMainView>
class MainView : public View {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetDriveItems(const std::vector<std::string>& items, int selected) override
    {
        drives = items;
        drive = selected;
    }
    void SetSpeedItems(const std::vector<std::string>& items, int selected) override
    {
        speeds = items;
        speed = selected;
    }
    // Returns the presenter's last selection, or what the test put into speed to act as the user's
    // choice; -1 until either has happened.
    int SelectedSpeed() const override { return speed; }
    // Themes and icon sets are collected in order, so a test can see whether one was applied again
    // and not just which came last.
    void ApplyTheme(const std::string& file) override { themes.push_back(file); }
    void ApplyIcons(IconSet set) override { icons.push_back(set); }
    void Close() override { ++closed; }

    std::string caption;
    std::vector<std::string> drives, speeds, themes;
    std::vector<IconSet> icons;
    int drive = -1, speed = -1, closed = 0;
};

// The browsers' folder tree and list, kept as the presenter showed them;
// each browser's fake view derives from it and adds its own.
template <class View>
class BrowserPaneView : public MainView<View> {
public:
    void SelectTreeNode(const std::vector<std::string>& path) override { treePath = path; }
    void SetEntries(const std::vector<SessionEntry>& list) override { entries = list; }
    void SetCurrentEntry(int index) override { current = index; }
    void SetStatus(const std::string& text) override { status = text; }
    void SetTotals(const std::string& text) override { totals = text; }
    // Only the enabled names are stored. A control that was never mentioned therefore counts as
    // disabled, and enabling it twice changes nothing.
    void SetEnabled(const std::string& name, bool enabled) override
    {
        if (enabled)
            enabledNames.insert(name);
        else
            enabledNames.erase(name);
    }
    bool Enabled(const std::string& name) const override { return enabledNames.count(name) > 0; }
    void SetSortArrow(int column, bool descending) override { arrow = {column, descending}; }
    // Counts how often the notice was put up; taking it down adds nothing. Shown, hidden and shown
    // again gives 2.
    void ShowLoading(const std::string&, bool shown) override { loadings += shown ? 1 : 0; }
    void SetBusy(bool) override {}
    void ApplyWindowSettings(const BrowserWindowSettings& value) override { settings = value; }
    // Independent of ApplyWindowSettings: settings is what the presenter sent, state is what the
    // test says the window looks like now.
    BrowserWindowState WindowState() const override { return state; }

    // The entry captions in list order, so sorting and filtering can be checked without comparing
    // whole entries.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> names;
        for (const SessionEntry& e : entries)
            names.push_back(e.caption);
        return names;
    }

    std::string status, totals;
    std::vector<std::string> treePath;
    std::vector<SessionEntry> entries;
    int current = -1, loadings = 0;
    std::set<std::string> enabledNames;
    std::pair<int, bool> arrow{-1, false};
    BrowserWindowSettings settings;
    BrowserWindowState state;
};

// The browsers' dialogs: what each was asked, then the test's handler, if
// any; without one the dialog closes at once.
template <class Dialogs = IBrowserDialogs>
class BrowserDialogs : public Dialogs {
public:
    // The entries are copied before the handler runs, so extracted shows the form as the presenter
    // passed it on, whatever the handler changes afterwards.
    void RunExtract(Tfrm_ExtractAudio& form) override
    {
        extracted.push_back(form.Entries);
        extractAll.push_back(form.bool_ExtractAll);
        // Calling an empty std::function throws, so a dialog without a handler has to be skipped
        // here.
        if (extract)
            extract(form);
    }
    void RunVerify(Tfrm_Verify& form) override
    {
        verified.push_back(form.Entries);
        if (verify)
            verify(form);
    }
    // Leaves no record of its own; a test that wants to know whether this dialog ran must set the
    // handler.
    void RunProperties(Tfrm_EntryProperties& form) override
    {
        if (properties)
            properties(form);
    }
    std::vector<std::vector<SessionEntry>> extracted, verified;
    std::vector<bool> extractAll;
    std::function<void(Tfrm_ExtractAudio&)> extract;
    std::function<void(Tfrm_Verify&)> verify;
    std::function<void(Tfrm_EntryProperties&)> properties;
};

// The wait-for-disc form's window.
class InsertView : public IInsertView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetMessage(const std::string& text) override { message = text; }
    void SetMedia(const std::string& text) override { media = text; }
    // Both captions are joined into one string, so "OK/Cancel" checks the texts and their order at
    // once.
    void SetButtonTexts(const std::string& ok, const std::string& cancel) override { buttons = ok + "/" + cancel; }
    void SetCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    void Close() override { ++closed; }
    std::string caption, message, media, buttons;
    // Starts enabled, so a test that expects Cancel to be greyed passes only if the form asked for
    // it.
    bool cancelEnabled = true;
    int closed = 0;
};

} // namespace FormFakes
