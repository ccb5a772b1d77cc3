// Hand-made images of the formats the player reads, built from the format
// descriptions: a few hundred sectors each.
#pragma once

#include <string>
#include <vector>

#include "tests/drive/ImageTestKit.h"

// NRG with one disc-at-once session of one track of `sectors` 2048-byte
// sectors after a 150-sector pregap kept in the file.
inline std::string MakeNrg(uint32_t sectors, bool version2, const std::string& isrc = std::string())
{
    std::string image = std::string(150 * 2048, '\0') + CookedSectors(0, sectors);
    const uint64_t chunksAt = image.size();
    std::string chunks;
    // Cue entries: lead-in, index 0 and index 1 of track 1, lead-out.
    std::string cue(8 * 4, '\0');
    cue[0] = 0x41;
    cue[8] = 0x41, cue[9] = 0x01, cue[10] = 0x00;
    cue[16] = 0x41, cue[17] = 0x01, cue[18] = 0x01;
    cue[24] = 0x41, cue[25] = char(0xAA), cue[26] = 0x01;
    if (version2) {
        PutBE(cue, 12, uint32_t(-150), 4);
        PutBE(cue, 20, 0, 4);
        PutBE(cue, 28, sectors, 4);
    } else {
        cue[14] = 0, cue[15] = 0; // 00:00:00
        cue[29] = char(sectors / 4500), cue[30] = char(sectors / 75 % 60), cue[31] = char(sectors % 75);
    }
    std::string dao(22, '\0');
    dao[20] = 1, dao[21] = 1;
    std::string entry(version2 ? 42 : 30, '\0');
    entry.replace(0, isrc.size(), isrc);
    PutBE(entry, 12, 2048, 2);
    PutBE(entry, 14, 0x00000001, 4);
    const uint64_t index1 = 150 * 2048, end = index1 + uint64_t(sectors) * 2048;
    if (version2) {
        PutBE(entry, 18, 0, 8);
        PutBE(entry, 26, index1, 8);
        PutBE(entry, 34, end, 8);
    } else {
        PutBE(entry, 18, 0, 4);
        PutBE(entry, 22, index1, 4);
        PutBE(entry, 26, end, 4);
    }
    dao += entry;
    auto chunk = [&](const char* tag, const std::string& body) {
        std::string c(tag, 4);
        PutBE(c, 4, body.size(), 4);
        chunks += c + body;
    };
    chunk(version2 ? "CUEX" : "CUES", cue);
    chunk(version2 ? "DAOX" : "DAOI", dao);
    std::string sinf;
    PutBE(sinf, 0, 1, 4);
    chunk("SINF", sinf);
    chunk("END!", "");
    image += chunks;
    std::string tail;
    if (version2) {
        tail = "NER5";
        PutBE(tail, 4, chunksAt, 8);
    } else {
        tail = "NERO";
        PutBE(tail, 4, chunksAt, 4);
    }
    return image + tail;
}

// One track of a track-at-once NRG: its sectors as the file stores them
// (2336 bytes each for Mode 2) and the mode word of its entry.
struct NrgTaoTrack {
    std::string stored;
    uint32_t mode;
    uint32_t sectorBytes;
};

// NRG of one track-at-once session (version 1 chunks): the tracks back to
// back without the 2-second gaps the disc has between them; each entry
// gives the track's file offset, bytes, mode and its start as if there
// were no gaps.
inline std::string MakeTaoNrg(const std::vector<NrgTaoTrack>& tracks)
{
    std::string image, entries;
    uint32_t start = 0;
    for (const NrgTaoTrack& track : tracks) {
        std::string entry(20, '\0');
        PutBE(entry, 0, image.size(), 4);
        PutBE(entry, 4, track.stored.size(), 4);
        PutBE(entry, 8, track.mode, 4);
        PutBE(entry, 12, start, 4);
        entries += entry;
        image += track.stored;
        start += uint32_t(track.stored.size() / track.sectorBytes);
    }
    const uint64_t chunksAt = image.size();
    auto chunk = [&](const char* tag, const std::string& body) {
        std::string c(tag, 4);
        PutBE(c, 4, body.size(), 4);
        image += c + body;
    };
    chunk("ETNF", entries);
    std::string sinf;
    PutBE(sinf, 0, tracks.size(), 4);
    chunk("SINF", sinf);
    chunk("END!", "");
    std::string tail = "NERO";
    PutBE(tail, 4, chunksAt, 4);
    return image + tail;
}

// One track of an MDS description: its mode code (A9h audio, AAh raw
// Mode 1, ACh raw Mode 2 form 1) and its sectors, stored whole (2352 bytes) back to back.
struct MdsTrack {
    uint16_t modeCode;
    uint32_t sectors;
};

// MDS description of one CD session. As other programs write it, the
// session's entries begin with three that are no tracks (the points of the
// table of contents), each entry with its extra record.
inline std::string MakeMds(const std::vector<MdsTrack>& tracks)
{
    std::string mds = "MEDIA DESCRIPTOR";
    mds += std::string("\x01\x03", 2);
    mds.resize(88, '\0');
    mds[20] = 1;
    std::string session(24, '\0');
    session[10] = char(3 + tracks.size());
    std::string entries(3 * 80, '\0'), extras(3 * 8, '\0');
    uint32_t start = 0;
    for (const MdsTrack& track : tracks) {
        std::string entry(80, '\0');
        PutLE(entry, 0, track.modeCode, 2);
        PutLE(entry, 16, 2352, 2);
        PutLE(entry, 36, start, 4);
        std::string extra(8, '\0');
        PutLE(extra, 4, track.sectors, 4);
        entries += entry;
        extras += extra;
        start += track.sectors;
    }
    return mds + session + entries + extras;
}

