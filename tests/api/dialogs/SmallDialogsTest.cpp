// The caption rule and the several-devices, erase and title-lookup dialogs,
// driven through a scripted view.
#include <gtest/gtest.h>

#include "engine/api/dialogs/CaptionTable.h"
#include "engine/api/dialogs/ErasePresenter.h"
#include "engine/api/dialogs/MultiDevicePresenter.h"
#include "engine/api/dialogs/NetworkTagsPresenter.h"
#include "tests/api/dialogs/DialogFakes.h"
#include "tests/media/FakeCddbServer.h"

using namespace DialogTests;

namespace {

// Tests dialog logic without a window. Each dialog test attaches a presenter to a fake view, calls
// Shown, writes the user's choice into the view's controls, and then reports it with Clicked or
// SelectionChanged. The presenter answers through the same view, while the fake engine logs its
// calls and returns scripted error codes. Results of background work reach the view when the test
// delivers events, so such steps wait in DeliverUntil before they check anything. The title
// lookups talk to a local CDDB server with scripted replies.
const char kEntry[] = "210 rock 7a0b8b0a CD database entry follows (until terminating `.')\r\n"
                      "# xmcd\r\n#\r\n# Track frame offsets:\r\n#\t150\r\n#\t20000\r\n#\t40000\r\n#\r\n"
                      "# Disc length: 600 seconds\r\n# Revision: 3\r\n#\r\n"
                      "DISCID=7a0b8b0a\r\nDTITLE=Artist / Album\r\nDYEAR=2004\r\nDGENRE=Rock\r\n"
                      "TTITLE0=One\r\nTTITLE1=Two\r\nTTITLE2=Three\r\nEXTD=\r\nEXTT0=\r\nEXTT1=\r\nEXTT2=\r\n"
                      "PLAYORDER=\r\n.\r\n";

// Returns a factory, not a provider: the settings are built when the dialog asks for one. The
// lambda copies the port and keeps no reference to the server, but the server must still be
// running when the lookup connects.
std::function<std::unique_ptr<Media::ITagProvider>()> ProviderOf(const FakeCddbServer& server)
{
    return [port = server.Port()] {
        Media::CddbSettings settings;
        settings.server = "127.0.0.1";
        settings.port = port;
        // Must stay well above the two seconds that the exit-during-query test allows; with a
        // shorter time-out that test would pass even if closing waited for the query.
        settings.timeout = std::chrono::seconds(5);
        return Media::CreateFreeDBTagProvider(settings);
    };
}

} // namespace

TEST(DialogCaptions, KeysBetweenMarksBecomeTheTextOfTheCurrentLanguage)
{
    // A language that says "Gerät" for code 732 shows it for "##Laufwerk##".
    const auto german = [](int code) {
        // Overrides two codes and leaves the others in English, which is why "0.5 MB" and "Pad
        // Data Tracks" are expected unchanged in both columns. Code 700 is the text for a key the
        // table lacks.
        return code == 732 ? std::u16string(u"Gerät") : code == 700 ? u"Text unbekannt" : EnglishText(code);
    };
    // Each caption is looked up in both languages. "##Laufwerk" has no closing marks, so it counts
    // as plain text and comes back as it is, like "Drive".
    const struct {
        const char16_t* caption;
        const char16_t* english;
        const char16_t* german;
    } cases[] = {
        {u"##Laufwerk##:", u"Device", u"Gerät"},    // the whole text goes, colon included
        {u"x ##Laufwerk## y", u"Device", u"Gerät"}, // so does text around the key
        {u"##Nirgends##", u"Text unknown", u"Text unbekannt"},
        {u"##laufwerk##", u"Text unknown", u"Text unbekannt"}, // keys are case-sensitive
        {u"##0,5 MB##", u"0.5 MB", u"0.5 MB"},
        {u"##Pad-Data-Tracks##", u"Pad Data Tracks", u"Pad Data Tracks"},
        {u"Drive", u"Drive", u"Drive"},
        {u"##Laufwerk", u"##Laufwerk", u"##Laufwerk"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizeCaption(c.caption, EnglishText), c.english);
        EXPECT_EQ(LocalizeCaption(c.caption, german), c.german);
    }
}

