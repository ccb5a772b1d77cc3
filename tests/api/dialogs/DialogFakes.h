// A view that keeps what the dialog shows and answers boxes from a script,
// and an engine with scripted answers that notes what it is asked, for the
// engine dialogs' presenters without a display.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/dialogs/DialogEngine.h"
#include "engine/api/dialogs/DialogView.h"
#include "engine/support/errors/EngineErrors.h"

namespace DialogTests {

using namespace RavIZA::Dialogs;

// Stands in for the window and the engine behind the dialog presenters. The view keeps the state
// of each control by id, and a test plays the user by writing to that state and then telling the
// presenter what was clicked. Questions take their answers from queues filled beforehand, and
// engine calls take their codes the same way, with success once a queue is empty. Both sides
// record what they were asked. DeliverUntil ties this to the presenters' threads by delivering
// queued events on the test's thread until a condition holds.
struct FakeControl {
    std::u16string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::vector<std::u16string> items;
    int selected = -1;
    std::vector<int> selectedRows;
    std::vector<std::vector<std::u16string>> rows;
    std::vector<std::pair<std::u16string, int>> columns;
    int low = 0, high = 100, value = 0;
};

// Controls come into being on first use, by the presenter or by the test, so no layout has to be
// declared. The cost is that an id the presenter never touched reads as an enabled, visible
// control with no text.
class FakeDialogView final : public IDialogView {
public:
    std::u16string caption;
    std::map<int, FakeControl> controls;
    std::vector<std::u16string> messages;
    // Used from the front, one per question, and separate for the two kinds of box.
    std::deque<bool> yesNoAnswers, okCancelAnswers;
    std::vector<std::u16string> questions;
    std::deque<std::optional<std::u16string>> saveAnswers;
    std::vector<std::u16string> saveFilters;
    std::vector<int> nestedTemplates;
    // Plays a dialog opened from another one: it gets the inner presenter, may operate it, and
    // returns the result the outer dialog sees.
    std::function<int(DialogPresenter&)> nested;
    std::map<int, std::unique_ptr<FakeDialogView>> pages;
    bool pagesShown = true;
    // Empty as long as nobody has closed the dialog, which tells an open dialog from one closed
    // with result 0.
    std::optional<int> closedWith;

    FakeControl& operator[](int id) { return controls[id]; }