// One raw Mode 1 track of `sectors`.
inline std::string MakeMds(uint32_t sectors)
{
    return MakeMds({MdsTrack{0xAA, sectors}});
}

inline std::string MakeCcd(uint32_t sectors, char versionDigit = '3')
{
    return std::string("[CloneCD]\r\nVersion=") + versionDigit +
           "\r\n[Disc]\r\nTocEntries=4\r\nSessions=1\r\n"
           "[Entry 0]\r\nSession=1\r\nPoint=0xa0\r\nPLBA=-150\r\n"
           "[Entry 2]\r\nSession=1\r\nPoint=0xa2\r\nPLBA=" +
           std::to_string(sectors) +
           "\r\n[Entry 3]\r\nSession=1\r\nPoint=0x01\r\nPLBA=0\r\n"
           "[TRACK 1]\r\nMODE=1\r\nINDEX 1=0\r\n";
}

// CDI of one Mode 1 session: raw sectors, then the track description and
// the footer of the given version.
inline std::string MakeCdi(uint32_t sectors, uint32_t version)
{
    std::string image = RawMode1Sectors(0, sectors);
    const uint64_t headerAt = image.size();
    std::string header;
    PutLE(header, 0, 1, 2); // sessions
    PutLE(header, 2, 1, 2); // tracks of session 1
    std::string track;
    PutLE(track, 0, 0, 4);
    track += std::string(24, '\0');
    track += '\x04';
    track += "name";
    track += std::string(19, '\0');
    PutLE(track, track.size(), 0, 4);
    track += std::string(2, '\0');
    PutLE(track, track.size(), 0, 4);       // pregap
    PutLE(track, track.size(), sectors, 4); // length
    track += std::string(6, '\0');
    PutLE(track, track.size(), 1, 4); // mode 1
    track += std::string(12, '\0');
    PutLE(track, track.size(), 0, 4); // start
    track += std::string(20, '\0');
    PutLE(track, track.size(), 2, 4); // 2352-byte sectors
    track += std::string(29, '\0');
    if (version != 0x80000004u) {
        track += std::string(5, '\0');
        PutLE(track, track.size(), 0, 4);
    }
    header += track + std::string(13, '\0');
    image += header;
    std::string footer;
    PutLE(footer, 0, version, 4);
    PutLE(footer, 4, version == 0x80000006u ? header.size() + 8 : headerAt, 4);
    return image + footer;
}

inline std::string Base64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            v |= uint8_t(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

// An uncompressed disk image: the data fork of `sectors` 2048-byte
// sectors, the property list with one block map of one raw run, and the
// 512-byte trailer.
inline std::string MakeDmg(uint32_t sectors)
{
    const std::string data = CookedSectors(0, sectors);
    const uint64_t small = data.size() / 512;
    std::string mish = "mish";
    PutBE(mish, 4, 1, 4);
    PutBE(mish, 8, 0, 8);
    PutBE(mish, 16, small, 8);
    mish.resize(200, '\0');
    PutBE(mish, 200, 2, 4); // runs
    std::string run(40, '\0');
    PutBE(run, 0, 1, 4); // raw
    PutBE(run, 16, small, 8);
    PutBE(run, 32, data.size(), 8);
    std::string end(40, '\0');
    PutBE(end, 0, 0xFFFFFFFFu, 4);
    PutBE(end, 8, small, 8);
    PutBE(end, 24, data.size(), 8);
    mish += run + end;
    const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                              "\t<key>resource-fork</key>\n\t<dict>\n\t\t<key>blkx</key>\n\t\t<array>\n\t\t\t<dict>\n"
                              "\t\t\t\t<key>Attributes</key>\n\t\t\t\t<string>0x0050</string>\n"
                              "\t\t\t\t<key>Data</key>\n\t\t\t\t<data>\n\t\t\t\t" +
                              Base64(mish) +
                              "\n\t\t\t\t</data>\n\t\t\t\t<key>ID</key>\n\t\t\t\t<string>0</string>\n"
                              "\t\t\t\t<key>Name</key>\n\t\t\t\t<string>whole disk</string>\n"
                              "\t\t\t</dict>\n\t\t</array>\n\t</dict>\n</dict>\n</plist>\n";
    std::string trailer = "koly";
    PutBE(trailer, 4, 4, 4);
    PutBE(trailer, 8, 512, 4);
    PutBE(trailer, 12, 1, 4);
    PutBE(trailer, 32, data.size(), 8);
    PutBE(trailer, 56, 1, 4);
    PutBE(trailer, 60, 1, 4);
    PutBE(trailer, 216, data.size(), 8);
    PutBE(trailer, 224, plist.size(), 8);
    PutBE(trailer, 488, 1, 4);
    PutBE(trailer, 492, small, 8);
    trailer.resize(512, '\0');
    return data + plist + trailer;
}
