// Each engine dialog opened through its export (or, for the title lookup,
// over a scripted engine), driven through its widgets and saved as a
// screenshot for people to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include "engine/api/dialogs/NetworkTagsPresenter.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/public/kestrom.h"
#include "tests/api/EmulatedDrives.h"
#include "tests/api/dialogs/DialogFakes.h"
#include "tests/media/FakeCddbServer.h"
#include "tests/dialogviews/DialogDriving.h"
#include "tests/testkit/TempDir.h"

// Drives the erase, multi-device and network tags dialogs as a user would. A global environment
// declares two emulated recorders before the tests run, and the fixture initialises the engine for
// each of its tests with F: as burn device; the last test uses a fake engine and a scripted CDDB
// server instead. The driver is armed with WhenOpen before the blocking dialog call and acts
// inside its event loop; once the call returns, the test checks its result and what changed.
extern "C" void KestromDialogs_Run(RavIZA::Dialogs::DialogPresenter& dialog);

namespace {

class EmulatedDrives : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir.emplace();
        const std::string file = m_dir->Write("drives.txt", "[E:]\nproduct = E RECORDER\nwrites = CD-R DVD+R\n"
                                                            "medium = DVD+R\n[F:]\nproduct = F RECORDER\n"
                                                            "writes = CD-R CD-RW DVD+R DVD+RW\nmedium = CD-RW\n");
        // Set before a test initialises the engine, so the drives are declared whenever it reads
        // them. The configuration folder moves as well, which keeps the tests away from the user's
        // own settings.
        setenv("KORVANE_DRIVES", file.c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_dir->Path().c_str(), 1);
    }
    // Here and not in a destructor: the test program never deletes its
    // environments.
    void TearDown() override { m_dir.reset(); }

private:
    std::optional<TempDir> m_dir;
};
// Initialising this global registers the environment before main runs, so RUN_ALL_TESTS sets it up
// ahead of the first test.
const auto* const g_drives = ::testing::AddGlobalTestEnvironment(new EmulatedDrives);

class DialogWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_recorder = RecorderOf("F:");
        ASSERT_TRUE(m_recorder);
        ASSERT_EQ(Initialize(0, 0), ErrNone);
        ASSERT_EQ(SetBurnDevice(u"F:"), ErrNone);
    }
    void TearDown() override { DeInitialize(); }

    // A failed query can leave the zeroed record's 0, the same value as a blank disc, but the
    // EXPECT has then already failed the test.
    int32_t DiscStatus()
    {
        MediumInformation medium{};
        EXPECT_EQ(DAGetMediumInformation(u"F:", &medium), ErrNone);
        return medium.DiscStatus;
    }

    Platform::SoftwareRecorder* m_recorder = nullptr;
    TempDir m_work;
};

} // namespace

TEST_F(DialogWindows, EraseDialogLeavesABlankDisc)
{
    // A finished CD-RW with one session of data on it.
    const std::string backing = m_work.Write("disc.img", std::string(300 * 2048, 'x'));
    std::string error;
    // The backing image is 300 * 2048 = 614400 bytes, which makes 300 sectors of 2048 bytes.
    ASSERT_TRUE(m_recorder->ChangeMedium(Platform::MediumKind::CdRw, backing, Platform::MediumState::Closed, 0, error))
        << error;
    uint8_t ready = 0;
    DAIsDeviceReady(u"F:", &ready);
    // Shows that the disc is not blank beforehand; without this the 0 after the erase would prove
    // nothing.
    ASSERT_NE(DiscStatus(), 0);

    QString refused;
    WhenOpen([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Wipe it"));
        EXPECT_EQ(Control<QPushButton>(dialog, 1003)->text(), QStringLiteral("Fast"));
        EXPECT_EQ(Control<QPushButton>(dialog, 2)->text(), QStringLiteral("Exit"));
        QComboBox* devices = Control<QComboBox>(dialog, 1000);
        ASSERT_EQ(devices->count(), 3);
        EXPECT_TRUE(devices->currentText().startsWith(QStringLiteral("F:")));
        EXPECT_EQ(Status(dialog), QStringLiteral("Waiting for user interaction."));

        QTest::mouseClick(Control<QPushButton>(dialog, 1003), Qt::LeftButton);
        EXPECT_FALSE(Control<QPushButton>(dialog, 1004)->isEnabled());
        // Armed before reject(): a box that runs its own event loop would otherwise find nobody to
        // answer it.
        AcceptNextBox(&refused);
        dialog.reject(); // Esc while erasing: refused with a box
        QTest::qWait(50);
        QTRY_COMPARE_WITH_TIMEOUT(Status(dialog), QStringLiteral("Process successfully completed."), 20000);
        EXPECT_TRUE(Control<QPushButton>(dialog, 1004)->isEnabled());
        Snap(dialog, "engine-erase-dialog");
        QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
    });
    EXPECT_EQ(EraseDialog(u"Wipe it"), ErrNone);
    EXPECT_EQ(refused, QStringLiteral("Cannot close dialog\nPlease stop process first."));
    EXPECT_EQ(DiscStatus(), 0) << "the disc is blank after the erase";
}