TEST(MultiDevicePresenterTest, ShowsTheBurnersChosenAndAddsBeforeItRemoves)
{
    FakeDialogEngine engine;
    FakeDialogView view;
    MultiDevicePresenter dialog(engine);
    dialog.Attach(&view);
    dialog.Shown();
    EXPECT_EQ(view.caption, u"Select multiple devices");
    EXPECT_EQ(view[kIdCancel].text, u"Exit");
    EXPECT_EQ(view[MultiDevicePresenter::kList].items, engine.writers);
    EXPECT_EQ(view[MultiDevicePresenter::kList].selectedRows, std::vector<int>{0});
    EXPECT_TRUE(view[kIdOk].enabled);

    // The view holds the selection and SelectionChanged only says that it changed, so the rows
    // must be set before the call.
    view[MultiDevicePresenter::kList].selectedRows = {};
    dialog.SelectionChanged(MultiDevicePresenter::kList);
    EXPECT_FALSE(view[kIdOk].enabled) << "OK needs at least one device";
    // The fake view passes on a click even though the button is disabled, so this checks that the
    // presenter itself refuses an empty selection.
    dialog.Clicked(kIdOk);
    EXPECT_FALSE(view.closedWith);

    view[MultiDevicePresenter::kList].selectedRows = {1};
    dialog.SelectionChanged(MultiDevicePresenter::kList);
    dialog.Clicked(kIdOk);
    // Going from row 0 to row 1 takes the burners from {E:} through {E:, F:} to {F:}; removing
    // first would leave a moment with no burner. The whole log is compared, so an entry from the
    // refused OK would fail here too.
    EXPECT_EQ(engine.Calls(), (std::vector<std::string>{"Add F:", "Remove E:"}));
    EXPECT_EQ(view.closedWith, 0);

    // Reuses the view, whose closedWith still holds 0 from the first dialog, so the abort code has
    // to come from this one.
    MultiDevicePresenter cancelled(engine);
    cancelled.Attach(&view);
    cancelled.Shown();
    cancelled.CloseRequested();
    EXPECT_EQ(view.closedWith, ErrAbortedByUser);
}

TEST(ErasePresenterTest, ErasesOnAWorkerAndCannotBeClosedWhileRunning)
{
    FakeDialogEngine engine;
    FakeDialogView view;
    ErasePresenter dialog(engine, u"");
    dialog.Attach(&view);
    dialog.Shown();
    EXPECT_EQ(view.caption, u"CD/DVD Eraser");
    EXPECT_NE(engine.events, nullptr) << "the dialog listens to the events while open";
    // "Multiple devices" follows the writers, so with two writers it is row 2. A single chosen
    // burner selects its own row instead.
    EXPECT_EQ(view[1000].items, (std::vector<std::u16string>{u"E: E RECORDER", u"F: F RECORDER", u"Multiple devices"}));
    EXPECT_EQ(view[1000].selected, 0);
    EXPECT_EQ(view[ErasePresenter::kProgress].high, 1030);
    EXPECT_EQ(view[ErasePresenter::kStatus].text, u"Waiting for user interaction.");

    // The eject box is read when an erase button is clicked, and shows up as the word "eject" in
    // the logged call.
    view[ErasePresenter::kEject].checked = true;
    dialog.Clicked(ErasePresenter::kFast);
    ASSERT_TRUE(DeliverUntil(dialog, [&] { return view[ErasePresenter::kStatus].text == u"Erasing CD/DVD ..."; }));
    EXPECT_EQ(engine.Calls().back(), "Erase fast eject");
    EXPECT_FALSE(view[ErasePresenter::kComplete].enabled);
    EXPECT_FALSE(view[kIdCancel].enabled);

    // The test plays the engine here, raising events on the sink the dialog installed. Progress
    // and completion are both raised before the one DeliverEvents below, after which the bar must
    // stand at 0 and not at the 50.5 percent.
    engine.events->OnProgress(50.5f, 0, 0, 0);
    dialog.CloseRequested();
    EXPECT_EQ(view.messages.back(), u"Cannot close dialog\nPlease stop process first.");
    EXPECT_FALSE(view.closedWith);
    engine.events->OnEraseDone(u"");
    dialog.DeliverEvents();
    EXPECT_EQ(view[ErasePresenter::kProgress].value, 0);
    EXPECT_EQ(view[ErasePresenter::kStatus].text, u"Process successfully completed.");
    EXPECT_TRUE(view[ErasePresenter::kFast].enabled);

    // A refused erase shows why and gives the controls back.
    engine.results["Erase full"] = {ErrNoMedium};
    // Without eject the call is logged as "Erase full", the very key the error was scripted under.
    view[ErasePresenter::kEject].checked = false;
    dialog.Clicked(ErasePresenter::kComplete);
    // Waits on Running because no OnEraseDone is raised this time: the refusal alone has to end
    // the run.
    ASSERT_TRUE(DeliverUntil(dialog, [&] { return !dialog.Running(); }));
    EXPECT_EQ(view[ErasePresenter::kStatus].text, EnglishText(ErrNoMedium));
    EXPECT_TRUE(view[ErasePresenter::kComplete].enabled);

    // The close code is 0 although the last erase failed; the failure is reported in the status
    // line only.
    dialog.CloseRequested();
    EXPECT_EQ(view.closedWith, 0);
    EXPECT_EQ(engine.events, nullptr) << "the host has its events back";
}

