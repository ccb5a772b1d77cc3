/*
 * Opens disc images through the player device and checks what it makes of them. Most tests build
 * an image in a temporary directory from the sector fixtures, open it, and compare the layout, the
 * user data from Read10 and the raw sectors from ReadCD with the bytes that went in; some use
 * images made by other tools. Where a format has a separate sheet, the sheet is written first,
 * because the player is handed the data file and looks for the sheet while opening. Images that
 * must be refused are recognised by the code of the KException thrown on opening.
 */
#include "engine/drive/image/ImageFormats.h"
#include "engine/drive/image/VDImageDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/drive/ImageFixtures.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace DrvLib;

namespace {

// A refused image throws a KException out of the constructor, which ends a test that calls this
// directly. Returning a pointer lets a test open, read and close an image within one expression.
std::unique_ptr<VDImageDevice> Open(const std::string& path)
{
    return std::make_unique<VDImageDevice>(KString(path.c_str()), true);
}

// Gives the exception's code, or 0 when the image opens. Exceptions of other types pass through
// and fail the test.
int OpenError(const std::string& path)
{
    try {
        Open(path);
    } catch (const KException& e) {
        return e.code;
    }
    return 0;
}

std::string Read10(MMDevice& device, uint32_t lba, uint16_t count, bool* ok = nullptr)
{
    // The filler is not zero, so a test that expects zeros can tell a buffer the device cleared
    // from one it left alone.
    std::string data(size_t(count) * 2048, 'x');
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    const bool result = device.Read10(lba, count, buffer);
    // A caller that passes `ok` judges the result itself, which the tests of failing reads need.
    // Without it a failure is reported here.
    if (ok)
        *ok = result;
    else
        EXPECT_TRUE(result) << "Read10 at " << lba;
    return data;
}

// `blockBytes` has to fit `selection`, since it sizes the buffer: 2352 for whole sectors (0xF8),
// 2048 for user data alone.
std::string ReadCD(MMDevice& device, uint32_t lba, uint16_t count, uint8_t selection, uint32_t blockBytes)
{
    std::string data(size_t(count) * blockBytes, 'x');
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    EXPECT_TRUE(device.ReadCD(lba, count, selection, 0, buffer)) << "ReadCD at " << lba;
    return data;
}

} // namespace

TEST(ImagePlayer, IsoReadsAsAOneTrackDisc)
{
    TempDir dir;
    const std::string path = dir.Write("disc.iso", CookedSectors(0, 40));
    auto device = Open(path);
    EXPECT_EQ(device->GetMediumType(), MediumType::CDR);
    uint32_t lastLba = 0, blockLength = 0;
    ASSERT_TRUE(device->ReadCapacity(&lastLba, &blockLength));
    // The capacity is the address of the last sector, one less than the 40 sectors of the image.
    EXPECT_EQ(lastLba, 39u);
    uint8_t info[kTrackInformationBytes];
    ASSERT_TRUE(device->ReadTrackInformation(1, info, 1));
    // The device returns these fields in host byte order. Bytes 8 to 11 hold the track's start and
    // bytes 24 to 27 its length in sectors.
    EXPECT_EQ(LoadHost32(info + 8), 0u);
    EXPECT_EQ(LoadHost32(info + 24), 40u);
    EXPECT_FALSE(device->ReadTrackInformation(2, info, 1));

    EXPECT_TRUE(SameBytes(Read10(*device, 10, 30), CookedSectors(10, 30)));
    bool ok = true;
    // Past the end of the disc: the out-of-range code, not "invalid command".
    Read10(*device, 40, 1, &ok);
    EXPECT_FALSE(ok);
    // Byte 12 of the sense data is the additional sense code; 0x21 stands for a block address out
    // of range.
    EXPECT_EQ(device->GetSenseData()[12], 0x21);
    EXPECT_EQ(ErrorCodeFromDeviceSense(*device), ErrSenseLogicalBlockAddressOutOfRange);
    // Sector 39 exists and 40 does not. The read fails as a whole, and the buffer comes back
    // cleared, without even sector 39's data.
    EXPECT_TRUE(SameBytes(Read10(*device, 39, 2, &ok), std::string(4096, '\0')));
    EXPECT_FALSE(ok);
    EXPECT_EQ(ErrorCodeFromDeviceSense(*device), ErrSenseLogicalBlockAddressOutOfRange);

    // Whole sectors are real Mode 1 sectors of their address.
    EXPECT_TRUE(SameBytes(ReadCD(*device, 5, 3, 0xF8, 2352), RawMode1Sectors(5, 3)));
    EXPECT_TRUE(SameBytes(ReadCD(*device, 5, 1, kReadCDUserData, 2048), UserData(5)));

    // The player never changes or deletes the image.
    std::string block = UserData(0);
    ScsiBuffer buffer(block.data(), 2048);
    EXPECT_FALSE(device->Write10(0, 1, buffer));
    EXPECT_FALSE(device->Blank(0));
    // Refusing the commands is not enough: the file must also be byte for byte what was written at
    // the start.
    EXPECT_TRUE(SameBytes(TempDir::Read(path), CookedSectors(0, 40)));

    // A DVD-sized image is a DVD.
    const std::string big = dir.File("big.iso");
    // Growing an empty file gives it the size without writing the data. It is 358401 sectors, one
    // more than 700 MiB holds.
    std::filesystem::resize_file(dir.Write("big.iso", ""), 734003200ull + 2048);
    EXPECT_EQ(Open(big)->GetMediumType(), MediumType::DVDR);
}

