// Recording: WRITE(10)/(12), SYNCHRONIZE CACHE, CLOSE TRACK/SESSION,
// RESERVE TRACK, BLANK, FORMAT UNIT, SEND DISC STRUCTURE, and the
// conversion of written blocks into stored sectors.
#include "discformat/MmcOpcodes.h"
#include "platform/recorder/CdSector.h"
#include "platform/recorder/RecorderCore.h"
#include "platform/recorder/RecorderSense.h"
#include "discformat/ByteFields.h"

#include <cstring>

namespace Platform {

using namespace Sense;

namespace {

} // namespace

// Bytes the host sends per block. Types 1 to 3 add 16 or 96 sub-channel bytes to 2352, and type 11
// is an 8-byte sub-header plus 2048. Zero means the type is not supported, which Write answers
// with kIllegalMode.
uint32_t RecorderCore::CdBlockLength(uint8_t dataBlockType) const
{
    switch (dataBlockType) {
    case 0: return 2352;
    case 1: return 2368;
    case 2:
    case 3: return 2448;
    case 8:
    case 10: return 2048;
    case 9: return 2336;
    case 11: return 2056;
    case 12: return 2324;
    case 13: return 2332;
    default: return 0;
    }
}

// One host block of the given data block type as a raw sector.
void RecorderCore::EncodeCdBlock(uint8_t blockType, int32_t lba, const uint8_t* in, uint8_t* raw) const
{
    uint8_t formless[CdSector::kMode2Bytes];
    switch (blockType) {
    case 8: CdSector::BuildMode1(lba, in, raw); break;
    // Types 10 and 11 are both form 1. Type 10 has no sub-header from the host and passes null;
    // type 11 carries one in its first eight bytes.
    case 10: CdSector::BuildMode2Form1(lba, nullptr, in, raw); break;
    case 11: CdSector::BuildMode2Form1(lba, in, in + 8, raw); break;
    case 9: CdSector::BuildMode2Formless(lba, in, raw); break;
    case 12: // form 2 user data: the drive adds the sub-header
        // Two copies of a sub-header with the form 2 bit set. The sizes add up to 8 + 2324 + 4 =
        // 2336, the last four bytes being the zeroed error check field.
        std::memcpy(formless, "\0\0\x20\0\0\0\x20\0", 8);
        std::memcpy(formless + 8, in, 2324);
        std::memset(formless + 2332, 0, 4);
        CdSector::BuildMode2Formless(lba, formless, raw);
        break;
    case 13:
        // The 2332 bytes already begin with the sub-header, so only the four closing bytes are
        // filled in.
        std::memcpy(formless, in, 2332);
        std::memset(formless + 2332, 0, 4);
        CdSector::BuildMode2Formless(lba, formless, raw);
        break;
    default: std::memcpy(raw, in, CdSector::kRawBytes); break; // raw, sub-channel dropped
    }
}

// Returns true when the buffer ran empty before these bytes arrived, which Write counts as an
// underrun. With pacing on it first waits for room, and the clock is read again afterwards because
// time has passed.
bool RecorderCore::AcceptIntoBuffer(uint64_t bytes)
{
    if (m_config.paceWrites)
        m_config.clock->Wait(m_buffer.TimeUntilRoom(bytes, m_config.clock->Now()));
    return m_buffer.Accept(bytes, m_config.clock->Now());
}

// Books the write on a copy of the disc, stores the sectors and only then replaces m_disc, so a
// refused or failed write does not advance the disc's tracks. Session-at-once and raw CD writes
// branch off early because they follow m_cue instead.
void RecorderCore::Write(CommandContext& c)
{
    const bool twelve = c.Op() == Mmc::Write12;
    const uint32_t lba = Bytes::GetBE32(c.cdb + 2);
    const uint32_t count = twelve ? Bytes::GetBE32(c.cdb + 6) : Bytes::GetBE16(c.cdb + 7);
    if (!DriveWrites(m_disc.kind) || m_disc.Traits().mode == RecordingMode::Pressed) {
        c.Fail(kIncompatibleWrite);
        return;
    }
    if (count == 0)
        return;
    const bool cd = m_disc.Traits().family == MediumFamily::Cd;
    if (cd && WriteParamsPage::WriteTypeOf(m_page05.data()) == WriteParamsPage::SessionAtOnce) {
        // Lead-in and pause addresses are negative and arrive in two's complement: 0xFFFFFF6A
        // becomes -150.
        WriteSessionAtOnce(c, static_cast<int32_t>(lba), count);
        return;
    }
    if (cd && WriteParamsPage::WriteTypeOf(m_page05.data()) == WriteParamsPage::Raw) {
        WriteRaw(c, static_cast<int32_t>(lba), count);
        return;
    }
    const uint8_t blockType = m_page05[WriteParamsPage::kDataBlockTypeByte] & WriteParamsPage::kDataBlockTypeMask;
    const uint32_t blockLength = cd ? CdBlockLength(blockType) : 2048;
    // A store with 2048-byte blocks has no room for headers or sub-headers, so on CD it can take
    // only type 8, plain mode 1 user data.
    if (blockLength == 0 || (cd && m_store.Stride() == 2048 && blockType != 8)) {
        c.Fail(kIllegalMode);
        return;
    }
    // Widened before multiplying, since a 32-bit count from WRITE(12) times the block length can
    // exceed 32 bits.
    const uint64_t bytes = uint64_t(count) * blockLength;
    if (c.direction != DataDirection::Out || c.dataLength < bytes) {
        c.Fail(kInvalidField);
        return;
    }
    ++m_writeCommands;
    const bool testWrite = (m_page05[WriteParamsPage::kWriteTypeByte] & WriteParamsPage::kTestWrite) != 0;
    Disc booked = m_disc;
    const uint8_t control = cd ? (m_page05[WriteParamsPage::kTrackModeByte] & WriteParamsPage::kTrackModeMask) : 0x04;
    uint8_t dataMode = 1;
    if (cd && blockType >= 9)
        dataMode = 2;
    // Raw blocks carry their own mode in byte 15, after 12 sync and 3 address bytes. Only the
    // first block is looked at, and the length check above guarantees that it is there.
    if (cd && blockType <= 3)
        dataMode = c.data[15] == 2 ? 2 : 1;
    SenseTriple error;
    if (!booked.BookWrite(lba, count, control, dataMode, error)) {
        c.Fail(error);
        return;
    }
    // A track damaged by an earlier underrun keeps refusing writes at its next address until it is
    // closed.
    for (const auto& t : m_disc.tracks)
        if (t.damaged && lba == t.NextWritable() && !t.closed) {
            c.Fail(kLossOfStreaming);
            return;
        }
    // Overwritable media take blocks at any pace: only media written in
    // sequence can lose streaming at all.
    if (AcceptIntoBuffer(bytes) && !m_disc.Overwritable()) {
        ++m_underruns;
        // BUFE of the write parameters page governs only the media that
        // stream as that page says (CD, DVD-R, DVD-RW sequential); the
        // others link losslessly whenever the drive can.
        const MediumKind k = m_disc.kind;
        const bool pageGoverns = cd || k == MediumKind::DvdMinusR || k == MediumKind::DvdMinusRwSequential;
        const bool protectedWrite =
            m_config.underrunProtection &&
            (!pageGoverns || (m_page05[WriteParamsPage::kWriteTypeByte] & WriteParamsPage::kBufferUnderrunFree));
        if (!protectedWrite) {
            // The mark goes on m_disc, not on the booked copy, because the copy is dropped on this
            // return and the damage has to outlast the command.
            for (auto& t : m_disc.tracks)
                if (!t.closed && lba == t.NextWritable())
                    t.damaged = true;
            c.Fail(kLossOfStreaming);
            return;
        }
    }
    if (testWrite)
        return; // simulation: nothing reaches the disc
    bool stored = true;
    // With full-size sectors in the store, the whole write is encoded into one buffer and stored
    // in a single call.
    if (m_store.Stride() == CdSector::kRawBytes) {
        std::vector<uint8_t> raw(uint64_t(count) * CdSector::kRawBytes);
        for (uint32_t i = 0; i < count; ++i)
            EncodeCdBlock(blockType, static_cast<int32_t>(lba + i), c.data + uint64_t(i) * blockLength,
                          raw.data() + uint64_t(i) * CdSector::kRawBytes);
        stored = m_store.Write(lba, count, raw.data());
    } else {
        stored = m_store.Write(lba, count, c.data);
    }
    // The first write of a track after a track-at-once gap lays down its pause.
    for (const auto& t : booked.tracks)
        if (t.start == lba && t.pregap != 0 && stored)
            stored = WritePause(t);
    if (!stored) {
        c.Fail(kWriteError);
        return;
    }
    m_disc = std::move(booked);
    m_blocksWritten += count;
}

// Fills the gap before a track's start. With start 1150 and pregap 150 it writes blocks 1000 to
// 1149. Where nothing needs writing it returns true, so the caller does not take it for a failure.
bool RecorderCore::WritePause(const TrackRecord& t)
{
    // Unwritten blocks read as zeros: silence already for audio, but a data
    // track's pause is sectors of its own mode.
    if (!t.IsData() || m_store.Stride() != CdSector::kRawBytes)
        return true;
    static const uint8_t kZeros[CdSector::kMode2Bytes] = {};
    // Mode 2: form 2 sub-headers over zeros.
    uint8_t form2[CdSector::kMode2Bytes] = {};
    form2[2] = form2[6] = 0x20;
    std::vector<uint8_t> raw(uint64_t(t.pregap) * CdSector::kRawBytes);
    const uint32_t first = t.start - t.pregap;
    for (uint32_t i = 0; i < t.pregap; ++i) {
        uint8_t* sector = raw.data() + uint64_t(i) * CdSector::kRawBytes;
        if (t.dataMode == 2)
            CdSector::BuildMode2Xa(static_cast<int32_t>(first + i), form2, sector);
        else
            CdSector::BuildMode1(static_cast<int32_t>(first + i), kZeros, sector);
    }
    return m_store.Write(first, t.pregap, raw.data());
}

// Also ends a raw disc-at-once write, which has no cue sheet to say when it is complete. A
// simulated one is discarded. One that has sent only its lead-in stays open, and a cue sheet plan
// is left for WriteSessionAtOnce to finish.
void RecorderCore::SynchronizeCache(CommandContext& c)
{
    m_buffer.Drain(m_config.clock->Now());
    if (m_cue.active && m_cue.raw && m_cue.simulated) {
        m_cue = CuePlan();
    } else if (m_cue.active && m_cue.raw && !m_cue.segments.empty()) {
        SenseTriple error;
        if (!FinishCueSession(error))
            c.Fail(error);
    }
    // Flushing and saving go ahead even if finishing the session failed, so sectors already stored
    // are kept.
    if (!m_store.Flush())
        c.Fail(kWriteError);
    PersistQuietly();
}

void RecorderCore::CloseTrackSession(CommandContext& c)
{
    const uint8_t function = c.cdb[2] & 7;
    const uint16_t track = Bytes::GetBE16(c.cdb + 4);
    if (!DriveWrites(m_disc.kind)) {
        c.Fail(kIncompatibleWrite);
        return;
    }
    m_buffer.Drain(m_config.clock->Now());
    // Reports success without closing anything, in keeping with test writes that left the disc
    // unchanged.
    if (m_page05[WriteParamsPage::kWriteTypeByte] & WriteParamsPage::kTestWrite)
        return; // simulation
    const MediumKind k = m_disc.kind;
    // On these media the function code alone decides whether the disc stays open: 2 leaves it
    // appendable and 3, 5 or 6 finalize it. For the others, function 2 follows the multi-session
    // field of the write parameters page.
    const bool appendByFunction = k == MediumKind::DvdPlusR || k == MediumKind::DvdPlusRDualLayer ||
                                  k == MediumKind::BdR || k == MediumKind::BdRPseudoOverwrite;
    CloseKind kind;
    bool allowNext = true;
    switch (function) {
    case 0:
        if (!m_disc.Overwritable()) {
            c.Fail(kInvalidField);
            return;
        }
        // Overwritable media have nothing to close for function 0, so the command succeeds at
        // once.
        return;
    case 1: kind = CloseKind::Track; break;
    case 2:
        kind = CloseKind::Session;
        allowNext = appendByFunction || (m_page05[WriteParamsPage::kTrackModeByte] &
                                         WriteParamsPage::kMultiSessionMask) == WriteParamsPage::kMultiSessionOpen;
        break;
    case 3:
    case 5:
    case 6: kind = CloseKind::Finalize; break;
    default: c.Fail(kInvalidField); return;
    }
    SenseTriple error;
    if (!m_disc.Close(kind, track, allowNext, error)) {
        c.Fail(error);
        return;
    }
    PersistQuietly();
    StartImmediateOperation((c.cdb[1] & 0x01) != 0);
}

void RecorderCore::ReserveTrack(CommandContext& c)
{
    if (!DriveWrites(m_disc.kind)) {
        c.Fail(kIncompatibleWrite);
        return;
    }
    std::optional<uint32_t> at;
    uint32_t size = 0;
    // Bit 0 selects the meaning of the command block: an address in bytes 2 to 5, or a size in
    // bytes 5 to 8. The value not given stays empty or zero.
    if (c.cdb[1] & 1)
        at = Bytes::GetBE32(c.cdb + 2);
    else
        size = Bytes::GetBE32(c.cdb + 5);
    const bool cd = m_disc.Traits().family == MediumFamily::Cd;
    const uint8_t blockType = m_page05[WriteParamsPage::kDataBlockTypeByte] & WriteParamsPage::kDataBlockTypeMask;
    const uint8_t control = cd ? (m_page05[WriteParamsPage::kTrackModeByte] & WriteParamsPage::kTrackModeMask) : 0x04;
    SenseTriple error;
    // No sector data comes with this command, so the mode is judged by block type alone: 9 and
    // above give mode 2, and raw types count as mode 1.
    if (!m_disc.Reserve(size, at, control, cd && blockType >= 9 ? 2 : 1, error)) {
        c.Fail(error);
        return;
    }
    PersistQuietly();
}

void RecorderCore::Blank(CommandContext& c)
{
    if (!DriveWrites(m_disc.kind)) {
        c.Fail(kIncompatibleWrite);
        return;
    }
    bool cleared = false;
    SenseTriple error;
    if (!m_disc.Blank(c.cdb[1] & 7, cleared, error)) {
        c.Fail(error);
        return;
    }
    // The disc model decides whether the old contents go; the store is emptied only when it says
    // so.
    if (cleared && !m_store.Clear()) {
        c.Fail(kWriteError);
        return;
    }
    // A pending plan was laid out for the disc before blanking, so its addresses no longer apply.
    m_cue = CuePlan();
    PersistQuietly();
    StartImmediateOperation((c.cdb[1] & 0x10) != 0);
}

void RecorderCore::FormatUnit(CommandContext& c)
{
    if (!DriveWrites(m_disc.kind)) {
        c.Fail(kIncompatibleWrite);
        return;
    }
    // Requires a parameter list (bit 0x10) and format code 1.
    if (!(c.cdb[1] & 0x10) || (c.cdb[1] & 7) != 1) {
        c.Fail(kInvalidField);
        return;
    }
    // The list is a 4-byte header plus one 8-byte descriptor. The header's length field at bytes 2
    // and 3 must therefore be 8.
    if (c.direction != DataDirection::Out || c.dataLength < 12) {
        c.Fail(kParameterLength);
        return;
    }
    const uint8_t* p = c.data;
    if (Bytes::GetBE16(p + 2) != 8) {
        c.Fail(kInvalidParameter);
        return;
    }
    bool cleared = false;
    SenseTriple error;
    // The format type is the upper six bits of byte 8, so a byte of 0x98 gives type 0x26.
    if (!m_disc.Format(p[8] >> 2, cleared, error)) {
        c.Fail(error);
        return;
    }
    if (cleared && !m_store.Clear()) {
        c.Fail(kWriteError);
        return;
    }
    PersistQuietly();
    StartImmediateOperation((p[1] & 0x02) != 0); // FORMAT UNIT keeps Immed in its list header
}

void RecorderCore::SendDiscStructure(CommandContext& c)
{
    const uint32_t length = Bytes::GetBE16(c.cdb + 8);
    // A zero length has no data phase, so direction and size are checked only when something is to
    // be sent.
    if (length > 0 && (c.direction != DataDirection::Out || c.dataLength < length)) {
        c.Fail(kParameterLength);
        return;
    }
    if (m_disc.Traits().family != MediumFamily::Dvd && m_disc.Traits().family != MediumFamily::Bd) {
        c.Fail(kIncompatibleRead);
        return;
    }
}

} // namespace Platform
