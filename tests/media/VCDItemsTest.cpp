// The sectors of a Video CD's burn items: blank, form 1 and form 2
// sectors in both sector sizes, and a source that went away.
#include "discformat/CdSectorCoder.h"
#include "engine/filesys/FSObject.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/media/video/VCDItems.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Projects;

namespace {

std::vector<std::uint8_t> ReadAll(IReader& reader)
{
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> chunk(reader.GetSectorSize() * 7);
    for (std::int32_t n; (n = reader.Read(chunk.data(), static_cast<std::uint32_t>(chunk.size()))) > 0;)
        all.insert(all.end(), chunk.begin(), chunk.begin() + n);
    return all;
}

std::unique_ptr<FileSys::File> HostFile(const std::string& path, std::uint64_t size, std::uint32_t start)
{
    FileSys::FileTimes times;
    auto file = FileSys::NewFile(KString(path.c_str()), times, 0, size);
    file->SetStartAddress(start);
    return file;
}

MSF HeaderAddress(const std::uint8_t* sector)
{
    return MSF(DiscAddress::FromBcd(sector[12]), DiscAddress::FromBcd(sector[13]), DiscAddress::FromBcd(sector[14]));
}

} // namespace

TEST(VCDItems, BlankSectorsFollowTheirAddresses)
{
    // A gap whose end lies at or before the running sector makes nothing.
    EXPECT_EQ(GAPItem(false, 300).CreateReader(300), nullptr);
    EXPECT_EQ(GAPItem(false, 300).CreateReader(301), nullptr);

    auto gap = GAPItem(false, 300).CreateReader(298);
    const auto sectors = ReadAll(*gap);
    ASSERT_EQ(sectors.size(), 2u * 2352);
    EXPECT_EQ(HeaderAddress(&sectors[0]), MSF::FromLba(298));
    EXPECT_EQ(HeaderAddress(&sectors[2352]), MSF::FromLba(299));
    EXPECT_EQ(sectors[15], 2);

    // A margin sits at its own address whatever the running sector, with
    // the track's file number and a real-time form 2 sub-header.
    auto margin = MarginItem(true, 3, 1000, 30).CreateReader(5);
    EXPECT_EQ(margin->GetSectorSize(), 2332u);
    const auto marginSectors = ReadAll(*margin);
    ASSERT_EQ(marginSectors.size(), 30u * 2332);
    EXPECT_EQ(marginSectors[0], 3);
    EXPECT_EQ(marginSectors[2], 0x60);

    // The pause is always whole sectors, from the running sector on.
    auto pause = PauseItem().CreateReader(-150);
    EXPECT_EQ(pause->GetSectorSize(), 2352u);
    const auto pauseSectors = ReadAll(*pause);
    ASSERT_EQ(pauseSectors.size(), 150u * 2352);
    EXPECT_EQ(HeaderAddress(&pauseSectors[0]), MSF(0, 0, 0));
}

TEST(VCDItems, FormOneFilesEndWithTheirMarks)
{
    TempDir dir;
    std::string bytes(2049, 'x');
    bytes[2048] = 'y';
    auto file = HostFile(dir.Write("f.bin", bytes), 2049, 200);
    VCDAttributes& attributes = GetVCDAttributes(*file);
    attributes.SetSubheader(0, 0, kSubmodeData, 0);
    attributes.endOfFile = 1;
    FakeCallBacks events;
    const struct {
        bool trackAtOnce;
        std::size_t sectorBytes, subheaderAt;
    } modes[] = {{false, 2352, 16}, {true, 2332, 0}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.sectorBytes);
        VCDFileItem item(file.get(), mode.trackAtOnce, &events);
        auto reader = item.CreateReader(0);
        const auto sectors = ReadAll(*reader);
        ASSERT_EQ(sectors.size(), 2 * mode.sectorBytes);
        const std::uint8_t* second = &sectors[mode.sectorBytes];
        EXPECT_EQ(sectors[mode.subheaderAt + 2], kSubmodeData);
        EXPECT_EQ(second[mode.subheaderAt + 2], kSubmodeData | kSubmodeEndOfFile);
        EXPECT_EQ(second[mode.subheaderAt + 6], kSubmodeData | kSubmodeEndOfFile);
        EXPECT_EQ(second[mode.subheaderAt + 8], 'y');
        EXPECT_EQ(second[mode.subheaderAt + 9], 0);
        if (!mode.trackAtOnce) {
            EXPECT_EQ(HeaderAddress(second), MSF::FromLba(201));
            // The parity a reader checks: rebuilt from the same user data.
            std::vector<std::uint8_t> rebuilt(second, second + 2352);
            std::memset(&rebuilt[2072], 0, 280);
            DiscFormat::BuildMode2Form1Sector(rebuilt.data(), MSF::FromLba(201), true, true);
            EXPECT_EQ(0, std::memcmp(rebuilt.data(), second, 2352));
        }
    }
}

