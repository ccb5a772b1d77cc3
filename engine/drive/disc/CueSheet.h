// The 8-byte entries that SEND CUE SHEET hands to a recorder before a
// session-at-once write, and the checks of catalogue numbers and ISRCs.
#pragma once

#include "engine/support/text/KString.h"
#include "engine/support/text/MSF.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DrvLib {

class CueSheetEntry {
public:
    enum Adr : uint8_t { AdrPosition = 1, AdrCatalog = 2, AdrIsrc = 3 };

    CueSheetEntry() = default;
    CueSheetEntry(uint8_t ctl, uint8_t track, uint8_t index, uint8_t mainDataForm, uint8_t subchannelDataForm);

    // Six ISRC characters; any other length throws KException 4.
    static CueSheetEntry MakeISRC(uint8_t ctl, uint8_t track, const KString& sixCharacters);

    MSF GetMSF() const;
    void SetMSF(const MSF& address);
    KString GetISRCPart() const;
    KString GetMCNPart() const;

    uint8_t Control() const { return bytes[0] >> 4; }
    uint8_t AdrValue() const { return bytes[0] & 0x0F; }
    uint8_t Track() const { return bytes[1]; }
    uint8_t Index() const { return bytes[2]; }
    uint8_t MainDataForm() const { return bytes[3] & 0x3F; }
    uint8_t SubchannelDataForm() const { return bytes[3] >> 6; }

    bool IsPositionEntry() const { return AdrValue() == AdrPosition; }
    bool IsCatalogEntry() const { return AdrValue() == AdrCatalog && Control() == 0; }
    bool IsISRCEntry() const { return AdrValue() == AdrIsrc; }
    bool IsFourChannel() const { return bytes[0] & 0x80; }
    bool CopyPermitted() const { return bytes[0] & 0x20; }
    bool HasPreEmphasis() const { return bytes[0] & 0x10; }
    bool HasSCMS() const { return bytes[4] & 0x80; }
    // False for the forms whose data the recorder generates itself.
    bool CarriesData() const;

    uint8_t bytes[8] = {};
};
static_assert(sizeof(CueSheetEntry) == 8);

class CueSheet {
public:
    void AddEntry(const CueSheetEntry& entry) { m_entries.push_back(entry); }
    void Clear() { m_entries.clear(); }
    int GetEntryCount() const { return int(m_entries.size()); }
    const uint8_t* GetEntry(int i) const { return m_entries[size_t(i)].bytes; }
    const CueSheetEntry& Entry(int i) const { return m_entries[size_t(i)]; }

    // Two catalogue entries of 7 and 6 characters; only on an empty sheet.
    void SetCatalog(const KString& catalogNumber);
    // Two ISRC entries after the track's position entries; not on an empty sheet.
    void AddISRC(uint8_t ctl, uint8_t track, const KString& isrc);
    bool LeadInCarriesData() const;
    // One line per entry for the log: position entries as TNO, index and address.
    void ToText(std::vector<KString>& lines) const;

private:
    std::vector<CueSheetEntry> m_entries;
};

// One entry of a raw disc-at-once write with where its sectors come from
// and how they are made.
struct CueSheetItem {
    CueSheetItem() = default;
    CueSheetItem(uint8_t ctl, uint8_t track, uint8_t index, uint8_t mainDataForm, uint8_t subchannelDataForm,
                 int32_t startLba, int32_t sectorCount);
    static CueSheetItem FromEntry(const CueSheetEntry& entry);
    void Clear() { *this = CueSheetItem(); }

    CueSheetEntry entry;
    int32_t startLba = 0;
    int32_t sectorCount = 0;
    void* source = nullptr; // the caller's data source; not owned
    int32_t dataMask = 0;   // SectorLayout parts the host supplies
    int32_t ignoreMask = 0; // supplied parts that are rebuilt or zeroed
    bool noScramble = false;
};

// A position entry (ADR 1) at `frames` from 00:00:00; `form` holds the
// main data form in its low six bits and the sub-channel form above them.
CueSheetEntry PositionEntry(uint8_t ctl, uint8_t track, uint8_t index, uint8_t form, uint32_t frames);

bool IsValidISRC(const KString& text);
bool IsValidMCN(const KString& text);

} // namespace DrvLib
