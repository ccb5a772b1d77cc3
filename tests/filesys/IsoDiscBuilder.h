// Hand-made ISO 9660 sectors for reader tests: a primary descriptor at 16
// whose root directory (one sector at kRootSector) gets the records a test
// adds, with optional Joliet, Rock Ridge and El Torito pieces. Damage is
// made by writing bytes directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/filesys/iso/EcmaFields.h"

// Keeps a whole disc image in one zero-filled byte vector and writes fields at fixed offsets,
// relying on the zeros for whatever it leaves unset. The constructor makes a disc with an empty
// root; the other methods then add to it or overwrite parts, and Bytes() hands the result to a
// reader. Directory records go through PutRecord, whose returned length moves the caller's write
// position on. For the root that position lives in m_rootOffset between calls, so System Use for
// "." must be set before root records are added. Sector() may grow the vector, which makes earlier
// sector pointers invalid.
class IsoDiscBuilder {
public:
    static constexpr std::uint32_t kRootSector = 20;
    static constexpr std::uint32_t kJolietRootSector = 21;

    IsoDiscBuilder() : m_bytes(64 * 2048, 0)
    {
        std::uint8_t* pvd = Sector(16);
        Descriptor(pvd, 1);
        FileSys::ISOLib::PutBoth32(pvd + 80, 64);
        std::memcpy(pvd + 40, "TEST VOLUME", 11);
        PutRecord(pvd + 156, std::string(1, '\0'), kRootSector, 2048, 0x02, "");
        // The terminator sits at 19 so that 17 and 18 stay free for AddJoliet and AddBootCatalog.
        Descriptor(Sector(19), 255);
        // The returned offset is 34 + 34 = 68, which m_rootOffset already holds.
        AddSelfAndParent(Sector(kRootSector), kRootSector, "");
    }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    // The name is stored as given, so a version suffix such as ";1" is up to the caller. Keep the
    // total within 2048 bytes: the root is one sector, and the next one is the Joliet root.
    void AddRootRecord(const std::string& name, std::uint32_t extent, std::uint32_t length, std::uint8_t flags,
                       const std::string& systemUse = std::string())
    {
        m_rootOffset += PutRecord(Sector(kRootSector) + m_rootOffset, name, extent, length, flags, systemUse);
    }

    struct Record {
        std::string name;
        std::uint32_t extent = 0;
        std::uint32_t length = 0;
        std::uint8_t flags = 0;
        std::string systemUse;
    };

    // A directory at sector `first` and on: "." and "..", then the records,
    // as many to a sector as fit. Returns its length in bytes.
    std::uint32_t WriteDirectory(std::uint32_t first, const std::vector<Record>& records)
    {
        std::uint32_t sector = first;
        std::uint32_t offset = AddSelfAndParent(Sector(sector), first, "");
        for (const Record& r : records) {
            // An upper bound on what PutRecord will write, covering both possible padding bytes. A
            // 5-byte name without System Use counts as 40 here but takes 38, so a record that
            // would just fit can move to the next sector.
            const std::uint32_t size = 34 + std::uint32_t(r.name.size() + r.systemUse.size()) + 1;
            if (offset + size > 2048) {
                // A directory record may not cross a sector boundary; the zeros left behind tell a
                // reader to go on at the next sector.
                ++sector;
                offset = 0;
            }
            offset += PutRecord(Sector(sector) + offset, r.name, r.extent, r.length, r.flags, r.systemUse);
        }
        // Whole sectors, for use as the length in the record that points here: one spill gives
        // 4096.
        return (sector - first + 1) * 2048;
    }