TEST(ImagePlayer, ShortReadIsAReadError)
{
    TempDir dir;
    const std::string path = dir.Write("shrinks.iso", CookedSectors(0, 20));
    auto device = Open(path);
    // The file shrinks after the device has read its layout. LBAs 8 to 11 are still valid
    // addresses of a 20-sector disc, but the file ends after sector 9, so the error is one of
    // reading and not of range.
    std::filesystem::resize_file(path, 10 * 2048);
    bool ok = true;
    Read10(*device, 8, 4, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ErrorCodeFromDeviceSense(*device), 246);
}

TEST(ImagePlayer, FormatsGiveTheirLayouts)
{
    TempDir dir;
    // Raw Mode 2 form 1 sectors in an .iso: user data at byte 24.
    std::string mode2;
    for (uint32_t i = 0; i < 20; ++i)
        mode2 += RawMode2Form1Sector(i);
    const std::string rawIso = dir.Write("raw.iso", mode2);
    EXPECT_TRUE(SameBytes(Read10(*Open(rawIso), 3, 2), CookedSectors(3, 2)));

    // Both NRG versions describe the same disc.
    for (bool v2 : {false, true}) {
        auto nrg = Open(dir.Write(v2 ? "v2.nrg" : "v1.nrg", MakeNrg(300, v2)));
        ASSERT_EQ(nrg->Layout().tracks.size(), 1u);
        EXPECT_EQ(nrg->Layout().tracks[0].length, 300);
        // The image keeps the 150 sectors of pause before the track, so LBA 0 lies 307200 bytes
        // into the file.
        EXPECT_EQ(nrg->Layout().tracks[0].fileOffset, 150u * 2048);
        EXPECT_TRUE(SameBytes(Read10(*nrg, 299, 1), UserData(299)));
    }

    // Without the sheet on disk first, opening the .mdf would have no description to follow.
    dir.Write("disc.mds", MakeMds(200));
    EXPECT_TRUE(
        SameBytes(Read10(*Open(dir.Write("disc.mdf", RawMode1Sectors(0, 200))), 100, 3), CookedSectors(100, 3)));

    dir.Write("clone.ccd", MakeCcd(100));
    EXPECT_TRUE(SameBytes(Read10(*Open(dir.Write("clone.img", RawMode1Sectors(0, 100))), 99, 1), UserData(99)));

    // Each round writes over the same file. The device of the round before is gone by then, as
    // `cdi` lives inside the loop.
    for (uint32_t version : {0x80000004u, 0x80000005u, 0x80000006u}) {
        auto cdi = Open(dir.Write("disc.cdi", MakeCdi(50, version)));
        EXPECT_EQ(cdi->Layout().tracks[0].length, 50);
        EXPECT_TRUE(SameBytes(Read10(*cdi, 49, 1), UserData(49)));
    }

    // Sector layouts found from the first sector.
    EXPECT_TRUE(SameBytes(Read10(*Open(dir.Write("raw.bin", RawMode1Sectors(0, 30))), 29, 1), UserData(29)));
    EXPECT_TRUE(SameBytes(Read10(*Open(dir.Write("plain.dmg", CookedSectors(0, 30))), 7, 1), UserData(7)));

    std::string gi(152, '\0');
    // The bytes are copied by count because the text starts with zeros, at which a string function
    // would stop.
    std::memcpy(gi.data() + 96, "\x00\x00\x22\x22\x22\x22\x2A", 7);
    // The sectors follow the 152-byte header, so sector 19 is read from byte 152 + 19 * 2048 =
    // 39064.
    EXPECT_TRUE(SameBytes(Read10(*Open(dir.Write("disc.gi", gi + CookedSectors(0, 20))), 19, 1), UserData(19)));

    EXPECT_TRUE(SameBytes(Read10(*Open(dir.Write("disc.b5i", RawMode1Sectors(0, 30))), 16, 1), UserData(16)));

    std::string pdi = "TTAFMPVOBCDIMG";
    // The length is given so that the closing zero byte is kept.
    pdi += std::string("\x01\x00", 2);
    pdi.resize(304, '\0');
    // The header is 304 bytes. The user data of sector 20 starts at 304 + 20 * 2352 + 16 = 47360,
    // the 16 being the sync and header of a raw sector.
    EXPECT_TRUE(
        SameBytes(Read10(*Open(dir.Write("disc.pdi", pdi + RawMode1Sectors(0, 30))), 20, 2), CookedSectors(20, 2)));
}