TEST(ErasePresenterTest, DeviceBoxChoosesTheBurnerOrOpensTheSeveralDevicesDialog)
{
    FakeDialogEngine engine;
    engine.burners = {u"E: E RECORDER", u"F: F RECORDER"};
    FakeDialogView view;
    ErasePresenter dialog(engine, u"Wipe");
    dialog.Attach(&view);
    dialog.Shown();
    EXPECT_EQ(view.caption, u"Wipe");
    EXPECT_EQ(view[1000].selected, 2) << "several burners select \"Multiple devices\"";

    view[1000].selected = 1;
    // A scripted result serves one call. The first SetBurnDevice gets the error, and the repeated
    // selection below finds the list used up and succeeds, which also clears the error from the
    // status.
    engine.results["SetBurnDevice"] = {ErrInvalidDevice};
    dialog.SelectionChanged(1000);
    EXPECT_EQ(view[ErasePresenter::kStatus].text, EnglishText(ErrInvalidDevice));
    dialog.SelectionChanged(1000);
    EXPECT_EQ(view[ErasePresenter::kStatus].text, u"Waiting for user interaction.");
    EXPECT_EQ(engine.burners, std::vector<std::u16string>{u"F: F RECORDER"});

    // Stands in for the user's work in the nested dialog. Only F: is chosen at this point, so both
    // burners are put back; otherwise refilling the box would select a single device's row instead
    // of row 2.
    view.nested = [&](DialogPresenter& several) {
        engine.burners = {u"E: E RECORDER", u"F: F RECORDER"};
        return several.Result();
    };
    view[1000].selected = 2;
    dialog.SelectionChanged(1000);
    EXPECT_EQ(view.nestedTemplates, std::vector<int>{MultiDevicePresenter::kTemplate});
    EXPECT_EQ(view[1000].selected, 2) << "the box is filled again";
}

class TagsDialogTest : public ::testing::Test {
protected:
    // Set the engine's provider before calling this, because Shown starts the lookup without any
    // click.
    void Open()
    {
        m_dialog = std::make_unique<NetworkTagsPresenter>(m_engine, 0);
        m_dialog->Attach(&m_view);
        m_dialog->Shown();
        EXPECT_EQ(m_view.caption, u"Tags from network");
        EXPECT_EQ(m_view[NetworkTagsPresenter::kLabel].text, u"Status:");
        EXPECT_EQ(m_view[NetworkTagsPresenter::kList].columns.size(), 4u);
    }
    bool Ended() { return m_view[NetworkTagsPresenter::kStatus].text != u"Initialization complete. Processing..."; }
    std::u16string Status() { return m_view[NetworkTagsPresenter::kStatus].text; }

    FakeDialogEngine m_engine;
    FakeDialogView m_view;
    // Declared last so that it is destroyed first, while the engine and the view it refers to
    // still exist.
    std::unique_ptr<NetworkTagsPresenter> m_dialog;
};

TEST_F(TagsDialogTest, ChoosesAnEntryFromTheMatchesOfAServer)
{
    // Set replaces the reply to one command and the default script answers the rest. The 211 reply
    // lists one match per line up to a lone dot, giving two rows.
    FakeCddbServer server(CddbScript{}
                              .Set("cddb query", {"211 close matches\r\nrock 7a0b8b0a Artist / Album\r\n"
                                                  "jazz 7a0b8b0b Other / Record\r\n.\r\n"})
                              .Set("cddb read", {kEntry}));
    m_engine.provider = ProviderOf(server);
    Open();
    // An early OK, before any match has been delivered, must not keep the query from reaching its
    // result.
    m_dialog->Clicked(NetworkTagsPresenter::kOk);
    ASSERT_TRUE(DeliverUntil(*m_dialog, [&] { return Status() == u"Multiple matches."; }))
        << std::string(Status().begin(), Status().end());
    const auto& rows = m_view[NetworkTagsPresenter::kList].rows;
    ASSERT_EQ(rows.size(), 2u);
    // The columns differ from the reply's order: "jazz 7a0b8b0b Other / Record" is split at the
    // slash and the disc id moves to the end.
    EXPECT_EQ(rows[1], (std::vector<std::u16string>{u"jazz", u"Other", u"Record", u"7a0b8b0b"}));
    EXPECT_EQ(m_view[NetworkTagsPresenter::kList].selected, 0);
    EXPECT_TRUE(m_view[NetworkTagsPresenter::kOk].enabled);

    m_view[NetworkTagsPresenter::kList].selected = -1;
    m_dialog->Clicked(NetworkTagsPresenter::kOk);
    EXPECT_EQ(Status(), u"Please, select an entry from the list below.");
    m_view[NetworkTagsPresenter::kList].selected = 0;
    m_dialog->Clicked(NetworkTagsPresenter::kOk);
    EXPECT_EQ(m_view.closedWith, 0);
    // Matches are numbered from 1, so row 0 gives number 1.
    EXPECT_EQ(m_dialog->Chosen().Number(), 1);
    const auto entry = m_dialog->TakeEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, KString("Album"));
    EXPECT_FALSE(m_dialog->TakeEntry()) << "the chosen entry is handed out once";
    EXPECT_NE(server.Received().find("cddb read rock 7a0b8b0a"), std::string::npos);
}

