// Ustavel on emulated recorders: quick and full erases of every rewritable
// kind leave the disc blank as the engine reads it; write-once discs and
// empty drives are refused with their messages.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "tests/disctools/DiscToolKit.h"
#include "tools/disc/ustavel/qt/QtUstavelWindow.h"
#include "tools/framework/forms/DiscInfoForms.h"

using namespace DiscToolKit;

namespace {

// Works the erase tool's presenter and its real Qt window against drives described in a text list,
// with image files serving as the discs. A test lays out the drives first, then builds and starts
// the window, picks a drive in the combo box and calls the presenter directly. The outcome is
// judged by the messages the engine wrapper recorded and by reading the drive again. The last test
// starts the built program instead.
class UstavelWindow : public Engine {
public:
    explicit UstavelWindow(const std::string& folder)
        : Engine(true), presenter(sdk, services, forms, folder), window(presenter)
    {
        // The presenter takes forms before the window exists, because the window is built from the
        // presenter. The runner can therefore be given its window only here, once both members
        // stand.
        forms = QtFormRunner(&window);
    }
    // Hides the window while presenter and engine are still alive; members are destroyed only
    // after this body has run.
    ~UstavelWindow() { window.hide(); }

    // Shows the window and waits for the first drive's disc to be read.
    bool Start()
    {
        window.show();
        // A filled write-speed box is the sign that the disc was read. qWaitFor keeps the event
        // loop running meanwhile and returns false after 20 seconds.
        return QTest::qWaitFor(
            [this] { return window.findChild<QComboBox*>(QStringLiteral("cb_WriteSpeed"))->count() > 0; }, 20000);
    }

    // The disc as the engine now reads it: its status row.
    std::string DiscStatus()
    {
        // Reads again first, so the medium and track data below don't date from before an erase.
        presenter.ReadDisc();
        const TMediumInfo& medium = sdk.MediumInformation();
        TFileSystemTypes systems;
        if (sdk.GetTrackInformation(0, 1))
            systems = sdk.TrackInformation().FileSystem;
        bool complete = false;
        return DiscStatusText(medium, systems, services, complete);
    }

    // Must stay declared before window, which is constructed from it and destroyed before it.
    Ustavel::Tfrm_Main presenter;
    QtUstavelWindow window;
};

class UstavelTest : public DiscToolTest {
protected:
    // A recorded disc per drive letter, in that order: an ISO 9660 image
    // made by xorriso as its sectors; "none" for an empty drive.
    void Discs(const std::vector<std::string>& media, const std::string& state = "closed")
    {
        Write(m_dir.Path() / "content" / "notes.txt", std::string(50000, 'n'));
        std::string sections;
        char letter = 'E';
        for (const std::string& medium : media) {
            const std::string backing = std::string(1, letter) + ".img";
            // A blank disc needs no sectors, so no image is made and xorriso isn't called; its
            // section still names the backing file.
            if (state != "blank") {
                const CommandResult made =
                    RunCommand("xorriso -as mkisofs -quiet -J -V DATA -o " + ShellQuote(m_dir.File(backing)) + " " +
                               ShellQuote(m_dir.File("content")) + " 2>&1");
                ASSERT_EQ(made.exitCode, 0) << made.output;
            }
            // The first medium "CD-RW" gives section [E:] with backing E.img, the next one [F:]
            // with F.img, and so on.
            sections += std::string("[") + letter +
                        ":]\nproduct = DISC WRITER\n"
                        "writes = CD-R CD-RW DVD-R DVD-RW DVD+R DVD+RW BD-R BD-RE\nmedium = " +
                        medium + "\nstate = " + state + "\nbacking = " + backing + "\ncapacity = 20000\n";
            ++letter;
        }
        Drives(sections);
    }
};

} // namespace

