// The disc information dialog's tree and rows for the discs its rules
// tell apart, and the about box.
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscInfoForms.h"

using namespace Quorvex;
using Rows = FormFakes::LorvicoView::Rows;

namespace {

using InfoView = FormFakes::LorvicoView;

constexpr double kMiB = 1048576.0;

// Sizes are counted in sectors of 2048 bytes: 15360 of them are 31,457,280 bytes, shown as 30 MB.
// The track range is inclusive, so first 1 and last 2 make two tracks.
SessionInformation Session(std::uint32_t size, std::uint32_t first, std::uint32_t last)
{
    SessionInformation session{};
    session.Size = size;
    session.FirstTrack = first;
    session.LastTrack = last;
    return session;
}

// Uses the same sector unit as Session. Format and file systems are narrowed to one byte, so
// values passed in must stay below 256.
TrackInformation Track(int size, int format, int fileSystems)
{
    TrackInformation track{};
    track.Size = size;
    track.Format = static_cast<std::uint8_t>(format);
    track.FileSystems = static_cast<std::uint8_t>(fileSystems);
    return track;
}

// Fixture whose Show runs the two forms in the order a tool does. The reading form fills the main
// form's disc data first, and the information dialog then draws from that.
class DiscInfoTest : public FormTest {
protected:
    // Reads the disc as the tool does first, then opens the dialog.
    InfoView Show(const MediumInformation& medium, const std::vector<SessionInformation>& sessions,
                  const std::vector<TrackInformation>& tracks)
    {
        SetDisc(medium, sessions, tracks);
        Tfrm_ReadDisc read(*m_main);
        FormFakes::WaitPanel panel;
        read.Attach(panel);
        read.Shown();
        m_fakes.timers.Fire(10);
        // Attaching alone fills the view, with no Shown and no timer. The view is a plain record,
        // so it can be returned after the form is gone.
        InfoView view;
        Tfrm_Lorvico info(*m_main);
        info.Attach(view);
        return view;
    }

