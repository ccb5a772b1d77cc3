/*
 * Checks the bookkeeping behind a disc: how tracks are assigned to sessions, and how a cue sheet
 * is built from eight-byte entries. Position entries carry a time, while catalog numbers and ISRCs
 * are cut into two entries each. The sheet refuses some orders of calls by throwing, and the two
 * text checks decide which codes are well formed.
 */
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/disc/DiscLayout.h"
#include "engine/support/errors/KException.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DrvLib;

TEST(DiscLayout, TracksJoinTheLastSession)
{
    DiscLayout layout;
    // With no session yet, the first track opens session 1 itself.
    layout.AddTrack(0, 1000);
    ASSERT_EQ(layout.sessions.size(), 1u);
    EXPECT_EQ(layout.sessions[0].firstTrack, 1);
    EXPECT_EQ(layout.sessions[0].lastTrack, 1);
    layout.AddTrack(1000, 500);
    EXPECT_EQ(layout.sessions[0].lastTrack, 2);
    EXPECT_EQ(layout.tracks[1].session, 1);
    EXPECT_EQ(layout.tracks[1].start, 1000);
    // First track 3 and last track 2 describe a session that is still empty. Adding track 3 raises
    // the last track to 3, and the range then holds one track.
    layout.sessions.push_back(SessionRange{3, 2});
    layout.AddTrack(3000, 10);
    EXPECT_EQ(layout.tracks[2].session, 2);
    EXPECT_EQ(layout.sessions[1].lastTrack, 3);
}

TEST(CueSheet, EntriesAreTheEightMmcBytes)
{
    CueSheetEntry entry(4, 1, 1, 0x10, 0);
    entry.SetMSF(MSF(0, 2, 0));
    // Control 4 goes into the high half of byte 0 and the address type 1 into the low half, giving
    // 0x41. The time takes the last three bytes.
    const uint8_t expected[8] = {0x41, 1, 1, 0x10, 0, 0, 2, 0};
    EXPECT_EQ(0, std::memcmp(entry.bytes, expected, 8));
    EXPECT_TRUE(entry.IsPositionEntry());
    EXPECT_EQ(entry.GetMSF(), MSF(0, 2, 0));

    // Forms the recorder generates carry no host data unless sub-channel data comes along.
    EXPECT_FALSE(CueSheetEntry(0, 0, 0, 0x01, 0).CarriesData());
    EXPECT_TRUE(CueSheetEntry(0, 0, 0, 0x01, 1).CarriesData());
    EXPECT_FALSE(CueSheetEntry(4, 0, 0, 0x14, 0).CarriesData());
    EXPECT_TRUE(CueSheetEntry(4, 1, 1, 0x10, 0).CarriesData());
}

TEST(CueSheet, CatalogAndIsrcEntries)
{
    CueSheet sheet;
    // An ISRC cannot be the first thing in a sheet.
    EXPECT_THROW(sheet.AddISRC(0, 1, KString("USRC17607839")), KException);

    sheet.SetCatalog(KString("1234567890123"));
    ASSERT_EQ(sheet.GetEntryCount(), 2);
    // The 13 digits are split into seven and six, and the spare last byte is zero. The 2 in byte 0
    // marks a catalog entry.
    const uint8_t first[8] = {0x02, '1', '2', '3', '4', '5', '6', '7'};
    const uint8_t second[8] = {0x02, '8', '9', '0', '1', '2', '3', 0};
    EXPECT_EQ(0, std::memcmp(sheet.GetEntry(0), first, 8));
    EXPECT_EQ(0, std::memcmp(sheet.GetEntry(1), second, 8));
    EXPECT_TRUE(sheet.Entry(0).IsCatalogEntry());
    EXPECT_EQ(sheet.Entry(0).GetMCNPart(), KString("1234567"));
    // A second catalog number is refused even when it is the same one.
    EXPECT_THROW(sheet.SetCatalog(KString("1234567890123")), KException);

    sheet.AddEntry(CueSheetEntry(0, 1, 1, 0, 0));
    sheet.AddISRC(0, 1, KString("USRC17607839"));
    sheet.AddISRC(0, 1, KString());
    // Two catalog entries, one position and two ISRC halves make five, so the call with no ISRC
    // added nothing.
    ASSERT_EQ(sheet.GetEntryCount(), 5);
    EXPECT_TRUE(sheet.Entry(3).IsISRCEntry());
    EXPECT_EQ(sheet.Entry(3).GetISRCPart(), KString("USRC17"));
    EXPECT_EQ(sheet.Entry(4).GetISRCPart(), KString("607839"));

    try {
        CueSheetEntry::MakeISRC(0, 1, KString("USRC1"));
        // Reached only if nothing was thrown, which must count as a failure.
        FAIL();
    } catch (const KException& e) {
        EXPECT_EQ(e.code, 4);
        EXPECT_EQ(e.message, KString("ISRC is too short"));
    }
}

TEST(CueSheet, LeadInAndText)
{
    CueSheet sheet;
    sheet.AddEntry(CueSheetEntry(0, 1, 1, 0, 0));
    // A sheet without a lead-in entry answers false rather than throwing.
    EXPECT_FALSE(sheet.LeadInCarriesData());
    CueSheet withLeadIn;
    withLeadIn.AddEntry(CueSheetEntry(4, 0, 0, 0x14, 0));
    CueSheetEntry track(4, 1, 1, 0x10, 0);
    track.SetMSF(MSF(0, 2, 0));
    withLeadIn.AddEntry(track);
    EXPECT_FALSE(withLeadIn.LeadInCarriesData());
    std::vector<KString> lines;
    withLeadIn.ToText(lines);
    ASSERT_EQ(lines.size(), 2u);
    // The text line has track, index and time, with no leading zeros in the time.
    EXPECT_EQ(lines[1], KString("1\t1\t 0:2:0"));
}

TEST(CueSheet, IsrcAndCatalogChecks)
{
    struct Case {
        const char* text;
        bool isrc;
        bool mcn;
    };
    // No text at all passes both checks. An ISRC is 12 characters: two capital letters, three that
    // may be letters or digits, then seven digits. The rows with 11 and 13 characters fail on
    // length alone. A catalog number is exactly 13 digits.
    const Case cases[] = {
        {"", true, true},
        {"USRC17607839", true, false},
        {"US1234567890", true, false},
        {"1SRC17607839", false, false},
        {"UsRC17607839", false, false},
        {"USRC1760783", false, false},
        {"USRC176078390", false, false},
        {"USRC1760783A", false, false},
        {"1234567890123", false, true},
        {"123456789012", false, false},
        {"123456789012A", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidISRC(KString(c.text)), c.isrc) << c.text;
        EXPECT_EQ(IsValidMCN(KString(c.text)), c.mcn) << c.text;
    }
}
