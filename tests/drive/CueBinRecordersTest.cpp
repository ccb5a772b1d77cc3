/*
 * Records small discs through the CD image devices and compares the bin file and cue sheet they
 * leave with exact expected contents. For track-at-once the usual order is write, flush, close the
 * track, then close the session; for session-at-once the write type is set and a cue sheet sent
 * before the first block, which goes to LBA -150. Times in the sheets count 75 frames to the
 * second. Outside tools such as cd-info and bchunk read the same files after the exact checks, so
 * those checks do not depend on the tools.
 */
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/image/CueBinImageDevice.h"
#include "engine/drive/image/VDImageDevice.h"
#include "tests/drive/ImageTestKit.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace DrvLib;

namespace {

// The size of bytes must be a whole number of blocks, and the block count must fit 16 bits. A
// negative lba goes through as its two's complement, so -150 is sent as 0xFFFFFF6A.
bool Write(MMDevice& device, int32_t lba, const std::string& bytes, uint32_t blockBytes)
{
    // ScsiBuffer is given a writable pointer, which the const argument cannot supply.
    std::string copy = bytes;
    ScsiBuffer buffer(copy.data(), uint32_t(copy.size()));
    return device.Write10(uint32_t(lba), uint16_t(bytes.size() / blockBytes), buffer);
}

// Track-at-once: write the track from the recorder's next writable
// address, flush, close the track.
void WriteTrack(CueBinImageDevice& device, const std::string& bytes, uint32_t blockBytes)
{
    uint8_t info[kTrackInformationBytes];
    ASSERT_TRUE(device.ReadTrackInformation(255, info, 1));
    // Bytes 12 to 15 hold the next writable address. Asking for it means the second track starts
    // after whatever the device added when the first was closed.
    const uint32_t next = LoadHost32(info + 12);
    // Sends 16 blocks at a time, and substr shortens the last piece: 300 sectors make 18 full
    // writes and one of 12.
    for (size_t at = 0; at < bytes.size(); at += 16 * blockBytes)
        ASSERT_TRUE(Write(device, int32_t(next + at / blockBytes), bytes.substr(at, 16 * blockBytes), blockBytes));
    ASSERT_TRUE(device.FlushCache(0, false));
    ASSERT_TRUE(device.CloseTrackSession(false));
}

} // namespace

TEST(CueBinRecorders, AudioTracksAtOnceGiveSheetAndPauses)
{
    TempDir dir;
    const std::string bin = dir.File("audio.bin");
    CDAudioImageDevice device(KString(bin.c_str()), true);
    // The two fill bytes differ, so a sector landing in the wrong track would show in the
    // comparison below.
    WriteTrack(device, AudioSectors(300, '\x01'), 2352);
    WriteTrack(device, AudioSectors(100, '\x02'), 2352);
    ASSERT_TRUE(device.CloseTrackSession(true));

    // Track 1 fills frames 0 to 299, so the pause opens at 300 / 75 = 4 seconds. It lasts 150
    // frames, which puts INDEX 01 of track 2 at frame 450, or 6 seconds.
    EXPECT_EQ(TempDir::Read(dir.File("audio.cue")), "FILE \"audio.bin\" BINARY\r\n"
                                                    "   TRACK 01 AUDIO\r\n"
                                                    "   INDEX 01 00:00:00\r\n"
                                                    "   TRACK 02 AUDIO\r\n"
                                                    "   INDEX 00 00:04:00\r\n"
                                                    "   INDEX 01 00:06:00\r\n");
    // Each closed track is followed by 150 sectors of silence, the last one included, so the file
    // has 300 + 150 + 100 + 150 = 700 sectors.
    EXPECT_TRUE(SameBytes(TempDir::Read(bin), AudioSectors(300, '\x01') + AudioSectors(150, '\0') +
                                                  AudioSectors(100, '\x02') + AudioSectors(150, '\0')));

    if (!ToolForCheck("cuebreakpoints") || !ToolForCheck("cd-info"))
        return;
    const CommandResult breaks = RunCommand("cuebreakpoints " + ShellQuote(dir.File("audio.cue")));
    EXPECT_EQ(breaks.exitCode, 0);
    // The break falls on INDEX 01 of track 2, not on the start of its pause.
    EXPECT_EQ(breaks.output, "0:06.00\n");
    const CommandResult print = RunCommand("cueprint -t '%n %p\\n' " + ShellQuote(dir.File("audio.cue")) + " 2>&1");
    EXPECT_EQ(print.exitCode, 0) << print.output;
    const CommandResult info =
        RunCommand("cd-info --no-device-info --no-cddb --cue-file " + ShellQuote(dir.File("audio.cue")) + " 2>&1");
    // cd-info prints disc time, which is 150 frames ahead of the LBA: 450 + 150 = 600 frames, or 8
    // seconds.
    EXPECT_NE(info.output.find("  2: 00:08:00  000450 audio"), std::string::npos) << info.output;
    if (!ToolForCheck("cdrdao"))
        return;
    // The sheet names its data file without a folder, so cdrdao is started in the folder that
    // holds both.
    const CommandResult toc =
        RunCommand("cd " + ShellQuote(dir.Path().string()) + " && cdrdao show-toc audio.cue 2>&1");
    EXPECT_NE(toc.output.find("PREGAP 00:02:00(   150)"), std::string::npos) << toc.output;
    EXPECT_NE(toc.output.find("START  00:06:00(   450)"), std::string::npos) << toc.output;
}

