// CD-Text: packs built for a disc, packs decoded from what a drive reads,
// checked against the pack files and the reader of other tools.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/drive/device/DeviceManager.h"
#include "engine/drive/transport/SPTIDriver.h"
#include "engine/media/cdtext/CDTextDecoder.h"
#include "engine/media/cdtext/CDTextEncoder.h"
#include "engine/media/cdtext/CDTextReaderImpl.h"
#include "engine/media/cdtext/ReadDiscCDText.h"
#include "engine/support/errors/EngineErrors.h"
#include "platform/emulated/EmulatedStorage.h"
#include "tests/media/CDTextDiscKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TestData.h"

using namespace Media;

namespace {

// Builds CD-Text packs from lists of entries, decodes pack streams back into entries and reads
// them off a software recorder's disc, comparing the results with each other and with what cd-info
// prints. Several tests start from kAlbum: the encoder turns it into packs, PackBytes into bytes,
// and these go straight to the decoder or into the lead-in of a CDTextDisc that the engine reads
// through a device. Expected texts mostly come from the encoder's own Entries(), since it fills in
// missing titles. The last test follows the handles of CDTextReaderImpl, where the order of reads
// and closes decides the numbers.
std::string Text(const std::uint8_t* bytes, std::size_t n)
{
    // The length is passed along because pack data holds zero terminators between texts; a plain C
    // string would stop at the first one.
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

CDTextEntryList Decode(const std::vector<std::uint8_t>& bytes)
{
    // Takes the whole stream in one Feed. An unfinished set fails the calling test but still
    // returns whatever entries there are, so callers that index the result depend on a complete
    // set.
    CDTextDecoder decoder;
    decoder.Feed(bytes.data(), bytes.size());
    EXPECT_TRUE(decoder.Finished());
    return decoder.Entries();
}

// Every text of the entries as UTF-8, for comparisons that show the texts.
std::vector<std::string> AllTexts(const CDTextEntryList& entries)
{
    // Empty texts are kept, six strings per entry, so a text that slipped to another tag or entry
    // shows up as a difference.
    std::vector<std::string> out;
    for (const auto& e : entries)
        for (const auto& t : e.texts)
            out.push_back(t.Utf8Str());
    return out;
}

// Row 0 is the disc, rows 1 and 2 are its tracks. Columns follow the tag values: the checks below
// find the title in the third, the message in the fourth, the performer in the fifth and the
// songwriter in the sixth.
const CDTextEntryList kAlbum = Entries({
    {"Tom Cat", "Ludwig", "Night Cats", "For all our fans", "United Cat Orchestra", "Various"},
    {"", "", "Song of Joy", "", "Felix and The Purrs", "Friedrich Schiller"},
    {"", "", "Mee Owwww", "Pluck the goose", "Mia Kitten", ""},
});

} // namespace

TEST(CDTextEncoder, DefaultTitlesOnlyGiveTitlePacksAndTheSizeInformation)
{
    // Each {} is an array of six null pointers, so no text is given at all and the titles checked
    // below are the encoder's defaults.
    const CDTextEncoder encoder(Entries({{}, {}, {}}), false);
    const auto& packs = encoder.Packs();
    // "Audio disc\0Track 1\0Track 2\0" is 27 bytes: three title packs.
    ASSERT_EQ(packs.size(), 3u + 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(packs[i].type, kPackTitle);
    EXPECT_EQ(Text(packs[0].data, 12), std::string("Audio disc\0T", 12));
    EXPECT_EQ(packs[1].entry, 1);
    EXPECT_EQ(packs[1].flags, 1); // the pack starts with character 1 of "Track 1"
    EXPECT_EQ(Text(packs[1].data, 12), std::string("rack 1\0Track", 12));
    EXPECT_EQ(packs[2].entry, 2);
    // 24 bytes went before this pack: 11 for "Audio disc" and its terminator, 8 for "Track 1" and
    // its own, and 5 of "Track 2". It therefore starts at character 5 of entry 2.
    EXPECT_EQ(packs[2].flags, 5);
    EXPECT_EQ(Text(packs[2].data, 12), std::string(" 2\0\0\0\0\0\0\0\0\0\0", 12));

    // The size information is one table of 36 bytes cut into three packs of 12, joined here so
    // that fields can be checked by their offset. The entry field numbers the parts 0 to 2, while
    // the sequence runs on from the text packs, 3 to 5.
    std::uint8_t info[36];
    for (int i = 0; i < 3; ++i) {
        const CDTextPack& size = packs[3 + i];
        EXPECT_EQ(size.type, kPackSizeInfo);
        EXPECT_EQ(size.entry, i);
        EXPECT_EQ(size.sequence, 3 + i);
        EXPECT_EQ(size.flags, 0);
        std::memcpy(info + 12 * i, size.data, 12);
    }
    EXPECT_EQ(info[1], 1); // first track
    EXPECT_EQ(info[2], 2); // last track
    EXPECT_EQ(info[4], 3); // title packs
    // Offsets 4 to 19 count the packs of types 0x80 to 0x8F, one byte per type. The fourteen types
    // between titles and size information do not occur here and must count 0.
    for (int t = 5; t < 19; ++t)
        EXPECT_EQ(info[t], 0) << t;
    EXPECT_EQ(info[19], 3); // size packs
    EXPECT_EQ(info[20], 5); // last sequence number
    for (const CDTextPack& pack : packs)
        EXPECT_TRUE(PackCrcMatches(pack));
    // Titles split over packs read back whole.
    const CDTextEntryList back = Decode(PackBytes(packs));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].texts[kTagTitle], KString("Audio disc"));
    EXPECT_EQ(back[1].texts[kTagTitle], KString("Track 1"));
    EXPECT_EQ(back[2].texts[kTagTitle], KString("Track 2"));
}