    // Filler records named ~PADnn up to the offset (at least 34 bytes ahead).
    void PadRootTo(std::uint32_t offset)
    {
        for (int n = 0; m_rootOffset < offset; ++n) {
            const std::uint32_t left = offset - m_rootOffset;
            const std::string name = "~PAD" + std::to_string(n);
            // The shortest record this name allows: 38 bytes for "~PAD0", 40 for "~PAD10". System
            // Use zeros make up the rest.
            const std::uint32_t base = 33 + std::uint32_t(name.size()) + (name.size() % 2 == 0 ? 1 : 0);
            std::uint32_t want = left > 255 + 40 ? 200 : left;
            if (want < base)
                want = base;
            AddRootRecord(name, 0, 0, 0, std::string(want - base, '\0'));
        }
    }

    // Joliet tree: (UCS-2 big-endian name bytes, extent, length) records.
    void AddJoliet(const std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>& records)
    {
        std::uint8_t* svd = Sector(17);
        Descriptor(svd, 2);
        std::memcpy(svd + 88, "%/E", 3);
        PutRecord(svd + 156, std::string(1, '\0'), kJolietRootSector, 2048, 0x02, "");
        // Writing starts at the top of the sector on each call, so pass the full set of records at
        // once.
        std::uint32_t offset = AddSelfAndParent(Sector(kJolietRootSector), kJolietRootSector, "");
        for (const auto& [name, extent, length] : records)
            offset += PutRecord(Sector(kJolietRootSector) + offset, name, extent, length, 0, "");
    }

    // The SP and ER entries in the root's "." record, as Rock Ridge discs
    // carry them; other marks for the tests of what shows Rock Ridge.
    void EnableRockRidge() { SetRootSystemUse(SharingEntry() + ExtensionEntry("RRIP_1991A")); }
    // Wipes the root sector, since a longer "." shifts what follows; records added earlier are
    // lost. With the Rock Ridge entries (7 + 18 bytes) "." takes 60 bytes, and the next record
    // goes at 94.
    void SetRootSystemUse(const std::string& entries)
    {
        std::memset(Sector(kRootSector), 0, 2048);
        m_rootOffset = AddSelfAndParent(Sector(kRootSector), kRootSector, entries);
    }
    // The explicit length keeps the final zero byte, which a plain C string would drop.
    static std::string SharingEntry() { return std::string("SP\x07\x01\xBE\xEF\x00", 7); }
    static std::string ExtensionEntry(const std::string& id)
    {
        std::string entry("ER");
        // The length byte counts the 8-byte header too: 18 for "RRIP_1991A".
        entry += char(8 + id.size());
        entry += '\x01';
        entry += char(id.size());
        entry += std::string(3, '\0'); // no descriptor or source text, extension version 0
        return entry + id;
    }

    static std::string NameEntry(const std::string& name, bool continues = false)
    {
        std::string entry("NM");
        entry += char(5 + name.size());
        entry += '\x01';
        // Bit 0 says that the name goes on in the next NM entry.
        entry += char(continues ? 1 : 0);
        return entry + name;
    }

    static std::string ContinuationEntry(std::uint32_t lba, std::uint32_t offset, std::uint32_t length)
    {
        // 0x1C is 28: this 4-byte header plus three 8-byte both-endian numbers.
        std::string entry("CE\x1C\x01", 4);
        for (std::uint32_t value : {lba, offset, length}) {
            std::uint8_t both[8];
            FileSys::ISOLib::PutBoth32(both, value);
            entry.append(reinterpret_cast<const char*>(both), 8);
        }
        return entry;
    }

    // El Torito: a boot record at 18 naming the catalogue, whose initial
    // entry loads `count` virtual sectors from loadRba.
    void AddBootCatalog(std::uint32_t catalog, std::uint8_t media, std::uint16_t count, std::uint32_t loadRba)
    {
        std::uint8_t* record = Sector(18);
        Descriptor(record, 0);
        std::memcpy(record + 7, "EL TORITO SPECIFICATION", 23);
        // Lookup before :: ignores functions, so this does not clash with the Bytes() method.
        Bytes::PutLE32(record + 0x47, catalog);
        // Taken once the boot record is complete, because a catalogue past the end grows the
        // vector and would leave the record pointer dangling.
        std::uint8_t* c = Sector(catalog);
        c[0] = 1;
        std::memcpy(c + 4, "TEST BOOT", 9);
        c[30] = 0x55;
        c[31] = 0xAA;
        // The initial entry follows the 32-byte validation entry; 0x88 marks it bootable.
        c[0x20] = 0x88;
        c[0x21] = media;
        c[0x26] = std::uint8_t(count);
        c[0x27] = std::uint8_t(count >> 8);
        Bytes::PutLE32(c + 0x28, loadRba);
    }

