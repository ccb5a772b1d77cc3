// Halvetra's view and dialogs as fakes that keep what the presenter showed,
// and a fixture with the main presenter over the fake engine.
#pragma once

#include <set>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/disc/halvetra/HalvetraMain.h"

namespace HalvetraFakes {

using namespace Quorvex;

class View : public FormFakes::MainView<IHalvetraView> {
public:
    void SetContentItems(const std::vector<std::string>& items, int selected) override
    {
        contentItems = items;
        content = selected;
    }
    void SetTreeVisible(bool visible) override { treeVisible = visible; }
    void SetTree(const std::vector<FolderNode>& roots) override { tree = roots; }
    void SelectTreeNode(const std::vector<std::string>& path) override { treePath = path; }
    void SetEntries(const std::vector<SessionEntry>& list) override { entries = list; }
    void SetCurrentEntry(int index) override { current = index; }
    void SetStatus(const std::string& text) override { status = text; }
    void SetTotals(const std::string& text) override { totals = text; }
    void SetEnabled(const std::string& name, bool enabled) override
    {
        if (enabled)
            enabledNames.insert(name);
        else
            enabledNames.erase(name);
    }
    bool Enabled(const std::string& name) const override { return enabledNames.count(name) > 0; }
    void SetSortArrow(int column, bool descending) override { arrow = {column, descending}; }
    void ShowLoading(const std::string&, bool) override {}
    void SetBusy(bool) override {}
    void ApplyWindowSettings(const BrowserWindowSettings& value) override { settings = value; }
    BrowserWindowState WindowState() const override { return state; }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> names;
        for (const SessionEntry& e : entries)
            names.push_back(e.caption);
        return names;
    }

    std::string status, totals;
    std::vector<std::string> contentItems;
    int content = -1, current = -1;
    bool treeVisible = false;
    std::vector<FolderNode> tree;
    std::vector<std::string> treePath;
    std::vector<SessionEntry> entries;
    std::set<std::string> enabledNames;
    std::pair<int, bool> arrow{-1, false};
    BrowserWindowSettings settings;
    BrowserWindowState state;
};

class Dialogs : public IHalvetraDialogs {
public:
    void RunExtract(Tfrm_ExtractAudio& form) override
    {
        extracted.push_back(form.Entries);
        extractAll.push_back(form.bool_ExtractAll);
        if (extract)
            extract(form);
    }
    void RunVerify(Tfrm_Verify& form) override { verified.push_back(form.Entries); }
    void RunProperties(Tfrm_EntryProperties& form) override
    {
        if (properties)
            properties(form);
    }
    std::vector<std::vector<SessionEntry>> extracted, verified;
    std::vector<bool> extractAll;
    std::function<void(Tfrm_ExtractAudio&)> extract;
    std::function<void(Tfrm_EntryProperties&)> properties;
};

class HalvetraTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
        SetDevices("E: WRITER", "");
    }
    void TearDown() override
    {
        m_halvetra.reset();
        FormTest::TearDown();
    }

    void Start()
    {
        m_halvetra =
            std::make_unique<Halvetra::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs, m_dir.Path().string());
        m_halvetra->AttachView(m_view);
        m_halvetra->SetFileTypes(
            [](const std::string& name, bool folder) { return folder ? "Folder" : "File " + name; });
        m_halvetra->SetClock([] { return 46000.5; });
        m_halvetra->Created();
        m_halvetra->Shown();
        m_fakes.timers.Fire(10);
        ClearLog();
    }

    // A data disc with sessions of these sizes in blocks.
    void DataDisc(const std::vector<std::uint32_t>& sessionBlocks)
    {
        MediumInformation medium =
            Medium(u"DVD+R", 0x1B, 1, sessionBlocks.empty() ? 0 : 1, static_cast<int>(sessionBlocks.size()));
        medium.ExtendedMediumType = 0;
        std::vector<SessionInformation> sessions;
        std::vector<TrackInformation> tracks;
        for (std::size_t i = 0; i < sessionBlocks.size(); ++i) {
            SessionInformation session{};
            session.Size = sessionBlocks[i];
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
    std::unique_ptr<Halvetra::Tfrm_Main> m_halvetra;
};

} // namespace HalvetraFakes