TEST(CDTextEncoder, DoubleByteModeMarksEveryTextPackAndHoldsSixCharacters)
{
    const CDTextEncoder encoder(Entries({{"", "", "Ωmega disc", "", "", ""}, {"", "", "Ünïcode €", "", "", ""}}), true);
    const auto& packs = encoder.Packs();
    // "Ωmega disc\0Ünïcode €\0" is 21 characters: four packs of six.
    ASSERT_EQ(packs.size(), 4u + 3u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(packs[i].flags & 0x80, 0x80) << i;
    EXPECT_EQ(packs[0].data[0], 0xA9); // Ω, low byte first
    EXPECT_EQ(packs[0].data[1], 0x03);
    EXPECT_EQ(packs[1].entry, 0);
    EXPECT_EQ(packs[1].flags, 0x80 | 6);
    EXPECT_EQ(packs[2].entry, 1);
    // This pack starts at character 12 of the run. The first text takes 11 with its terminator, so
    // that is character 1 of the second text, kept in the low bits beside the double-byte mark
    // 0x80.
    EXPECT_EQ(packs[2].flags, 0x80 | 1);
    EXPECT_EQ(AllTexts(Decode(PackBytes(packs))), AllTexts(encoder.Entries()));
}

TEST(CDTextEncoder, SingleByteModeStoresCharactersAboveLatin1AsQuestionMarks)
{
    // The umlaut fits Latin-1 and survives as one byte. The euro sign is U+20AC, does not fit, and
    // is replaced on its own without spoiling its neighbours.
    const CDTextEncoder encoder(Entries({{"", "", "Nächte €", "", "", ""}}), false);
    EXPECT_EQ(Decode(PackBytes(encoder.Packs()))[0].texts[kTagTitle], KString("Nächte ?"));
}

TEST(CDTextEncoder, PackCrcAndRawSubChannelForm)
{
    CDTextPack zero{};
    // The CRC over zero bytes is 0 and is stored inverted, hence FF FF.
    StorePackCrc(zero);
    EXPECT_EQ(zero.crc[0], 0xFF);
    EXPECT_EQ(zero.crc[1], 0xFF);

    CDTextPack pack{};
    pack.type = 0x80;
    std::vector<std::uint8_t> raw;
    // Each 18-byte pack spreads over 24 six-bit symbols, so two packs give 48 bytes. The leading
    // 0x80 becomes 0x80 >> 2 = 0x20, and its two low bits, both 0, open the second symbol.
    EXPECT_EQ(CDTextEncoder::ToRaw({pack, pack}, raw), 2u);
    ASSERT_EQ(raw.size(), 48u);
    EXPECT_EQ(raw[0], 0x20);
    EXPECT_EQ(raw[1], 0x00);
    EXPECT_EQ(raw[2], 0x00);
    EXPECT_EQ(raw[3], 0x00);
    // Six-bit symbols only, and the 18 bytes come back from them.
    CDTextPack full;
    // The step of 37 is odd, so the 18 bytes all differ modulo 256 and a swapped or repeated byte
    // cannot go unnoticed.
    for (std::size_t i = 0; i < kPackBytes; ++i)
        reinterpret_cast<std::uint8_t*>(&full)[i] = static_cast<std::uint8_t>(0x5A + 37 * i);
    // The buffer still holds the 48 bytes of the call above and the check reads from index 0, so
    // ToRaw has to replace the contents rather than append.
    CDTextEncoder::ToRaw({full}, raw);
    std::uint8_t back[18];
    for (std::size_t g = 0; g < 6; ++g) {
        const std::uint8_t* s = &raw[4 * g];
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(s[k] & 0xC0, 0);
        // For the first group, 5A 7F A4 is split into the symbols 16 27 3E 24; 0x16 << 2 gives
        // 0x58, 0x27 >> 4 gives 2, and together they are 0x5A again.
        back[3 * g] = static_cast<std::uint8_t>(s[0] << 2 | s[1] >> 4);
        back[3 * g + 1] = static_cast<std::uint8_t>(s[1] << 4 | s[2] >> 2);
        back[3 * g + 2] = static_cast<std::uint8_t>(s[2] << 6 | s[3]);
    }
    EXPECT_EQ(std::memcmp(back, &full, 18), 0);
}

TEST(CDTextDecoder, RepeatedPacksAndOtherBlocksDecodeAsOneSet)
{
    const CDTextEncoder encoder(kAlbum, false);
    std::vector<std::uint8_t> bytes = PackBytes(encoder.Packs());
    // The lead-in repeats the packs; a block 1 pack of the same sequence
    // number is another language.
    std::vector<std::uint8_t> stream = bytes;
    CDTextPack other = encoder.Packs()[0];
    // The block number sits above the low four bits of the flags, which hold the character
    // position, so 0x10 means block 1, position 0.
    other.flags = 0x10;
    std::memcpy(other.data, "Other block", 11);
    // The foreign pack goes in front, so the decoder meets it before the block 0 pack with the
    // same sequence number and must not let it take that place.
    stream.insert(stream.begin(), reinterpret_cast<std::uint8_t*>(&other),
                  reinterpret_cast<std::uint8_t*>(&other) + kPackBytes);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(AllTexts(Decode(stream)), AllTexts(encoder.Entries()));
    EXPECT_EQ(Decode(bytes)[0].texts[kTagTitle], KString("Night Cats"));
    EXPECT_EQ(Decode(bytes)[2].texts[kTagMessage], KString("Pluck the goose"));
}

TEST(CDTextDecoder, IncompleteOrInconsistentSetsDoNotFinish)
{
    const std::vector<std::uint8_t> bytes = PackBytes(CDTextEncoder(kAlbum, false).Packs());
    const std::size_t packs = bytes.size() / kPackBytes;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
    };
    std::vector<Case> cases;
    cases.push_back({"a text pack missing", bytes});
    // Cutting out the second pack leaves a gap in the sequence numbers: 0, 2, 3 and so on.
    cases.back().stream.erase(cases.back().stream.begin() + kPackBytes, cases.back().stream.begin() + 2 * kPackBytes);
    cases.push_back({"the last size pack missing", bytes});
    cases.back().stream.resize(bytes.size() - kPackBytes);
    cases.push_back({"a pack beyond the announced last", bytes});
    CDTextPack extra{};
    extra.type = kPackMessage;
    // Sequence numbers count from 0, so the number of packs is one past the last number the size
    // information announces.
    extra.sequence = static_cast<std::uint8_t>(packs);
    cases.back().stream.insert(cases.back().stream.end(), reinterpret_cast<std::uint8_t*>(&extra),
                               reinterpret_cast<std::uint8_t*>(&extra) + kPackBytes);
    cases.push_back({"half a pack", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 9)});
    for (const Case& c : cases) {
        CDTextDecoder decoder;
        decoder.Feed(c.stream.data(), c.stream.size());
        EXPECT_FALSE(decoder.Finished()) << c.what;
    }
}