TEST(CueBinRecorders, SessionAtOnceFromTheCueSheet)
{
    TempDir dir;
    CDAudioImageDevice device(KString(dir.File("sao").c_str()), true);
    uint8_t page[kWriteParamsPageBytes];
    device.GetWriteParams(page);
    // The low four bits of byte 2 are the write type, and 2 selects session-at-once. The high bits
    // keep the device's own settings.
    page[2] = uint8_t((page[2] & 0xF0) | 2);
    device.SetWriteParams(page);

    CueSheet sheet;
    sheet.SetCatalog(KString("0123456789012"));
    // Adds one position entry. Times in this cue sheet are disc times, where 00:02:00 is LBA 0,
    // and the copy management bits go into byte 4.
    auto position = [&](uint8_t ctl, uint8_t track, uint8_t index, MSF at, uint8_t scms = 0) {
        CueSheetEntry entry(ctl, track, index, 0x00, 0);
        entry.bytes[4] = scms;
        entry.SetMSF(at);
        sheet.AddEntry(entry);
    };
    // The lead-in entry comes first. Track 1 then has its pause at 00:00:00 and its start at
    // 00:02:00, and since that pause lies before LBA 0 the written sheet has no INDEX 00 for it.
    position(0, 0, 0, MSF(0, 0, 0));
    position(0x2, 1, 0, MSF(0, 0, 0));
    position(0x2, 1, 1, MSF(0, 2, 0));
    // The ISRC entries come first; the track's flags are on its positions.
    sheet.AddISRC(0, 2, KString("USABC1234567"));
    // Control 0xB is 8 + 2 + 1: four channels, copying permitted and pre-emphasis. With 0x80 in
    // byte 4 this gives FLAGS DCP 4CH PRE SCMS. The times lose two seconds in the file, so
    // 00:10:00 and 00:12:00 become 00:08:00 and 00:10:00.
    position(0xB, 2, 0, MSF(0, 10, 0), 0x80);
    position(0xB, 2, 1, MSF(0, 12, 0), 0x80);
    position(0, 0xAA, 1, MSF(0, 20, 0));
    ASSERT_TRUE(device.SendCueSheet(sheet));
    // The first 150 blocks cover LBA -150 to -1 and do not reach the file, so just the 300 sectors
    // from LBA 0 on are found in it. No close call is needed here: the sheet is there after the
    // flush.
    ASSERT_TRUE(Write(device, -150, AudioSectors(150 + 300, '\x05'), 2352));
    ASSERT_TRUE(device.FlushCache(0, false));

    // The file has no extension: the sheet goes beside it with ".cue".
    EXPECT_EQ(TempDir::Read(dir.File("sao.cue")), "CATALOG 0123456789012\r\n"
                                                  "FILE \"sao\" BINARY\r\n"
                                                  "   TRACK 01 AUDIO\r\n"
                                                  "   FLAGS DCP\r\n"
                                                  "   INDEX 01 00:00:00\r\n"
                                                  "   TRACK 02 AUDIO\r\n"
                                                  "   FLAGS DCP 4CH PRE SCMS\r\n"
                                                  "   ISRC USABC1234567\r\n"
                                                  "   INDEX 00 00:08:00\r\n"
                                                  "   INDEX 01 00:10:00\r\n");
    EXPECT_TRUE(SameBytes(TempDir::Read(dir.File("sao")), AudioSectors(300, '\x05')));
    if (ToolForCheck("cd-info")) {
        // cd-info looks for the data beside the sheet under the sheet's name.
        std::filesystem::copy_file(dir.File("sao"), dir.File("sao.bin"));
        const CommandResult info =
            RunCommand("cd-info --no-device-info --no-cddb --cue-file " + ShellQuote(dir.File("sao.cue")) + " 2>&1");
        EXPECT_NE(info.output.find("  1: 00:02:00  000000 audio  false  yes   2        no"), std::string::npos)
            << info.output;
        // Track 2 starts at 12 seconds of disc time: 12 * 75 - 150 = 750.
        EXPECT_NE(info.output.find("  2: 00:12:00  000750 audio  false  yes   4        yes"), std::string::npos)
            << info.output;
    }

    // Aborted before the writing was complete: neither file is left.
    {
        // The inner scope matters, because the device is destroyed before the files are looked
        // for. Of its 200 blocks 50 lie at LBA 0 or later, and there is no flush.
        CDAudioImageDevice aborted(KString(dir.File("aborted.bin").c_str()), true);
        aborted.SetWriteParams(page);
        ASSERT_TRUE(aborted.SendCueSheet(sheet));
        ASSERT_TRUE(Write(aborted, -150, AudioSectors(200, '\x06'), 2352));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("aborted.cue")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("aborted.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("aborted.bin.partial")));
}

TEST(CueBinRecorders, ModeTwoSectorsKeepTheirEdc)
{
    TempDir dir;
    // A host block is 2332 bytes; with the four EDC bytes added by the device it becomes the 2336
    // bytes stored in the file.
    std::string block(2332, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 13);
    // The bounds 0 and 2331 are the first and last index of the block.
    const uint32_t edc = DiscFormat::ComputeEDC(reinterpret_cast<const uint8_t*>(block.data()), 0, 2331);
    std::string expected = block;
    // The EDC is stored with its lowest byte first.
    for (int b = 0; b < 4; ++b)
        expected += char(edc >> (8 * b));

    CDVCDImageDevice vcd(KString(dir.File("vcd.bin").c_str()), true);
    // Three equal blocks go to LBA -2, -1 and 0, so one of them is kept.
    ASSERT_TRUE(Write(vcd, -2, block + block + block, 2332)); // blocks before LBA 0 are dropped
    ASSERT_TRUE(vcd.FlushCache(0, false));
    ASSERT_TRUE(vcd.CloseTrackSession(false));
    ASSERT_TRUE(vcd.CloseTrackSession(true));
    // After this data track come 152 zero sectors, where the audio tracks above got 150. Their EDC
    // bytes are zero as well.
    EXPECT_TRUE(SameBytes(TempDir::Read(dir.File("vcd.bin")), expected + std::string(152 * 2336, '\0')));
    EXPECT_EQ(TempDir::Read(dir.File("vcd.cue")),
              "FILE \"vcd.bin\" BINARY\r\n   TRACK 01 MODE2/2336\r\n   INDEX 01 00:00:00\r\n");

    CDMixedModeImageDevice mixed(KString(dir.File("mixed.bin").c_str()), true);
    ASSERT_TRUE(Write(mixed, 0, block, 2332));
    // The track is not closed here, so no padding follows the single sector.
    ASSERT_TRUE(mixed.FlushCache(0, false));
    EXPECT_TRUE(SameBytes(TempDir::Read(dir.File("mixed.bin")), expected));
}

TEST(CueBinRecorders, DataAndAudioBinSplitByOtherTools)
{
    TempDir dir;
    const std::string bin = dir.File("mixed.bin");
    {
        // The device must be gone before the player opens the same file, hence the scope.
        CDMixedModeImageDevice device(KString(bin.c_str()), true);
        WriteTrack(device, CookedSectors(0, 200), 2048);
        WriteTrack(device, AudioSectors(100, '\x31'), 2352);
        WriteTrack(device, AudioSectors(80, '\x42'), 2352);
        ASSERT_TRUE(device.CloseTrackSession(true));
    }
    // Our own player reads back what was recorded.
    VDImageDevice player(KString(bin.c_str()), true);
    ASSERT_EQ(player.Layout().tracks.size(), 3u);
    std::string data(200 * 2048, '\0');
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    // The read covers the 200 recorded data blocks and leaves out the padding after them.
    ASSERT_TRUE(player.Read10(0, 200, buffer));
    EXPECT_TRUE(SameBytes(data, CookedSectors(0, 200)));

    if (!ToolForCheck("bchunk"))
        return;
    // One pass writes raw audio and one, with -w, writes WAV files. The names "split" and "splitw"
    // keep their output apart.
    for (const char* option : {"", "-w "}) {
        const std::string out = dir.File(std::string("split") + (*option ? "w" : ""));
        const CommandResult split = RunCommand(std::string("cd ") + ShellQuote(dir.Path().string()) + " && bchunk " +
                                               option + "mixed.bin mixed.cue " + ShellQuote(out) + " 2>&1");
        ASSERT_EQ(split.exitCode, 0) << split.output;
        // Only the recorded blocks are compared, since the padding of the data track comes after
        // them.
        EXPECT_TRUE(SameBytes(TempDir::Read(out + "01.iso").substr(0, 200 * 2048), CookedSectors(0, 200))) << option;
        const std::string ext = *option ? ".wav" : ".cdr";
        const std::string second = TempDir::Read(out + "02" + ext);
        const std::string third = TempDir::Read(out + "03" + ext);
        // The WAV files carry a 44-byte header before the samples; the raw files have none.
        const size_t header = *option ? 44 : 0;
        // Track 2 runs up to track 3's start, so it holds the pause too.
        EXPECT_EQ(second.size(), header + 250u * 2352) << option;
        // The last track has its 80 sectors and the 150 of silence added on closing.
        EXPECT_EQ(third.size(), header + 230u * 2352) << option;
        // Sample bytes are compared for the WAV files alone; for the raw files the sizes are the
        // check.
        if (*option) {
            EXPECT_EQ(second.substr(0, 4), "RIFF");
            EXPECT_TRUE(SameBytes(second.substr(header, 100 * 2352), AudioSectors(100, '\x31')));
            EXPECT_TRUE(SameBytes(third.substr(header, 80 * 2352), AudioSectors(80, '\x42')));
        }
    }
}
