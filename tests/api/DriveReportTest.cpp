// The C host reads emulated drives through libKestrom.so: a CD-RW and a
// DVD+R holding data, a blank BD-RE, a closed two-session CD, an empty tray
// and a DVD-RW in restricted overwrite mode. What it reports must be what the drive-set file and the disc state
// declare, and what cd-info and xorriso read from the same backing images.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "discformat/CdSectorCoder.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace {

using Facts = std::map<std::string, std::string>;

// The key=value facts of the host's line that starts with `prefix`
// ("E: medium "); quoted values come without their quotes.
Facts FactsOf(const std::string& report, const std::string& prefix)
{
    // Only the first line with the prefix is read. The prefixes end in a space so that "track 1 "
    // does not match a line for track 10.
    Facts facts;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Group 1 is the key, group 2 the whole value and group 3 the text between quotes. The
        // quoted form is tried first, so product='CD WRITER' gives CD WRITER, while type=11 has no
        // group 3 and falls back to group 2.
        const std::regex pair(R"(([\w-]+)=('([^']*)'|\S+))");
        for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it)
            facts[(*it)[1]] = (*it)[3].matched ? (*it)[3].str() : (*it)[2].str();
        // The full line is kept under "line" for failure messages and for tests that compare all
        // of it. A fact of that name would be overwritten.
        facts["line"] = line;
        return facts;
    }
    // With no matching line the map is empty: at() then throws, which fails the test, and Number
    // returns its marker value.
    return facts;
}

std::string Trimmed(std::string text)
{
    // For a text of spaces only, find_last_not_of returns npos, and npos + 1 is 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A 2352-byte Mode 1 sector for block `lba` holding `user` (2048 bytes).
void PutMode1Sector(std::ostream& out, int32_t lba, const char* user)
{
    uint8_t sector[DiscFormat::kRawSectorSize] = {};
    // The data starts after 12 sync and 4 header bytes. It must be in place before the sector is
    // built, because the error codes of a Mode 1 sector are calculated over it.
    std::memcpy(sector + 16, user, 2048);
    DiscFormat::BuildMode1Sector(sector, MSF::FromLba(lba), true, true);
    out.write(reinterpret_cast<const char*>(sector), sizeof sector);
}

// Raw Mode 1 sectors of an ISO image, as a CD recorder stores them.
uint32_t WriteRawCd(const std::string& iso, const std::string& bin)
{
    const std::string data = TempDir::Read(iso);
    std::ofstream out(bin, std::ios::binary);
    // The division drops an incomplete last block. The count returned here is what the test later
    // expects the engine to report.
    const uint32_t blocks = static_cast<uint32_t>(data.size() / 2048);
    for (uint32_t i = 0; i < blocks; ++i)
        PutMode1Sector(out, static_cast<int32_t>(i), data.data() + size_t(i) * 2048);
    return blocks;
}

constexpr uint32_t kAudioBlocks = 600;
// 600 audio blocks, 6750 of lead-out, 4500 of lead-in and 150 of pregap add up to 12000. A change
// to the audio length has to be carried over here by hand.
constexpr uint32_t kSecondSessionStart = 12000; // after lead-out, lead-in and pregap
constexpr uint32_t kDataBlocks = 300;
constexpr const char* kIsrc = "USABC1234567";
constexpr const char* kCatalogNumber = "0123456789012";

// A closed CD with an audio session and a data session: raw sectors (the
// gap between the sessions left sparse) and the recorder's state file.
void WriteTwoSessionCd(const std::string& bin)
{
    {
        std::ofstream out(bin, std::ios::binary);
        // Seeking past the end of the new file leaves 12000 * 2352 = 28224000 bytes that read as
        // zeroes, so the audio track is silent. The inner block closes the file before the state
        // is written.
        out.seekp(std::streamoff(kSecondSessionStart) * DiscFormat::kRawSectorSize);
        const std::string user(2048, 'D');
        for (uint32_t i = 0; i < kDataBlocks; ++i)
            PutMode1Sector(out, static_cast<int32_t>(kSecondSessionStart + i), user.data());
    }
    // The drive set names only the .bin file, so the state file has to carry the same name with
    // .state added.
    std::ofstream state(bin + ".state");
    // The track lines must agree with the constants and with the bytes written above. Track 2
    // belongs to session 2, starts at 12000 and has 300 blocks, which the test expects back in the
    // report; its "-" stands where track 1 has its ISRC.
    state << "korvane-recorder-disc 1\nkind CD-R\ncapacity 30000\nstride 2352\nclosed-sessions 2\nfinalized 1\n"
          << "formatted 0\nextent 0\nmcn " << kCatalogNumber << "\ncdtext -\n"
          << "track 1 1 0 " << kAudioBlocks << " " << kAudioBlocks << " 1 0 0 0 1 150 " << kIsrc << "\n"
          << "track 2 2 " << kSecondSessionStart << " " << kDataBlocks << " " << kDataBlocks
          << " 1 0 0 4 1 150 -\nend\n";
}

std::string MakeIso(const TempDir& dir, const std::string& name, const std::string& label)
{
    const std::string tree = dir.File(name + "-tree");
    std::filesystem::create_directories(tree + "/docs");
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete on disk before xorriso reads the tree.
    std::ofstream(tree + "/readme.txt") << "disc " << label << "\n";
    std::ofstream(tree + "/docs/data.bin") << std::string(150000, 'x');
    std::string iso = dir.File(name + ".iso");
    // -J and -R put Joliet names beside the ISO 9660 ones, which the file system checks rely on.
    // The label goes into the command unquoted and so must not contain spaces.
    const CommandResult made = RunCommand("xorriso -as mkisofs -quiet -J -R -V " + label + " -o " + ShellQuote(iso) +
                                          " " + ShellQuote(tree) + " 2>&1");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return iso;
}

long Number(const Facts& facts, const std::string& key)
{
    const auto it = facts.find(key);
    // The marker differs from all values the test expects, so a missing fact fails its comparison
    // instead of passing as 0. stol reads decimal here and would take "0x30000000" as 0, which is
    // why the caps value is parsed separately.
    return it == facts.end() ? -999999 : std::stol(it->second);
}

} // namespace

