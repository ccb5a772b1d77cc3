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
#include <iterator>

namespace Platform {

using namespace Sense;

namespace {

// Fills a fixed-width text field: shorter text is padded with spaces, longer text is cut, and no
// terminator is written. The caller must have width bytes at the target.
void PutText(uint8_t* at, const std::string& text, size_t width)
{
    std::memset(at, ' ', width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

// Turns a speed factor into whole kB/s, rounded to nearest: 176.4 x 48 = 8467.2 gives 8467, and
// 1385 x 2.4 gives 3324.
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
            // The list of supported pages: two entries follow, this page itself and the serial
            // number page 0x80. A page added below must be entered here and the count raised.
            page = {0x05, 0x00, 0x00, 2, 0x00, 0x80};
        } else if (c.cdb[2] == 0x80) {
            // The length field is a single byte; the cap of 251 also keeps the whole page, with
            // its 4-byte header, within 255 bytes.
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
    // A page code has a meaning only together with the vital product data bit, so a nonzero one is
    // refused here.
    if (c.cdb[2] != 0) {
        c.Fail(kInvalidField);
        return;
    }
    uint8_t d[96] = {};
    d[0] = 0x05; // CD/DVD device
    d[1] = 0x80; // removable
    d[2] = 0x05;
    d[3] = 0x02;
    // The additional length counts the bytes after this one: 96 - 5 = 91.
    d[4] = sizeof d - 5;
    PutText(d + 8, m_config.vendor, 8);
    PutText(d + 16, m_config.product, 16);
    PutText(d + 32, m_config.revision, 4);
    Bytes::PutBE16(d + 58, 0x0560); // version descriptor: multimedia commands 5
    c.Reply(d, sizeof d, allocation);
}

// Makes no check of its own and leaves the command context untouched.
void RecorderCore::TestUnitReady(CommandContext&) {}

// Builds the sense data from the present state of tray, disc and running operation, not from a
// stored error. With a disc loaded and nothing running, key, code and qualifier stay zero.
void RecorderCore::RequestSense(CommandContext& c)
{
    // 0x70 marks a current error in fixed format. Byte 7 gives the 10 bytes that follow it, which
    // makes 18 in all.
    uint8_t d[18] = {0x70, 0, 0, 0, 0, 0, 0, 10};
    SenseTriple s{};
    if (m_trayOpen)
        s = kNoMediumTrayOpen;
    else if (!m_disc.Present())
        s = kNoMediumTrayClosed;
    const auto progress = OperationProgress();
    // A missing disc takes precedence: progress is reported only while no other sense key has been
    // set.
    if (progress && s.key == 0) {
        s = {0x02, 0x04, 0x07};
        // This bit declares the two bytes after it valid; without it a host would ignore the
        // progress value.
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
    // The order here is the order in which the profile list feature shows them. The CD profiles do
    // not depend on the configuration.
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

namespace {

using KindSet = uint32_t;

// Each kind takes the bit of its enumerator value, so a set has room for values 0 to 31. Being
// constexpr, it lets the feature table be written in terms of kinds.
constexpr KindSet Kinds(std::initializer_list<MediumKind> kinds)
{
    KindSet set = 0;
    for (MediumKind kind : kinds)
        set |= KindSet(1) << static_cast<unsigned>(kind);
    return set;
}

constexpr bool In(KindSet set, MediumKind kind)
{
    return (set >> static_cast<unsigned>(kind)) & 1;
}

// What a feature's descriptor is made from: the disc in the tray and what
// the drive reads and writes.
struct FeatureContext {
    MediumKind kind;
    MediumFamily family;
    KindSet written; // kinds the drive writes
    bool dvd, bd;    // families the drive reads
    // These references are not owned. The context must not outlive the configuration, the disc or
    // the profile list it was built from.
    const RecorderConfig& config;
    const Disc& disc;
    const std::vector<uint16_t>& profiles;
};

// When the drive lists a feature at all.
enum class Listed : uint8_t { Always, DvdDrive, BdDrive, Writes };
// When a listed feature is current.
enum class Current : uint8_t { Always, Present, CdDisc, DvdDisc, BdDisc, Kind, KindWritten, KindFormatted };

// One row decides three things: listed and writes tell whether the drive has the feature, current
// and kinds tell whether it applies to the loaded disc, and size and fill make the body. A set
// that its rule doesn't use is left 0.
struct FeatureRow {
    uint16_t code;
    uint8_t version;
    bool persistent;
    Listed listed;
    KindSet writes; // Listed::Writes: one of these kinds
    Current current;
    KindSet kinds; // Current::Kind*: the disc is one of these
    // The bytes after the header, and what they hold (none: zeros).
    size_t (*size)(const FeatureContext&);
    // Gets a zeroed body of exactly the length size returned, starting after the 4-byte header, so
    // it needs to set just the nonzero bytes. fill may be null; size may not, since it is called
    // without a test.
    void (*fill)(const FeatureContext&, uint8_t* body);
};

// Gives a body of constant length the same function pointer type as a computed one; a lambda
// without captures converts to it.
template <size_t N>
constexpr size_t (*Fixed)(const FeatureContext&) = [](const FeatureContext&) { return N; };

uint8_t Flag(bool on, uint8_t bit)
{
    return on ? bit : 0;
}

constexpr KindSet kCdWrite = Kinds({MediumKind::CdR, MediumKind::CdRw});
constexpr KindSet kRandomWrite = Kinds({MediumKind::DvdRam, MediumKind::BdRe});
constexpr KindSet kIncremental =
    Kinds({MediumKind::CdR, MediumKind::CdRw, MediumKind::DvdMinusR, MediumKind::DvdMinusRwSequential});
constexpr KindSet kDvdMinusWrite = Kinds({MediumKind::DvdMinusR, MediumKind::DvdMinusRwSequential});

// The features in the order GET CONFIGURATION lists them.
const FeatureRow kFeatures[] = {
    {0x0000, 0, true, Listed::Always, 0, Current::Always, 0,
     [](const FeatureContext& c) { return c.profiles.size() * 4; },
     [](const FeatureContext& c, uint8_t* d) {
         // With no disc, cur is 0 and no profile is marked current.
         const uint16_t cur = c.kind != MediumKind::None ? TraitsOf(c.kind).profile : 0;
         for (size_t i = 0; i < c.profiles.size(); ++i) {
             Bytes::PutBE16(&d[i * 4], c.profiles[i]);
             // Each profile entry takes four bytes: a 16-bit number, the current flag in the
             // third, and a reserved byte.
             d[2 + i * 4] = c.profiles[i] == cur ? 1 : 0;
         }
     }},
    {0x0001, 2, true, Listed::Always, 0, Current::Always, 0, Fixed<8>,
     [](const FeatureContext& c, uint8_t* d) {
         // Indexed by the configured bus, so the order of that enumeration and this table belong
         // together, and the value must lie between 0 and 3.
         static const uint8_t standard[] = {1, 2, 8, 7};
         Bytes::PutBE32(&d[0], standard[static_cast<int>(c.config.bus)]);
         d[4] = 0x03;
     }},
    {0x0002, 1, true, Listed::Always, 0, Current::Always, 0, Fixed<4>,
     [](const FeatureContext&, uint8_t* d) { d[0] = 0x02; }},
    // tray, eject, lock
    {0x0003, 2, true, Listed::Always, 0, Current::Always, 0, Fixed<4>,
     [](const FeatureContext&, uint8_t* d) { d[0] = 0x29; }},
    {0x0010, 0, false, Listed::Always, 0, Current::Present, 0, Fixed<8>,
     [](const FeatureContext& c, uint8_t* d) {
         Bytes::PutBE32(&d[0], 2048);
         // Blocks per unit that is read as a whole: an error correction block is 32 sectors on BD
         // and 16 on DVD, while CD sectors stand alone.
         Bytes::PutBE16(&d[4], c.family == MediumFamily::Bd ? 32 : c.family == MediumFamily::Dvd ? 16 : 1);
     }},
    {0x001D, 0, false, Listed::Always, 0, Current::CdDisc, 0, Fixed<0>, nullptr},
    {0x001E, 2, false, Listed::Always, 0, Current::CdDisc, 0, Fixed<4>,
     [](const FeatureContext&, uint8_t* d) { d[0] = 0x03; }},
    {0x001F, 1, false, Listed::DvdDrive, 0, Current::DvdDisc, 0, Fixed<4>,
     [](const FeatureContext&, uint8_t* d) {
         d[0] = 1;
         d[2] = 1;
     }},
    {0x0020, 0, false, Listed::Writes, kRandomWrite, Current::KindFormatted, kRandomWrite, Fixed<12>,
     [](const FeatureContext& c, uint8_t* d) {
         // The field holds the last address, not the count. A capacity of 0 is kept at 0, because
         // subtracting 1 would wrap to 0xFFFFFFFF.
         Bytes::PutBE32(&d[0], c.disc.capacity ? c.disc.capacity - 1 : 0);
         Bytes::PutBE32(&d[4], 2048);
         Bytes::PutBE16(&d[8], c.family == MediumFamily::Bd ? 32 : 16);
     }},
    {0x0021, 1, false, Listed::Writes, kIncremental, Current::KindWritten, kIncremental, Fixed<8>,
     [](const FeatureContext& c, uint8_t* d) {
         Bytes::PutBE16(&d[0], 0x0101); // raw and mode 1 blocks
         d[2] = 0x03;                   // underrun-free, address reservation
         // One link size is listed, and it follows in the next byte.
         d[3] = 1;
         d[4] = c.family == MediumFamily::Cd ? 7 : 16;
     }},
    {0x0023, 1, false, Listed::Writes,
     Kinds({MediumKind::DvdPlusRw, MediumKind::DvdMinusRwSequential, MediumKind::DvdRam, MediumKind::BdRe,
            MediumKind::BdR}),
     Current::KindWritten,
     Kinds({MediumKind::DvdPlusRw, MediumKind::DvdMinusRwSequential, MediumKind::DvdMinusRwRestricted,
            MediumKind::DvdRam, MediumKind::BdRe, MediumKind::BdR}),
     Fixed<8>,
     [](const FeatureContext&, uint8_t* d) {
         d[0] = 0x01;
         d[4] = 0x01;
     }},
    {0x0024, 1, false, Listed::Writes, kRandomWrite, Current::Kind, kRandomWrite, Fixed<4>,
     [](const FeatureContext&, uint8_t* d) { d[0] = 0x80; }},
    {0x0026, 0, false, Listed::Writes, Kinds({MediumKind::DvdMinusRwSequential}), Current::Kind,
     Kinds({MediumKind::DvdMinusRwRestricted}), Fixed<0>, nullptr},
    {0x002A, 1, false, Listed::DvdDrive, 0, Current::Kind, Kinds({MediumKind::DvdPlusRw}), Fixed<4>,
     [](const FeatureContext& c, uint8_t* d) {
         // The row is listed for a drive that merely reads DVD, so this bit tells the host whether
         // it can also write the medium.
         d[0] = In(c.written, MediumKind::DvdPlusRw) ? 1 : 0;
         d[1] = 0x01;
     }},
    {0x002B, 0, false, Listed::DvdDrive, 0, Current::Kind, Kinds({MediumKind::DvdPlusR}), Fixed<4>,
     [](const FeatureContext& c, uint8_t* d) { d[0] = In(c.written, MediumKind::DvdPlusR) ? 1 : 0; }},
    {0x002D, 2, false, Listed::Writes, kCdWrite, Current::Kind, kCdWrite, Fixed<4>,
     [](const FeatureContext& c, uint8_t* d) {
         // The optional abilities follow the configuration, so the host is not offered a test
         // write or underrun protection that the drive is set up without.
         d[0] = static_cast<uint8_t>(Flag(c.config.underrunProtection, 0x40) | Flag(c.config.testWrite, 0x04) |
                                     Flag(In(c.written, MediumKind::CdRw), 0x02));
         Bytes::PutBE16(&d[2], 0x0101);
     }},
    {0x002E, 0, false, Listed::Writes, kCdWrite, Current::Kind, kCdWrite, Fixed<4>,
     [](const FeatureContext& c, uint8_t* d) {
         d[0] = static_cast<uint8_t>(Flag(c.config.underrunProtection, 0x40) | 0x20 | 0x10 | 0x08 |
                                     Flag(c.config.testWrite, 0x04) | Flag(In(c.written, MediumKind::CdRw), 0x02) |
                                     Flag(c.config.cdTextWrite, 0x01));
         Bytes::PutBE24(&d[1], 0x010000);
     }},
    {0x002F, 2, false, Listed::Writes, kDvdMinusWrite, Current::Kind, kDvdMinusWrite, Fixed<4>,
     [](const FeatureContext& c, uint8_t* d) {
         d[0] = static_cast<uint8_t>(Flag(c.config.underrunProtection, 0x40) | Flag(c.config.testWrite, 0x04) |
                                     Flag(In(c.written, MediumKind::DvdMinusRwSequential), 0x02));
     }},
    {0x0038, 0, false, Listed::Writes, Kinds({MediumKind::BdR}), Current::Kind, Kinds({MediumKind::BdRPseudoOverwrite}),
     Fixed<4>, nullptr},
    {0x003B, 0, false, Listed::DvdDrive, 0, Current::Kind, Kinds({MediumKind::DvdPlusRDualLayer}), Fixed<4>,
     [](const FeatureContext& c, uint8_t* d) { d[0] = In(c.written, MediumKind::DvdPlusRDualLayer) ? 1 : 0; }},
    {0x0040, 0, false, Listed::BdDrive, 0, Current::BdDisc, 0, Fixed<28>,
     [](const FeatureContext&, uint8_t* d) {
         // Offsets count from the body, not from the descriptor: d[5] here is byte 9 of the whole
         // feature.
         d[5] = 0x06;  // BD-RE class 0, versions 1 and 2
         d[13] = 0x02; // BD-R class 0, version 1
         d[21] = 0x02; // BD-ROM class 0, version 1
     }},
    {0x0041, 0, false, Listed::Writes, Kinds({MediumKind::BdR, MediumKind::BdRe}), Current::Kind,
     Kinds({MediumKind::BdR, MediumKind::BdRPseudoOverwrite, MediumKind::BdRe}), Fixed<24>,
     [](const FeatureContext& c, uint8_t* d) {
         // A drive may write just one of the two media and still list this feature, so each class
         // bitmap is filled on its own.
         d[5] = In(c.written, MediumKind::BdRe) ? 0x06 : 0;
         d[13] = In(c.written, MediumKind::BdR) ? 0x02 : 0;
     }},
    {0x0100, 0, true, Listed::Always, 0, Current::Always, 0, Fixed<0>, nullptr},
    {0x0105, 0, true, Listed::Always, 0, Current::Always, 0, Fixed<4>, nullptr},
    {0x0106, 0, false, Listed::DvdDrive, 0, Current::DvdDisc, 0, Fixed<4>,
     [](const FeatureContext&, uint8_t* d) { d[3] = 1; }},
    {0x0107, 3, false, Listed::Always, 0, Current::Always, 0, Fixed<4>,
     [](const FeatureContext&, uint8_t* d) { d[0] = 0x0F; }},
    {0x0108, 0, true, Listed::Always, 0, Current::Always, 0,
     [](const FeatureContext& c) { return (c.config.serialNumber.size() + 3) / 4 * 4; },
     [](const FeatureContext& c, uint8_t* d) {
         // The body is rounded up to a multiple of four and padded with spaces: a 10-character
         // serial number takes 12 bytes. The size function of this row must use the same rounding.
         PutText(d, c.config.serialNumber, (c.config.serialNumber.size() + 3) / 4 * 4);
     }},
    {0x010C, 0, true, Listed::Always, 0, Current::Always, 0, Fixed<16>,
     [](const FeatureContext&, uint8_t* d) { std::memcpy(d, "20260101120000", 14); }},
};

bool IsListed(const FeatureRow& row, const FeatureContext& c)
{
    switch (row.listed) {
    case Listed::Always: return true;
    case Listed::DvdDrive: return c.dvd;
    case Listed::BdDrive: return c.bd;
    // One common kind is enough: a drive that writes CD-R but not CD-RW still lists the CD writing
    // features.
    case Listed::Writes: return (row.writes & c.written) != 0;
    }
    return false;
}

// Judges the loaded disc alone; whether the drive has the feature at all was settled by IsListed.
bool IsCurrent(const FeatureRow& row, const FeatureContext& c)
{
    switch (row.current) {
    case Current::Always: return true;
    case Current::Present: return c.kind != MediumKind::None;
    case Current::CdDisc: return c.family == MediumFamily::Cd;
    case Current::DvdDisc: return c.family == MediumFamily::Dvd;
    case Current::BdDisc: return c.family == MediumFamily::Bd;
    case Current::Kind: return In(row.kinds, c.kind);
    // Being in the row's set is not enough here: the drive must also write this very kind, so a
    // disc it can merely read does not make the feature current.
    case Current::KindWritten: return In(row.kinds, c.kind) && In(c.written, c.kind);
    case Current::KindFormatted: return In(row.kinds, c.kind) && c.disc.formatted;
    }
    return false;
}

} // namespace

// Returns an empty vector for an unknown code or a feature the drive does not list. In both cases
// current is left untouched, so the caller has to initialise it.
std::vector<uint8_t> RecorderCore::FeatureDescriptor(uint16_t code, bool& current) const
{
    const auto row = std::find_if(std::begin(kFeatures), std::end(kFeatures),
                                  [code](const FeatureRow& r) { return r.code == code; });
    if (row == std::end(kFeatures))
        return {};
    // A disc in an open tray counts as absent, so features tied to a medium are not current until
    // it is loaded.
    const MediumKind kind = m_trayOpen ? MediumKind::None : m_disc.kind;
    KindSet written = 0;
    // BdRe bounds the loop as the highest kind asked about; a kind with a larger value would be
    // missing from the set.
    for (unsigned k = 0; k <= static_cast<unsigned>(MediumKind::BdRe); ++k)
        if (DriveWrites(static_cast<MediumKind>(k)))
            written |= KindSet(1) << k;
    // Kept in a local because the context refers to it until fill has run.
    const std::vector<uint16_t> profiles = SupportedProfiles();
    const FeatureContext context{kind,
                                 TraitsOf(kind).family,
                                 written,
                                 FamilySupported(MediumFamily::Dvd),
                                 FamilySupported(MediumFamily::Bd),
                                 m_config,
                                 m_disc,
                                 profiles};
    if (!IsListed(*row, context))
        return {};
    const size_t extra = row->size(context);
    std::vector<uint8_t> d(4 + extra, 0);
    Bytes::PutBE16(d.data(), code);
    current = IsCurrent(*row, context);
    // The version starts at bit 2, with persistent in bit 1 and current in bit 0: version 2,
    // persistent and current gives 0x0B.
    d[2] = static_cast<uint8_t>((row->version << 2) | (row->persistent ? 2 : 0) | (current ? 1 : 0));
    // The length is one byte and leaves out the header, so a body can be 255 bytes at most.
    d[3] = static_cast<uint8_t>(extra);
    if (row->fill)
        row->fill(context, d.data() + 4);
    return d;
}

void RecorderCore::GetConfiguration(CommandContext& c)
{
    // Request type 0 asks for the features from the start code on, 1 for just the current ones
    // among them, 2 for the single feature named by the code. 3 is reserved.
    const uint8_t rt = c.cdb[1] & 3;
    const uint16_t start = Bytes::GetBE16(c.cdb + 2);
    if (rt == 3) {
        c.Fail(kInvalidField);
        return;
    }
    std::vector<uint8_t> out(8, 0);
    const bool present = m_disc.Present() && !m_trayOpen;
    Bytes::PutBE16(&out[6], present ? m_disc.Traits().profile : 0);
    for (const FeatureRow& row : kFeatures) {
        if (rt == 2 ? row.code != start : row.code < start)
            continue;
        bool current = false;
        auto d = FeatureDescriptor(row.code, current);
        // An unlisted feature is skipped without an error, so asking for one the drive lacks
        // returns the header alone.
        if (d.empty() || (rt == 1 && !current))
            continue;
        out.insert(out.end(), d.begin(), d.end());
    }
    // The length leaves out its own four bytes: a header without features gives 4. It is set last,
    // once all descriptors are in.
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
    // Bit n stands for event class n: 0x52 has bits 1, 4 and 6 set.
    const uint8_t supported = 0x52; // operational change, media, device busy
    std::vector<uint8_t> out(4, 0);
    out[3] = supported;
    // One reply carries one event class. When several are asked for, media comes first, then
    // operational change, then device busy.
    if (request & 0x10) {
        out[2] = 4;
        const bool present = m_disc.Present() && !m_trayOpen;
        out.insert(out.end(), {static_cast<uint8_t>(m_mediaEvent),
                               static_cast<uint8_t>((m_trayOpen ? 1 : 0) | (present ? 2 : 0)), 0, 0});
        // Reporting the media event uses it up: the next poll sees no event until the tray changes
        // again.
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
    // The length leaves out its own two bytes: 6 with an event, 2 with the bare header.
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
    // An empty drive gets the CD defaults, in line with ModeSelect, which also judges pages as for
    // CD when no disc is present.
    const bool cd = m_disc.Traits().family == MediumFamily::Cd || !m_disc.Present();
    p[kWriteTypeByte] = static_cast<uint8_t>((m_config.underrunProtection ? kBufferUnderrunFree : 0) |
                                             (cd ? TrackAtOnce : Incremental));
    p[kTrackModeByte] = 0x04; // data track, uninterrupted
    p[kDataBlockTypeByte] = kDataBlockMode1;
    Bytes::PutBE16(&p[kAudioPauseLength], DiscAddress::kPregapSectors);
    return p;
}

// Drops what MODE SELECT has set. The defaults depend on the disc, so the result differs with the
// medium present at the time of the call.
void RecorderCore::ResetWriteParameters()
{
    m_page05 = DefaultWriteParameters();
}

// Without a disc the CD family is used, so speeds can still be reported for an empty drive.
MediumFamily RecorderCore::SpeedFamily() const
{
    const MediumFamily f = m_disc.Traits().family;
    return f == MediumFamily::None ? MediumFamily::Cd : f;
}

uint32_t RecorderCore::MaxReadSpeed() const
{
    // A configured limit replaces the family's figure outright, also when it is higher. Without
    // one the result is 22160 for DVD, 53946 for BD and 8467 for CD.
    if (m_config.maxReadSpeedKBs)
        return m_config.maxReadSpeedKBs;
    switch (SpeedFamily()) {
    case MediumFamily::Dvd: return Speed(1385, 16);
    case MediumFamily::Bd: return Speed(4495.5, 12);
    default: return Speed(176.4, 48);
    }
}

// The list runs from fastest to slowest. MaxWriteSpeed takes its front, and ChooseWriteSpeed
// relies on the order for both its search and its fallback, so new factors must be put in their
// place.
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
        // The margin of 2 kB/s allows for rounding: a limit of 8465 still keeps 48x CD at 8467.
        // The sum is made in 64 bits so that a limit near the 32-bit maximum cannot wrap.
        std::erase_if(s, [&](uint32_t v) { return uint64_t(v) > uint64_t(m_config.maxWriteSpeedKBs) + 2; });
        // A limit below the slowest step becomes the one speed offered: 500 on CD, where 4x is
        // 706, leaves just 500.
        if (s.empty())
            s.push_back(m_config.maxWriteSpeedKBs);
    }
    // Comes last so that it also drops the speed added for a low limit: a disc the drive cannot
    // write has no write speeds.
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
    // 32 fixed bytes and four for each write speed. The eight CD speeds make 64 bytes, and the
    // page length, which leaves out the first two, is then 62.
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
    // Bit 1 is the present lock state, not an ability, so the page has to be built anew for each
    // request.
    p[6] = static_cast<uint8_t>(0x20 | 0x08 | 0x01 | (m_locked ? 0x02 : 0)); // tray, eject, lock
    p[7] = 0x03;
    // Speeds have 16 bits in this page; the fastest built-in one, 53946, fits.
    Bytes::PutBE16(&p[8], MaxReadSpeed());
    Bytes::PutBE16(&p[10], 256);
    Bytes::PutBE16(&p[12], m_config.bufferBytes / 1024);
    // A read speed of 0 means that none has been chosen, and the maximum stands in for it.
    Bytes::PutBE16(&p[14], m_readSpeed ? m_readSpeed : MaxReadSpeed());
    Bytes::PutBE16(&p[18], speeds.empty() ? 0 : speeds.front());
    // The current write speed has two places in the page, here and at byte 28, and they must
    // agree.
    Bytes::PutBE16(&p[20], m_writeSpeed);
    Bytes::PutBE16(&p[28], m_writeSpeed);
    Bytes::PutBE16(&p[30], static_cast<uint32_t>(speeds.size()));
    // Each entry is four bytes with the speed in the last two; the first two stay zero.
    for (size_t i = 0; i < speeds.size(); ++i)
        Bytes::PutBE16(&p[32 + i * 4 + 2], speeds[i]);
    return p;
}

void RecorderCore::ModeSense(CommandContext& c)
{
    // The top two bits choose which values are wanted: 0 current, 1 changeable, 2 default, 3
    // saved. Nothing is kept as saved pages, so 3 is refused.
    const uint8_t control = c.cdb[2] >> 6;
    const uint8_t code = c.cdb[2] & 0x3F;
    if (control == 3) {
        c.Fail(kSavingNotSupported);
        return;
    }
    // Returns an empty vector for a page the drive does not have, which the caller turns into an
    // error.
    auto pageOf = [&](uint8_t which) -> std::vector<uint8_t> {
        std::vector<uint8_t> p;
        if (which == 0x01)
            p.assign(m_page01.begin(), m_page01.end());
        else if (which == 0x05)
            p.assign(m_page05.begin(), m_page05.end());
        else if (which == 0x2A)
            p = CapabilitiesPage();
        if (control == 1 && !p.empty()) { // changeable bits
            // The page code and length are kept and the rest becomes a mask: all ones where the
            // host may change the page, zeros for the capabilities page, which is read-only.
            std::fill(p.begin() + 2, p.end(), which == 0x2A ? 0x00 : 0xFF);
        } else if (control == 2 && which == 0x05) {
            const auto defaults = DefaultWriteParameters();
            p.assign(defaults.begin(), defaults.end());
        }
        return p;
    };
    std::vector<uint8_t> out(8, 0);
    // 0x3F asks for all pages, sent in ascending order of their codes.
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
    // A parameter list of length zero is allowed and changes nothing; it is not an error.
    if (length == 0)
        return;
    if (c.direction != DataDirection::Out || c.dataLength < length || length < 8) {
        c.Fail(kParameterLength);
        return;
    }
    const uint8_t* d = c.data;
    // Pages begin after the 8-byte header and any block descriptors, whose total length is in
    // bytes 6 and 7.
    size_t at = 8 + Bytes::GetBE16(d + 6);
    // The pages are edited as copies and stored after the whole list has passed. An error in a
    // later page thus leaves an earlier, valid one unapplied too.
    std::array<uint8_t, 12> p01 = m_page01;
    auto p05 = m_page05;
    // A page needs at least its code and length bytes; a single byte left over at the end is
    // ignored.
    while (at + 2 <= length) {
        const uint8_t code = d[at] & 0x3F;
        const size_t pageLength = d[at + 1] + 2u;
        // The length comes from the host, so it is held against the end of the list before any
        // byte of the page is read.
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
            // Block types 4 to 7, 14 and 15 are reserved or vendor-specific and are refused.
            const bool blockOk = blockType <= 3 || (blockType >= 8 && blockType <= 13);
            // A test write passes if the page doesn't ask for one, or if it is configured and the
            // medium is neither DVD+R, DVD+RW nor BD.
            const bool testOk = !(p[WriteParamsPage::kWriteTypeByte] & WriteParamsPage::kTestWrite) ||
                                (m_config.testWrite && !plusOrBd);
            // Write type 3 is raw recording, which needs a CD and one of the raw block types 0 to
            // 3; higher write types are refused.
            if (writeType > 3 || (writeType == 3 && (!cd || blockType > 3)) || !blockOk || !testOk) {
                c.Fail(kInvalidParameter);
                return;
            }
            // Copies as many bytes as were sent. After a 52-byte page, anything in p05 beyond that
            // length keeps its earlier value.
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
        // Loading with the tray already closed does nothing, so the host is not told of a new disc
        // twice.
        if (m_trayOpen) {
            m_trayOpen = false;
            m_disc.ejected = false;
            if (m_disc.Present()) {
                // The host learns of the new disc in two ways: by the unit attention, and by media
                // event 2, which waits for the next event poll.
                m_unitAttention = true;
                m_mediaEvent = 2;
            }
        }
        return;
    }
    // The lock holds back just the eject; loading has already been dealt with above.
    if (m_locked) {
        c.Fail(kRemovalPrevented);
        return;
    }
    // Set before the state is persisted, so that the flag is part of it.
    m_disc.ejected = true;
    PersistQuietly();
    // The removal event 3 is raised only when the tray goes from closed to open. A repeated eject
    // leaves the pending event as it is.
    if (!m_trayOpen)
        m_mediaEvent = m_disc.Present() ? 3 : 0;
    m_trayOpen = true;
}

void RecorderCore::PreventAllow(CommandContext& c)
{
    // Either of the two low bits locks the tray; both must be clear to release it.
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
    // Bits 6 and 7 tell whether a region is set, bits 3 to 5 hold the vendor resets and the low
    // three bits the changes left. A set region with 4 changes left gives 0x40 | 0x20 | 4 = 0x64.
    d[4] = static_cast<uint8_t>((m_regionMask != 0xFF ? 0x40 : 0) | (4 << 3) | (m_regionChangesLeft & 7));
    // A clear bit stands for an allowed region, so 0xFF means that none has been set yet.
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
    // Exactly one region must be allowed. 0xFE inverts to 0x01 and passes; 0xFC inverts to 0x03,
    // where 3 & 2 is not zero, and fails; 0xFF inverts to 0 and fails as well.
    if (cleared == 0 || (cleared & (cleared - 1)) != 0) {
        c.Fail(kInvalidParameter);
        return;
    }
    // Choosing the present region again costs no change, and succeeds even when none are left.
    if (mask == m_regionMask)
        return;
    // Tested before the count goes down, so it cannot fall below zero.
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
    // With nothing to choose from, the last speed stays in force.
    if (speeds.empty())
        return;
    m_writeSpeed = speeds.back();
    // The list falls, so the first match is the fastest. A request of 7000 on CD passes over 8467
    // and 7056 and takes 5645. The margin of 2 lets a host that rounds differently still get the
    // step it meant.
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
    // 0xFFFF asks for the maximum. Any other value is capped at it, so a host cannot set more than
    // the drive reports.
    m_readSpeed = std::min(read == 0xFFFF ? MaxReadSpeed() : read, MaxReadSpeed());
    // 176 kB/s is single CD speed; a request of 0 ends here too, which keeps the stored value from
    // meaning "not chosen".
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
    // One performance descriptor takes 28 bytes; both the length in the command and the data
    // received must cover it.
    if (length < 28 || c.direction != DataDirection::Out || c.dataLength < 28) {
        c.Fail(kParameterLength);
        return;
    }
    const uint8_t* d = c.data;
    if (d[0] & 0x04) { // restore defaults
        m_readSpeed = MaxReadSpeed();
        m_writeSpeed = MaxWriteSpeed();
        // MaxWriteSpeed is 0 for a disc the drive cannot write. The buffer is then given 1 as its
        // rate, while m_writeSpeed keeps the 0.
        m_buffer.SetSpeed(std::max<uint32_t>(m_writeSpeed, 1), m_config.clock->Now());
        return;
    }
    const uint32_t readTime = Bytes::GetBE32(d + 16), writeTime = Bytes::GetBE32(d + 24);
    // Both times are divisors below.
    if (readTime == 0 || writeTime == 0) {
        c.Fail(kInvalidParameter);
        return;
    }
    // The host gives an amount in kB and a time in milliseconds: 8467 in 1000 gives 8467 kB/s. The
    // product is made in 64 bits because it can exceed 32.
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
            // Entries are 16 bytes after an 8-byte header, so this counts those already added and
            // stops at the number the host asked for.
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
        // Tells the host that the figures are for writing, not reading.
        out[4] = write ? 0x02 : 0x00;
        if (maxDescriptors > 0) {
            const uint32_t speed = write ? m_writeSpeed : (m_readSpeed ? m_readSpeed : MaxReadSpeed());
            // A single entry covers the disc from address 0 to the last one, with the same speed
            // at both ends, as the drive reports a constant rate.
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
    // The command states a number of descriptors, not of bytes, so the size of the host's buffer
    // is the limit.
    c.Reply(out, c.dataLength);
}

void RecorderCore::ReadBufferCapacity(CommandContext& c)
{
    uint8_t d[12] = {0, 10};
    // The fill level depends on the time, as the buffer drains at the speed last given to
    // SetSpeed, so it is worked out for this moment.
    const uint32_t fill = m_buffer.Fill(m_config.clock->Now());
    const uint32_t capacity = m_buffer.Capacity();
    if (c.cdb[1] & 1) { // in blocks
        d[3] = 1;
        // In blocks just the free space is given, rounded down to whole 2048-byte blocks: 5000
        // free bytes count as 2. The total length field stays zero.
        Bytes::PutBE32(d + 8, (capacity - fill) / 2048);
    } else {
        Bytes::PutBE32(d + 4, capacity);
        Bytes::PutBE32(d + 8, capacity - fill);
    }
    c.Reply(d, sizeof d, Bytes::GetBE16(c.cdb + 7));
}

} // namespace Platform
