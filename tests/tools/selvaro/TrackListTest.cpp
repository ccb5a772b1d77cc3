// The track list's rules without a window: numbering, the disc-time gauge,
// moving, dragging, sorting, removing and the clipboard text.
#include <gtest/gtest.h>

#include "tools/multimedia/selvaro/TrackList.h"

namespace SelvaroTrackListTest {

using namespace Selvaro;

// Builds a list with no pauses and paths under /music/. Renumber runs once after the last row is
// in, so that display texts such as "01" match the final positions.
TrackList ListOf(std::initializer_list<std::pair<const char*, int>> files)
{
    TrackList list;
    for (const auto& [name, seconds] : files)
        list.Append(MakeTrackRow(name, std::string("/music/") + name, seconds, 0));
    list.Renumber();
    return list;
}

// Reduces the list to one letter per row, so the names in a test must start with different letters
// for the order to be readable.
std::string Order(const TrackList& list)
{
    std::string order;
    for (const TrackRow& row : list.Rows())
        order += row.fileName.substr(0, 1);
    return order;
}

TEST(SelvaroTrackList, GaugeAgainstTheThreeDiscSizes)
{
    struct Case {
        int seconds, pause, disc;
        DiscGauge expected;
    };
    // The numbers work out with discs of 74, 80 and 90 minutes for 0, 1 and 2. 4790 s plus a pause
    // of 10 fill 80 minutes exactly, and that already counts as not fitting. 5000 s on 90 minutes
    // leave 400 s, cut down to 6 minutes, and 92.59 percent becomes 92. On 74 minutes they run 560
    // s over: minutes then holds the excess, 9, and the percentage stops at 100.
    const Case cases[] = {
        {0, 0, 1, {0, 0, true, 80}},       {4790, 10, 1, {4800, 100, false, 0}}, {100, 0, 0, {100, 2, true, 72}},
        {5000, 0, 2, {5000, 92, true, 6}}, {5000, 0, 0, {5000, 100, false, 9}},
    };
    for (const Case& c : cases) {
        std::vector<TrackRow> rows;
        // Zero seconds stands for an empty list, not for a row without length.
        if (c.seconds > 0)
            rows.push_back(MakeTrackRow("a.wav", "/a.wav", c.seconds, c.pause));
        const DiscGauge gauge = MeasureDisc(rows, c.disc);
        SCOPED_TRACE(std::to_string(c.seconds) + " s on disc " + std::to_string(c.disc));
        EXPECT_EQ(gauge.totalSeconds, c.expected.totalSeconds);
        EXPECT_EQ(gauge.percent, c.expected.percent);
        EXPECT_EQ(gauge.fits, c.expected.fits);
        EXPECT_EQ(gauge.minutes, c.expected.minutes);
    }
    // Minutes are not carried into hours: 3725 s is 62 * 60 + 5.
    EXPECT_EQ(FormatPlayTime(3725), "62:05");
    EXPECT_EQ(FormatPlayTime(6000), "100:00");
    EXPECT_EQ(MakeTrackRow("x.mp3", "/x.mp3", 3725, 0).lengthText, "62:05");
}

TEST(SelvaroTrackList, DisplayTextsFollowTheOrderAndTheTexts)
{
    TrackList list = ListOf({{"a.wav", 1}, {"b.wav", 1}, {"c.wav", 1}});
    list.Rows()[0].performer = "Artist";
    list.Rows()[0].title = "Song";
    list.Rows()[1].title = "Only Title";
    list.Renumber();
    EXPECT_EQ(list.Rows()[0].display, "01. Artist - Song");
    EXPECT_EQ(list.Rows()[1].display, "02. Only Title");
    EXPECT_EQ(list.Rows()[2].display, "03");
    const auto items = SubItems(list.Rows()[0]);
    EXPECT_EQ(items[2], "/music/a.wav");
    EXPECT_EQ(items[12], "16");
    EXPECT_EQ(items[13], "/music/a.wav");
}

TEST(SelvaroTrackList, SelectedRowsMoveAndDropAsAGroup)
{
    TrackList list = ListOf({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}});
    list.Rows()[0].selected = list.Rows()[2].selected = true;
    list.MoveSelectedDown();
    EXPECT_EQ(Order(list), "badc");
    EXPECT_TRUE(list.Rows()[1].selected && list.Rows()[3].selected);
    list.MoveSelectedDown();
    // The whole group stays put when its last row has no room, even though "a" at index 1 could
    // still move.
    EXPECT_EQ(Order(list), "badc") << "the last row is selected";
    list.MoveSelectedUp();
    EXPECT_EQ(Order(list), "abcd");
    list.MoveSelectedUp();
    EXPECT_EQ(Order(list), "abcd") << "the first row is selected";
    EXPECT_EQ(list.Rows()[0].display, "01");