TEST(DriveReportTest, CHostReadsWhatTheDriveSetAndTheOutsideReadersSay)
{
    REQUIRE_TOOLS("xorriso", "cd-info");
    TempDir dir;
    const uint32_t cdBlocks = WriteRawCd(MakeIso(dir, "cdrw", "CDRWDATA"), dir.File("cdrw.bin"));
    // The raw file has n * 2352 bytes. As 2352 is 16 * 147 and 2048 is 16 * 128, that size is also
    // a multiple of 2048 exactly when n is a multiple of 128, and the image could then pass for
    // user data.
    ASSERT_NE(cdBlocks % 128, 0u) << "the recorder tells raw from user-data images by the size";
    const std::string dvdIso = MakeIso(dir, "dvd", "DVDDATA");
    WriteTwoSessionCd(dir.File("twosession.bin"));
    // The backing names have no folder; the files they name lie beside drives.txt in the same
    // temporary directory. E: and F: declare their discs closed, while H: gets that from the state
    // file.
    const std::string drives =
        dir.Write("drives.txt", "[E:]\nvendor = ACME\nproduct = CD WRITER\nrevision = 2.01\nserial = SN-CD-1\n"
                                "bus = USB\nwrites = CD-R CD-RW\nmedium = CD-RW\nstate = closed\n"
                                "backing = cdrw.bin\nread-speed = 8467\nwrite-speed = 4234\n"
                                "[F:]\nproduct = DVD WRITER\nwrites = DVD+R\nmedium = DVD+R\n"
                                "state = closed\nbacking = dvd.iso\n"
                                "[G:]\nproduct = BD WRITER\nwrites = BD-R BD-RE\nmedium = BD-RE\n"
                                "capacity = 50000\n"
                                "[H:]\nproduct = CD READER\nwrites = CD-R\nmedium = CD-R\n"
                                "backing = twosession.bin\n"
                                "[I:]\nproduct = EMPTY TRAY\n"
                                "[J:]\nproduct = DVD-RW WRITER\nwrites = DVD-RW\nmedium = DVD-RW-RO\n");

    const CommandResult run = RunCommand("KORVANE_DRIVES=" + ShellQuote(drives) + " " + ShellQuote(KESTROM_C_HOST) +
                                         " " + ShellQuote(KESTROM_LIBRARY) + " 2>&1");
    // Everything below is parsed from this output, so a failed run ends the test here.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& report = run.output;

    // Identity and speeds as declared; the fastest read speed is the read
    // speed, not the write speed.
    const Facts id = FactsOf(report, "E: id ");
    // Vendor and product can come padded with spaces to a fixed width, so they are trimmed. The
    // revision "2.01" fills its four characters and is compared as it is.
    EXPECT_EQ(Trimmed(id.at("vendor")), "ACME") << id.at("line");
    EXPECT_EQ(Trimmed(id.at("product")), "CD WRITER");
    EXPECT_EQ(id.at("revision"), "2.01");
    const Facts info = FactsOf(report, "E: info ");
    EXPECT_EQ(info.at("bus"), "USB") << info.at("line");
    EXPECT_EQ(info.at("serial"), "SN-CD-1");
    const Facts speeds = FactsOf(report, "E: speeds ");
    EXPECT_EQ(Number(speeds, "max-write"), 4234) << speeds.at("line");
    EXPECT_EQ(Number(speeds, "max-read"), 8467);
    EXPECT_NE(speeds.at("read").find(":8467"), std::string::npos) << speeds.at("line");
    // Single speed on a CD is about 176.4 kB/s, and 4234 / 176.4 gives 24.0.
    EXPECT_NE(speeds.at("write").find("24.0:4234"), std::string::npos) << speeds.at("line");
    EXPECT_NE(FactsOf(report, "E: caps ").at("low"), "0x00000000");

    // The CD-RW: one Mode 1 track, where cd-info finds it.
    const Facts cd = FactsOf(report, "E: medium ");
    EXPECT_EQ(cd.at("name"), "CD-RW") << report;
    EXPECT_EQ(Number(cd, "type"), 3);
    EXPECT_EQ(Number(cd, "ext"), 0);
    EXPECT_EQ(Number(cd, "status"), 2);
    EXPECT_EQ(cd.at("sessions"), "1-1");
    EXPECT_EQ(cd.at("tracks"), "1-1");
    // The used size counts 2048 user bytes per block, although the backing file stores 2352.
    EXPECT_EQ(Number(cd, "used"), long(cdBlocks) * 2048);
    const Facts cdTrack = FactsOf(report, "E: track 1 ");
    EXPECT_EQ(Number(cdTrack, "format"), 1) << cdTrack.at("line");
    EXPECT_EQ(Number(cdTrack, "raw"), 1);
    // The mask looks at the two low bits only, so further bits in the value do not fail the test.
    EXPECT_EQ(Number(cdTrack, "fs") & 3, 3);
    EXPECT_EQ(Number(FactsOf(report, "E: image-formats "), "flags"), 3);
    // The cue sheet tells cd-info that the bare .bin file is one Mode 1 track of 2352-byte
    // sectors.
    dir.Write("cdrw.cue", "FILE \"cdrw.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    const CommandResult cdInfo =
        RunCommand("cd-info --no-device-info --no-cddb --cue-file " + ShellQuote(dir.File("cdrw.cue")) + " 2>&1");
    // The match keeps iterators into the string it searched, so the tool output is held in named
    // variables for as long as a match is read.
    std::smatch found;
    ASSERT_TRUE(std::regex_search(cdInfo.output, found, std::regex(R"(\n\s*1: \S+\s+(\d+) data)"))) << cdInfo.output;
    EXPECT_EQ(Number(cdTrack, "start"), std::stol(found[1]));
    // Track number 170, 0xAA, stands for the lead-out. With a single track, its start minus the
    // track's start is the track's length.
    ASSERT_TRUE(std::regex_search(cdInfo.output, found, std::regex(R"(170: \S+\s+(\d+) leadout)")));
    EXPECT_EQ(Number(cdTrack, "size"), std::stol(found[1]) - Number(cdTrack, "start"));
    EXPECT_NE(cdInfo.output.find("Disc mode is listed as: CD-DATA (Mode 1)"), std::string::npos);

    // The DVD+R: one closed session, where xorriso finds it.
    const Facts dvd = FactsOf(report, "F: medium ");
    EXPECT_EQ(dvd.at("name"), "DVD+R") << report;
    EXPECT_EQ(Number(dvd, "type"), 11);
    EXPECT_EQ(Number(dvd, "ext"), 6);
    EXPECT_EQ(Number(dvd, "status"), 2);
    const Facts dvdSession = FactsOf(report, "F: session 1 ");
    const Facts dvdTrack = FactsOf(report, "F: track 1 ");
    EXPECT_EQ(Number(dvdSession, "last"), 1) << dvdSession.at("line");
    EXPECT_EQ(dvdSession.at("tracks"), "1-1");
    EXPECT_EQ(Number(dvdTrack, "format"), 1) << dvdTrack.at("line");
    EXPECT_EQ(Number(dvdTrack, "fs") & 3, 3); // ISO 9660 and Joliet
    EXPECT_EQ(Number(FactsOf(report, "F: image-formats "), "flags"), 1);
    const CommandResult toc = RunCommand("xorriso -indev " + ShellQuote(dvdIso) + " -toc 2>&1");
    // The groups are the start and the size in sectors of session 1. That one size must come back
    // as session size, track size and, times 2048, as used bytes.
    ASSERT_TRUE(std::regex_search(toc.output, found, std::regex(R"(ISO session\s*:\s*1\s*,\s*(\d+)\s*,\s*(\d+)s)")))
        << toc.output;
    EXPECT_EQ(Number(dvdSession, "start"), std::stol(found[1]));
    EXPECT_EQ(Number(dvdSession, "size"), std::stol(found[2]));
    EXPECT_EQ(Number(dvdTrack, "size"), std::stol(found[2]));
    EXPECT_EQ(Number(dvd, "used"), std::stol(found[2]) * 2048);

    // The BD-RE in its tray.
    const Facts bd = FactsOf(report, "G: medium ");
    EXPECT_EQ(bd.at("name"), "BD-RE") << report;
    EXPECT_EQ(Number(bd, "type"), 19);
    EXPECT_EQ(Number(bd, "ext"), -1) << "a blank disc has no extended type";
    // The declared capacity is in blocks: 50000 * 2048 = 102400000 bytes.
    EXPECT_EQ(Number(bd, "size"), 50000L * 2048);
    const unsigned long bdWrites = std::stoul(FactsOf(report, "G: caps ").at("low"), nullptr, 16);
    // Both bits of the mask must be set; a drive that reported only one of them would give
    // 0x10000000 or 0x20000000 here.
    EXPECT_EQ(bdWrites & 0x30000000, 0x30000000u) << "writes BD-R and BD-RE";

    // The two-session CD: audio, then data; catalogue number and ISRC from
    // the sub-channel.
    const Facts two = FactsOf(report, "H: medium ");
    EXPECT_EQ(two.at("name"), "CD-R") << report;
    EXPECT_EQ(Number(two, "ext"), 4);
    EXPECT_EQ(Number(two, "status"), 2);
    EXPECT_EQ(two.at("sessions"), "1-2");
    EXPECT_EQ(two.at("tracks"), "1-2");
    EXPECT_EQ(two.at("mcn"), kCatalogNumber);
    const Facts first = FactsOf(report, "H: session 1 ");
    // The whole line is compared, which fixes the order of the facts too. Only the second session
    // may say last=1.
    EXPECT_EQ(first.at("line"), "H: session 1 rc=0 start=0 size=600 tracks=1-1 last=0");
    const Facts second = FactsOf(report, "H: session 2 ");
    EXPECT_EQ(second.at("line"), "H: session 2 rc=0 start=12000 size=300 tracks=2-2 last=1");
    const Facts audio = FactsOf(report, "H: track 1 ");
    EXPECT_EQ(Number(audio, "format"), 0) << audio.at("line");
    // The audio track is not reported as raw, although its blocks take 2352 bytes in the same file
    // as the raw data track.
    EXPECT_EQ(Number(audio, "raw"), 0);
    EXPECT_EQ(audio.at("isrc"), kIsrc);
    // Takes the last item of the comma-separated list: "150,0" would give "0". Without a comma
    // rfind returns npos, npos + 1 is 0, and the whole value is compared.
    EXPECT_EQ(audio.at("indexes").substr(audio.at("indexes").rfind(',') + 1), "0") << audio.at("line");
    const Facts data = FactsOf(report, "H: track 2 ");
    // The track holds nothing but the letter D, so it is a data track with format=1 and no file
    // system, fs=0.
    EXPECT_EQ(data.at("line"), "H: track 2 rc=0 session=2 start=12000 size=300 format=1 fs=0 raw=1");
    EXPECT_EQ(Number(FactsOf(report, "H: image-formats "), "flags"), 2);

    // A medium name longer than its field fills it without terminator.
    EXPECT_EQ(FactsOf(report, "J: medium ").at("name"), "DVD-RW Restricted Overwri") << report;

    // The empty tray.
    EXPECT_EQ(Number(FactsOf(report, "I: ready="), "ready"), 0) << report;
    // With no disc the line ends after the return code; a fact printed after it would fail this
    // comparison.
    EXPECT_EQ(FactsOf(report, "I: medium ").at("line"), "I: medium rc=23");
}