TEST(CDTextDecoder, PackFilesOfOtherToolsGiveTheTextsCdInfoShows)
{
    REQUIRE_TEST_DATA();
    REQUIRE_TOOLS("cd-info");
    TempDir dir;
    for (const char* name : {"cd/cdtext.cdt", "cd/cdtext-libburnia.cdt", "cd/cdtext-krosis.cdt"}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(LoadTestData(name, bytes));
        // Bytes after the last whole pack are dropped, so that the loop below never copies past
        // the end.
        bytes.resize(bytes.size() - bytes.size() % kPackBytes);
        for (std::size_t at = 0; at < bytes.size(); at += kPackBytes) {
            CDTextPack pack;
            std::memcpy(&pack, &bytes[at], kPackBytes);
            EXPECT_TRUE(PackCrcMatches(pack)) << name << " pack " << at / kPackBytes;
        }
        const CDTextEntryList entries = Decode(bytes);
        ASSERT_GT(entries.size(), 1u) << name;
        // Entry 0 is the disc, and the CUE sheet for cd-info needs as many tracks as there are
        // further entries.
        const int tracks = static_cast<int>(entries.size()) - 1;
        // cd-info drops the empty disc songwriter of this file and then
        // refuses the tab characters that repeat a track's text, so only
        // titles and performers compare.
        const bool tabsRepeat = std::string(name).find("krosis") != std::string::npos;
        const auto fields = tabsRepeat ? std::set<std::string>{"TITLE", "PERFORMER"} : kEntryFields;
        EXPECT_EQ(KeepFields(AsCdInfoTexts(entries), fields),
                  KeepFields(CdInfoCdText(dir, TestDataPath(name), tracks), fields))
            << name;
    }
}