TEST_F(DialogWindows, MultiDeviceDialogSetsTheBurnDevices)
{
    WhenOpen([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select multiple devices"));
        QListWidget* list = Control<QListWidget>(dialog, 1044);
        ASSERT_EQ(list->count(), 2);
        EXPECT_FALSE(list->item(0)->isSelected());
        // F: comes preselected because SetUp made it the burn device.
        EXPECT_TRUE(list->item(1)->isSelected());
        list->item(1)->setSelected(false);
        // With nothing selected the choice cannot be confirmed.
        EXPECT_FALSE(Control<QPushButton>(dialog, 1)->isEnabled());
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        Snap(dialog, "engine-multi-device-dialog");
        QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
    });
    EXPECT_EQ(MultiDeviceDialog(), ErrNone);
    int32_t count = 0;
    // The null buffer asks for the count alone; 2 shows that both selected devices were taken
    // over.
    EXPECT_EQ(GetBurnDevices(nullptr, &count), ErrNone);
    EXPECT_EQ(count, 2);

    WhenOpen([](QDialog& dialog) { QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton); });
    EXPECT_EQ(MultiDeviceDialog(), ErrAbortedByUser);
}

TEST_F(DialogWindows, TagsDialogWithoutAnAudioDiscEndsWithItsCode)
{
    std::string error;
    ASSERT_TRUE(m_recorder->ChangeMedium(Platform::MediumKind::CdR, "", Platform::MediumState::Blank, 0, error));
    // An unlikely start value: finding -5 again afterwards shows that the failed lookup left the
    // handle alone.
    int32_t handle = -5;
    QString box;
    // This watcher has its own timer, so it can answer the box while the driver below is still
    // waiting for the status text. OpenDialog passes over message boxes, so the driver does not
    // mistake the box for the dialog.
    AcceptNextBox(&box);
    WhenOpen([&](QDialog& dialog) {
        QTRY_COMPARE_WITH_TIMEOUT(Status(dialog, 3501), QStringLiteral("Error creating matching parameter."), 10000);
        QTest::mouseClick(Control<QPushButton>(dialog, 3503), Qt::LeftButton);
    });
    EXPECT_EQ(TagsFromNetworkDialog(-1, &handle), ErrTagsRequest);
    EXPECT_EQ(handle, -5);
    EXPECT_EQ(box, QStringLiteral("Error creating matching parameter."));
}

TEST(DialogWindowsScripted, TagsDialogShowsTheMatchesAndFetchesTheChosenOne)
{
    // A CDDB read reply: code 210, the entry, then a line with a single dot to end it. The three
    // frame offsets go with the three TTITLE lines.
    const char entry[] = "210 jazz 7a0b8b0b CD database entry follows (until terminating `.')\r\n"
                         "# xmcd\r\n#\r\n# Track frame offsets:\r\n#\t150\r\n#\t20000\r\n#\t40000\r\n#\r\n"
                         "# Disc length: 600 seconds\r\n# Revision: 3\r\n#\r\n"
                         "DISCID=7a0b8b0b\r\nDTITLE=Other / Record\r\nDYEAR=2004\r\nDGENRE=Jazz\r\n"
                         "TTITLE0=One\r\nTTITLE1=Two\r\nTTITLE2=Three\r\nEXTD=\r\nEXTT0=\r\nEXTT1=\r\nEXTT2=\r\n"
                         "PLAYORDER=\r\n.\r\n";
    // Code 211 announces a list of close matches, two here, so the dialog has to offer a choice
    // before an entry is read.
    FakeCddbServer server(CddbScript{}
                              .Set("cddb query", {"211 close matches\r\nrock 7a0b8b0a Artist / Album\r\n"
                                                  "jazz 7a0b8b0b Other / Record\r\n.\r\n"})
                              .Set("cddb read", {entry}));
    DialogTests::FakeDialogEngine engine;
    // The factory keeps its own copy of the port. The 5 second timeout is shorter than the 10
    // seconds the driver waits for the matches.
    engine.provider = [port = server.Port()] {
        Media::CddbSettings settings;
        settings.server = "127.0.0.1";
        settings.port = port;
        settings.timeout = std::chrono::seconds(5);
        return Media::CreateFreeDBTagProvider(settings);
    };
    RavIZA::Dialogs::NetworkTagsPresenter presenter(engine, 0);
    WhenOpen([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tags from network"));
        QTRY_COMPARE_WITH_TIMEOUT(Status(dialog, 3501), QStringLiteral("Multiple matches."), 10000);
        QTreeWidget* list = Control<QTreeWidget>(dialog, 3504);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Artist"));
        // The second row is 7a0b8b0b, the disc ID that the scripted entry carries and the test
        // expects at the end.
        list->setCurrentItem(list->topLevelItem(1));
        Snap(dialog, "engine-tags-dialog");
        QTest::mouseClick(Control<QPushButton>(dialog, 3502), Qt::LeftButton);
        // There is no polling here: the entry must be fetched and the dialog closed by the time
        // the click returns.
        EXPECT_FALSE(dialog.isVisible()) << Status(dialog, 3501).toStdString();
    });
    KestromDialogs_Run(presenter);
    EXPECT_EQ(presenter.Result(), ErrNone);
    const auto chosen = presenter.TakeEntry();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->discId, KString("7a0b8b0b"));
}
