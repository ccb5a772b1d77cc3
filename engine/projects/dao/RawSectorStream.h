// The sectors of a raw disc-at-once write in disc order: main channel
// built from the host's data (sync, headers, EDC/ECC, scrambling) and the
// P and Q sub-channel, moving through the items and sessions of the cue
// sheet one frame at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/projects/dao/LeadInTOCBuilder.h"
#include "engine/support/text/MSF.h"

namespace Projects {

using CueSession = std::vector<DrvLib::CueSheetItem>;

// Spreads 12 Q bytes over bit 6 of 96 sub-channel bytes, most significant
// bit first; the other bits of each byte are ANDed with `keep`.
void InterleaveQ(const std::uint8_t* q12, std::uint8_t* subchannel96, std::uint8_t keep);

// A cue-sheet entry with the sector parts the host supplies (DataMask) and
// those rebuilt here (IgnoreMask) for its data form.
DrvLib::CueSheetItem ItemFromCueEntry(const DrvLib::CueSheetEntry& entry);

class RawSectorStream {
public:
    static constexpr std::uint32_t kSectorBytes = DiscFormat::kRawWithSubchannelSize;

    explicit RawSectorStream(std::vector<CueSession> sessions);

    // Keeps only position entries, takes the MCN and ISRCs out of their
    // entries, chains the sessions and appends each end-of-lead-out marker.
    void PrepareSessions();
    std::size_t SessionCount() const { return m_sessions.size(); }
    const CueSession& Session(std::size_t k) const { return m_sessions[k]; }
    const SessionCodes& Codes(std::size_t k) const { return m_codes[k]; }
    // The first session's lead-in starts where the drive says.
    void SetLeadInStart(const MSF& address);
    void SetLeadIn(std::size_t session, std::vector<std::uint8_t> q, const QFrame& mcnFrame);

    // Back to the first item of the first session.
    void Rewind();
    // Builds up to `slots` sectors into `out` (kSectorBytes each) from the
    // host sectors at `source` (`sourceSize` bytes each, `available` of
    // them). Stops before the last session's lead-out. Returns the sectors
    // built; `consumed` tells how many host sectors they took.
    std::uint32_t Fill(const std::uint8_t* source, std::uint32_t sourceSize, std::uint32_t available,
                       std::uint32_t slots, std::uint8_t* out, std::uint32_t& consumed);
    // Builds lead-out sectors of the last session (no host data).
    std::uint32_t FillLeadOut(std::uint32_t slots, std::uint8_t* out);

    bool AtFinalLeadOut() const;
    // Frames from here to the end of the last session's lead-out.
    std::int32_t LeadOutRemaining() const;
    std::int32_t LeadOutLength() const;
    const MSF& Absolute() const { return m_absolute; }

private:
    const DrvLib::CueSheetItem& Current() const { return m_sessions[m_session][m_item]; }
    bool IsLastSession() const { return m_session + 1 == m_sessions.size(); }
    bool CurrentConsumesHostData() const;
    // Builds one sector; true when it took a host sector.
    bool BuildSector(const std::uint8_t* source, std::uint8_t* sector);
    void BuildQSubchannel(std::uint8_t* sector, bool pBit, bool clearRW);
    void Advance();
    void EnterItem(std::size_t index);
    void UpdateISRC();
    KString& GetISRCSlot(std::size_t session, std::uint8_t track);

    std::vector<CueSession> m_sessions;
    std::vector<SessionCodes> m_codes;
    std::vector<std::vector<std::uint8_t>> m_leadInQ;
    std::vector<QFrame> m_mcnFrames;
    QFrame m_isrcFrame{};
    std::size_t m_session = 0;
    std::size_t m_item = 0;
    MSF m_absolute;
    std::int32_t m_absoluteLba = 0;
    std::int32_t m_relative = 0; // frames; counts down in a pause
    std::int32_t m_nextItemLba = 0;
};

} // namespace Projects
