/*
 * Runs a burn from the dialog: the pages' settings become the engine's options, a worker thread
 * starts the job, and engine events lead on to a further copy, a real burn after a simulation, or
 * the end. The event handlers and the worker change the view and the run's state only in lambdas
 * they post to the dialog's queue, so that state needs no lock; m_watched, which the medium
 * watch's probe reads, has a mutex. A run goes from StartBurn to JobEnded, which either starts
 * another job or calls FinishRun.
 */
#include "engine/api/dialogs/BurnPresenter.h"

#include <cstdio>

#include "engine/api/dialogs/CaptionTable.h"
#include "engine/api/records/ProjectOptionsRecord.h"
#include "engine/support/errors/EngineErrors.h"

namespace RavIZA::Dialogs {

namespace {

constexpr int kWaitBetweenCopiesMs = 500;
constexpr const char16_t* kDecodeFailure = u"Error while decode audio file.";
constexpr int kControls[] = {DeviceChoice::kBox,    BurnPresenter::kBurn,    BurnPresenter::kShowSettings,
                             BurnPresenter::kSheet, BurnPresenter::kSaveLog, BurnPresenter::kRescan};

std::int64_t SteadyMs()
{
    // The steady clock does not jump when the system time is set, so differences between two
    // readings stay right.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Project types whose image is a CUE sheet with its BIN file.
bool BinImageProject(int32_t type)
{
    return type == 0 || type == 3 || type == 4 || type == 9;
}

bool EndsWith(const std::u16string& text, const std::u16string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

BurnPresenter::BurnPresenter(IDialogEngine& engine, Settings settings, Timing timing)
    : m_engine(engine), m_settings(std::move(settings)), m_timing(std::move(timing)), m_devices(engine),
      m_medium(engine), m_general(engine), m_burning(engine), m_compression(engine), m_udf(engine)
{
    // Each empty function gets its own default, so a caller may supply just one of the two.
    if (!m_timing.nowMs)
        m_timing.nowMs = SteadyMs;
    if (!m_timing.waitMs)
        m_timing.waitMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (m_settings.caption.empty())
        m_settings.caption = m_engine.Text(731);
    // A page is shown only when the project has its settings.
    CompressEncryptInfo compression{};
    m_compressionShown = m_engine.GetCompressEncrypt(compression) == ErrNone;
    UDFOptionsEx udf{};
    udf.Size = sizeof(UDFOptionsEx);
    udf.Mask = KESTROM_UDF_VERSION | KESTROM_UDF_PARTITION_TYPE | KESTROM_UDF_FILE_STREAMS | KESTROM_UDF_AVCHD;
    m_udfShown = m_engine.GetUDFOptions(udf) == ErrNone;
}

BurnPresenter::~BurnPresenter()
{
    // The watch and the worker both use this object, so both must have finished before the members
    // go. Events are unhooked after the join, once the worker has made its last engine call.
    m_mediumWatch.Stop();
    if (m_worker.joinable())
        m_worker.join();
    m_engine.HookEvents(nullptr);
    if (!m_settings.imagePath.empty())
        m_engine.SetImageFilePath(u"");
}

std::vector<int> BurnPresenter::PageTemplates() const
{
    std::vector<int> pages = {kMediumPage, kGeneralPage, kBurningPage};
    if (m_compressionShown)
        pages.push_back(kCompressionPage);
    if (m_udfShown)
        pages.push_back(kUdfPage);
    return pages;
}

void BurnPresenter::Shown()
{
    IDialogView& view = *View();
    view.SetCaption(m_settings.caption);
    m_engine.HookEvents(this);
    view.SetRange(kWriteBar, 0, kBarEnd);
    view.SetRange(kBufferBar, 0, kBarEnd);
    view.SetText(kStatus, m_engine.Text(701));
    view.SetVisible(kShowSettings, m_settings.viewSettings);
    ShowAbort(false, false);
    InitPages();
    const bool settingsShown = m_settings.viewSettings && m_settings.openSettings;
    view.SetChecked(kShowSettings, settingsShown);
    view.ShowPages(settingsShown);
    m_devices.Fill(view);
    WatchMedium();
    // Posted, not called, so the queue starts the burn with the pages and the device box already
    // filled.
    if (m_settings.autoRun)
        Post([this] { StartBurn(); });
}

void BurnPresenter::WatchDevices(std::vector<std::u16string> devices)
{
    std::lock_guard<std::mutex> guard(m_watchedLock);
    m_watched = std::move(devices);
}

void BurnPresenter::WatchMedium()
{
    WatchDevices(m_engine.BurnDevices());
    // The burn devices of the moment; while a job holds them the engine
    // cannot tell, and nothing changes.
    auto probe = [this]() -> std::optional<std::vector<bool>> {
        // The list is copied under the lock and the drives are asked without it, so a slow drive
        // does not hold up WatchDevices.
        std::vector<std::u16string> devices;
        {
            std::lock_guard<std::mutex> guard(m_watchedLock);
            devices = m_watched;
        }
        std::vector<bool> present;
        for (const std::u16string& device : devices) {
            const std::optional<bool> ready = m_engine.MediumReady(device);
            // One device without an answer voids the whole reading, because a shorter list could
            // no longer be matched to the devices by position.
            if (!ready)
                return std::nullopt;
            present.push_back(*ready);
        }
        return present;
    };
    // The callback only posts, so the page is read again from the dialog's queue, where m_running
    // can be tested without a lock.
    m_mediumWatch.Start(
        probe, [this](bool) { Post([this] { MediumChanged(); }); }, m_timing.mediumWatch);
}

void BurnPresenter::MediumChanged()
{
    // The page is left alone during a run, since CollectOptions may ask it again for the real burn
    // or a further copy.
    if (m_running)
        return;
    if (IDialogView* page = View()->Page(kMediumPage))
        m_medium.Init(*page);
}

void BurnPresenter::InitPages()
{
    IDialogView& view = *View();
    if (IDialogView* page = view.Page(kMediumPage))
        m_medium.Init(*page);
    if (IDialogView* page = view.Page(kGeneralPage))
        m_general.Init(*page);
    if (IDialogView* page = view.Page(kBurningPage))
        m_burning.Init(*page);
    if (IDialogView* page = m_compressionShown ? view.Page(kCompressionPage) : nullptr)
        m_compression.Init(*page);
    if (IDialogView* page = m_udfShown ? view.Page(kUdfPage) : nullptr)
        m_udf.Init(*page);
}

void BurnPresenter::Clicked(int id)
{
    IDialogView& view = *View();
    switch (id) {
    case kBurn: return StartBurn();
    case kAbort: return Abort();
    case kShowSettings: return view.ShowPages(view.Checked(kShowSettings));
    case kRescan:
        // A zero code leaves the status as it is; the box and the watched devices are refreshed in
        // either case.
        if (const int code = m_engine.RescanDevices())
            view.SetText(kStatus, m_engine.Text(code));
        m_devices.Fill(view);
        WatchDevices(m_engine.BurnDevices());
        return;
    case kSaveLog:
        if (const auto path = view.AskSaveFile(u"Log Files (*.log)"))
            m_engine.SaveLog(*path);
        return;
    case kIdCancel: return CloseRequested();
    default: return;
    }
}

void BurnPresenter::SelectionChanged(int id)
{
    if (id != DeviceChoice::kBox || m_running)
        return;
    // Choose sets the burn device first, so the watch list and the pages below are read with the
    // new choice in place.
    View()->SetText(kStatus, m_devices.Choose(*View()));
    WatchDevices(m_engine.BurnDevices());
    InitPages();
}

void BurnPresenter::PageClicked(int page, int id)
{
    if (page == kCompressionPage)
        m_compression.Clicked(id);
    else if (page == kUdfPage)
        m_udf.Clicked(id);
}

void BurnPresenter::PageSelectionChanged(int page, int id)
{
    if (page == kBurningPage && id == BurningSettings::kSpeed)
        m_burning.SpeedChosen();
    else if (page == kUdfPage)
        m_udf.SelectionChanged(id);
}

void BurnPresenter::DroppedDown(int page, int id)
{
    if (page == kBurningPage && id == BurningSettings::kSpeed)
        m_burning.SpeedsDroppingDown();
}

// Builds the options in layers: a record with nothing set, the project's own options unless an
// image file is burned, then the pages, and last the rules for an image device and a simulation,
// which must override the pages. A call can also move m_simulations on and stores the result in
// the engine, so it is more than a read.
ProjectOptions BurnPresenter::CollectOptions()
{
    ProjectOptions options = NotSetOptionsRecord();
    if (m_settings.imagePath.empty())
        m_engine.GetOptions(options);
    m_medium.ApplyToOptions(options);
    m_general.ApplyToOptions(options);
    m_burning.ApplyToOptions(options);
    // These settings concern a disc in a drive; for an image device they are switched off whatever
    // the pages say.
    if (m_imageDevice) {
        options.EjectAfterBurn = 0;
        options.NCopies = 1;
        options.TestBurn = 0;
        options.VerifyAfterBurn = 0;
    }
    // With TestBurn on, the first job finds 0, sets 1 and stays a simulation. When the user agrees
    // to the real burn, the next call finds 1, makes it 2 and clears TestBurn, and JobEnded,
    // seeing 2, does not ask again.
    if (m_simulations != 0) {
        ++m_simulations;
        options.TestBurn = 0;
    } else if (IsFlagOn(options.TestBurn) && !m_imageDevice) {
        // A simulation first; the real burn follows when the user agrees.
        m_simulations = 1;
        // The disc has to stay in the drive for the real burn.
        options.EjectAfterBurn = 0;
    }
    m_engine.SetOptions(options);
    return options;
}

void BurnPresenter::StartBurn()
{
    // m_running stays set between the jobs of one run, so the test also looks at m_jobEnded: that
    // lets JobEnded call this method for the real burn while a click during a job is ignored.
    if (m_running && !m_jobEnded)
        return;
    IDialogView& view = *View();
    view.SetText(kStatus, m_engine.Text(705));
    // Set before CollectOptions, which reads it.
    m_imageDevice = m_devices.ChosenName(view).starts_with(u"#");
    m_options = CollectOptions();
    if (m_compressionShown) {
        if (const int code = m_compression.ApplyToOptions()) {
            view.SetText(kStatus, m_engine.Text(code));
            return;
        }
    }
    EnableControls(false);
    // Abort is visible but disabled until RunWorker's result shows that the job has started.
    ShowAbort(true, false);
    m_jobEnded = false;
    m_startMs = m_timing.nowMs();
    m_remaining.Restart(m_startMs);
    m_running = true;

    if (m_imageDevice) {
        // The image file is asked for here: a window belongs to this thread.
        int32_t type = -1;
        m_engine.ProjectType(type);
        const bool bin = BinImageProject(type);
        const auto path = view.AskSaveFile(bin ? u"CUE/BIN Files (*.bin)" : u"ISO Files (*.iso)");
        // The controls are already disabled and m_running is set, so a cancelled choice has to
        // pass through JobEnded to be undone. With m_copies at 99 no further copy is offered for a
        // wanted count up to 99.
        if (!path) {
            view.SetText(kStatus, m_engine.Text(701));
            m_imageDevice = false;
            m_copies = kNoMoreCopies;
            Post([this] { JobEnded(false); });
            return;
        }
        const std::u16string extension = bin ? u".bin" : u".iso";
        // "disc" becomes "disc.iso", or "disc.bin" for a CUE/BIN project; a name that already has
        // the ending is kept.
        m_engine.SetImageFilePath(EndsWith(*path, extension) ? *path : *path + extension);
    }
    // Counted as made from the start, so a quick job's end never finds the
    // counter behind; a failed start sets it to "no more".
    m_copies = 1;
    // Assigning to a std::thread that is still joinable terminates the program, and after a
    // simulation the worker of that job is still held here.
    if (m_worker.joinable())
        m_worker.join();
    // The thread gets its own copy of the options, so later changes to m_options do not reach it.
    m_worker = std::thread([this, options = m_options] { RunWorker(options); });
}

void BurnPresenter::RunWorker(ProjectOptions options)
{
    int code = ErrNone;
    if (!m_settings.imagePath.empty()) {
        code = m_engine.BurnImage(m_settings.imagePath, options);
    } else {
        // Prepare and Burn take no options because CollectOptions has already stored them in the
        // engine; BurnImage above gets them as an argument.
        code = m_engine.Prepare();
        if (code == ErrNone)
            code = m_engine.Burn();
    }
    Post([this, code] {
        if (code != ErrNone) {
            m_copies = kNoMoreCopies;
            View()->SetText(kStatus, m_engine.Text(code));
            // A failed start ends the job here, with failed set so that no real burn is offered
            // after a simulation.
            JobEnded(true);
        } else if (!m_jobEnded) {
            // The job may be over before this result is handled, and Abort must not be enabled for
            // a job that has ended.
            View()->SetEnabled(kAbort, true);
        }
    });
}

int BurnPresenter::StartNextCopy()
{
    if (!m_settings.imagePath.empty())
        return m_engine.BurnImage(m_settings.imagePath, CollectOptions());
    const int code = m_engine.Prepare();
    return code != ErrNone ? code : m_engine.Burn();
}

// Decides what follows a job, in this order: the real burn after a successful simulation, a
// further copy, or the end of the run.
void BurnPresenter::JobEnded(bool failed)
{
    IDialogView& view = *View();
    // Set first, so that progress still waiting in the queue is dropped by OnProgress and cannot
    // move the bars just reset.
    m_jobEnded = true;
    view.SetValue(kWriteBar, 0);
    view.SetValue(kBufferBar, 0);
    view.SetText(kRemaining, u"00:00:00");
    m_remaining.Restart(m_timing.nowMs());

    if (m_simulations == 1 && !failed) {
        if (view.AskYesNo(m_engine.Text(756) + u"\n" + m_engine.Text(757))) {
            m_timing.waitMs(kWaitBetweenCopiesMs);
            StartBurn();
            return;
        }
        m_copies = kNoMoreCopies;
    }
    ProjectOptions options = NotSetOptionsRecord();
    // Read into locals: the record is packed.
    const int32_t projectCopies = m_engine.GetOptions(options) == ErrNone ? options.NCopies : -1;
    const int32_t dialogCopies = m_options.NCopies;
    // The project's count wins when it is positive, else the dialog's, and at least 1: a project
    // count of -1 and a dialog count of 0 give 1. With 3 wanted, the first two jobs end with
    // m_copies at 1 and 2 and ask for another disc; the third ends at 3 and finishes the run.
    const int wanted = projectCopies > 0 ? projectCopies : std::max(dialogCopies, int32_t{1});
    if (m_copies < wanted) {
        m_timing.waitMs(kWaitBetweenCopiesMs);
        view.SetText(kStatus, m_engine.Text(701));
        while (view.AskOkCancel(m_engine.Text(711))) {
            const int code = StartNextCopy();
            if (code == ErrNone) {
                m_jobEnded = false;
                // Counted only after a successful start, so a try without a disc does not use up a
                // copy.
                ++m_copies;
                return;
            }
            view.SetText(kStatus, m_engine.Text(code));
            // Only a missing medium asks again, giving the user the chance to insert a disc;
            // another error leaves the loop and ends the run.
            if (code != ErrNoMedium)
                break;
        }
    }
    FinishRun();
}

// Returns to idle: closing and medium changes are accepted again, and with m_simulations at 0 the
// next run with TestBurn on begins with a simulation once more.
void BurnPresenter::FinishRun()
{
    ShowAbort(false, false);
    EnableControls(true);
    m_running = false;
    m_copies = 0;
    m_simulations = 0;
}

void BurnPresenter::EnableControls(bool enabled)
{
    for (const int id : kControls)
        View()->SetEnabled(id, enabled);
}

void BurnPresenter::ShowAbort(bool shown, bool enabled)
{
    View()->SetVisible(kAbort, shown);
    View()->SetEnabled(kAbort, enabled);
}

void BurnPresenter::Abort()
{
    // Stops OnProgress from overwriting the status below. m_running stays set, because the run is
    // over only when JobEnded reaches FinishRun.
    m_jobEnded = true;
    View()->SetText(kStatus, m_engine.Text(708));
    // An abort while verifying ends that verification only; during the
    // writing it also ends the run of copies.
    if (m_verifying)
        m_verifying = false;
    else
        m_copies = kNoMoreCopies;
    m_engine.Abort();
}

void BurnPresenter::OnProgress(float percent, float deviceBuffer, double written, double total)
{
    Post([=, this] {
        if (m_jobEnded)
            return;
        IDialogView& view = *View();
        // The bar's scale has ten steps for each percent and an offset of 30: 0 percent gives 30,
        // 50 gives 530 and 100 gives 1030, which is kBarEnd.
        view.SetValue(kWriteBar, static_cast<int>(percent * 10 + 30));
        view.SetValue(kBufferBar, static_cast<int>(deviceBuffer * 10 + 30));
        const std::int64_t now = m_timing.nowMs();
        // Whole seconds only, so 61500 ms shows as 61 seconds, and nothing is written during the
        // first second.
        if (now - m_startMs >= 1000)
            view.SetText(kElapsed, ClockText((now - m_startMs) / 1000));
        if (written > 0) {
            char text[48];
            // The count is in bytes: 1572864 shows as "1.50 MB".
            std::snprintf(text, sizeof text, "%.2f MB", written / 1024 / 1024);
            view.SetText(kWritten, Ascii(text));
        }
        view.SetText(kRemaining, m_remaining.Update(now, written, total));
    });
}

void BurnPresenter::OnFinalize()
{
    Post([this] {
        // 30 is where OnProgress puts 0 percent.
        View()->SetValue(kWriteBar, 30);
        View()->SetText(kStatus, m_engine.Text(706));
    });
}

void BurnPresenter::OnStartVerify()
{
    Post([this] {
        View()->SetValue(kWriteBar, 30);
        m_verifying = true;
        EnableControls(false);
        ShowAbort(true, true);
        View()->SetText(kStatus, m_engine.Text(712));
    });
}

void BurnPresenter::OnVerifyFile(const std::u16string& fileName)
{
    Post([this, fileName] {
        View()->SetEnabled(kAbort, true);
        View()->SetText(kStatus, FillText(m_engine.Text(714), fileName));
    });
}

void BurnPresenter::OnBurnDone(const std::u16string& errorText)
{
    Post([this, errorText] {
        View()->SetValue(kWriteBar, 0);
        m_verifying = false;
        ShowAbort(false, false);
        // The controls come back before the run is over: until JobEnded sets m_jobEnded, StartBurn
        // ignores a click, and CloseRequested refuses while m_running is set.
        EnableControls(true);
        if (errorText.empty()) {
            View()->SetText(kStatus, m_engine.Text(709));
        } else {
            // The event names the error, not how many there were: one.
            char count[16];
            std::snprintf(count, sizeof count, "%d", 1);
            std::u16string text = m_engine.Text(713);
            const std::size_t mark = text.find(u"%d");
            // The 2 is the length of the "%d" mark; a text without the mark is shown unchanged.
            if (mark != std::u16string::npos)
                text.replace(mark, 2, Ascii(count));
            View()->SetText(kStatus, text + u" " + errorText);
        }
    });
}

void BurnPresenter::OnAudioDecodeDone(const std::u16string& errorText)
{
    Post([this, errorText] {
        if (errorText.empty()) {
            View()->SetText(kStatus, m_engine.Text(709));
            m_runFailed = false;
            return;
        }
        View()->SetText(kStatus, errorText);
        // OnJobDone passes this on to JobEnded, where it keeps a failed simulation from offering
        // the real burn. Further copies are ruled out only when the text equals kDecodeFailure
        // exactly.
        m_runFailed = true;
        if (errorText == kDecodeFailure)
            m_copies = kNoMoreCopies;
    });
}

void BurnPresenter::OnInfoText(const std::u16string& text)
{
    Post([this, text] { View()->SetText(kStatus, text); });
}

void BurnPresenter::OnJobDone()
{
    // m_runFailed is read when the queue reaches this lambda, not when the event arrives, so a
    // decode result queued earlier has already been taken in.
    Post([this] { JobEnded(m_runFailed); });
}

void BurnPresenter::CloseRequested()
{
    if (m_running) {
        View()->ShowMessage(m_engine.Text(702) + u"\n" + m_engine.Text(703), m_settings.caption);
        return;
    }
    // Closing stores the pages' settings in the engine just as a burn does, so they are kept
    // without one.
    CollectOptions();
    if (m_compressionShown)
        m_compression.ApplyToOptions();
    // Unhooked before the dialog closes, so that no later event posts to it.
    m_engine.HookEvents(nullptr);
    CloseWith(ErrNone);
}

std::u16string BurnPresenter::Localized(const std::u16string& caption)
{
    return LocalizeCaption(caption, [this](int code) { return m_engine.Text(code); });
}

} // namespace RavIZA::Dialogs