    TrackList dragged = ListOf({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}});
    dragged.Rows()[0].selected = dragged.Rows()[1].selected = true;
    // -1 means a drop below the last row, so "a" and "b" go to the end in their own order.
    dragged.DropSelectedAt(-1);
    EXPECT_EQ(Order(dragged), "cdab");
    EXPECT_EQ(dragged.SelectedCount(), 2);
    // Index 1 is "d" at this moment, and the group lands in front of it. After that index 1 is
    // "a", itself selected, which makes the next drop change nothing.
    dragged.DropSelectedAt(1);
    EXPECT_EQ(Order(dragged), "cabd");
    dragged.DropSelectedAt(1);
    EXPECT_EQ(Order(dragged), "cabd") << "dropped onto itself";
}

TEST(SelvaroTrackList, SortingTogglesOnTheSameColumnAndRenumbers)
{
    TrackList list = ListOf({{"b", 30}, {"C", 10}, {"a", 20}});
    list.SortBy(SortColumn::Length);
    EXPECT_EQ(Order(list), "Cab");
    list.SortBy(SortColumn::Length);
    EXPECT_EQ(Order(list), "baC");
    EXPECT_EQ(list.Rows()[0].display, "01");
    // Sorting has renumbered the rows, so the track column follows the current order; with the
    // numbers from before it would give "bCa".
    list.SortBy(SortColumn::Track);
    EXPECT_EQ(Order(list), "baC");
    // Another column sorts ascending, ignoring letter case.
    list.SortBy(SortColumn::Title);
    EXPECT_EQ(Order(list), "abC");
    TrackList fresh = ListOf({{"a", 1}, {"b", 1}});
    fresh.SortBy(SortColumn::Title);
    EXPECT_EQ(Order(fresh), "ba") << "the remembered column starts as the first, ascending";
}

TEST(SelvaroTrackList, RemovingSummaryAndClipboard)
{
    TrackList list = ListOf({{"a.wav", 100}, {"b.wav", 50}, {"c.wav", 7}});
    list.Rows()[1].pause = 2;
    list.Rows()[0].selected = list.Rows()[1].selected = true;
    EXPECT_EQ(list.SelectedSeconds(), 150) << "pauses are not play time";
    // The pause counts on the disc: 100 + 50 + 7 seconds of sound and 2 of pause.
    EXPECT_EQ(MeasureDisc(list.Rows(), 1).totalSeconds, 159);
    list.Rows()[2].arranger = "Arr";
    list.Rows()[2].composer = "Comp";
    // A row without texts is listed by its file name, while arranger and composer take its place
    // in the third row.
    EXPECT_EQ(list.ClipboardText(), "01. a.wav\n02. b.wav\n03. Arr-Comp\n");
    EXPECT_EQ(list.RemoveSelected(), 2);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.Rows()[0].display, "01");
    EXPECT_EQ(list.FirstSelected(), -1);
}

} // namespace SelvaroTrackListTest
