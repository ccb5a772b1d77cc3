// The media disc tool's rules without a window: what each compilation kind
// offers, the disc the drive's medium selects, the disc check, playlists
// and the options dialog.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/multimedia/velmora/MediaOptionsForm.h"
#include "tools/multimedia/velmora/MediaPlaylist.h"
#include "tools/multimedia/velmora/MediaTypes.h"

namespace VelmoraRulesTests {

using namespace Quorvex;
using namespace Velmora;

namespace {

// Calls the rules for each compilation kind directly and compares them with tables of expected
// values, then reads small playlists and settings files from temporary folders. The options form
// runs against this view, which keeps whatever the form sets in maps keyed by control name. A test
// plays the user by changing those maps and then calling the form's click methods, and it reads
// the result from the view, the options or the settings file.
class MediaOptionsView : public IOptionsView {
public:
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::map<std::string, std::string>& values) override { texts = values; }
    void SetItems(const std::string& combo, const std::vector<std::string>& values) override { items[combo] = values; }
    void SetPageVisible(const std::string& page, bool visible) override { pages[page] = visible; }
    void SetEnabled(const std::string&, bool) override {}
    void SetChecked(const std::string& control, bool value) override { checks[control] = value; }
    // A control that was never set counts as unchecked; count comes first because at throws for a
    // missing key.
    bool Checked(const std::string& control) const override { return checks.count(control) && checks.at(control); }
    void SetIndex(const std::string& combo, int index) override { indexes[combo] = index; }
    // Gives -1, no selection, for a box whose index was never set.
    int Index(const std::string& combo) const override { return indexes.count(combo) ? indexes.at(combo) : -1; }
    void SetText(const std::string& control, const std::string& text) override { values[control] = text; }
    std::string Text(const std::string& control) const override
    {
        return values.count(control) ? values.at(control) : "";
    }
    void SetDateTime(const std::string&, TDateTime) override {}
    TDateTime DateTime(const std::string&) const override { return 0; }
    void InsertAtCaret(const std::string& control, const std::string& text) override
    {
        // Replaces the selected characters at the caret. With caret and selected both 0, the text
        // lands in front: "%yyyy%" put into "Disc_%dd%" gives "%yyyy%Disc_%dd%". The caret must
        // not lie beyond the text, or substr throws.
        values[control] = values[control].substr(0, caret) + text + values[control].substr(caret + selected);
    }
    void Close() override { ++closed; }

    // texts is replaced as a whole by SetTexts, while values holds the single texts that SetText
    // writes and the tests edit.
    std::map<std::string, std::string> texts, values;
    std::map<std::string, std::vector<std::string>> items;
    std::map<std::string, bool> pages, checks;
    std::map<std::string, int> indexes;
    std::size_t caret = 0, selected = 0;
    int closed = 0;
};

} // namespace

TEST(MediaTypes, EachKindHasItsCaptionSizesLimitAndLabelKey)
{
    FormFakes::Services fakes;
    struct Case {
        const char* type;
        const char* caption;
        std::vector<std::string> discs;
        int maxChars;
        const char* labelKey;
        ProjectSetup setup;
    } cases[] = {
        {"DVD",
         "DVD-Video - Korvane",
         {"DVD 4.7GB", "DVD DL 8.5GB"},
         127,
         "DVDDiscLabel",
         ProjectSetup::VideoDvdDialog},
        {"MP3",
         "MP3 Disc - Korvane",
         {"CD 700MB", "DVD 4.7GB", "DVD DL 8.5GB", "Blu-ray 25GB", "Blu-ray DL 50GB", "Blu-ray XL 100GB",
          "Blu-ray XL 128GB"},
         64,
         "MP3DiscLabel",
         ProjectSetup::Mp3Data},
        {"AVCHD",
         "BDMV/AVCHD - Korvane",
         {"DVD 4.7GB", "DVD DL 8.5GB", "Blu-ray 25GB", "Blu-ray DL 50GB", "Blu-ray XL 100GB", "Blu-ray XL 128GB"},
         127,
         "DVDDiscLabel",
         ProjectSetup::AvchdUdf},
        // Any other word looks like AVCHD but sets the project up as MP3 does.
        {"OTHER",
         "BDMV/AVCHD - Korvane",
         {"DVD 4.7GB", "DVD DL 8.5GB", "Blu-ray 25GB", "Blu-ray DL 50GB", "Blu-ray XL 100GB", "Blu-ray XL 128GB"},
         127,
         "DVDDiscLabel",
         ProjectSetup::Mp3Data},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionFor(c.type, fakes.services), c.caption) << c.type;
        EXPECT_EQ(DiscBoxItems(c.type, "MB", "GB"), c.discs) << c.type;
        EXPECT_EQ(RulesFor(c.type).maxChars, c.maxChars) << c.type;
        EXPECT_STREQ(RulesFor(c.type).labelKey, c.labelKey) << c.type;
        EXPECT_EQ(SetupFor(c.type), c.setup) << c.type;
    }
    // The cost per entry differs between kinds and is charged against the free space for each file
    // and folder.
    EXPECT_EQ(RulesFor("MP3").entryCost, 4330);
    EXPECT_EQ(RulesFor("AVCHD").entryCost, 3247);
}