TEST(ImagePlayer, DamagedImagesAreRefused)
{
    TempDir dir;
    // Each sheet is a good one with a single byte changed, so nothing else can be the cause of the
    // refusal.
    std::string badSignature = MakeMds(10);
    badSignature[3] = 'X';
    std::string badVersion = MakeMds(10);
    badVersion[17] = 0x02;
    std::string nrg = MakeNrg(100, true);
    std::string cut = nrg;
    // The cut starts at LBA 10, after the 150 sectors of stored pause, and leaves the file 102400
    // bytes short of what its description promises.
    cut.erase(150 * 2048 + 10 * 2048, 50 * 2048); // data gone, description intact
    // For the .mdf and .ccd names the bytes are those of the sheet, not of the file the player
    // opens.
    const std::pair<std::string, std::string> images[] = {
        {"bad1.mdf", badSignature},
        {"bad2.mdf", badVersion},
        {"cut.nrg", cut},
        {"noise.nrg", std::string(5000, 'N')},
        {"v2.ccd", MakeCcd(10, '2')},
        {"x.unknown", "data"},
        {"noise.cdi", std::string(3000, '\x06')},
        {"noise.gi", std::string(3000, '\0')},
    };
    for (const auto& [name, bytes] : images) {
        // Both sheets get this round's bytes, so whichever .mdf is opened finds the damaged sheet
        // meant for it.
        if (name.ends_with(".mdf"))
            dir.Write("bad1.mds", bytes), dir.Write("bad2.mds", bytes);
        if (name == "v2.ccd")
            dir.Write("v2.img", RawMode1Sectors(0, 10)), dir.Write(name, bytes);
        // The .mdf receives valid sectors, which leaves its sheet as the one reason to refuse it.
        // Just the chosen arm runs, so no other file is written here.
        const std::string path = name == "v2.ccd"         ? dir.File("v2.img")
                                 : name.ends_with(".mdf") ? dir.Write(name, RawMode1Sectors(0, 10))
                                                          : dir.Write(name, bytes);
        EXPECT_EQ(OpenError(path), 15) << name;
    }
    // A file that is not there has a code of its own, apart from the 15 of a damaged or unknown
    // image.
    EXPECT_EQ(OpenError(dir.File("missing.iso")), 16);
}

