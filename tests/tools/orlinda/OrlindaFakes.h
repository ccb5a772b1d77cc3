// Orlinda's view and dialogs as fakes that keep what the presenter showed,
// and a test fixture with the main presenter over the fake engine.
#pragma once

#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/image/orlinda/OrlindaMain.h"

namespace OrlindaFakes {

using namespace Quorvex;

// The tree with its one root, and whether it is an audio image's.
class View : public FormFakes::BrowserPaneView<IOrlindaView> {
public:
    // The nodes are copied, so a test can look at the tree after the presenter's own has changed.
    void SetTree(const std::vector<FolderNode>& roots, bool isAudio) override
    {
        tree = roots;
        audio = isAudio;
    }

    std::vector<FolderNode> tree;
    bool audio = false;
};

// Orlinda's dialogs add the checksum.
class Dialogs : public FormFakes::BrowserDialogs<IOrlindaDialogs> {
public:
    // With no callback set the dialog returns at once, as if it had been closed without doing
    // anything.
    void RunChecksum(Tfrm_Checksum& form) override
    {
        if (checksum)
            checksum(form);
    }
    std::function<void(Tfrm_Checksum&)> checksum;
};

// Captions and other texts keep their last value, while names and notes keep every call in order,
// so tests can check what was shown along the way. The progress of a single entry is dropped.
class ExtractView : public IExtractView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetTexts(const std::string&, const std::string&) override {}
    void SetEntryName(const std::string& text) override { names.push_back(text); }
    void SetEntryProgress(int, const std::string&) override {}
    void SetTotalProgress(int position, int maximum) override { total = {position, maximum}; }
    void SetPosition(const std::string& text) override { position = text; }
    void SetElapsed(const std::string& text) override { elapsed = text; }
    void SetCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    void AddNote(const std::string& text) override { notes.push_back(text); }
    void Close() override { ++closed; }
    std::string caption, position, elapsed;
    std::vector<std::string> names, notes;
    std::pair<int, int> total{0, 0};
    bool cancelEnabled = true;
    int closed = 0;
};

class OrlindaTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Settings and application data go inside the test's own folder, so a run neither reads
        // nor changes the user's real ones.
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
        SetDevices("Image device|~E: READER", "");
    }
    void TearDown() override
    {
        // The presenter is built over the base fixture's engine and services, so it has to go
        // before the base tears down.
        m_orlinda.reset();
        FormTest::TearDown();
    }

    // The main presenter, created, shown and started.
    void Start(std::vector<std::string> arguments = {})
    {
        // A test may call Start twice. The new presenter is then constructed before the assignment
        // destroys the old one.
        m_orlinda = std::make_unique<Orlinda::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs,
                                                         std::move(arguments), m_dir.Path().string());
        m_orlinda->AttachView(m_view);
        m_orlinda->SetFileTypes(
            [](const std::string& name, bool folder) { return folder ? "Folder" : "File " + name; });
        // A fixed time keeps results independent of the day the test runs.
        m_orlinda->SetClock([] { return 46000.5; });
        m_orlinda->Created();
        m_orlinda->Shown();
        // Start-up ends in this timer step, and a command-line run takes place inside Start, so
        // its dialog script must be set beforehand.
        m_fakes.timers.Fire(10);
        // Start-up calls are dropped so that Calls() holds what the test itself causes.
        ClearLog();
    }

    // The engine's end of the running job, as the GUI thread receives it.
    void JobDone()
    {
        // The handler is copied out before the call because it may clear the event while it runs.
        // With no handler assigned nothing happens.
        if (auto handler = m_sdk->Events().OnJobDone.Get())
            handler(*m_sdk);
    }

    std::string MakeFile(const std::string& name, const std::string& content = "x")
    {
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(m_dir.File(name), std::ios::binary) << content;
        return m_dir.File(name);
    }

    void DataDisc()
    {
        // This sets the layout of the disc alone. Call it before opening an image, since the
        // presenter reads the layout then.
        MediumInformation medium = Medium(u"CD-ROM", 1, 2, 1, 1);
        medium.ExtendedMediumType = 0;
        SessionInformation session{};
        session.FirstTrack = session.LastTrack = 1;
        TrackInformation track{};
        track.TrackNumber = 1;
        track.Size = 300;
        track.Format = 1;
        track.FileSystems = 1 | 2; // ISO 9660 and Joliet
        SetDisc(medium, {session}, {track});
    }

    void AudioDisc(int tracks)
    {
        MediumInformation medium = Medium(u"CD-DA", 1, 2, 1, 1);
        medium.ExtendedMediumType = 2;
        SessionInformation session{};
        session.FirstTrack = 1;
        session.LastTrack = static_cast<std::uint32_t>(tracks);
        std::vector<TrackInformation> list;
        for (int t = 1; t <= tracks; ++t) {
            TrackInformation track{};
            track.TrackNumber = static_cast<std::uint16_t>(t);
            // Sizes are in sectors and differ by track, so a mix-up shows: track 2 has 150
            // sectors, which are 150 * 2352 = 352800 bytes.
            track.Size = 75 * t;
            list.push_back(track);
        }
        SetDisc(medium, {session}, list);
    }

    TempDir m_dir;
    FormFakes::Runner m_runner{m_fakes.timers};
    Dialogs m_dialogs;
    View m_view;
    // Declared last and so destroyed first, before the view, dialogs and runner it was given.
    std::unique_ptr<Orlinda::Tfrm_Main> m_orlinda;
};

} // namespace OrlindaFakes
