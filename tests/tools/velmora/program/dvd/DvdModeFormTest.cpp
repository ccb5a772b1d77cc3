/*
 * Drives the presenter Tfrm_DVD with a recording view and fake services, and checks what reaches
 * the view, the VideoDvdFields and the SDK project. Attach fills the view from the fields;
 * ModeClicked and OkClicked read the view back. The fields and the SDK object are handed to the
 * form and changed in place, so the tests look at them after the click. The TV-system table is
 * tested on its own, without a form.
 */
#include <gtest/gtest.h>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/velmora/dvd/DvdModeForm.h"
#include "tools/multimedia/velmora/dvd/TvSystems.h"

namespace VelmoraDvdModeTests {

using namespace Velmora;

// Keeps what the presenter sets in public members and answers Mode and TvSystemIndex from them, so
// a test plays the user by assigning mode or tvIndex before it calls the presenter.
class ModeView : public IDvdModeView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetModeTexts(const std::string& convert, const std::string& videoTs, const std::string& asIs) override
    {
        modeTexts = {convert, videoTs, asIs};
    }
    void SetTvSystems(const std::vector<std::string>& names) override { tvSystems = names; }
    void SetTvSystemIndex(int index) override { tvIndex = index; }
    int TvSystemIndex() const override { return tvIndex; }
    void SetTvSystemEnabled(bool enabled) override { tvEnabled = enabled; }
    DvdMode Mode() const override { return mode; }
    void Close() override { ++closed; }

    std::string caption;
    std::vector<std::string> modeTexts, tvSystems;
    // The start values -1 and false differ from what the first test expects after Attach, so a
    // setter that was not called is noticed.
    int tvIndex = -1;
    bool tvEnabled = false;
    DvdMode mode = DvdMode::Convert;
    int closed = 0;
};

class DvdModeFormTest : public ::testing::Test {
protected:
    FormFakes::Services m_fakes;
    Quorvex::TQuorvexSDK m_sdk;
    VideoDvdFields m_fields;
    ModeView m_view;
};

TEST_F(DvdModeFormTest, ShowsTextsTvSystemsAndStoredChoice)
{
    // Index 2 is the third name in the list, NTSC (16:9).
    m_fields.pal = 2;
    Tfrm_DVD form(m_fakes.services, m_fields, m_sdk);
    form.Attach(m_view);
    EXPECT_EQ(m_view.caption, "DVD-Video mode");
    EXPECT_EQ(m_view.modeTexts, (std::vector<std::string>{"Convert files and burn", "Burn VIDEO_TS folder",
                                                          "Burn files without conversion"}));
    EXPECT_EQ(m_view.tvSystems, (std::vector<std::string>{"PAL (16:9)", "PAL (4:3)", "NTSC (16:9)", "NTSC (4:3)"}));
    EXPECT_EQ(m_view.tvIndex, 2);
    EXPECT_TRUE(m_view.tvEnabled);
    // Changing the member tells the presenter nothing; ModeClicked has to follow, as it would
    // after a real click.
    m_view.mode = DvdMode::AsIs;
    form.ModeClicked();
    EXPECT_FALSE(m_view.tvEnabled);
}

TEST_F(DvdModeFormTest, EachModeSetsProjectAndFields)
{
    TempDir dir;
    // Only VideoTs asks for a folder. When the picker is cancelled or names a folder that does not
    // exist, the project is still set to DVD-Video, but no path is dropped.
    const struct {
        DvdMode mode;
        std::string pickedFolder; // the picker's answer; empty cancels
        Quorvex::TProjectType type;
        bool convert;
        bool dropped;
    } cases[] = {
        {DvdMode::Convert, "", Quorvex::ptVideoDVD, true, false},
        {DvdMode::VideoTs, dir.Path().string(), Quorvex::ptVideoDVD, false, true},
        {DvdMode::VideoTs, "", Quorvex::ptVideoDVD, false, false},
        {DvdMode::VideoTs, dir.File("gone"), Quorvex::ptVideoDVD, false, false},
        {DvdMode::AsIs, "", Quorvex::ptISOUDF, false, false},
    };
    for (const auto& c : cases) {
        Quorvex::TQuorvexSDK sdk;
        VideoDvdFields fields;
        // Starts as true so that the modes without conversion have to clear it.
        fields.convertDvd = true;
        ModeView view;
        FormFakes::Services fakes;
        if (!c.pickedFolder.empty())
            fakes.files.answers = {c.pickedFolder};
        Tfrm_DVD form(fakes.services, fields, sdk);
        form.Attach(view);
        view.mode = c.mode;
        // The chosen index must be stored in each mode, even in AsIs, where the box is disabled.
        view.tvIndex = 3;
        form.OkClicked();
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(sdk.ProjectType(), c.type);
        EXPECT_EQ(fields.convertDvd, c.convert);
        EXPECT_EQ(fields.pal, 3);
        EXPECT_EQ(fields.droppedPaths,
                  c.dropped ? std::vector<std::string>{c.pickedFolder} : std::vector<std::string>{});
        EXPECT_EQ(fakes.files.asked.size(), c.mode == DvdMode::VideoTs ? 1U : 0U);
        EXPECT_EQ(view.closed, 1);
        if (c.mode == DvdMode::AsIs) {
            EXPECT_EQ(sdk.ISOInfo().Level(), Quorvex::ilLevel3);
            EXPECT_TRUE(sdk.ISOInfo().GetFlag(Quorvex::TISOInfo::AllowLowercaseNames));
            EXPECT_TRUE(sdk.ISOInfo().GetFlag(Quorvex::TISOInfo::AllowLongISO9660Names));
        }
    }
}

TEST(TvSystems, IndexOutsideTheTableIsPal169)
{
    // Comparing addresses shows that the very first table entry is returned, not an equal copy.
    // The values -1 and 4 lie just outside the valid range 0 to 3.
    for (int index : {-1, 4, 99})
        EXPECT_EQ(&TvSystemAt(index), &TvSystems()[0]) << index;
    const bool pal[] = {true, true, false, false};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(IsPalTvSystem(index), pal[index]) << index;
    // An index outside the table falls back to entry 0, which is a PAL system.
    EXPECT_TRUE(IsPalTvSystem(7));
}

} // namespace VelmoraDvdModeTests