TEST(CDTextEncoder, PacksWeBuildReadBackByCdInfo)
{
    REQUIRE_TOOLS("cd-info");
    TempDir dir;
    const CDTextEncoder encoder(kAlbum, false);
    const std::vector<std::uint8_t> bytes = PackBytes(encoder.Packs());
    const std::string packFile = dir.Write("ours.cdt", std::string(bytes.begin(), bytes.end()));
    // Only cd-info's side needs filtering, as AsCdInfoTexts yields nothing beyond these six
    // fields.
    EXPECT_EQ(KeepFields(CdInfoCdText(dir, packFile, 2), kEntryFields), AsCdInfoTexts(encoder.Entries()));
}

TEST(ReadDiscCDText, ReadsThePacksOfTheLeadInFromTheDrive)
{
    TempDir dir;
    const CDTextEncoder encoder(kAlbum, false);
    CDTextDisc disc(dir, PackBytes(encoder.Packs()));
    auto device = disc.Open();
    ASSERT_TRUE(device);
    CDTextEntryList entries;
    ASSERT_EQ(ReadDiscCDText(*device, entries), ErrNone);
    EXPECT_EQ(AllTexts(entries), AllTexts(encoder.Entries()));
}

TEST(ReadDiscCDText, NoCdTextLeavesTheListAndDamagedPacksGive176)
{
    TempDir dir;
    {
        // Both discs of this test use the same backing file name in dir, so this one and its
        // device go out of scope before the second is written. The list starts filled to show that
        // a disc without CD-Text leaves it untouched.
        CDTextDisc disc(dir, {});
        auto device = disc.Open();
        ASSERT_TRUE(device);
        CDTextEntryList entries = kAlbum;
        EXPECT_EQ(ReadDiscCDText(*device, entries), ErrNone);
        EXPECT_EQ(AllTexts(entries), AllTexts(kAlbum));
    }
    std::vector<std::uint8_t> packs = PackBytes(CDTextEncoder(kAlbum, false).Packs());
    // Without its last size pack the set cannot finish, which has to give an error and not a
    // partial list.
    packs.resize(packs.size() - kPackBytes);
    CDTextDisc disc(dir, packs);
    auto device = disc.Open();
    ASSERT_TRUE(device);
    CDTextEntryList entries;
    EXPECT_EQ(ReadDiscCDText(*device, entries), ErrCdTextNotFound);
}

