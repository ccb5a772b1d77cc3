/*
 * Runs a disc lookup on a worker thread and shows its outcome in the dialog. Shown starts Run,
 * which records stage, code and matches in the shared Lookup and posts events back through Send;
 * Fetch later reads the full entry for the selected row. The worker writes provider and matches
 * without a lock, so the dialog uses them only after ended is true. Closing either joins the
 * worker or, during a query, cuts it off from the dialog and detaches it.
 */
#include "engine/api/dialogs/NetworkTagsPresenter.h"

#include <chrono>

#include "engine/api/dialogs/CaptionTable.h"
#include "engine/support/errors/EngineErrors.h"

namespace RavIZA::Dialogs {

namespace {

constexpr const char16_t* kBoxTitle = u"Internet tagging";

std::u16string ErrorText(const Media::IDBError& error)
{
    KString text;
    error.GetText(text);
    return text.WideStr();
}

} // namespace

// The lock is held across Post, so the owner cannot be cleared and destroyed in the middle of a
// call. Once owner is null, events are dropped, and the presenter pointer captured in them is
// never used.
void NetworkTagsPresenter::Lookup::Send(std::function<void()> event)
{
    std::lock_guard<std::mutex> guard(lock);
    if (owner)
        owner->Post(std::move(event));
}

NetworkTagsPresenter::NetworkTagsPresenter(IDialogEngine& engine, int device)
    : m_engine(engine), m_device(device), m_lookup(std::make_shared<Lookup>())
{
    m_lookup->owner = this;
}

NetworkTagsPresenter::~NetworkTagsPresenter()
{
    {
        // The owner is cleared before the join, so a worker still running posts nothing to a
        // half-destroyed dialog. The lock is released first, because the worker may need it in
        // Send before it can finish.
        std::lock_guard<std::mutex> guard(m_lookup->lock);
        m_lookup->owner = nullptr;
    }
    if (m_worker.joinable())
        m_worker.join();
}

int NetworkTagsPresenter::CurrentStage() const
{
    return m_lookup->stage.load();
}

void NetworkTagsPresenter::Shown()
{
    IDialogView& view = *View();
    view.SetCaption(m_engine.Text(785));
    view.SetText(kLabel, m_engine.Text(790));
    view.SetText(kExit, m_engine.Text(737));
    view.SetEnabled(kOk, false);
    view.SetColumns(
        kList,
        {{m_engine.Text(786), 80}, {m_engine.Text(787), 120}, {m_engine.Text(788), 200}, {m_engine.Text(789), 60}});
    view.SetText(kStatus, m_engine.Text(715));
    // The thread holds its own shared_ptr to the lookup, which keeps the state alive when the
    // thread is detached and the presenter is gone.
    m_worker = std::thread([this, lookup = m_lookup] { Run(lookup); });
}

// The lookup thread. After the query has started it touches only the
// shared lookup state: Exit may leave it behind.
void NetworkTagsPresenter::Run(const std::shared_ptr<Lookup>& lookup)
{
    lookup->stage = kStarted;
    int code = ErrNone;
    std::u16string errorText;
    lookup->provider = m_engine.CreateTagProvider(code, errorText);
    if (!lookup->provider) {
        // A missing provider without a code still has to count as a failure, since CloseRequested
        // reads a code of 0 as no error. The code is stored before ended, because the dialog reads
        // it after seeing ended.
        lookup->code = code != ErrNone ? code : static_cast<int>(ErrTagsInternal);
        lookup->ended = true;
        lookup->Send([this, errorText] { Fail(716, errorText); });
        return;
    }
    lookup->stage = kProviderMade;
    lookup->Send([this] { View()->SetText(kStatus, m_engine.Text(717)); });
    const std::unique_ptr<Media::IMatchParam> param = m_engine.CreateMatchParam(m_device);
    if (!param) {
        lookup->code = ErrTagsRequest;
        lookup->ended = true;
        lookup->Send([this] { Fail(718, {}); });
        return;
    }
    lookup->Send([this] { View()->SetText(kStatus, m_engine.Text(719)); });
    // From here on CloseRequested no longer waits for the worker, so m_engine and other members
    // must not be used below except inside events passed to Send.
    lookup->stage = kQuerying;
    std::vector<std::unique_ptr<Media::IMatch>> matches;
    const bool found = lookup->provider->Query(*param, matches);
    if (!found) {
        const Media::FreeDBError& error = lookup->provider->GetLastError();
        lookup->code = TagErrorCode(error.GetKind());
        lookup->ended = true;
        lookup->Send([this, text = ErrorText(error)] { Fail(720, text); });
        return;
    }
    // The matches are moved in before stage and ended are set: those two flags tell Fetch that the
    // vector is complete and no longer written.
    lookup->matches = std::move(matches);
    lookup->stage = kMatchesShown;
    lookup->ended = true;
    lookup->Send([this] { ShowMatches(); });
}

void NetworkTagsPresenter::Fail(int statusCode, const std::u16string& value)
{
    const std::u16string text = FillText(m_engine.Text(statusCode), value);
    View()->SetText(kStatus, text);
    View()->ShowMessage(text, kBoxTitle);
}

void NetworkTagsPresenter::ShowMatches()
{
    const auto& matches = m_lookup->matches;
    View()->SetText(kStatus, m_engine.Text(matches.size() == 1 ? 722 : 721));
    std::vector<std::vector<std::u16string>> rows;
    for (const auto& match : matches) {
        const Media::DatabaseEntryHead head = match->GetHead();
        rows.push_back({head.category.WideStr(), head.artist.WideStr(), head.title.WideStr(), head.discId.WideStr()});
    }
    View()->SetRows(kList, rows);
    if (!rows.empty()) {
        View()->Select(kList, 0);
        View()->SetEnabled(kOk, true);
    }
}

void NetworkTagsPresenter::Clicked(int id)
{
    if (id == kOk)
        return Fetch();
    if (id == kExit || id == kIdCancel)
        return CloseRequested();
}

void NetworkTagsPresenter::Fetch()
{
    // Both conditions are needed: a failed lookup has ended too, but its stage stays below
    // kMatchesShown.
    if (m_lookup->stage < kMatchesShown || !m_lookup->ended) {
        View()->SetText(kStatus, m_engine.Text(724));
        return;
    }
    const int row = View()->Selected(kList);
    if (row < 0 || static_cast<std::size_t>(row) >= m_lookup->matches.size()) {
        View()->SetText(kStatus, m_engine.Text(723));
        return;
    }
    View()->SetText(kStatus, m_engine.Text(725));
    Media::DatabaseEntry entry;
    Media::ITagProvider& provider = *m_lookup->provider;
    if (provider.Read(*m_lookup->matches[static_cast<std::size_t>(row)], entry)) {
        // Rows count from 0 and the stored index from 1, so the first row is kept as 1. An entry
        // that cannot be read leaves m_chosen alone and the dialog open for another try.
        m_chosen = Media::IndexedDatabaseEntry(row + 1, entry);
        CloseWith(TagErrorCode(provider.GetLastError().GetKind()));
        return;
    }
    const std::u16string text = ErrorText(provider.GetLastError());
    m_engine.Log(text);
    View()->SetText(kStatus, FillText(m_engine.Text(726), text));
}

std::unique_ptr<Media::DatabaseEntry> NetworkTagsPresenter::TakeEntry()
{
    if (m_chosen.Empty())
        return nullptr;
    auto entry = std::make_unique<Media::DatabaseEntry>();
    m_chosen.GetEntry(*entry);
    // Resetting the choice makes a second call return null.
    m_chosen = {};
    return entry;
}

void NetworkTagsPresenter::CloseRequested()
{
    if (m_worker.joinable() && !m_lookup->ended) {
        // Making the provider and describing the disc are short and use the
        // engine: wait for them. A query is left to end on its own.
        while (!m_lookup->ended && m_lookup->stage < kQuerying)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Checked again because the lookup may have ended during the wait; in that case the thread
        // is joined below instead of detached.
        if (!m_lookup->ended) {
            {
                // This must come before the detach and the close, so that a query finishing later
                // finds no owner to post to.
                std::lock_guard<std::mutex> guard(m_lookup->lock);
                m_lookup->owner = nullptr;
            }
            m_worker.detach();
            View()->ShowMessage(m_engine.Text(ErrAbortedByUser), kBoxTitle);
            CloseWith(ErrAbortedByUser);
            return;
        }
    }
    if (m_worker.joinable())
        m_worker.join();
    // Leaving without fetching an entry is a cancel, also after the matches
    // were shown: the host gets no handle to an empty entry.
    const int code = m_lookup->code.load();
    CloseWith(code != ErrNone ? code : ErrAbortedByUser);
}

std::u16string NetworkTagsPresenter::Localized(const std::u16string& caption)
{
    return LocalizeCaption(caption, [this](int code) { return m_engine.Text(code); });
}

} // namespace RavIZA::Dialogs