TEST(MediaTypes, TheMediumInTheDriveChoosesTheDiscSize)
{
    // Medium sizes are given in binary gigabytes: 25 billion bytes are about 23.3 of them, which
    // is why 23.3 must select "Blu-ray 25GB", index 2 in the AVCHD list.
    constexpr double kGiB = 1024.0 * 1024 * 1024;
    struct Case {
        const char* type;
        int code;
        double size;
        int expected;
    } cases[] = {
        {"DVD", 16, 8.5 * kGiB, 1},    {"DVD", 5, 4.4 * kGiB, 0},     {"DVD", 2, 0.7 * kGiB, 5},
        {"AVCHD", 18, 23.3 * kGiB, 2}, {"AVCHD", 18, 93.3 * kGiB, 4}, {"AVCHD", 2, 0.7 * kGiB, 5},
        {"MP3", 2, 0.7 * kGiB, 0},     {"MP3", 18, 119.3 * kGiB, 6},  {"MP3", 0, 0, 5},
    };
    // The last argument, 5, is the index that comes back when the medium matches nothing in the
    // kind's list, such as a 0.7 GiB disc for DVD or the MP3 row with code 0.
    for (const Case& c : cases)
        EXPECT_EQ(DiscBoxIndexFor(c.type, c.code, c.size, 5), c.expected) << c.type << " " << c.code;
}

TEST(MediaTypes, SpeedsWithoutDiscAndRequiredDiscFollowTheKindAndSize)
{
    // The second argument is an index into the kind's own disc list, so the same number means
    // different discs: 2 is "DVD DL 8.5GB" for MP3 but "Blu-ray 25GB" for AVCHD.
    EXPECT_EQ(MediaSpeedsWithoutDisc("DVD", 1).entries,
              (std::vector<std::string>{"16x", "12x", "8x", "6x", "4x", "2x"}));
    EXPECT_EQ(MediaSpeedsWithoutDisc("MP3", 0).oneTimes, 150);
    EXPECT_EQ(MediaSpeedsWithoutDisc("MP3", 2).oneTimes, 1385);
    EXPECT_EQ(MediaSpeedsWithoutDisc("MP3", 3).entries, (std::vector<std::string>{"6x", "4x", "2x", "1x"}));
    // Index 0 is a DVD size here, yet AVCHD gets 4495 and not the 1385 that MP3 has for its DVD
    // size.
    EXPECT_EQ(MediaSpeedsWithoutDisc("AVCHD", 0).oneTimes, 4495);
    EXPECT_EQ(RequiredDiscName("DVD", 1), "DVD\xC2\xB1R/RW DL");
    EXPECT_EQ(RequiredDiscName("MP3", 0), "CD-R/RW");
    EXPECT_EQ(RequiredDiscName("MP3", 5), "BD-R/RE XL");
    // Index 6 is the last MP3 size, "Blu-ray XL 128GB", and has no required disc name; the same
    // size is index 5 for AVCHD below.
    EXPECT_EQ(RequiredDiscName("MP3", 6), "");
    EXPECT_EQ(RequiredDiscName("AVCHD", 2), "BD-R/RE");
    EXPECT_EQ(RequiredDiscName("AVCHD", 5), "");
}