TEST(CDTextReaderImpl, HandlesReadCloseAndAreNeverReused)
{
    TempDir dir;
    const CDTextEncoder encoder(kAlbum, false);
    CDTextDisc disc(dir, PackBytes(encoder.Packs()));
    const std::string drives = dir.Write("drives.txt", "[E:]\nvendor = KORVANE\nproduct = AUDIO\nrevision = 1.00\n"
                                                       "writes = CD-R\nmedium = CD-R\nbacking = " +
                                                           disc.BackingFile() + "\n");
    auto storage = Platform::EmulatedStorage::FromFile(drives);
    ASSERT_TRUE(storage->Problems().empty()) << storage->Problems().front();
    RavIZA::TransportFactories factories;
    // The lambda refers to storage, which is declared before devices and so outlives it.
    factories.passThrough = [&](CallBacks* cb) -> DrvLib::DriverRef {
        return KMakeRef<DrvLib::SPTIDriver>(cb, *storage);
    };
    FakeCallBacks callbacks;
    RavIZA::DeviceManager devices(&callbacks, factories);
    ASSERT_FALSE(devices.Rescan(0));
    CDTextReaderImpl reader(devices);

    const int first = reader.ReadByName(KString(u"E:"));
    ASSERT_EQ(first, 0);
    EXPECT_EQ(reader.GetText(first, 0, kTagTitle), KString("Night Cats"));
    EXPECT_EQ(reader.GetText(first, 2, kTagPerformer), KString("Mia Kitten"));
    EXPECT_THROW(reader.GetText(first, 3, kTagTitle), CDTextUserInterface::CDTextProviderError);
    EXPECT_THROW(reader.GetText(first, 1, 6), CDTextUserInterface::CDTextProviderError);
    // A failed read gives -1 and uses up no handle: the next successful read gets 1.
    EXPECT_EQ(reader.ReadByName(KString(u"Q:")), -1);

    const int second = reader.ReadByIndex(RavIZA::DeviceManager::kReadDevice);
    EXPECT_EQ(second, 1);
    reader.Close(first);
    // Closing a handle twice, or one that was never given out, must do nothing, and the second
    // handle stays readable.
    reader.Close(first);
    reader.Close(42);
    EXPECT_THROW(reader.GetText(first, 0, kTagTitle), CDTextUserInterface::CDTextProviderError);
    EXPECT_EQ(reader.GetText(second, 1, kTagSongwriter), KString("Friedrich Schiller"));
    // Handle 0 is free by now, yet the number goes on to 2, so a stale handle can never reach the
    // texts of a later read.
    EXPECT_EQ(reader.ReadByIndex(RavIZA::DeviceManager::kReadDevice), 2);
}