    // Pads with spaces, unlike the constructor's label, which is followed by zeros. The field
    // holds 32 bytes, so the label must not be longer.
    void SetVolumeLabel(const std::string& label)
    {
        std::memset(Sector(16) + 40, ' ', 32);
        std::memcpy(Sector(16) + 40, label.data(), label.size());
    }

    void MarkEmptyMedia() { std::memcpy(Sector(16) + 8, "EMPTY MEDIA", 11); }

    void PutBytes(std::size_t at, const std::string& bytes)
    {
        // Growth is rounded up to whole sectors: one byte at 131072 gives 65 sectors. The volume
        // size in the descriptor stays at 64.
        if (m_bytes.size() < at + bytes.size())
            m_bytes.resize((at + bytes.size() + 2047) / 2048 * 2048, 0);
        std::memcpy(m_bytes.data() + at, bytes.data(), bytes.size());
    }

    std::uint8_t* Sector(std::uint32_t n)
    {
        // Widened before multiplying, as 32 bits would overflow from sector 2097152 on.
        if (m_bytes.size() < (std::size_t(n) + 1) * 2048)
            m_bytes.resize((std::size_t(n) + 1) * 2048, 0);
        return m_bytes.data() + std::size_t(n) * 2048;
    }

private:
    static void Descriptor(std::uint8_t* sector, std::uint8_t type)
    {
        sector[0] = type;
        std::memcpy(sector + 1, "CD001", 5);
        sector[6] = 1;
    }
    // Both records name the same extent, as a root directory is its own parent.
    std::uint32_t AddSelfAndParent(std::uint8_t* sector, std::uint32_t extent, const std::string& selfUse)
    {
        std::uint32_t offset = PutRecord(sector, std::string(1, '\0'), extent, 2048, 0x02, selfUse);
        return offset + PutRecord(sector + offset, std::string(1, '\1'), extent, 2048, 0x02, "");
    }
    static std::uint32_t PutRecord(std::uint8_t* at, const std::string& name, std::uint32_t extent,
                                   std::uint32_t length, std::uint8_t flags, const std::string& systemUse)
    {
        // An even-length name gets a padding byte so that System Use starts at an even offset.
        const std::uint32_t pad = name.size() % 2 == 0 ? 1 : 0;
        const std::uint32_t size = 33 + std::uint32_t(name.size()) + pad + std::uint32_t(systemUse.size());
        const std::uint32_t recordLength = size + (size % 2);
        // The length field is one byte, so name and System Use together must keep the record at
        // 254 or less.
        at[0] = std::uint8_t(recordLength);
        FileSys::ISOLib::PutBoth32(at + 2, extent);
        FileSys::ISOLib::PutBoth32(at + 10, length);
        // The year counts from 1900. A constant date keeps images identical from run to run.
        const std::uint8_t date[7] = {124, 6, 15, 12, 30, 45, 0};
        std::memcpy(at + 18, date, 7);
        at[25] = flags;
        // Volume number 1 as a both-endian 16-bit field: low byte first at 28, high byte first
        // ending at 31.
        at[28] = 1;
        at[31] = 1;
        at[32] = std::uint8_t(name.size());
        std::memcpy(at + 33, name.data(), name.size());
        std::memcpy(at + 33 + name.size() + pad, systemUse.data(), systemUse.size());
        return recordLength;
    }

    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_rootOffset = 68; // after "." and ".." without System Use
};
