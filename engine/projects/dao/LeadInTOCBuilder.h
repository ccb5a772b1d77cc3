// The Q sub-channel of a session's lead-in as the host writes it in raw
// disc-at-once mode: the table of contents (A0/A1/A2, one point per track,
// B0/C0 when another session follows) repeated over the whole lead-in,
// with the catalogue number between the cycles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/drive/disc/CueSheet.h"
#include "engine/support/text/KString.h"
#include "engine/support/text/MSF.h"

namespace DrvLib {
class MMDevice;
}

namespace Projects {

// The 10 Q bytes before the CRC.
using QFrame = std::array<std::uint8_t, 10>;

constexpr std::size_t kQBytes = 12;

// Appends the inverted CRC-16 of the 10 bytes, high byte first.
void SealQFrame(const std::uint8_t* frame10, std::uint8_t* out12);

// The catalogue number and the ISRC of every track of one session.
struct SessionCodes {
    KString mcn;               // 13 digits or empty
    std::vector<KString> isrc; // by track number; 12 characters or empty
};

// The catalogue number as a Q frame (ADR 2); byte 0 is 0 for an empty
// text. Any length other than 13 throws KException 4.
QFrame MakeMCNFrame(const KString& mcn);

class LeadInTOCBuilder {
public:
    // items: the position entries of the session, lead-in first, its
    // lead-out (TNO AAh) before the end marker. 0, 21 for an unusable
    // lead-in start or last possible lead-out, or the drive's error.
    int Build(DrvLib::MMDevice& device, const MSF& leadInStart, const std::vector<DrvLib::CueSheetItem>& items,
              const SessionCodes& codes, bool moreSessions);

    // 12 bytes per lead-in frame, from the lead-in start on.
    std::vector<std::uint8_t> TakeLeadInQ() { return std::move(m_leadIn); }
    const QFrame& GetMCNFrame() const { return m_mcnFrame; }
    // The distinct TOC points, for checks.
    const std::vector<QFrame>& TocPoints() const { return m_tocPoints; }
    const std::vector<QFrame>& Mode5Points() const { return m_mode5Points; }

    // Builds from the two addresses without asking a drive.
    int BuildWith(const MSF& leadInStart, const MSF& lastPossibleLeadOut,
                  const std::vector<DrvLib::CueSheetItem>& items, const SessionCodes& codes, bool moreSessions);

private:
    void AddTOCPoints(const std::vector<DrvLib::CueSheetEntry>& points);
    void AddMode5Points(const std::vector<DrvLib::CueSheetEntry>& points);
    void GenerateLeadIn();

    MSF m_leadInStart;
    MSF m_lastPossibleLeadOut;
    std::vector<QFrame> m_tocPoints;
    std::vector<QFrame> m_mode5Points;
    QFrame m_mcnFrame{};
    std::vector<std::uint8_t> m_leadIn;
};

} // namespace Projects
