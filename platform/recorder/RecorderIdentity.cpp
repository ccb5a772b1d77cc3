// Identity, settings and mechanism commands: INQUIRY, TEST UNIT READY,
// REQUEST SENSE, GET CONFIGURATION, GET EVENT STATUS NOTIFICATION, the mode
// pages, loading and locking, region keys, speeds and the buffer.
#include "platform/recorder/RecorderCore.h"
#include "platform/recorder/RecorderSense.h"
#include "discformat/ByteFields.h"
#include "discformat/DiscAddress.h"
#include "discformat/MmcProfiles.h"
#include "discformat/WriteParametersPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform {

using namespace Sense;

namespace {

void PutText(uint8_t* at, const std::string& text, size_t width)
{
    std::memset(at, ' ', width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

uint32_t Speed(double unit, double factor)
{
    return static_cast<uint32_t>(std::lround(unit * factor));
}

} // namespace

// ---- identity ---------------------------------------------------------------

void RecorderCore::Inquiry(CommandContext& c)
{
    const uint32_t allocation = Bytes::GetBE16(c.cdb + 3);
    if (c.cdb[1] & 1) { // vital product data
        std::vector<uint8_t> page;
        if (c.cdb[2] == 0x00) {
            page = {0x05, 0x00, 0x00, 2, 0x00, 0x80};
        } else if (c.cdb[2] == 0x80) {
            const size_t n = std::min<size_t>(m_config.serialNumber.size(), 251);
            page.assign(4 + n, 0);
            page[0] = 0x05;
            page[1] = 0x80;
            page[3] = static_cast<uint8_t>(n);
            std::memcpy(page.data() + 4, m_config.serialNumber.data(), n);
        } else {
            c.Fail(kInvalidField);
            return;
        }
        c.Reply(page, allocation);
        return;
    }
    if (c.cdb[2] != 0) {
        c.Fail(kInvalidField);
        return;
    }
    uint8_t d[96] = {};
    d[0] = 0x05; // CD/DVD device
    d[1] = 0x80; // removable
    d[2] = 0x05;
    d[3] = 0x02;
    d[4] = sizeof d - 5;
    PutText(d + 8, m_config.vendor, 8);
    PutText(d + 16, m_config.product, 16);
    PutText(d + 32, m_config.revision, 4);
    Bytes::PutBE16(d + 58, 0x0560); // version descriptor: multimedia commands 5
    c.Reply(d, sizeof d, allocation);
}

void RecorderCore::TestUnitReady(CommandContext&) {}

void RecorderCore::RequestSense(CommandContext& c)
{
    uint8_t d[18] = {0x70, 0, 0, 0, 0, 0, 0, 10};
    SenseTriple s{};
    if (m_trayOpen)
        s = kNoMediumTrayOpen;
    else if (!m_disc.Present())
        s = kNoMediumTrayClosed;
    const auto progress = OperationProgress();
    if (progress && s.key == 0) {
        s = {0x02, 0x04, 0x07};
        d[15] = 0x80;
        Bytes::PutBE16(&d[16], *progress);
    }
    d[2] = s.key;
    d[12] = s.asc;
    d[13] = s.ascq;
    c.Reply(d, sizeof d, c.cdb[4]);
}

// ---- configuration ----------------------------------------------------------

std::vector<uint16_t> RecorderCore::SupportedProfiles() const
{
    std::vector<uint16_t> p;
    if (FamilySupported(MediumFamily::Bd))
        p.insert(p.end(), {MmcProfile::BdRe, MmcProfile::BdRSequential, MmcProfile::BdRom});
    if (FamilySupported(MediumFamily::Dvd))
        p.insert(p.end(), {MmcProfile::DvdPlusRDualLayer, MmcProfile::DvdPlusR, MmcProfile::DvdPlusRw,
                           MmcProfile::DvdMinusRwSequential, MmcProfile::DvdMinusRwRestricted, MmcProfile::DvdRam,
                           MmcProfile::DvdMinusR, MmcProfile::DvdRom});
    p.insert(p.end(), {MmcProfile::CdRw, MmcProfile::CdR, MmcProfile::CdRom});
    return p;
}

std::vector<uint8_t> RecorderCore::FeatureDescriptor(uint16_t code, bool& current) const
{
    const MediumKind kind = m_trayOpen ? MediumKind::None : m_disc.kind;
    const MediumFamily family = TraitsOf(kind).family;
    const bool present = kind != MediumKind::None;
    auto writes = [&](std::initializer_list<MediumKind> kinds) {
        for (MediumKind k : kinds)
            if (DriveWrites(k))
                return true;
        return false;
    };
    auto is = [&](std::initializer_list<MediumKind> kinds) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    std::vector<uint8_t> d;
    auto make = [&](uint8_t version, bool persistent, bool cur, size_t extra) {
        d.assign(4 + extra, 0);
        Bytes::PutBE16(d.data(), code);
        d[2] = static_cast<uint8_t>((version << 2) | (persistent ? 2 : 0) | (cur ? 1 : 0));
        d[3] = static_cast<uint8_t>(extra);
        current = cur;
    };
    const bool cdWriter = writes({MediumKind::CdR, MediumKind::CdRw});
    switch (code) {
    case 0x0000: {
        const auto profiles = SupportedProfiles();
        make(0, true, true, profiles.size() * 4);
        const uint16_t cur = present ? TraitsOf(kind).profile : 0;
        for (size_t i = 0; i < profiles.size(); ++i) {
            Bytes::PutBE16(&d[4 + i * 4], profiles[i]);
            d[6 + i * 4] = profiles[i] == cur ? 1 : 0;
        }
        break;
    }
    case 0x0001: {
        static const uint8_t standard[] = {1, 2, 8, 7};
        make(2, true, true, 8);
        Bytes::PutBE32(&d[4], standard[static_cast<int>(m_config.bus)]);
        d[8] = 0x03;
        break;
    }
    case 0x0002:
        make(1, true, true, 4);
        d[4] = 0x02;
        break;
    case 0x0003:
        make(2, true, true, 4);
        d[4] = 0x29;
        break; // tray, eject, lock
    case 0x0010:
        make(0, false, present, 8);
        Bytes::PutBE32(&d[4], 2048);
        Bytes::PutBE16(&d[8], family == MediumFamily::Bd ? 32 : family == MediumFamily::Dvd ? 16 : 1);
        break;
    case 0x001D: make(0, false, family == MediumFamily::Cd, 0); break;
    case 0x001E:
        make(2, false, family == MediumFamily::Cd, 4);
        d[4] = 0x03;
        break;
    case 0x001F:
        if (!FamilySupported(MediumFamily::Dvd))
            return {};
        make(1, false, family == MediumFamily::Dvd, 4);
        d[4] = 1;
        d[6] = 1;
        break;
    case 0x0020:
        if (!writes({MediumKind::DvdRam, MediumKind::BdRe}))
            return {};
        make(0, false, is({MediumKind::DvdRam, MediumKind::BdRe}) && m_disc.formatted, 12);
        Bytes::PutBE32(&d[4], m_disc.capacity ? m_disc.capacity - 1 : 0);
        Bytes::PutBE32(&d[8], 2048);
        Bytes::PutBE16(&d[12], family == MediumFamily::Bd ? 32 : 16);
        break;
    case 0x0021:
        if (!writes({MediumKind::CdR, MediumKind::CdRw, MediumKind::DvdMinusR, MediumKind::DvdMinusRwSequential}))
            return {};
        make(1, false,
             is({MediumKind::CdR, MediumKind::CdRw, MediumKind::DvdMinusR, MediumKind::DvdMinusRwSequential}) &&
                 DriveWrites(kind),
             8);
        Bytes::PutBE16(&d[4], 0x0101); // raw and mode 1 blocks
        d[6] = 0x03;                   // underrun-free, address reservation
        d[7] = 1;
        d[8] = family == MediumFamily::Cd ? 7 : 16;
        break;
    case 0x0023:
        if (!writes({MediumKind::DvdPlusRw, MediumKind::DvdMinusRwSequential, MediumKind::DvdRam, MediumKind::BdRe,
                     MediumKind::BdR}))
            return {};
        make(1, false,
             is({MediumKind::DvdPlusRw, MediumKind::DvdMinusRwSequential, MediumKind::DvdMinusRwRestricted,
                 MediumKind::DvdRam, MediumKind::BdRe, MediumKind::BdR}) &&
                 DriveWrites(kind),
             8);
        d[4] = 0x01;
        d[8] = 0x01;
        break;
    case 0x0024:
        if (!writes({MediumKind::DvdRam, MediumKind::BdRe}))
            return {};
        make(1, false, is({MediumKind::DvdRam, MediumKind::BdRe}), 4);
        d[4] = 0x80;
        break;
    case 0x0026:
        if (!writes({MediumKind::DvdMinusRwSequential}))
            return {};
        make(0, false, kind == MediumKind::DvdMinusRwRestricted, 0);
        break;
    case 0x002A:
        if (!FamilySupported(MediumFamily::Dvd))
            return {};
        make(1, false, kind == MediumKind::DvdPlusRw, 4);
        d[4] = DriveWrites(MediumKind::DvdPlusRw) ? 1 : 0;
        d[5] = 0x01;
        break;
    case 0x002B:
        if (!FamilySupported(MediumFamily::Dvd))
            return {};
        make(0, false, kind == MediumKind::DvdPlusR, 4);
        d[4] = DriveWrites(MediumKind::DvdPlusR) ? 1 : 0;
        break;
    case 0x002D:
        if (!cdWriter)
            return {};
        make(2, false, is({MediumKind::CdR, MediumKind::CdRw}), 4);
        d[4] = static_cast<uint8_t>((m_config.underrunProtection ? 0x40 : 0) | (m_config.testWrite ? 0x04 : 0) |
                                    (DriveWrites(MediumKind::CdRw) ? 0x02 : 0));
        Bytes::PutBE16(&d[6], 0x0101);
        break;
    case 0x002E:
        if (!cdWriter)
            return {};
        make(0, false, is({MediumKind::CdR, MediumKind::CdRw}), 4);
        d[4] = static_cast<uint8_t>((m_config.underrunProtection ? 0x40 : 0) | 0x20 | 0x10 | 0x08 |
                                    (m_config.testWrite ? 0x04 : 0) | (DriveWrites(MediumKind::CdRw) ? 0x02 : 0) |
                                    (m_config.cdTextWrite ? 0x01 : 0));
        Bytes::PutBE24(&d[5], 0x010000);
        break;
    case 0x002F:
        if (!writes({MediumKind::DvdMinusR, MediumKind::DvdMinusRwSequential}))
            return {};
        make(2, false, is({MediumKind::DvdMinusR, MediumKind::DvdMinusRwSequential}), 4);
        d[4] = static_cast<uint8_t>((m_config.underrunProtection ? 0x40 : 0) | (m_config.testWrite ? 0x04 : 0) |
                                    (DriveWrites(MediumKind::DvdMinusRwSequential) ? 0x02 : 0));
        break;
    case 0x0038:
        if (!writes({MediumKind::BdR}))
            return {};
        make(0, false, kind == MediumKind::BdRPseudoOverwrite, 4);
        break;
    case 0x003B:
        if (!FamilySupported(MediumFamily::Dvd))
            return {};
        make(0, false, kind == MediumKind::DvdPlusRDualLayer, 4);
        d[4] = DriveWrites(MediumKind::DvdPlusRDualLayer) ? 1 : 0;
        break;
    case 0x0040:
        if (!FamilySupported(MediumFamily::Bd))
            return {};
        make(0, false, family == MediumFamily::Bd, 28);
        d[9] = 0x06;  // BD-RE class 0, versions 1 and 2
        d[17] = 0x02; // BD-R class 0, version 1
        d[25] = 0x02; // BD-ROM class 0, version 1
        break;
    case 0x0041:
        if (!writes({MediumKind::BdR, MediumKind::BdRe}))
            return {};
        make(0, false, is({MediumKind::BdR, MediumKind::BdRPseudoOverwrite, MediumKind::BdRe}), 24);
        d[9] = DriveWrites(MediumKind::BdRe) ? 0x06 : 0;
        d[17] = DriveWrites(MediumKind::BdR) ? 0x02 : 0;
        break;
    case 0x0100: make(0, true, true, 0); break;
    case 0x0105: make(0, true, true, 4); break;
    case 0x0106:
        if (!FamilySupported(MediumFamily::Dvd))
            return {};
        make(0, false, family == MediumFamily::Dvd, 4);
        d[7] = 1;
        break;
    case 0x0107:
        make(3, false, true, 4);
        d[4] = 0x0F;
        break;
    case 0x0108: {
        const size_t n = (m_config.serialNumber.size() + 3) / 4 * 4;
        make(0, true, true, n);
        PutText(&d[4], m_config.serialNumber, n);
        break;
    }
    case 0x010C:
        make(0, true, true, 16);
        std::memcpy(&d[4], "20260101120000", 14);
        break;
    default: return {};
    }
    return d;
}

void RecorderCore::GetConfiguration(CommandContext& c)
{
    static const uint16_t kFeatures[] = {0x0000, 0x0001, 0x0002, 0x0003, 0x0010, 0x001D, 0x001E, 0x001F, 0x0020, 0x0021,
                                         0x0023, 0x0024, 0x0026, 0x002A, 0x002B, 0x002D, 0x002E, 0x002F, 0x0038, 0x003B,
                                         0x0040, 0x0041, 0x0100, 0x0105, 0x0106, 0x0107, 0x0108, 0x010C};
    const uint8_t rt = c.cdb[1] & 3;
    const uint16_t start = Bytes::GetBE16(c.cdb + 2);
    if (rt == 3) {
        c.Fail(kInvalidField);
        return;
    }
    std::vector<uint8_t> out(8, 0);
    const bool present = m_disc.Present() && !m_trayOpen;
    Bytes::PutBE16(&out[6], present ? m_disc.Traits().profile : 0);
    for (uint16_t code : kFeatures) {
        if (rt == 2 ? code != start : code < start)
            continue;
        bool current = false;
        auto d = FeatureDescriptor(code, current);
        if (d.empty() || (rt == 1 && !current))
            continue;
        out.insert(out.end(), d.begin(), d.end());
    }
    Bytes::PutBE32(out.data(), static_cast<uint32_t>(out.size() - 4));
    c.Reply(out, Bytes::GetBE16(c.cdb + 7));
}

void RecorderCore::GetEventStatus(CommandContext& c)
{
    if (!(c.cdb[1] & 1)) { // only polled operation
        c.Fail(kInvalidField);
        return;
    }
    const uint8_t request = c.cdb[4];
    const uint8_t supported = 0x52; // operational change, media, device busy
    std::vector<uint8_t> out(4, 0);
    out[3] = supported;
    if (request & 0x10) {
        out[2] = 4;
        const bool present = m_disc.Present() && !m_trayOpen;
        out.insert(out.end(), {static_cast<uint8_t>(m_mediaEvent),
                               static_cast<uint8_t>((m_trayOpen ? 1 : 0) | (present ? 2 : 0)), 0, 0});
        m_mediaEvent = 0;
    } else if (request & 0x02) {
        out[2] = 1;
        out.insert(out.end(), {0, 0, 0, 0});
    } else if (request & 0x40) {
        out[2] = 6;
        out.insert(out.end(), {0, 0, 0, 0});
    } else {
        out[2] = 0x80; // no event of the asked classes
    }
    Bytes::PutBE16(out.data(), static_cast<uint32_t>(out.size() - 2));
    c.Reply(out, Bytes::GetBE16(c.cdb + 7));
}

// ---- mode pages ---------------------------------------------------------------

std::array<uint8_t, WriteParamsPage::kPageBytes> RecorderCore::DefaultWriteParameters() const
{
    using namespace WriteParamsPage;
    std::array<uint8_t, kPageBytes> p{};
    p[0] = kPageCode;
    p[1] = kPageBytes - 2;
    const bool cd = m_disc.Traits().family == MediumFamily::Cd || !m_disc.Present();
    p[kWriteTypeByte] = static_cast<uint8_t>((m_config.underrunProtection ? kBufferUnderrunFree : 0) |
                                             (cd ? TrackAtOnce : Incremental));
    p[kTrackModeByte] = 0x04; // data track, uninterrupted
    p[kDataBlockTypeByte] = kDataBlockMode1;
    Bytes::PutBE16(&p[kAudioPauseLength], DiscAddress::kPregapSectors);
    return p;
}

void RecorderCore::ResetWriteParameters()
{
    m_page05 = DefaultWriteParameters();
}

MediumFamily RecorderCore::SpeedFamily() const
{
    const MediumFamily f = m_disc.Traits().family;
    return f == MediumFamily::None ? MediumFamily::Cd : f;
}

uint32_t RecorderCore::MaxReadSpeed() const
{
    if (m_config.maxReadSpeedKBs)
        return m_config.maxReadSpeedKBs;
    switch (SpeedFamily()) {
    case MediumFamily::Dvd: return Speed(1385, 16);
    case MediumFamily::Bd: return Speed(4495.5, 12);
    default: return Speed(176.4, 48);
    }
}

std::vector<uint32_t> RecorderCore::WriteSpeeds() const
{
    std::vector<uint32_t> s;
    switch (SpeedFamily()) {
    case MediumFamily::Dvd:
        for (double x : {16.0, 12.0, 8.0, 6.0, 4.0, 2.4})
            s.push_back(Speed(1385, x));
        break;
    case MediumFamily::Bd:
        for (double x : {12.0, 8.0, 6.0, 4.0, 2.0})
            s.push_back(Speed(4495.5, x));
        break;
    default:
        for (double x : {48.0, 40.0, 32.0, 24.0, 16.0, 10.0, 8.0, 4.0})
            s.push_back(Speed(176.4, x));
        break;
    }
    if (m_config.maxWriteSpeedKBs) {
        std::erase_if(s, [&](uint32_t v) { return uint64_t(v) > uint64_t(m_config.maxWriteSpeedKBs) + 2; });
        if (s.empty())
            s.push_back(m_config.maxWriteSpeedKBs);
    }
    if (m_disc.Present() && !DriveWrites(m_disc.kind))
        s.clear();
    return s;
}

uint32_t RecorderCore::MaxWriteSpeed() const
{
    const auto s = WriteSpeeds();
    return s.empty() ? 0 : s.front();
}

std::vector<uint8_t> RecorderCore::CapabilitiesPage() const
{
    const auto speeds = WriteSpeeds();
    std::vector<uint8_t> p(32 + speeds.size() * 4, 0);
    p[0] = 0x2A;
    p[1] = static_cast<uint8_t>(p.size() - 2);
    const bool dvd = FamilySupported(MediumFamily::Dvd);
    p[2] = static_cast<uint8_t>(0x07 | (dvd ? 0x38 : 0));
    uint8_t w = 0;
    if (DriveWrites(MediumKind::CdR))
        w |= 0x01;
    if (DriveWrites(MediumKind::CdRw))
        w |= 0x02;
    if (m_config.testWrite)
        w |= 0x04;
    if (DriveWrites(MediumKind::DvdMinusR) || DriveWrites(MediumKind::DvdMinusRwSequential))
        w |= 0x10;
    if (DriveWrites(MediumKind::DvdRam))
        w |= 0x20;
    p[3] = w;
    p[4] = static_cast<uint8_t>((m_config.underrunProtection ? 0x80 : 0) | 0x40 | 0x30 | 0x01);
    p[5] = 0x73;                                                             // CD-DA, accurate stream, R-W, ISRC, MCN
    p[6] = static_cast<uint8_t>(0x20 | 0x08 | 0x01 | (m_locked ? 0x02 : 0)); // tray, eject, lock
    p[7] = 0x03;
    Bytes::PutBE16(&p[8], MaxReadSpeed());
    Bytes::PutBE16(&p[10], 256);
    Bytes::PutBE16(&p[12], m_config.bufferBytes / 1024);
    Bytes::PutBE16(&p[14], m_readSpeed ? m_readSpeed : MaxReadSpeed());
    Bytes::PutBE16(&p[18], speeds.empty() ? 0 : speeds.front());
    Bytes::PutBE16(&p[20], m_writeSpeed);
    Bytes::PutBE16(&p[28], m_writeSpeed);
    Bytes::PutBE16(&p[30], static_cast<uint32_t>(speeds.size()));
    for (size_t i = 0; i < speeds.size(); ++i)
        Bytes::PutBE16(&p[32 + i * 4 + 2], speeds[i]);
    return p;
}

void RecorderCore::ModeSense(CommandContext& c)
{
    const uint8_t control = c.cdb[2] >> 6;
    const uint8_t code = c.cdb[2] & 0x3F;
    if (control == 3) {
        c.Fail(kSavingNotSupported);
        return;
    }
    auto pageOf = [&](uint8_t which) -> std::vector<uint8_t> {
        std::vector<uint8_t> p;
        if (which == 0x01)
            p.assign(m_page01.begin(), m_page01.end());
        else if (which == 0x05)
            p.assign(m_page05.begin(), m_page05.end());
        else if (which == 0x2A)
            p = CapabilitiesPage();
        if (control == 1 && !p.empty()) { // changeable bits
            std::fill(p.begin() + 2, p.end(), which == 0x2A ? 0x00 : 0xFF);
        } else if (control == 2 && which == 0x05) {
            const auto defaults = DefaultWriteParameters();
            p.assign(defaults.begin(), defaults.end());
        }
        return p;
    };
    std::vector<uint8_t> out(8, 0);
    if (code == 0x3F) {
        for (uint8_t which : {0x01, 0x05, 0x2A}) {
            auto p = pageOf(which);
            out.insert(out.end(), p.begin(), p.end());
        }
    } else {
        auto p = pageOf(code);
        if (p.empty()) {
            c.Fail(kInvalidField);
            return;
        }
        out.insert(out.end(), p.begin(), p.end());
    }
    Bytes::PutBE16(out.data(), static_cast<uint32_t>(out.size() - 2));
    c.Reply(out, Bytes::GetBE16(c.cdb + 7));
}

void RecorderCore::ModeSelect(CommandContext& c)
{
    const uint32_t length = Bytes::GetBE16(c.cdb + 7);
    if (length == 0)
        return;
    if (c.direction != DataDirection::Out || c.dataLength < length || length < 8) {
        c.Fail(kParameterLength);
        return;
    }
    const uint8_t* d = c.data;
    size_t at = 8 + Bytes::GetBE16(d + 6);
    std::array<uint8_t, 12> p01 = m_page01;
    auto p05 = m_page05;
    while (at + 2 <= length) {
        const uint8_t code = d[at] & 0x3F;
        const size_t pageLength = d[at + 1] + 2u;
        if (at + pageLength > length) {
            c.Fail(kParameterLength);
            return;
        }
        const uint8_t* p = d + at;
        if (code == 0x01 && pageLength == 12) {
            std::copy(p + 2, p + 12, p01.begin() + 2);
        } else if (code == WriteParamsPage::kPageCode &&
                   (pageLength == 52 || pageLength == WriteParamsPage::kPageBytes)) {
            const uint8_t writeType = WriteParamsPage::WriteTypeOf(p);
            const uint8_t blockType = p[WriteParamsPage::kDataBlockTypeByte] & WriteParamsPage::kDataBlockTypeMask;
            const MediumFamily family = m_disc.Present() ? m_disc.Traits().family : MediumFamily::Cd;
            const bool cd = family == MediumFamily::Cd;
            const bool plusOrBd = m_disc.kind == MediumKind::DvdPlusR || m_disc.kind == MediumKind::DvdPlusRw ||
                                  m_disc.kind == MediumKind::DvdPlusRDualLayer || family == MediumFamily::Bd;
            const bool blockOk = blockType <= 3 || (blockType >= 8 && blockType <= 13);
            const bool testOk = !(p[WriteParamsPage::kWriteTypeByte] & WriteParamsPage::kTestWrite) ||
                                (m_config.testWrite && !plusOrBd);
            if (writeType > 3 || (writeType == 3 && (!cd || blockType > 3)) || !blockOk || !testOk) {
                c.Fail(kInvalidParameter);
                return;
            }
            std::copy(p + 2, p + pageLength, p05.begin() + 2);
        } else {
            c.Fail(kInvalidParameter);
            return;
        }
        at += pageLength;
    }
    m_page01 = p01;
    m_page05 = p05;
}

// ---- mechanism -------------------------------------------------------------------

void RecorderCore::StartStopUnit(CommandContext& c)
{
    const uint8_t b = c.cdb[4];
    if (b & 0xF0)
        return; // power conditions: nothing to change
    if (!(b & 0x02))
        return;     // spin up or down only
    if (b & 0x01) { // load
        if (m_trayOpen) {
            m_trayOpen = false;
            m_disc.ejected = false;
            if (m_disc.Present()) {
                m_unitAttention = true;
                m_mediaEvent = 2;
            }
        }
        return;
    }
    if (m_locked) {
        c.Fail(kRemovalPrevented);
        return;
    }
    m_disc.ejected = true;
    PersistQuietly();
    if (!m_trayOpen)
        m_mediaEvent = m_disc.Present() ? 3 : 0;
    m_trayOpen = true;
}

void RecorderCore::PreventAllow(CommandContext& c)
{
    m_locked = (c.cdb[4] & 3) != 0;
}

void RecorderCore::MechanismStatus(CommandContext& c)
{
    uint8_t d[8] = {};
    d[1] = m_trayOpen ? 0x10 : 0x00;
    c.Reply(d, sizeof d, Bytes::GetBE16(c.cdb + 8));
}

void RecorderCore::ReportKey(CommandContext& c)
{
    const uint8_t format = c.cdb[10] & 0x3F;
    if (format != 0x08) {
        c.Fail(kInvalidField);
        return;
    }
    uint8_t d[8] = {0, 6};
    d[4] = static_cast<uint8_t>((m_regionMask != 0xFF ? 0x40 : 0) | (4 << 3) | (m_regionChangesLeft & 7));
    d[5] = m_regionMask;
    d[6] = 1; // region playback control scheme 2
    c.Reply(d, sizeof d, Bytes::GetBE16(c.cdb + 8));
}

void RecorderCore::SendKey(CommandContext& c)
{
    const uint8_t format = c.cdb[10] & 0x3F;
    const uint32_t length = Bytes::GetBE16(c.cdb + 8);
    if (format != 0x06) {
        c.Fail(kInvalidField);
        return;
    }
    if (c.direction != DataDirection::Out || length < 8 || c.dataLength < 8) {
        c.Fail(kParameterLength);
        return;
    }
    const uint8_t mask = c.data[4];
    const uint8_t cleared = static_cast<uint8_t>(~mask);
    if (cleared == 0 || (cleared & (cleared - 1)) != 0) {
        c.Fail(kInvalidParameter);
        return;
    }
    if (mask == m_regionMask)
        return;
    if (m_regionChangesLeft == 0) {
        c.Fail(kRegionChangesUsed);
        return;
    }
    m_regionMask = mask;
    --m_regionChangesLeft;
}

// ---- speeds and buffer ---------------------------------------------------------------

// The fastest supported write speed not above the request (the slowest
// when all are faster); the buffer drains at it.
void RecorderCore::ChooseWriteSpeed(uint32_t requested)
{
    const auto speeds = WriteSpeeds();
    if (speeds.empty())
        return;
    m_writeSpeed = speeds.back();
    for (uint32_t s : speeds)
        if (s <= uint64_t(requested) + 2) {
            m_writeSpeed = s;
            break;
        }
    m_buffer.SetSpeed(m_writeSpeed, m_config.clock->Now());
}

void RecorderCore::SetCdSpeed(CommandContext& c)
{
    const uint32_t read = Bytes::GetBE16(c.cdb + 2);
    const uint32_t write = Bytes::GetBE16(c.cdb + 4);
    m_readSpeed = std::min(read == 0xFFFF ? MaxReadSpeed() : read, MaxReadSpeed());
    if (m_readSpeed < 176)
        m_readSpeed = 176;
    ChooseWriteSpeed(static_cast<uint32_t>(std::min<uint64_t>(write, UINT32_MAX)));
}

void RecorderCore::SetStreaming(CommandContext& c)
{
    const uint32_t length = Bytes::GetBE16(c.cdb + 9);
    if (c.cdb[8] != 0) {
        c.Fail(kInvalidField);
        return;
    }
    if (length < 28 || c.direction != DataDirection::Out || c.dataLength < 28) {
        c.Fail(kParameterLength);
        return;
    }
    const uint8_t* d = c.data;
    if (d[0] & 0x04) { // restore defaults
        m_readSpeed = MaxReadSpeed();
        m_writeSpeed = MaxWriteSpeed();
        m_buffer.SetSpeed(std::max<uint32_t>(m_writeSpeed, 1), m_config.clock->Now());
        return;
    }
    const uint32_t readTime = Bytes::GetBE32(d + 16), writeTime = Bytes::GetBE32(d + 24);
    if (readTime == 0 || writeTime == 0) {
        c.Fail(kInvalidParameter);
        return;
    }
    const uint64_t read = uint64_t(Bytes::GetBE32(d + 12)) * 1000 / readTime;
    const uint64_t write = uint64_t(Bytes::GetBE32(d + 20)) * 1000 / writeTime;
    m_readSpeed = static_cast<uint32_t>(std::min<uint64_t>(read, MaxReadSpeed()));
    ChooseWriteSpeed(static_cast<uint32_t>(std::min<uint64_t>(write, UINT32_MAX)));
}

void RecorderCore::GetPerformance(CommandContext& c)
{
    const uint8_t type = c.cdb[10];
    const uint32_t maxDescriptors = Bytes::GetBE16(c.cdb + 8);
    std::vector<uint8_t> out(8, 0);
    const uint32_t last = m_disc.capacity ? m_disc.capacity - 1 : 0;
    if (type == 0x03) {
        for (uint32_t s : WriteSpeeds()) {
            if ((out.size() - 8) / 16 >= maxDescriptors)
                break;
            uint8_t d[16] = {};
            Bytes::PutBE32(d + 4, last);
            Bytes::PutBE32(d + 8, MaxReadSpeed());
            Bytes::PutBE32(d + 12, s);
            out.insert(out.end(), d, d + 16);
        }
    } else if (type == 0x00) {
        const bool write = (c.cdb[1] & 0x04) != 0;
        out[4] = write ? 0x02 : 0x00;
        if (maxDescriptors > 0) {
            const uint32_t speed = write ? m_writeSpeed : (m_readSpeed ? m_readSpeed : MaxReadSpeed());
            uint8_t d[16] = {};
            Bytes::PutBE32(d + 4, speed);
            Bytes::PutBE32(d + 8, last);
            Bytes::PutBE32(d + 12, speed);
            out.insert(out.end(), d, d + 16);
        }
    } else {
        c.Fail(kInvalidField);
        return;
    }
    Bytes::PutBE32(out.data(), static_cast<uint32_t>(out.size() - 4));
    c.Reply(out, c.dataLength);
}

void RecorderCore::ReadBufferCapacity(CommandContext& c)
{
    uint8_t d[12] = {0, 10};
    const uint32_t fill = m_buffer.Fill(m_config.clock->Now());
    const uint32_t capacity = m_buffer.Capacity();
    if (c.cdb[1] & 1) { // in blocks
        d[3] = 1;
        Bytes::PutBE32(d + 8, (capacity - fill) / 2048);
    } else {
        Bytes::PutBE32(d + 4, capacity);
        Bytes::PutBE32(d + 8, capacity - fill);
    }
    c.Reply(d, sizeof d, Bytes::GetBE16(c.cdb + 7));
}

} // namespace Platform