    void SetUp() override
    {
        FormTest::SetUp();
        ListDrives("E: ALPHA WRITER");
    }
};

TEST_F(DiscInfoTest, AnAudioCdHasItsOwnRootAndTracksWithoutFileSystems)
{
    MediumInformation cd = Medium(u"CD-R", 2, 2, 1, 1);
    cd.ExtendedMediumType = 2;
    cd.MediumSize = 700 * kMiB;
    cd.UsedSize = 30 * kMiB;
    // 10240 and 5120 sectors are 20 and 10 MB, adding up to the session's 30 MB. The tracks carry
    // no file system flags, and their texts end after the size.
    const InfoView view = Show(cd, {Session(15360, 1, 2)}, {Track(10240, 0, 0), Track(5120, 0, 0)});
    EXPECT_EQ(view.caption, "Disc Information");
    EXPECT_EQ(view.root.text, "Audio CD");
    EXPECT_EQ(view.root.image, diAudioDisc);
    ASSERT_EQ(view.root.children.size(), 1u);
    const DiscTreeNode& session = view.root.children[0];
    EXPECT_EQ(session.text, "Session 01 (30 MB)");
    EXPECT_EQ(session.image, diSession);
    ASSERT_EQ(session.children.size(), 2u);
    EXPECT_EQ(session.children[0].text, "Track 01: 20 MB");
    EXPECT_EQ(session.children[1].text, "Track 02: 10 MB");
    EXPECT_EQ(session.children[1].image, diAudioTrack);
    // Busy goes on and off exactly once while the tree is built.
    EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
}

TEST_F(DiscInfoTest, AClosedMultisessionCdShowsCompleteZeroFreeAndTheSessionSum)
{
    MediumInformation cd = Medium(u"CD-R", 2, 2, 1, 2);
    // 702.5 is shown as 703 MB, so a half is rounded up. Rounding halves to the even number would
    // give 702.
    cd.MediumSize = 702.5 * kMiB;
    cd.UsedSize = 1 * kMiB; // the session sum wins
    cd.FreeSize = 500 * kMiB;
    // The sessions hold 51200 and 25600 sectors, 100 and 50 MB, which gives the 150 MB of used
    // space in place of the 1 MB reported. The flags 1 | 2 print as ISO9660 alone, while 1 | 4 | 8
    // print three names.
    const InfoView view =
        Show(cd, {Session(51200, 1, 1), Session(25600, 2, 2)}, {Track(51200, 1, 1 | 2), Track(25600, 1, 1 | 4 | 8)});
    // Free space is 0 MB although the medium reports 500, because nothing more can be written to a
    // complete disc.
    const Rows expected = {{"Disc type", "CD-R"},    {"Disc status", "Complete disc"}, {"Disc space", "703 MB"},
                           {"Used space", "150 MB"}, {"Free space", "0 MB"},           {"Sessions", "2"}};
    EXPECT_EQ(view.rows, expected);
    EXPECT_EQ(view.root.children[0].children[0].text, "Track 01: 100 MB, ISO9660");
    EXPECT_EQ(view.root.children[1].children[0].text, "Track 02: 50 MB, UDF/ISO9660/Bootable");
}

TEST_F(DiscInfoTest, ABlankOverwritableDiscIsEmptyWhateverItsStatus)
{
    // The third argument is 2, as for the complete CD above, yet the status reads "Empty disc":
    // the zero-sized session and a track without file systems decide it here.
    MediumInformation dvd = Medium(u"DVD+RW", 10, 2, 1, 1);
    dvd.MediumSize = 4482.0 * kMiB;
    dvd.FreeSize = 4482.0 * kMiB;
    const InfoView view = Show(dvd, {Session(0, 1, 1)}, {Track(0, 1, 0)});
    EXPECT_EQ(view.rows[1], (std::pair<std::string, std::string>{"Disc status", "Empty disc"}));
    EXPECT_EQ(view.rows[2].second, "4,482 MB");
    EXPECT_EQ(view.root.children[0].children[0].text, "Track 01: 0 MB, Empty");
}

TEST_F(DiscInfoTest, ADvdRwInEitherModeIsCalledDvdRw)
{
    // Types 7 and 9 share the short name in the tree, the rows and the main form, even though the
    // medium's own name is longer.
    for (const int type : {7, 9}) {
        MediumInformation dvd = Medium(u"DVD-RW Sequential Recording", type, 0, 1, 1);
        dvd.UsedSize = 10 * kMiB;
        const InfoView view = Show(dvd, {Session(5120, 1, 1)}, {Track(5120, 1, 1)});
        EXPECT_EQ(view.root.text, "DVD-RW");
        EXPECT_EQ(view.rows[0].second, "DVD-RW");
        EXPECT_EQ(m_main->DiscType(), "DVD-RW");
        EXPECT_EQ(view.rows[1].second, "") << "an overwritable disc with a file system in the empty state";
    }
    // Type 8 is asked for directly through the SDK, with no dialog involved.
    SetDisc(Medium(u"DVD-RW", 8, 1, 1, 1), {}, {});
    m_sdk->GetMediumInformation(0);
    EXPECT_EQ(m_main->DiscType(), "DVD-RW");
}

TEST_F(DiscInfoTest, NoDiscShowsOneRowAndNothingElse)
{
    const InfoView view = Show(Medium(u"", 0, 0, 0, 0), {}, {});
    EXPECT_EQ(view.rows, (Rows{{"No disc", ""}}));
    EXPECT_TRUE(view.root.text.empty());
    // Busy is never touched, so the dialog stops before it builds a tree.
    EXPECT_TRUE(view.busy.empty());
}

TEST_F(DiscInfoTest, AWildTrackRangeStopsAtTheLargestDisc)
{
    MediumInformation dvd = Medium(u"DVD+R", 11, 1, 1, 1);
    // The last track is the largest 32-bit number. Without a limit the dialog would try to add
    // over four billion nodes; it stops at 16384 children.
    const InfoView view = Show(dvd, {Session(1, 1, 0xFFFFFFFFu)}, {Track(1, 1, 1)});
    EXPECT_EQ(view.root.children[0].children.size(), 16384u);
}

TEST(ThousandsTest, GroupsOfThree)
{
    // A separator appears only when a fourth digit needs it, so 999 stays bare and 1000 becomes
    // "1,000". The sign is not counted as a digit.
    EXPECT_EQ(GroupThousands(0), "0");
    EXPECT_EQ(GroupThousands(999), "999");
    EXPECT_EQ(GroupThousands(1000), "1,000");
    EXPECT_EQ(GroupThousands(23841858), "23,841,858");
    EXPECT_EQ(GroupThousands(-1234), "-1,234");
}

class AboutView : public IAboutView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetProductName(const std::string& text) override { name = text; }
    void SetVersionNumber(const std::string& text) override { version = text; }
    void SetVersionText(const std::string& text) override { versionText = text; }
    void SetLink(const std::string& text) override { link = text; }
    void Close() override { ++closed; }
    std::string caption, name, version, versionText, link;
    int closed = 0;
};

TEST(AboutTest, ShowsTheProductAndOpensItsHomePage)
{
    FormFakes::Services fakes;
    Tfrm_About about(fakes.services);
    AboutView view;
    about.Attach(view);
    EXPECT_EQ(view.caption, "About");
    EXPECT_EQ(view.name, kProductTitle);
    EXPECT_EQ(view.version, "Version: 19.4");
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // test. The date that follows changes with the build and is left open.
    EXPECT_EQ(view.versionText.rfind("Compiled on ", 0), 0u) << view.versionText;
    EXPECT_NE(view.versionText.find("\n\n\n"), std::string::npos);
    EXPECT_NE(view.versionText.find("Please do not make illegal copies of this program."), std::string::npos);
    about.LinkClicked();
    EXPECT_EQ(fakes.system.opened, (std::vector<std::string>{kProductHomePage}));
    // Following the link leaves the box open; only Dismissed closes it.
    EXPECT_EQ(view.closed, 0);
    about.Dismissed();
    EXPECT_EQ(view.closed, 1);
}

} // namespace