    void SetCaption(const std::u16string& text) override { caption = text; }
    void SetText(int id, const std::u16string& text) override { controls[id].text = text; }
    std::u16string Text(int id) override { return controls[id].text; }
    void SetChecked(int id, bool checked) override { controls[id].checked = checked; }
    bool Checked(int id) override { return controls[id].checked; }
    void SetEnabled(int id, bool enabled) override { controls[id].enabled = enabled; }
    bool Enabled(int id) override { return controls[id].enabled; }
    void SetVisible(int id, bool visible) override { controls[id].visible = visible; }
    void SetItems(int id, const std::vector<std::u16string>& items) override
    {
        controls[id].items = items;
        // New items drop the old choice, so a presenter has to select an entry after filling the
        // list, not before.
        controls[id].selected = -1;
    }
    void Select(int id, int index) override { controls[id].selected = index; }
    int Selected(int id) override { return controls[id].selected; }
    void SelectRows(int id, const std::vector<int>& rows) override { controls[id].selectedRows = rows; }
    std::vector<int> SelectedRows(int id) override { return controls[id].selectedRows; }
    void SetColumns(int id, const std::vector<std::pair<std::u16string, int>>& columns) override
    {
        controls[id].columns = columns;
    }
    void SetRows(int id, const std::vector<std::vector<std::u16string>>& rows) override { controls[id].rows = rows; }
    void SetRange(int id, int low, int high) override
    {
        controls[id].low = low;
        controls[id].high = high;
    }
    void SetValue(int id, int value) override { controls[id].value = value; }
    int Value(int id) override { return controls[id].value; }
    void ShowMessage(const std::u16string& text, const std::u16string&) override { messages.push_back(text); }
    bool AskYesNo(const std::u16string& text) override
    {
        // Recorded before the check for an answer, so an unexpected question can still be seen in
        // the list.
        questions.push_back(text);
        EXPECT_FALSE(yesNoAnswers.empty()) << "unexpected question";
        // The expectation above has already failed the test; returning No lets it run on instead
        // of reading from an empty queue.
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    bool AskOkCancel(const std::u16string& text) override
    {
        questions.push_back(text);
        EXPECT_FALSE(okCancelAnswers.empty()) << "unexpected question";
        // Cancel is the answer that ends a loop of repeated questions, so a missing answer cannot
        // keep the test going forever.
        if (okCancelAnswers.empty())
            return false;
        const bool answer = okCancelAnswers.front();
        okCancelAnswers.pop_front();
        return answer;
    }
    std::optional<std::u16string> AskSaveFile(const std::u16string& filter) override
    {
        saveFilters.push_back(filter);
        // Unlike the other boxes, a missing answer is no failure here: it counts as the user
        // cancelling.
        if (saveAnswers.empty())
            return std::nullopt;
        auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    int RunNested(DialogPresenter& dialog) override
    {
        nestedTemplates.push_back(dialog.Template());
        // Without a hook the nested dialog is not operated at all and its current result is
        // returned.
        return nested ? nested(dialog) : dialog.Result();
    }
    void SetBusyCursor(bool) override {}
    IDialogView* Page(int page) override
    {
        // Each page is a view of its own, made on first request and kept, so the presenter and the
        // test work on the same object and control ids of different pages do not clash.
        auto& view = pages[page];
        if (!view)
            view = std::make_unique<FakeDialogView>();
        return view.get();
    }
    // The cast holds because Page only ever puts FakeDialogView objects into the map.
    FakeDialogView& PageView(int page) { return static_cast<FakeDialogView&>(*Page(page)); }
    void ShowPages(bool shown) override { pagesShown = shown; }
    void Close(int result) override { closedWith = result; }
};

// Delivers the dialog's queued events until `done` holds (or 10 s pass).
template <class Done>
bool DeliverUntil(DialogPresenter& dialog, Done done)
{
    // Ten seconds is the limit for a condition that never comes true; a met condition returns at
    // once, so passing tests do not wait for it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Events are delivered before the condition is checked, because most conditions only
        // change through the presenter's reaction to them. The condition is also checked before
        // the time limit, so one met in the last round still counts.
        dialog.DeliverEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The engine's built-in English text of a code.
inline std::u16string EnglishText(int code)
{
    // A code without a built-in text gives null and is replaced by a fixed text.
    const char16_t* text = BuiltInErrorText(code);
    return text ? text : u"Text unknown";
}

// Answers the presenters from plain fields a test can set and read. Calls arrive from the burn
// worker and the medium watch too, so the call list, the queues of codes and the disc state are
// used under one lock. The other fields have none, and a test should change them only while no
// worker is using them.
class FakeDialogEngine : public IDialogEngine {
public:
    std::map<int, std::u16string> texts;
    std::vector<std::u16string> writers{u"E: E RECORDER", u"F: F RECORDER"};
    std::vector<std::u16string> burners{u"E: E RECORDER"};
    std::map<std::string, std::deque<int>> results; // scripted codes per call, then 0
    ProjectOptions options{};
    int32_t projectType = 0;
    CompressEncryptInfo compress{};
    std::optional<CompressEncryptInfo> compressSet;
    std::string passwordSet;
    bool hasCompress = true;
    UDFOptionsEx udf{41, 0, 0x201, 0, 0, 0, {}};
    bool hasUdf = true;
    std::vector<UDFOptionsEx> udfChanges;
    std::vector<SpeedEntry> speeds;
    int32_t burnSpeed = 0;
    std::vector<ProjectOptions> optionsSet;
    std::vector<std::u16string> imagePaths;
    // The dialog that hooked itself last; not owned, and null again once a dialog unhooks. Tests
    // raise engine events through it.
    IDialogEvents* events = nullptr;
    std::function<std::unique_ptr<Media::ITagProvider>()> provider;
    // Clearing this makes CreateMatchParam return null, as for a disc whose tracks cannot be read.
    std::optional<std::vector<int32_t>> trackStarts = std::vector<int32_t>{0, 19850, 39850, 44850};
    std::vector<std::unique_ptr<Media::DatabaseEntry>> kept;

    // All other options start at zero. A test that assigns a whole record replaces this value as
    // well.
    FakeDialogEngine() { options.NCopies = 1; }

    // The calls so far: the burn worker adds to them while a test reads.
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> guard(m_callsLock);
        return m_calls;
    }
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(m_callsLock);
        m_calls.push_back(call);
    }
    int Next(const std::string& call)
    {
        // One lock covers both noting the call and taking its code, so calls from two threads
        // cannot take the same code.
        std::lock_guard<std::mutex> guard(m_callsLock);
        m_calls.push_back(call);
        // A call nobody scripted gets an empty queue here and so succeeds.
        auto& queue = results[call];
        if (queue.empty())
            return ErrNone;
        const int code = queue.front();
        queue.pop_front();
        return code;
    }
    std::u16string Text(int code) override
    {
        const auto found = texts.find(code);
        return found != texts.end() ? found->second : EnglishText(code);
    }
    std::vector<std::u16string> WriterDevices() override { return writers; }
    std::vector<std::u16string> BurnDevices() override { return burners; }
    int SetBurnDevice(const std::u16string& name) override
    {
        const int code = Next("SetBurnDevice");
        // A scripted failure leaves the list of chosen devices as it was.
        if (code == ErrNone)
            burners = {name};
        return code;
    }
    int AddBurnDevice(const std::u16string& name) override
    {
        // Notes only the first two characters, so "F: F RECORDER" is recorded as "Add F:". The
        // name must have at least two.
        Record("Add " + std::string(name.begin(), name.begin() + 2));
        burners.push_back(name);
        return ErrNone;
    }
    int RemoveBurnDevice(const std::u16string& name) override
    {
        Record("Remove " + std::string(name.begin(), name.begin() + 2));
        // Devices are matched by the same two characters, so the rest of the name may differ.
        std::erase_if(burners, [&](const auto& b) { return b.compare(0, 2, name, 0, 2) == 0; });
        return ErrNone;
    }
    int RescanDevices() override { return Next("RescanDevices"); }
    // Asked by the burn dialog's medium watch from its own thread.
    std::optional<bool> MediumReady(const std::u16string&) override
    {
        std::lock_guard<std::mutex> guard(m_callsLock);
        // No value means the engine cannot tell at the moment, which is different from false, no
        // disc.
        return m_discIn;
    }
    void PutDisc(std::optional<bool> in)
    {
        std::lock_guard<std::mutex> guard(m_callsLock);
        m_discIn = in;
    }
    int PossibleBurnSpeeds(std::vector<SpeedEntry>& out) override
    {
        // Filled even when a failing code is scripted, so a presenter that ignores the code would
        // be seen using the list.
        out = speeds;
        return Next("PossibleBurnSpeeds");
    }
    int GetBurnSpeed(int32_t& kbPerSec) override
    {
        kbPerSec = burnSpeed;
        return ErrNone;
    }
    int SetBurnSpeed(int32_t kbPerSec) override
    {
        burnSpeed = kbPerSec;
        Record("SetBurnSpeed " + std::to_string(kbPerSec));
        return ErrNone;
    }
    int ProjectType(int32_t& type) override
    {
        type = projectType;
        return ErrNone;
    }
    int GetOptions(ProjectOptions& out) override
    {
        out = options;
        return Next("GetOptions");
    }
    int SetOptions(const ProjectOptions& in) override
    {
        // Keeps every record sent, in order, and makes the last one the current options, so a
        // later GetOptions returns what the dialog wrote. This happens even when the scripted code
        // is a failure.
        optionsSet.push_back(in);
        options = in;
        return Next("SetOptions");
    }
    int GetCompressEncrypt(CompressEncryptInfo& info) override
    {
        info = compress;
        // Not part of the call list. A project without compression is played by hasCompress =
        // false.
        return hasCompress ? ErrNone : ErrNotAllowed;
    }
    int SetCompressEncrypt(const CompressEncryptInfo& info) override
    {
        compressSet = info;
        // The record holds only a pointer to the password, which may not outlive the call, so the
        // text is copied here. Tests should compare this string and not follow the pointer in
        // compressSet.
        passwordSet = info.Password ? info.Password : "";
        return Next("SetCompressEncrypt");
    }
    int GetUDFOptions(UDFOptionsEx& out) override
    {
        out = udf;
        return hasUdf ? ErrNone : ErrNotAllowed;
    }
    int SetUDFOptions(UDFOptionsEx& in) override
    {
        // The whole record is kept as sent, but only the fields whose mask bit is set reach udf.
        // With mask 5, for example, the version and file streams change and the partition type
        // stays, whatever the record says about it.
        udfChanges.push_back(in);
        if (in.Mask & 1)
            udf.Version = in.Version;
        if (in.Mask & 2)
            udf.PartitionType = in.PartitionType;
        if (in.Mask & 4)
            udf.WriteFileStreams = in.WriteFileStreams;
        if (in.Mask & 8)
            udf.IsAvchdDisc = in.IsAvchdDisc;
        return ErrNone;
    }
    int SetImageFilePath(const std::u16string& path) override
    {
        imagePaths.push_back(path);
        return ErrNone;
    }
    int Erase(bool fast, bool eject) override
    {
        // The choices are part of the name under which the call is recorded and its code scripted:
        // a fast erase with eject is "Erase fast eject", a full one without is "Erase full".
        return Next(std::string("Erase ") + (fast ? "fast" : "full") + (eject ? " eject" : ""));
    }
    int Prepare() override { return Next("Prepare"); }
    int Burn() override { return Next("Burn"); }
    int BurnImage(const std::u16string&, const ProjectOptions& in) override
    {
        // Goes into the same list as SetOptions, so tests find the options of an image burn at its
        // end; the current options are left alone.
        optionsSet.push_back(in);
        return Next("BurnImage");
    }
    int Abort() override { return Next("Abort"); }
    int SaveLog(const std::u16string&) override { return Next("SaveLog"); }
    std::unique_ptr<Media::ITagProvider> CreateTagProvider(int& code, std::u16string& errorText) override
    {
        code = Next("CreateTagProvider");
        if (code != ErrNone) {
            // A scripted failure comes with both a text and a null provider, so a presenter must
            // look at the code before using the result.
            errorText = u"no provider";
            return nullptr;
        }
        return provider ? provider() : std::make_unique<Media::FreeDBTagProvider>(nullptr);
    }
    std::unique_ptr<Media::IMatchParam> CreateMatchParam(int) override
    {
        return trackStarts ? Media::CDTOCMatchParam::FromTrackStarts(*trackStarts) : nullptr;
    }
    int32_t KeepNetworkTags(std::unique_ptr<Media::DatabaseEntry> entry) override
    {
        kept.push_back(std::move(entry));
        // Handles count from 1 in the order of keeping, so handle n belongs to kept[n - 1] and 0
        // is not given out.
        return static_cast<int32_t>(kept.size());
    }
    void Log(const std::u16string&) override { Record("Log"); }
    void HookEvents(IDialogEvents* dialog) override { events = dialog; }

private:
    // Mutable so that Calls, which is const, can lock it.
    mutable std::mutex m_callsLock;
    std::optional<bool> m_discIn = false;
    std::vector<std::string> m_calls;
};

} // namespace DialogTests
