/*
 * Builds and decodes the 8-byte entries of a cue sheet and checks the catalogue numbers and ISRCs
 * that go into them. The low four bits of byte 0 tell how the other bytes are to be read: as a
 * position, as catalogue digits or as ISRC characters. A sheet is filled in order, with the
 * catalogue number first, then position entries, and ISRC entries once the sheet is no longer
 * empty.
 */
#include "engine/drive/disc/CueSheet.h"

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace DrvLib {
namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool IsUpperLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

KString BytesAsText(const uint8_t* bytes, int count)
{
    KString text;
    for (int i = 0; i < count; ++i)
        text += char16_t(bytes[i]);
    return text;
}

} // namespace

CueSheetEntry::CueSheetEntry(uint8_t ctl, uint8_t track, uint8_t index, uint8_t mainDataForm,
                             uint8_t subchannelDataForm)
{
    // Control sits in the high four bits and the entry kind in the low four: ctl 4 gives 0x41.
    bytes[0] = uint8_t(ctl << 4 | AdrPosition);
    bytes[1] = track;
    bytes[2] = index;
    // Main form 0x10 with sub-channel form 1 is stored as 0x50.
    bytes[3] = uint8_t((mainDataForm & 0x3F) | (subchannelDataForm << 6));
}

CueSheetEntry CueSheetEntry::MakeISRC(uint8_t ctl, uint8_t track, const KString& sixCharacters)
{
    if (sixCharacters.GetLength() != 6)
        throw KException(ErrGeneral, KString("ISRC is too short"));
    CueSheetEntry entry;
    entry.bytes[0] = uint8_t(ctl << 4 | AdrIsrc);
    entry.bytes[1] = track;
    // The characters fill bytes 2 to 7, so index, data form and address have no meaning in such an
    // entry.
    for (int i = 0; i < 6; ++i)
        entry.bytes[2 + i] = uint8_t(sixCharacters.GetAt(i));
    return entry;
}

MSF CueSheetEntry::GetMSF() const
{
    return MSF(bytes[5], bytes[6], bytes[7]);
}

void CueSheetEntry::SetMSF(const MSF& address)
{
    bytes[5] = address.minute;
    bytes[6] = address.second;
    bytes[7] = address.frame;
}

KString CueSheetEntry::GetISRCPart() const
{
    return BytesAsText(bytes + 2, 6);
}

KString CueSheetEntry::GetMCNPart() const
{
    return BytesAsText(bytes + 1, 7);
}

bool CueSheetEntry::CarriesData() const
{
    const uint8_t form = MainDataForm();
    const bool generatedByRecorder = form == 0x01 || form == 0x14 || form == 0x24 || form == 0x34;
    // Form 0x01 without sub-channel data needs nothing from the host, but 0x41 does: its main form
    // is the same and its sub-channel form is 1.
    return !(generatedByRecorder && SubchannelDataForm() == 0);
}

void CueSheet::SetCatalog(const KString& catalogNumber)
{
    // Checked before the empty test, so a filled sheet throws even when there is no number to add.
    if (!m_entries.empty())
        throw KException(ErrGeneral);
    if (catalogNumber.IsEmpty())
        return;
    for (int part = 0; part < 2; ++part) {
        CueSheetEntry entry;
        entry.bytes[0] = CueSheetEntry::AdrCatalog;
        const int first = part * 7;
        // Splits 13 digits into 7 and 6; the last byte of the second entry stays zero. The length
        // is not checked here, so the number must have passed IsValidMCN.
        const int count = part == 0 ? 7 : 6;
        for (int i = 0; i < count; ++i)
            entry.bytes[1 + i] = uint8_t(catalogNumber.GetAt(first + i));
        m_entries.push_back(entry);
    }
}

void CueSheet::AddISRC(uint8_t ctl, uint8_t track, const KString& isrc)
{
    if (m_entries.empty())
        throw KException(ErrGeneral);
    if (isrc.IsEmpty())
        return;
    m_entries.push_back(CueSheetEntry::MakeISRC(ctl, track, isrc.Mid(0, 6)));
    m_entries.push_back(CueSheetEntry::MakeISRC(ctl, track, isrc.Mid(6, 6)));
}

bool CueSheet::LeadInCarriesData() const
{
    // The first position entry of track 0 decides. Catalogue entries have to be skipped, since
    // their byte 1 holds a digit and not a track.
    for (const auto& entry : m_entries)
        if (entry.IsPositionEntry() && entry.Track() == 0)
            return entry.CarriesData();
    return false;
}

void CueSheet::ToText(std::vector<KString>& lines) const
{
    for (const auto& entry : m_entries) {
        if (entry.IsPositionEntry())
            lines.push_back(KString::Formatted("%d\t%d\t %d:%d:%d", entry.Track(), entry.Index(), entry.bytes[5],
                                               entry.bytes[6], entry.bytes[7]));
        else
            lines.push_back(KString());
    }
}

CueSheetItem::CueSheetItem(uint8_t ctl, uint8_t track, uint8_t index, uint8_t mainDataForm, uint8_t subchannelDataForm,
                           int32_t startLba, int32_t sectorCount)
    : entry(ctl, track, index, mainDataForm, subchannelDataForm), startLba(startLba), sectorCount(sectorCount)
{
}

CueSheetItem CueSheetItem::FromEntry(const CueSheetEntry& entry)
{
    CueSheetItem item;
    item.entry = entry;
    return item;
}

CueSheetEntry PositionEntry(uint8_t ctl, uint8_t track, uint8_t index, uint8_t form, uint32_t frames)
{
    CueSheetEntry entry(ctl, track, index, form & 0x3F, form >> 6);
    // Frames count at 75 a second, so 150 becomes 00:02:00.
    entry.SetMSF(MSF::FromFrames(frames, 0));
    return entry;
}

bool IsValidISRC(const KString& text)
{
    // Empty means "no ISRC" and is accepted.
    if (text.IsEmpty())
        return true;
    if (text.GetLength() != 12)
        return false;
    for (int i = 0; i < 12; ++i) {
        const char16_t c = text.GetAt(i);
        // Two capital letters, three capitals or digits, then seven digits: AAB1C2400001 passes,
        // and a lower-case letter fails.
        const bool ok = i < 2 ? IsUpperLetter(c) : i < 5 ? (IsDigit(c) || IsUpperLetter(c)) : IsDigit(c);
        if (!ok)
            return false;
    }
    return true;
}

bool IsValidMCN(const KString& text)
{
    if (text.IsEmpty())
        return true;
    if (text.GetLength() != 13)
        return false;
    // Tests for 13 digits; the check digit is not verified.
    for (int i = 0; i < 13; ++i)
        if (!IsDigit(text.GetAt(i)))
            return false;
    return true;
}

} // namespace DrvLib