TEST(VCDItems, VideoSectorsAreMarkedByTheMap)
{
    TempDir dir;
    std::string stream(3 * 2324, '\0');
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<char>(i / 2324 + 1);
    // Sized as the builder leaves it: whole sectors.
    auto file = HostFile(dir.Write("s.mpg", stream), stream.size(), 500);
    VCDAttributes& attributes = GetVCDAttributes(*file);
    attributes.SetSubheader(2, 1, kSubmodeRealTime | kSubmodeForm2 | kSubmodeVideo, 0x0F);
    auto flags = std::make_unique<VCDAVFlags>();
    flags->bits = {true, false}; // shorter than the file
    file->SetAttribute(&kVCDAVFlagsKey, std::move(flags));
    FakeCallBacks events;

    auto reader = VideoItem(false, file.get(), &events, 30).CreateReader(0);
    const auto sectors = ReadAll(*reader);
    ASSERT_EQ(sectors.size(), 3u * 2352);
    const std::uint8_t expected[3][2] = {{0x62, 0x0F}, {0x64, 0x7F}, {0x62, 0x0F}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::uint8_t* sector = &sectors[std::size_t(k) * 2352];
        EXPECT_EQ(HeaderAddress(sector), MSF::FromLba(530 + k));
        EXPECT_EQ(sector[16], 2);
        EXPECT_EQ(sector[17], 1);
        EXPECT_EQ(sector[18], expected[k][0]);
        EXPECT_EQ(sector[19], expected[k][1]);
        EXPECT_EQ(sector[24], k + 1);
    }
}

TEST(VCDItems, AStreamThatCannotBeReadFailsTheBurn)
{
    TempDir dir;
    FakeCallBacks events;
    events.texts[ErrCannotOpenFile] = KString(u"Could not open file \"%ls\" (file may be in use by other software.)");
    // Gone since it was scanned: no track of silence, the burn fails with
    // the path named.
    auto gone = HostFile(dir.File("gone.mpg"), 2324, 500);
    VideoItem item(true, gone.get(), &events, 30);
    try {
        item.CreateReader(0);
        ADD_FAILURE() << "no failure";
    } catch (const KException& e) {
        EXPECT_EQ(e.code, ErrCannotOpenFile);
    }
    ASSERT_FALSE(events.infoTexts.empty());
    EXPECT_NE(std::string(events.infoTexts.back().text.Utf8Str()).find("gone.mpg"), std::string::npos);

    // A stream whose last pack is short (an end code after the last whole
    // pack): sized as the builder leaves it, its last sector is padded.
    const std::string tail = std::string(2324, 'p') + std::string("\x00\x00\x01\xB9", 4);
    auto ended = HostFile(dir.Write("ended.mpg", tail), 2 * 2324, 500);
    auto padded = VideoItem(true, ended.get(), &events, 30).CreateReader(0);
    std::vector<std::uint8_t> two(2 * 2332, 0xEE);
    ASSERT_EQ(padded->Read(two.data(), static_cast<std::uint32_t>(two.size())), 2 * 2332);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&two[2332 + 8]), 2324),
              tail.substr(2324) + std::string(2320, '\0'));

    // Shorter than scanned by a sector: a read error, not a shorter track.
    auto shrunk = HostFile(dir.Write("short.mpg", std::string(2324, 'a')), 3 * 2324, 500);
    auto reader = VideoItem(true, shrunk.get(), &events, 30).CreateReader(0);
    std::vector<std::uint8_t> buffer(3 * 2332);
    EXPECT_LT(reader->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())), 0);
}
