// Halvetra's view and dialogs as fakes that keep what the presenter showed,
// and a fixture with the main presenter over the fake engine.
#pragma once

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/disc/halvetra/HalvetraMain.h"

namespace HalvetraFakes {

using namespace Quorvex;

// The content box and the tree that the overview hides.
class View : public FormFakes::BrowserPaneView<IHalvetraView> {
public:
    void SetContentItems(const std::vector<std::string>& items, int selected) override
    {
        contentItems = items;
        content = selected;
    }
    void SetTreeVisible(bool visible) override { treeVisible = visible; }
    void SetTree(const std::vector<FolderNode>& roots) override { tree = roots; }

    std::vector<std::string> contentItems;
    // Stays -1 until the presenter has filled the content box, so an untouched box differs from
    // one showing item 0.
    int content = -1;
    bool treeVisible = false;
    std::vector<FolderNode> tree;
};

using Dialogs = FormFakes::BrowserDialogs<IHalvetraDialogs>;

// Runs the real presenter over the fake engine with its files in a temporary folder. A test first
// describes the disc, then calls Start, and after that acts through m_halvetra and reads m_view
// and m_dialogs.
class HalvetraTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Both paths lie inside m_dir, so stored window keys stay within one test.
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
        SetDevices("E: WRITER", "");
    }
    void TearDown() override
    {
        // The presenter was built on *m_sdk and the base fixture's fakes, so it has to go before
        // the base class cleans up.
        m_halvetra.reset();
        FormTest::TearDown();
    }

    void Start()
    {
        // A test may call Start again for another disc. The new presenter is then constructed
        // before the assignment destroys the old one.
        m_halvetra =
            std::make_unique<Halvetra::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs, m_dir.Path().string());
        m_halvetra->AttachView(m_view);
        m_halvetra->SetFileTypes(
            [](const std::string& name, bool folder) { return folder ? "Folder" : "File " + name; });
        m_halvetra->SetClock([] { return 46000.5; });
        m_halvetra->Created();
        m_halvetra->Shown();
        m_fakes.timers.Fire(10);
        // Cleared last, so that log entries from starting up do not mix with those a test causes.
        ClearLog();
    }

    // A data disc with sessions of these sizes in blocks.
    void DataDisc(const std::vector<std::uint32_t>& sessionBlocks)
    {
        // An empty list describes a blank disc, with no sessions and 0 in place of 1 for the
        // argument before the count.
        MediumInformation medium =
            Medium(u"DVD+R", 0x1B, 1, sessionBlocks.empty() ? 0 : 1, static_cast<int>(sessionBlocks.size()));
        medium.ExtendedMediumType = 0;
        std::vector<SessionInformation> sessions;
        std::vector<TrackInformation> tracks;
        for (std::size_t i = 0; i < sessionBlocks.size(); ++i) {
            SessionInformation session{};
            session.Size = sessionBlocks[i];
            // Each session gets one track with the same number and size: {300, 400} gives session
            // 1 with track 1 of 300 blocks and session 2 with track 2 of 400.
            session.FirstTrack = session.LastTrack = static_cast<std::uint32_t>(i + 1);
            sessions.push_back(session);
            TrackInformation track{};
            track.TrackNumber = static_cast<std::uint16_t>(i + 1);
            track.Size = sessionBlocks[i];
            track.FileSystems = 1 | 4;
            tracks.push_back(track);
        }
        SetDisc(medium, sessions, tracks);
    }

    TempDir m_dir;
    FormFakes::Runner m_runner{m_fakes.timers};
    Dialogs m_dialogs;
    View m_view;
    // Declared after the view, dialogs and runner it refers to, so these still exist whenever it
    // is destroyed.
    std::unique_ptr<Halvetra::Tfrm_Main> m_halvetra;
};

} // namespace HalvetraFakes