TEST(ImagePlayer, ADataFileMissingOrShorterThanItsSheetSaysIsNamedWithItsLine)
{
    TempDir dir;
    const std::string shortFile = dir.Write("short.bin", RawMode1Sectors(0, 100));
    // Track 2 starts at 00:10:00, which is sector 750, while the file holds 100 sectors or 235200
    // bytes. The REM line puts the FILE line second, and that is the line number expected.
    const std::string sheet = "REM two files\nFILE \"short.bin\" BINARY\nTRACK 1 MODE1/2352\nINDEX 01 00:00:00\n"
                              "TRACK 2 MODE1/2352\nINDEX 01 00:10:00\n";
    // In the second case the blank line counts, making the missing file's FILE line the fifth. Its
    // folder "sub/" is not kept: the error names gone.bin beside the sheet.
    const struct {
        const char* name;
        std::string sheet;
        std::vector<std::string> values; // path, line, what is wrong
    } cases[] = {
        {"a sheet promising more sectors than its file holds",
         sheet,
         {shortFile, "2", "ends before its track 02: it holds 235200 bytes"}},
        {"a second file that is not there",
         "FILE \"short.bin\" BINARY\nTRACK 1 MODE1/2352\nINDEX 01 00:00:00\n\nFILE \"sub/gone.bin\" BINARY\n"
         "TRACK 2 AUDIO\nINDEX 01 00:00:00\n",
         {dir.File("gone.bin"), "5", "is missing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("disc.cue", c.sheet);
        try {
            // No disc.bin exists. The name leads to disc.cue, and the data comes from the files
            // that the sheet names.
            Open(dir.File("disc.bin"));
            ADD_FAILURE() << "opened";
        } catch (const KException& e) {
            EXPECT_EQ(e.code, ErrCueDataFile);
            std::vector<std::string> values;
            for (const KString& value : e.values)
                values.push_back(value.Utf8Str());
            EXPECT_EQ(values, c.values);
        }
    }
}

TEST(ImagePlayer, BinCueTracksPregapsAndIndexes)
{
    TempDir dir;
    // Track 2 has a PREGAP, which the BIN does not hold, and an INDEX 00
    // gap, which it does.
    const std::string data = RawMode1Sectors(0, 100) + AudioSectors(50, '\x11') + AudioSectors(60, '\x22');
    // In sectors the index times are 100 for track 2, then 150 and 160 for track 3. They are
    // positions in the BIN and do not include the PREGAP.
    dir.Write("mixed.cue", "FILE \"mixed.bin\" BINARY\n"
                           "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:01:25\n"
                           "  TRACK 03 AUDIO\n    INDEX 00 00:02:00\n    INDEX 01 00:02:10\n");
    auto device = Open(dir.Write("mixed.bin", data));
    const auto& tracks = device->Layout().tracks;
    ASSERT_EQ(tracks.size(), 3u);
    // The PREGAP of 150 sectors moves tracks 2 and 3 along the disc but not in the file: track 2
    // starts at LBA 250 and is read from file sector 100, track 3 at LBA 310 from file sector 160.
    EXPECT_EQ(tracks[1].start, 100 + 150);
    EXPECT_EQ(tracks[1].fileOffset, 100u * 2352);
    EXPECT_EQ(tracks[2].start, 160 + 150);
    EXPECT_EQ(tracks[2].fileOffset, 160u * 2352);
    EXPECT_TRUE(SameBytes(ReadCD(*device, 250, 1, 0xF8, 2352), AudioSectors(1, '\x11')));
    EXPECT_TRUE(SameBytes(ReadCD(*device, 310, 1, 0xF8, 2352), AudioSectors(1, '\x22')));
    bool ok = true;
    Read10(*device, 120, 1, &ok); // in the pregap: not in the image
    EXPECT_FALSE(ok);

    std::vector<uint32_t> positions;
    EXPECT_EQ(device->GetTrackIndexes(3, positions), 0);
    // These are the sheet's own times in sectors. The 150 sectors of track 2's PREGAP are not
    // added, unlike in the layout's start of 310.
    EXPECT_EQ(positions, (std::vector<uint32_t>{150, 160}));
    EXPECT_EQ(device->GetTrackIndexes(0, positions), 1);
    int count = 0;
    EXPECT_EQ(device->GetTrackIndexCount(2, count), 0);
    // Track 2 counts two indexes, though its sheet has one INDEX line besides the PREGAP.
    EXPECT_EQ(count, 2);

    uint8_t toc[4 + 8 * 4] = {};
    ScsiBuffer tocBuffer(toc, sizeof toc);
    ASSERT_TRUE(device->ReadTOC(0, tocBuffer, 0, false, 0));
    EXPECT_EQ(toc[3], 3);
    // The second byte of a descriptor holds the control bits: 0x14 marks the data track, 0x10 an
    // audio track.
    EXPECT_EQ(toc[5], 0x14);
    EXPECT_EQ(toc[13], 0x10);
    // The lead-out is the fourth entry: 210 sectors in the file and 150 of PREGAP give 360.
    EXPECT_EQ(Bytes::GetBE32(toc + 4 + 8 * 3 + 4), 360u);
}

TEST(ImagePlayer, FixturesFromOtherTools)
{
    // Raw Mode 1 with valid EDC/ECC, sheet naming the BIN in upper case.
    auto iso = Open(TestDataPath("cd/isofs-m1.bin"));
    // Sector 16 holds the volume descriptor, whose bytes 1 to 5 read "CD001". Finding them shows
    // that the user data was cut out of the raw sector at the right place.
    EXPECT_EQ(Read10(*iso, 16, 1).substr(1, 5), "CD001");
    EXPECT_EQ(iso->Layout().tracks[0].length, 302);

    // The same audio disc as NRG and as BIN: the same samples per track.
    auto nrg = Open(TestDataPath("cd/p1.nrg"));
    ASSERT_EQ(nrg->Layout().tracks.size(), 2u);
    EXPECT_EQ(nrg->Layout().tracks[0].start, 150);
    EXPECT_EQ(nrg->Layout().tracks[1].start, 300);
    // The BIN keeps its tracks from 00:01:00 and 00:03:00 of the file.
    const std::string bin = TempDir::Read(TestDataPath("cd/p1.bin"));
    const uint32_t binStarts[2] = {75, 225};
    for (int t = 0; t < 2; ++t) {
        const LayoutTrack& track = nrg->Layout().tracks[size_t(t)];
        // At most 40 sectors are compared, and fewer for a short track: track 2 has just 2.
        const uint32_t n = std::min<uint32_t>(uint32_t(track.length), 40);
        EXPECT_TRUE(SameBytes(ReadCD(*nrg, uint32_t(track.start), uint16_t(n), 0xF8, 2352),
                              bin.substr(size_t(binStarts[t]) * 2352, size_t(n) * 2352)))
            << "track " << t + 1;
    }
    // Track 2's pause (index 0 to 1) lies in track 1's span, as cd-info
    // lists it: LBA 225-299 read what the file holds there.
    EXPECT_EQ(nrg->Layout().tracks[0].length, 150);
    EXPECT_EQ(nrg->Layout().tracks[1].length, 2);
    // On the NRG's disc these samples lie 75 sectors later than in the BIN, so LBA 225 is BIN
    // sector 150.
    EXPECT_TRUE(SameBytes(ReadCD(*nrg, 225, 75, 0xF8, 2352), bin.substr(150 * 2352, 75 * 2352)));

    // Video CD: Mode 2 sectors of both forms.
    auto vcd = Open(TestDataPath("cd/videocd.nrg"));
    ASSERT_EQ(vcd->Layout().tracks.size(), 5u);
    EXPECT_EQ(vcd->Layout().tracks[1].start, 826);
    EXPECT_EQ(vcd->Layout().tracks[4].start, 1501);
    EXPECT_EQ(Read10(*vcd, 16, 1).substr(1, 5), "CD001");
}

TEST(ImagePlayer, APregapStoredInTheFileIsReadBeforeItsTrack)
{
    // Track 1's INDEX 00 lies in the BIN: the 150 sectors before its
    // INDEX 01 are the disc's LBAs 0-149, and a read runs on into the track.
    TempDir dir;
    // The two fill bytes differ, so a read that starts on the wrong side of the index shows at
    // once.
    const std::string data = AudioSectors(150, '\x33') + AudioSectors(50, '\x44');
    dir.Write("gap.cue", "FILE \"gap.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
    auto device = Open(dir.Write("gap.bin", data));
    ASSERT_EQ(device->Layout().tracks[0].start, 150);
    EXPECT_TRUE(SameBytes(ReadCD(*device, 0, 150, 0xF8, 2352), data.substr(0, 150 * 2352)));
    // LBAs 148 and 149 belong to the pause, 150 and 151 to the track; one read has to join them.
    EXPECT_TRUE(SameBytes(ReadCD(*device, 148, 4, 0xF8, 2352), data.substr(148 * 2352, 4 * 2352)));

    // libcdio's two-track disc: track 1's index 0 is in the BIN before
    // LBA 75 and in the NRG before LBA 150; both read what the BIN holds.
    REQUIRE_TEST_DATA();
    // (Its sheet names BOING.BIN.)
    const std::string bin = TempDir::Read(TestDataPath("cd/p1.bin"));
    // The sheet gets the image's name so the player can find it. The BOING.BIN inside then has to
    // lead to the lower-case boing.bin.
    dir.Write("boing.cue", TempDir::Read(TestDataPath("cd/p1.cue")));
    auto binDisc = Open(dir.Write("boing.bin", bin));
    EXPECT_TRUE(SameBytes(ReadCD(*binDisc, 0, 75, 0xF8, 2352), bin.substr(0, 75 * 2352)));
    auto nrgDisc = Open(TestDataPath("cd/p1.nrg"));
    EXPECT_TRUE(SameBytes(ReadCD(*nrgDisc, 0, 150, 0xF8, 2352), bin.substr(0, 150 * 2352)));
}

TEST(ImagePlayer, MdsOfADataAndAnAudioTrackSkipsItsPointEntries)
{
    TempDir dir;
    const std::string audio = AudioSectors(40, '\x5A');
    dir.Write("mixed.mds", MakeMds({MdsTrack{0xAA, 60}, MdsTrack{0xA9, 40}}));
    auto device = Open(dir.Write("mixed.mdf", RawMode1Sectors(0, 60) + audio));
    // Just the data and the audio track may appear in the layout. Any other entry of the sheet
    // taken for a track would change this count.
    ASSERT_EQ(device->Layout().tracks.size(), 2u);
    EXPECT_EQ(device->Layout().tracks[0].length, 60);
    // The tracks follow each other without a gap, so the audio begins at LBA 60 and at byte 60 *
    // 2352 = 141120 of the file.
    EXPECT_EQ(device->Layout().tracks[1].start, 60);
    EXPECT_EQ(device->Layout().tracks[1].length, 40);
    EXPECT_TRUE(SameBytes(Read10(*device, 0, 60), CookedSectors(0, 60)));
    EXPECT_TRUE(SameBytes(ReadCD(*device, 60, 40, 0xF8, 2352), audio));
}

TEST(ImagePlayer, WholeSectorsOfEveryStoredLayout)
{
    TempDir dir;
    // Sub-header sectors: rebuilt as Mode 2 form 1 sectors.
    std::string subHeader;
    // The first 16 bytes, sync and header, are left out, and so is all that follows the user data.
    // What remains is 8 bytes of sub-header and 2048 of data, so ReadCD has to rebuild the rest
    // from the sector's address and contents.
    for (uint32_t i = 0; i < 20; ++i)
        subHeader += RawMode2Form1Sector(i).substr(16, 2056);
    auto form1 = Open(dir.Write("xa.iso", subHeader));
    EXPECT_TRUE(SameBytes(ReadCD(*form1, 7, 2, 0xF8, 2352), RawMode2Form1Sector(7) + RawMode2Form1Sector(8)));
    EXPECT_TRUE(SameBytes(Read10(*form1, 7, 1), UserData(7)));

    // Raw sectors followed by 96 bytes of sub-channel: the sector alone.
    std::string withSub;
    for (uint32_t i = 0; i < 20; ++i)
        withSub += RawMode1Sector(i) +
                   std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x41\x01\x00\x00", 16) +
                   std::string(80, '\0');
    auto b6i = Open(dir.Write("sub.b6i", withSub));
    // 2352 bytes of sector and 96 of sub-channel, the 16 and 80 bytes added above.
    EXPECT_EQ(b6i->Layout().tracks[0].storedSectorSize, 2448);
    EXPECT_TRUE(SameBytes(ReadCD(*b6i, 3, 1, 0xF8, 2352), RawMode1Sector(3)));
    EXPECT_TRUE(SameBytes(Read10(*b6i, 3, 1), UserData(3)));

    // Scrambled raw sectors with 16 bytes of sub-channel: read descrambled.
    std::string pdi = "TTAFMPVOBCDIMG";
    pdi += std::string("\x01\x00", 2);
    pdi.resize(304, '\0');
    for (uint32_t i = 0; i < 20; ++i) {
        std::string sector = RawMode1Sector(i);
        // The sector is scrambled in place before it is stored. The sub-channel bytes are added
        // afterwards and stay as they are.
        DiscFormat::ApplyScrambler(reinterpret_cast<uint8_t*>(sector.data()));
        pdi += sector + std::string(16, '\0');
    }
    auto scrambled = Open(dir.Write("scrambled.pdi", pdi));
    EXPECT_EQ(scrambled->Layout().tracks[0].storedSectorSize, 2368);
    EXPECT_TRUE(SameBytes(Read10(*scrambled, 10, 2), CookedSectors(10, 2)));
    // The whole sector must come back in its plain form, not as the file stores it.
    EXPECT_TRUE(SameBytes(ReadCD(*scrambled, 10, 1, 0xF8, 2352), RawMode1Sector(10)));
}

// What raw tracks read from the image file: where each track's sectors
// are, how many bytes each, which parts they hold and the pause kept
// before them.
TEST(ImagePlayer, StoredTracksSayWhereTheFileKeepsEachTrack)
{
    TempDir dir;
    std::string form1, form2;
    for (uint32_t lba = 0; lba < 40; ++lba)
        form1 += RawMode2Form1Sector(lba).substr(16, 2336);
    // The second track's sectors carry addresses from 190: 40 sectors of the first track and a gap
    // of 150. The addresses have to be right in the fixture although the gap itself is not in the
    // file.
    for (uint32_t lba = 190; lba < 220; ++lba)
        form2 += RawMode2Form2Sector(lba).substr(16, 2336);
    dir.Write("mixed.mds", MakeMds({MdsTrack{0xAA, 60}, MdsTrack{0xA9, 40}}));
    std::string withSub;
    for (uint32_t i = 0; i < 20; ++i)
        withSub += RawMode1Sector(i) +
                   std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x41\x01\x00\x00", 16) +
                   std::string(80, '\0');
    struct Case {
        std::string image;
        uint16_t track;
        StoredTrack expected;
    };
    // The rows are built in order, so a row that uses dir.File can rely on an earlier row having
    // written that image. The sheet for mixed.mdf is already on disk.
    const Case cases[] = {
        // Track-at-once: 2336-byte Mode 2 sectors, the 2-second gap not kept.
        {dir.Write("tao.nrg", MakeTaoNrg({{form1, 3, 2336}, {form2, 3, 2336}})), 2, {40 * 2336, 2336, 0, false, 0x0E}},
        {dir.File("tao.nrg"), 1, {0, 2336, 0, false, 0x0E}},
        // Disc-at-once with track 1's pause in the file.
        {dir.Write("dao.nrg", MakeNrg(300, false)), 1, {150 * 2048, 2048, 150, false, 0x04}},
        {dir.Write("mixed.mdf", RawMode1Sectors(0, 60) + AudioSectors(40, '\x5A')),
         2,
         {60 * 2352, 2352, 0, false, 0x04}},
        {dir.File("mixed.mdf"), 1, {0, 2352, 0, false, 0x0D}},
        // Sub-channel after each sector: nothing the raw tracks can take.
        {dir.Write("sub.b6i", withSub), 1, {0, 2448, 0, false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image + " track " + std::to_string(c.track));
        auto device = Open(c.image);
        StoredTrack stored;
        // A failed query stops the test here, before the fields of `stored` are compared.
        ASSERT_EQ(QueryStoredTrack(*device, c.track, stored), 0);
        EXPECT_EQ(stored.fileOffset, c.expected.fileOffset);
        EXPECT_EQ(stored.sectorBytes, c.expected.sectorBytes);
        EXPECT_EQ(stored.pregapSectors, c.expected.pregapSectors);
        EXPECT_EQ(stored.parts, c.expected.parts);
    }
    auto device = Open(dir.File("tao.nrg"));
    StoredTrack stored;
    // The gap counts in the disc's addresses but takes no room in the file: track 2 starts at LBA
    // 190 while its data starts at sector 40 of the file, byte 93440.
    EXPECT_EQ(device->Layout().tracks[1].start, 190);
    // The disc has two tracks, so asking for a third is an error of the caller and not of the
    // image.
    EXPECT_EQ(QueryStoredTrack(*device, 3, stored), ErrBadParameter);
}

TEST(ImagePlayer, NrgTrackWithAnIsrcReads)
{
    // The ISRC fills the 12 bytes before the 16-bit sector size.
    TempDir dir;
    // Letters next to the sector size make a misplaced read of that field visible: it would give a
    // wrong size, and with it a wrong layout or wrong data for sector 3. Both NRG versions are
    // tried.
    for (bool version2 : {false, true}) {
        auto device = Open(dir.Write("isrc.nrg", MakeNrg(30, version2, "USABC1234567")));
        ASSERT_EQ(device->Layout().tracks.size(), 1u);
        EXPECT_EQ(device->Layout().tracks[0].length, 30);
        EXPECT_TRUE(SameBytes(Read10(*device, 3, 1), CookedSectors(3, 1))) << version2;
    }
}