TEST(MediaTypes, BlankDiscsByStatusOrByTheirFileSystems)
{
    // The rows fill MediumState by position, so a change in its field order changes what they
    // test. The two rows with code 8 differ only in the last flag, and that alone turns a blank
    // disc into one that is not.
    struct Case {
        MediumState medium;
        bool blank;
    } cases[] = {
        {{11, 0, 0}, true},
        {{11, 1, 4096}, false},
        {{2, 1, 0}, true},
        // DVD+RW and BD-RE are blank when track 1 holds no file system.
        {{8, 1, 4096}, true},
        {{8, 1, 4096, false, false, true}, false},
        {{19, 0, 0, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBlankForBurn(c.medium), c.blank) << c.medium.code << " " << c.medium.status;
}

TEST(MediaTypes, FilterItemsByKind)
{
    FormFakes::Services fakes;
    const std::vector<MediaFilterItem> video = MediaFilterItems("DVD", fakes.services);
    // One entry for all formats, with seven masks, followed by one entry for each of the seven.
    ASSERT_EQ(video.size(), 8u);
    EXPECT_EQ(video[0].text, "All video formats");
    EXPECT_EQ(video[0].masks.size(), 7u);
    EXPECT_EQ(video[7].text, " - VOB");
    const std::vector<MediaFilterItem> audio = MediaFilterItems("MP3", fakes.services);
    ASSERT_EQ(audio.size(), 10u);
    EXPECT_EQ(audio[9].masks, std::vector<std::string>{"*.ape"});
    EXPECT_TRUE(MediaFilterItems("AVCHD", fakes.services).empty());
    // The extension is matched without regard to case.
    EXPECT_TRUE(IsConvertibleVideo("clip.Mkv"));
    // Neither an empty extension nor the mere beginning of one, "mp", may match, as they would in
    // a plain substring search over a list of extensions.
    EXPECT_FALSE(IsConvertibleVideo("clip."));
    EXPECT_FALSE(IsConvertibleVideo("clip.mp"));
}

TEST(MediaPlaylist, EntriesNamingFilesAreTakenInOrder)
{
    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    for (const char* name : {"a.mp3", "b.mp3"})
        std::ofstream(folder + name) << "x";
    const std::string m3u = folder + "list.m3u";
    // Comment lines and empty lines are skipped and the CRLF ends are stripped. A relative name is
    // taken from the playlist's own folder, so a.mp3 becomes folder + "a.mp3". Of the names
    // without a file, ../c.mp3 and missing.mp3 are dropped, but the /net/ path is kept.
    std::ofstream(m3u) << "#EXTM3U\r\n#EXTINF:1,a\r\na.mp3\r\n\r\n"
                       << folder << "b.mp3\r\n../c.mp3\r\nmissing.mp3\r\n/net/share/c.mp3\r\n";
    EXPECT_EQ(ReadPlaylistEntries(m3u),
              (std::vector<std::string>{folder + "a.mp3", folder + "b.mp3", "/net/share/c.mp3"}));
    const std::string pls = folder + "list.PLS";
    // The count of 2 ends the reading before File3. The upper-case .PLS must still be recognised.
    std::ofstream(pls) << "[playlist]\nNumberOfEntries=2\nFile1=b.mp3\nFile2=a.mp3\nFile3=a.mp3\n";
    EXPECT_TRUE(IsPlaylistFile(pls));
    EXPECT_EQ(ReadPlaylistEntries(pls), (std::vector<std::string>{folder + "b.mp3", folder + "a.mp3"}));
    // A count of two billion reads the keys there are, not two billion.
    std::ofstream(pls) << "[playlist]\nNumberOfEntries=2147483647\nFile2147483647=a.mp3\n";
    // The only key carries the largest 32-bit signed number, so an index equal to the count itself
    // must still be accepted.
    EXPECT_EQ(ReadPlaylistEntries(pls), std::vector<std::string>{folder + "a.mp3"});
    // A playlist that can't be opened gives an empty list.
    EXPECT_TRUE(ReadPlaylistEntries(folder + "none.m3u8").empty());
}

TEST(MediaOptionsForm, OkWritesTheKindsLabelKeyAndStopsAtABadNumber)
{
    TempDir dir;
    FormFakes::Services fakes(dir.File("korvane.ini"));
    MediaOptions options;
    int prepared = 0;
    MediaOptionsView view;
    // The flag decides whether the DVD page is shown, and the key names the setting that receives
    // the disc label. The callback counts its calls, so the test can tell that a refused OK didn't
    // run it.
    MediaOptionsForm form(fakes.services, options, true, "MP3DiscLabel", [&prepared] { ++prepared; });
    form.Attach(view);
    form.Shown();
    EXPECT_TRUE(view.pages["tab_DVD"]);
    EXPECT_EQ(view.texts["chk_Video"], "Use standard DVD-Video resolution (720x480)");

    view.values["txt_DiscName"] = "Disc_%dd%";
    form.TokenClicked("lbl_Year");
    EXPECT_EQ(view.values["txt_DiscName"], "%yyyy%Disc_%dd%");
    // An empty number field is the bad input: OK must leave the dialog open, skip the callback and
    // create no settings file.
    view.values["Edit1"] = "";
    form.OkClicked();
    EXPECT_EQ(view.closed, 0);
    EXPECT_EQ(prepared, 0);
    EXPECT_FALSE(std::ifstream(dir.File("korvane.ini")).good()) << "nothing is written";

    view.values["Edit1"] = "256";
    view.indexes["cb_NTSC"] = 1;
    form.OkClicked();
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(options.cache, 256);
    EXPECT_TRUE(options.pal);
    // A new settings object reads the file again, so the checks below see what reached the disk.
    TSettingsFile settings(dir.File("korvane.ini"));
    settings.Load();
    EXPECT_EQ(settings.ReadString("Korvane", "MP3DiscLabel", ""), "%yyyy%Disc_%dd%");
    // The other kind's label key must stay untouched, hence the default "none" comes back.
    EXPECT_EQ(settings.ReadString("Korvane", "DVDDiscLabel", "none"), "none");
    EXPECT_EQ(settings.ReadInteger("Korvane", "PAL", 0), 0); // PAL 16:9, the TV system kept

    // Default turns the resolution off, though a missing key reads as on.
    form.DefaultClicked();
    EXPECT_FALSE(view.checks["chk_Video"]);
    EXPECT_TRUE(ReadMediaOptions(TSettingsFile(dir.File("none.ini")), "DVDDiscLabel").resizeVideo);
    MediaOptionsForm other(fakes.services, options, false, "DVDDiscLabel", {});
    MediaOptionsView otherView;
    other.Attach(otherView);
    other.Shown();
    EXPECT_FALSE(otherView.pages["tab_DVD"]);
}

// The key "PAL" holds the TV-system index for the conversion; the options'
// PAL/NTSC box reads its standard and changes only the standard.
TEST(VelmoraSettings, ThePalKeyKeepsTheTvSystemIndexThroughTheOptions)
{
    // Indexes 0 and 1 are PAL, 2 and 3 NTSC. Changing the standard moves the index by two and
    // keeps the rest: 1 with NTSC chosen becomes 3, and 3 with PAL chosen becomes 1. A value
    // outside 0 to 3 counts as 0, so 9 is written back as 0, and -1 with NTSC chosen becomes 2.
    struct Case {
        int stored;
        bool shownPal;
        bool chosenPal;
        int written;
    } cases[] = {{0, true, true, 0},  {1, true, false, 3}, {2, false, false, 2},
                 {3, false, true, 1}, {9, true, true, 0},  {-1, true, false, 2}};
    for (const Case& c : cases) {
        // A new folder for each case, so no value from the case before is read.
        TempDir dir;
        TSettingsFile settings(dir.File("korvane.ini"));
        settings.WriteInteger("Korvane", "PAL", c.stored);
        MediaOptions options = ReadMediaOptions(settings, "DVDDiscLabel");
        EXPECT_EQ(options.pal, c.shownPal) << c.stored;
        options.pal = c.chosenPal;
        ASSERT_TRUE(WriteMediaOptions(settings, options, "DVDDiscLabel"));
        EXPECT_EQ(settings.ReadInteger("Korvane", "PAL", 0), c.written) << c.stored;
    }
}

} // namespace VelmoraRulesTests