TEST_F(UstavelTest, ErasesEachRewritableKindQuicklyAndFullyToABlankDisc)
{
    REQUIRE_TOOLS("xorriso");
    struct Case {
        const char* medium;
        bool quick;
    };
    // One drive per case, so the case index is also the index in the drive box. CD-RW appears only
    // with the quick erase.
    const std::vector<Case> cases = {{"CD-RW", true},   {"DVD+RW", true}, {"DVD+RW", false}, {"DVD-RW", true},
                                     {"DVD-RW", false}, {"BD-RE", true},  {"BD-RE", false}};
    std::vector<std::string> media;
    for (const Case& c : cases)
        media.emplace_back(c.medium);
    Discs(media);
    UstavelWindow ustavel(m_dir.Path());
    ASSERT_TRUE(ustavel.Start());
    auto* drive = ustavel.window.findChild<QComboBox*>(QStringLiteral("cb_Drive"));
    ASSERT_EQ(drive->count(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.medium) + (c.quick ? " quick" : " full"));
        drive->setCurrentIndex(static_cast<int>(i));
        ASSERT_EQ(ustavel.presenter.SelectedDrive(), static_cast<int>(i));
        // Without this check, a disc that was blank from the start would pass the last check of
        // the round with no erase at all.
        ASSERT_NE(ustavel.DiscStatus(), "Empty disc") << "the disc holds data before";
        QTest::mouseClick(ustavel.window.findChild<QRadioButton*>(c.quick ? QStringLiteral("chk_Erase")
                                                                          : QStringLiteral("chk_Format")),
                          Qt::LeftButton);
        EXPECT_EQ(ustavel.window.QuickChecked(), c.quick);
        // Cleared in each round, since the check below expects exactly one message.
        ustavel.messages.shown.clear();
        ustavel.presenter.EraseClicked();
        EXPECT_EQ(ustavel.messages.shown, std::vector<std::string>{"Disc erased successfully."});
        EXPECT_FALSE(ustavel.presenter.KeepAwake().IsCritical()) << "keep-awake ends with the erase";
        EXPECT_EQ(ustavel.DiscStatus(), "Empty disc");
    }
}

TEST_F(UstavelTest, WriteOnceDiscsAndEmptyDrivesAreRefused)
{
    // The write-once discs are blank, so the refusal comes from the kind of medium and not from
    // what is on it.
    Discs({"CD-R", "DVD+R", "none"}, "blank");
    UstavelWindow ustavel(m_dir.Path());
    ASSERT_TRUE(ustavel.Start());
    const char* expected[] = {"The disc is not erasable.", "The disc is not erasable.",
                              "There is no disc in the drive."};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ustavel.window.findChild<QComboBox*>(QStringLiteral("cb_Drive"))->setCurrentIndex(i);
        ustavel.messages.shown.clear();
        ustavel.messages.kinds.clear();
        ustavel.presenter.EraseClicked();
        EXPECT_EQ(ustavel.messages.shown, std::vector<std::string>{expected[i]});
        EXPECT_EQ(ustavel.messages.kinds, std::vector<MessageKind>{MessageKind::Error});
    }
}

TEST_F(UstavelTest, EjectAfterEraseLeavesTheDriveEmptyBeforeTheResult)
{
    REQUIRE_TOOLS("xorriso");
    Discs({"CD-RW"});
    UstavelWindow ustavel(m_dir.Path());
    ASSERT_TRUE(ustavel.Start());
    // Ticked before the erase, so that the single call below covers both erase and eject.
    ustavel.window.findChild<QCheckBox*>(QStringLiteral("chk_Eject"))->setChecked(true);
    ustavel.presenter.EraseClicked();
    EXPECT_EQ(ustavel.messages.shown, std::vector<std::string>{"Disc erased successfully."});
    EXPECT_TRUE(ustavel.presenter.NoDisc()) << "the drive was read again after the eject";
    Snap(ustavel.window, "ustavel");
}

TEST_F(UstavelTest, ProgramStartsOnEmulatedDrives)
{
    // The state is blank, so this test needs no xorriso.
    Discs({"CD-RW"}, "blank");
    ExpectProgramStarts(USTAVEL_PROGRAM);
}