TEST_F(TagsDialogTest, ExitAfterTheMatchesIsACancelWithoutAnEntry)
{
    FakeCddbServer server(CddbScript{});
    m_engine.provider = ProviderOf(server);
    Open();
    // A single match does not close the dialog by itself; the user still has to accept it, and
    // leaving now counts as a cancel.
    ASSERT_TRUE(DeliverUntil(*m_dialog, [&] { return Status() == u"Single match."; }));
    m_dialog->CloseRequested();
    EXPECT_EQ(m_view.closedWith, ErrAbortedByUser);
    EXPECT_TRUE(m_dialog->Chosen().Empty());
    EXPECT_FALSE(m_dialog->TakeEntry());
}

TEST_F(TagsDialogTest, FailuresEndWithTheirCodeAndABox)
{
    struct Case {
        const char* name;
        // Receives the server pointer by reference so that a case can create one that outlives the
        // script. The first two cases leave it null, as they fail before a server is needed.
        std::function<void(FakeDialogEngine&, std::unique_ptr<FakeCddbServer>&)> script;
        int code;
        std::u16string status;
    };
    const Case cases[] = {
        {"no provider",
         [](FakeDialogEngine& e, std::unique_ptr<FakeCddbServer>&) {
             e.results["CreateTagProvider"] = {ErrTagsInternal};
         },
         ErrTagsInternal, u"Error creating tag provider: no provider"},
        {"no disc", [](FakeDialogEngine& e, std::unique_ptr<FakeCddbServer>&) { e.trackStarts.reset(); },
         ErrTagsRequest, u"Error creating matching parameter."},
        {"no match",
         [](FakeDialogEngine& e, std::unique_ptr<FakeCddbServer>& server) {
             server = std::make_unique<FakeCddbServer>(CddbScript{}.Set("cddb query", {"202 No match found\r\n"}));
             e.provider = ProviderOf(*server);
         },
         ErrTagsNoMatch, u"Error getting matching entries: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDialogEngine engine;
        FakeDialogView view;
        // Declared before the dialog, so the dialog is destroyed first.
        std::unique_ptr<FakeCddbServer> server;
        c.script(engine, server);
        NetworkTagsPresenter dialog(engine, 0);
        dialog.Attach(&view);
        dialog.Shown();
        ASSERT_TRUE(DeliverUntil(dialog, [&] { return !view.messages.empty(); }));
        // Compares only the beginning, since the status may go on with details after the expected
        // text.
        EXPECT_EQ(view[NetworkTagsPresenter::kStatus].text.substr(0, c.status.size()), c.status);
        // OK after a failure changes the status but not the outcome: closing afterwards still
        // returns the failure's own code, not the abort code.
        dialog.Clicked(NetworkTagsPresenter::kOk);
        EXPECT_EQ(view[NetworkTagsPresenter::kStatus].text, u"Database entry can't be selected.");
        dialog.CloseRequested();
        EXPECT_EQ(view.closedWith, c.code);
    }
}

TEST_F(TagsDialogTest, ExitDuringTheQueryLeavesAtOnceWithTheCancelCode)
{
    // A server that never greets: the query waits for its time-out.
    FakeCddbServer server(CddbScript{.greeting = std::nullopt});
    m_engine.provider = ProviderOf(server);
    Open();
    // Waits for the query stage so that the close request meets a lookup in progress and not one
    // that has yet to start.
    ASSERT_TRUE(DeliverUntil(*m_dialog, [&] { return m_dialog->CurrentStage() == NetworkTagsPresenter::kQuerying; }));
    const auto start = std::chrono::steady_clock::now();
    m_dialog->CloseRequested();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(m_view.closedWith, ErrAbortedByUser);
    EXPECT_EQ(m_view.messages.back(), u"Operation aborted by user");
    // Destroyed here, while the local server still exists; left to the fixture, the dialog would
    // go after the server.
    m_dialog.reset(); // the query ends on its own, after the dialog
}
