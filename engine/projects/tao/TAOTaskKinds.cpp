// What each medium family does differently when written track-at-once.
#include <cstring>

#include "discformat/SectorSizes.h"
#include "discformat/WriteParametersPage.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MediumFormatter.h"
#include "engine/drive/device/PhysicalDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/support/host/EngineText.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/logging/ILogger.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

using namespace WriteParamsPage;

// Bit numbers in the drive's 64-bit capability mask, not masks themselves: HasCapability turns 36
// into 1 << 36, which a 32-bit value could not hold.
constexpr int kCapabilityTestWrite = 36;
constexpr int kCapabilityUnderrunFree = 37;
constexpr int kCapabilityLayerJump = 47;

// CLOSE TRACK/SESSION close functions.
enum : std::uint8_t {
    kStopBackgroundFormat = 0,
    kCloseTrack = 1,
    kCloseSession = 2,
    kFinalizeDVDPlusR = 5,
    kFinalizeBDR = 6,
};

// Clears the bit as well as setting it, so a flag already present in the page read from the drive
// does not survive when it is not wanted.
void SetBit(std::uint8_t& byte, std::uint8_t bit, bool on)
{
    byte = on ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

// A failed query counts as a missing capability, so callers then leave the feature off.
bool HasCapability(DrvLib::MMDevice& device, int bit)
{
    std::uint64_t mask = 0;
    const std::uint64_t wanted = std::uint64_t(1) << bit;
    return device.GetCapabilities(mask, wanted) && (mask & wanted);
}

std::uint32_t SessionSectors(std::uint64_t totalBytes)
{
    // Rounds up so that a partly filled last sector is counted: with 2048-byte sectors, 4096 bytes
    // give 2 and 4097 give 3.
    return static_cast<std::uint32_t>((totalBytes + DiscFormat::kDataSectorSize - 1) / DiscFormat::kDataSectorSize);
}

} // namespace

// ---- CD

void CDTAOTask::FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType,
                                    std::uint8_t* page)
{
    // All three flags are cleared first because the page comes from the drive and may carry them
    // from an earlier job.
    page[kWriteTypeByte] &= static_cast<std::uint8_t>(~(kBufferUnderrunFree | kLinkSizeValid | kTestWrite));
    SetWriteType(page, TrackAtOnce);
    // The top two bits allow a further session and 4 marks a data track, giving 0xC4 for
    // multisession and 0x04 otherwise. A test write gets 0x04 even when multisession is asked for.
    page[kTrackModeByte] = static_cast<std::uint8_t>((multisession && !testWrite ? 0xC0 : 0x00) | 4);
    page[kDataBlockTypeByte] = kDataBlockMode1;
    page[kLinkSizeByte] = 0;
    SetBit(page[kWriteTypeByte], kBufferUnderrunFree, underrun && HasCapability(*m_device, kCapabilityUnderrunFree));
    // If the drive cannot simulate, the bit stays clear. SetWriteParameters sees that on read back
    // and turns m_writeEnabled off, so a test never becomes a real burn.
    SetBit(page[kWriteTypeByte], kTestWrite, testWrite && HasCapability(*m_device, kCapabilityTestWrite));
}

void CDTAOTask::CloseTrack()
{
    // A first refusal is retried with the other flag value, and only a second one fails the job.
    // That failure then counts for the check below, so the track is closed there. After a good run
    // no track is closed here; FinishTrack goes on to CloseSession.
    if (!m_device->FlushCache(120000, false) && !m_device->FlushCache(120000, true))
        FailWithSense("Flushing the drive cache failed: ");
    // A burn that stopped midway leaves no track open: what reached the
    // disc is closed as a track, and the disc stays readable.
    if (Failed() && m_writeEnabled && !m_device->CloseTrackSession(false))
        LogLine(KString(u"Error closing the track after the failure: ") +
                DrvLib::SenseCode(m_device->GetSenseData()).ToString());
}

void CDTAOTask::CloseSession()
{
    LogLine(KString(u"Closing last session on CD medium."));
    // After success there is no wait here, because FinishTrack calls WaitClosed next.
    if (!m_device->CloseTrackSession(true)) {
        FailWithSense("Error closing session: ");
        WaitClosed();
    }
}

// ---- DVD

void DVDTAOTask::CloseTrack()
{
    // The flush must be over before CloseSession sends its first close function, hence the wait
    // after it. Both a refusal and a time-out set the result, and FinishTrack then skips
    // CloseSession.
    if (!m_device->FlushCache(kClosingWaitMs, true)) {
        FailWithSense("Flushing the drive cache failed: ");
        return;
    }
    WaitClosed();
}

int DVDTAOTask::GetBufferPollInterval(int speedKBps)
{
    // Single-speed DVD is about 1385 KB/s, so 1x gives 5, 2x (2770) and 2.4x (3324) give 14, and
    // 4x (5540) gives 27. Speeds between or outside the ranges get 40, slow ones such as 1000
    // included.
    const DrvLib::DriveSpeed speed(static_cast<std::uint32_t>(speedKBps));
    if (speed >= DrvLib::DriveSpeed(1200) && speed < DrvLib::DriveSpeed(1600))
        return 5;
    if (speed > DrvLib::DriveSpeed(2400) && speed < DrvLib::DriveSpeed(2900))
        return 14;
    if (speed > DrvLib::DriveSpeed(3000) && speed < DrvLib::DriveSpeed(3800))
        return 14;
    if (speed > DrvLib::DriveSpeed(4000) && speed < DrvLib::DriveSpeed(6500))
        return 27;
    return 40;
}

void DVDRPlusTask::FillWriteParameters(bool, bool underrun, bool multisession, DrvLib::MediumType, std::uint8_t* page)
{
    // The data defaults sent at prepare time clear BUFE: without asking for
    // it again a drive that runs dry loses the track.
    SetBit(page[kWriteTypeByte], kBufferUnderrunFree, underrun);
    // The test-write request is not put into the page. When the drive reports that bit clear,
    // SetWriteParameters disables writing, so a simulated DVD+R job sends no data.
    SetWriteType(page, SessionAtOnce);
    page[kLinkSizeByte] = 0;
    page[kDataBlockTypeByte] = kDataBlockMode1;
    page[kTrackModeByte] = multisession ? 0xC4 : 0x04;
}

void DVDRPlusTask::CloseSession()
{
    if (m_parameters.LastTask)
        SetWriteParameters();
    LogLine(KString(u"Closing last track on DVD+R disc."));
    // Each close function must be finished before the next is sent, as a busy drive would refuse
    // it. The short circuit also skips the wait after a refusal; either failure has already set
    // the result.
    if (!Close(kCloseTrack, "Error closing track: ") || !WaitClosed())
        return;
    // Finalizing ends the disc for good, while closing just the session leaves room to append
    // another. One of the two is sent, not both.
    if (m_parameters.Finalize) {
        LogLine(KString(u"Finalizing DVD+R disc."));
        if (!Close(kFinalizeDVDPlusR, "Error finalizing disc: "))
            return;
    } else {
        LogLine(KString(u"Closing last session on DVD+R disc."));
        if (!Close(kCloseSession, "Error closing session: "))
            return;
    }
    WaitClosed();
}

void DVDRMinusTask::FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType,
                                        std::uint8_t* page)
{
    SetBit(page[kWriteTypeByte], kTestWrite, testWrite);
    SetBit(page[kWriteTypeByte], kBufferUnderrunFree, underrun);
    page[kWriteTypeByte] &= static_cast<std::uint8_t>(~kLinkSizeValid);
    if (multisession) {
        SetWriteType(page, Incremental);
        // 0xE5 is 0xC0 for a further session, 0x20 for fixed packets and track mode 5.
        page[kTrackModeByte] = 0xE5;
    } else {
        page[kTrackModeByte] = static_cast<std::uint8_t>((page[kTrackModeByte] & 0xF0) | 5);
        // A blank disc takes the whole session in one go. Once sessions exist, the data is
        // appended incrementally in fixed packets: with an upper half of 0, the track mode byte
        // ends as 0x05 on a blank disc and as 0x25 on one with sessions.
        const bool hasSessions = DrvLib::GetSessionCount(*m_device) != 0;
        SetWriteType(page, hasSessions ? Incremental : SessionAtOnce);
        SetBit(page[kTrackModeByte], kFixedPacket, hasSessions);
    }
    page[kLinkSizeByte] = 16;
    page[kDataBlockTypeByte] = kDataBlockMode1;
}

void DVDRMinusTask::SetSpeedAndReserve(int speedKBps)
{
    // Only a first session that also finalizes the disc gets a reserved track. PrepareDevice has
    // set m_sessionNumber and sent the write parameters before this runs, and the reservation
    // relies on both.
    TAOTask::SetSpeedAndReserve(speedKBps);
    if (!m_parameters.Finalize || m_sessionNumber != 1)
        return;
    const std::uint32_t sectors = SessionSectors(GetTotalBytes());
    LogF("Reserving track of %d sectors on DVD-R disc.", static_cast<int>(sectors));
    // A refused reservation is logged and does not fail the job.
    if (!m_device->ReserveTrack(sectors, false))
        LogLine(KString(u"Track reservation failed: ") + DrvLib::SenseCode(m_device->GetSenseData()).ToString());
    m_device->WaitForReady(10000, 1000);
}

void DVDRMinusTask::CloseSession()
{
    // The last task sends its write parameters again before closing; the outcome is not checked.
    if (m_parameters.LastTask)
        SetWriteParameters();
    // A finalized first session went into a reserved track: filling it
    // closes the disc.
    if (m_parameters.Finalize && m_sessionNumber == 1)
        return;
    LogLine(KString(u"Closing last track on DVD-R disc."));
    if (!Close(kCloseTrack, "Error closing track: ") || !WaitClosed())
        return;
    LogLine(KString(u"Closing last session on DVD-R disc."));
    if (Close(kCloseSession, "Error closing session: "))
        WaitClosed();
}

void DVDRMinusDLTask::FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                                          std::uint8_t* page)
{
    // The DVD-R page is filled first and only its write type replaced. Without Layer Jump support
    // the multisession page keeps the Incremental type and the job goes on with a log line.
    DVDRMinusTask::FillWriteParameters(testWrite, underrun, multisession, medium, page);
    if (!multisession)
        return;
    if (HasCapability(*m_device, kCapabilityLayerJump))
        SetWriteType(page, LayerJump);
    else
        LogLine(KString(u"Multisession is requested on DVD-R DL disc, but the drive doesn't support Layer Jump "
                        u"recording."));
}

void DVDRAMTask::FillWriteParameters(bool, bool, bool multisession, DrvLib::MediumType, std::uint8_t* page)
{
    // Of the old byte only the top bit is kept, so Test Write is cleared too. Underrun protection
    // is switched on whatever the job asked for, and a test write ends with writing disabled after
    // the read back.
    page[kWriteTypeByte] =
        static_cast<std::uint8_t>((page[kWriteTypeByte] & 0x80) | kBufferUnderrunFree | kLinkSizeValid | Incremental);
    page[kLinkSizeByte] = 16;
    page[kDataBlockTypeByte] = kDataBlockMode1;
    page[kTrackModeByte] = multisession ? 0xE5 : 0x25;
}

void DVDRWPlusTask::SetSpeedAndReserve(int speedKBps)
{
    TAOTask::SetSpeedAndReserve(speedKBps);
    std::uint8_t disc[DrvLib::kDiscInformationBytes] = {};
    if (!m_device->ReadDiscInformation(disc))
        throw KException(DrvLib::ErrorCodeFromDeviceSense(*m_device));
    // The low two bits hold the background format state, and 0 means never formatted. The second
    // condition keeps a run without writes from formatting the disc, though it logs the same line.
    if ((disc[7] & 0x03) != 0 || !m_writeEnabled) {
        LogLine(KString(u"The disc is partially or full formatted."));
        return;
    }
    LogLine(KString(u"The disc has never been formatted."));
    // The formatter gets the address of m_abort, not its value, so an abort raised while
    // formatting is visible to it.
    DrvLib::MediumFormatter formatter(m_callbacks, &m_abort);
    if (const int code = formatter.FormatDVDPlusRW(*m_device, static_cast<std::uint32_t>(speedKBps), m_medium))
        throw KException(code);
}

bool DVDRWPlusTask::OnWriteError(const DrvLib::SenseCode& sense)
{
    // These sense codes report a format the drive cannot write to or a medium it cannot format.
    // The disc is formatted in the middle of the job; if that fails, or for other sense codes, the
    // base class decides.
    if (sense.Asc() == 0x30 && (sense.Ascq() == 0x05 || sense.Ascq() == 0x06)) {
        DrvLib::MediumFormatter formatter(m_callbacks, &m_abort);
        if (formatter.FormatDVDPlusRW(*m_device, static_cast<std::uint32_t>(m_parameters.WriteSpeed), m_medium) == 0) {
            std::uint32_t speed = 0;
            // Formatting can change the drive's speed and parameters, so the speed is read again
            // and both are sent anew before returning true. If the speed cannot be read, the
            // former one is used.
            if (m_device->GetCurrentWriteSpeed(speed))
                m_parameters.WriteSpeed = static_cast<std::int32_t>(speed);
            SetWriteParameters();
            m_device->SetWriteSpeed(static_cast<std::uint32_t>(m_parameters.WriteSpeed));
            return true;
        }
        LogLine(EngineText(m_callbacks, ErrFormatDVDPlusRW));
    }
    return TAOTask::OnWriteError(sense);
}

void DVDRWPlusTask::CloseSession()
{
    // Tasks before the last leave the disc as it is, so closing happens once, at the end of the
    // job.
    if (!m_parameters.LastTask)
        return;
    SetWriteParameters();
    if (m_parameters.Finalize) {
        LogLine(KString(u"Closing last session on DVD+RW disc."));
        if (!Close(kCloseSession, "Error closing session: "))
            return;
    } else {
        LogLine(KString(u"Stopping background formatting of DVD+RW disc."));
        // Without finalizing, function 0 stops the background format that a DVD+RW may still be
        // running, and no session is closed.
        if (!Close(kStopBackgroundFormat, "Error stopping background formatting: "))
            return;
    }
    WaitClosed();
}

void DVDRWMinusTask::FillWriteParameters(bool testWrite, bool, bool multisession, DrvLib::MediumType medium,
                                         std::uint8_t* page)
{
    // A restricted overwrite disc takes none of the settings below. PrepareMedium may have just
    // turned a sequential disc into one, which is why it runs before the parameters are filled in.
    if (medium == DrvLib::MediumType::DVDRWRestrictedOverwrite)
        return;
    page[kDataBlockTypeByte] = kDataBlockMode1;
    page[kLinkSizeByte] = 16;
    page[kTrackModeByte] = multisession ? 0xE5 : 0x05;
    // Underrun protection is on regardless of the job's setting. Multisession selects Incremental
    // with a valid link size, otherwise the session is written in one go.
    page[kWriteTypeByte] = static_cast<std::uint8_t>((page[kWriteTypeByte] & 0x80) | kBufferUnderrunFree |
                                                     (multisession ? (kLinkSizeValid | Incremental) : SessionAtOnce));
    SetBit(page[kWriteTypeByte], kTestWrite, testWrite);
}

void DVDRWMinusTask::PrepareMedium()
{
    const bool restricted = m_medium == DrvLib::MediumType::DVDRWRestrictedOverwrite;
    // Formatting is considered for restricted overwrite discs and for sequential ones that are to
    // stay open. A sequential disc that will be finalized is written as it is.
    if (!restricted && !(m_medium == DrvLib::MediumType::DVDRWSequential && !m_parameters.Finalize))
        return;
    LogLine(KString(u"This medium requres formatting prior writting."));
    std::uint32_t blocks = 0;
    std::uint8_t descriptorType = 0;
    // Leaving here keeps m_medium unchanged, so a sequential disc goes on being treated as
    // sequential. A test write must not format, since that would alter the disc.
    if (!m_device->GetFormatCapacity(blocks, nullptr, &descriptorType) || descriptorType == 3 || m_parameters.TestWrite)
        return;
    DrvLib::MediumFormatter formatter(m_callbacks, &m_abort);
    if (const int code =
            formatter.FormatDVDMinusRW(*m_device, static_cast<std::uint32_t>(m_parameters.WriteSpeed), m_medium))
        throw KException(code);
    // Records the new state only after a successful format. FillWriteParameters,
    // SetSpeedAndReserve and CloseSession all choose their path by this value.
    m_medium = DrvLib::MediumType::DVDRWRestrictedOverwrite;
}

void DVDRWMinusTask::SetSpeedAndReserve(int speedKBps)
{
    TAOTask::SetSpeedAndReserve(speedKBps);
    // Only a sequential disc to be finalized gets a reservation. Unlike on DVD-R, the session
    // number plays no part.
    if (!m_parameters.Finalize || m_medium != DrvLib::MediumType::DVDRWSequential)
        return;
    const std::uint32_t sectors = SessionSectors(GetTotalBytes());
    LogF("Reserving track of size %d on DVD-RW medium.", static_cast<int>(sectors));
    if (!m_device->ReserveTrack(sectors, false))
        LogLine(KString(u"Error reserving track: ") + DrvLib::SenseCode(m_device->GetSenseData()).ToString());
    m_device->WaitForReady(10000, 1000);
}

void DVDRWMinusTask::CloseSession()
{
    if (!m_parameters.LastTask)
        return;
    SetWriteParameters();
    // A finalized sequential disc is sent no close function; the method just waits for the drive.
    if (m_medium == DrvLib::MediumType::DVDRWRestrictedOverwrite ||
        (m_medium == DrvLib::MediumType::DVDRWSequential && !m_parameters.Finalize)) {
        LogLine(KString(u"Closing last session on DVD-RW disc."));
        if (!Close(kCloseSession, "Error closing session: "))
            return;
    }
    WaitClosed();
}

// ---- BD

void BDRTask::FillWriteParameters(bool, bool underrun, bool, DrvLib::MediumType, std::uint8_t* page)
{
    // A sequentially recorded BD-R streams like a DVD+R; everything else
    // stays as the drive holds it.
    SetBit(page[kWriteTypeByte], kBufferUnderrunFree, underrun);
}

void BDTAOTask::CloseTrack()
{
    if (!m_device->FlushCache(kClosingWaitMs, true)) {
        FailWithSense("Flushing the drive cache failed: ");
        return;
    }
    WaitClosed();
}

void BDRTask::SetSpeedAndReserve(int speedKBps)
{
    TAOTask::SetSpeedAndReserve(speedKBps);
    // Features can be asked only of a physical device. For another kind, or a failed query,
    // m_verifyNotRequired stays false.
    auto* physical = dynamic_cast<DrvLib::PhysicalDevice*>(m_device);
    if (!physical)
        return;
    DrvLib::ScsiBuffer feature(16);
    // Feature 0x0041 is BD writing. Byte 12 is the first byte of its own data, after an 8-byte
    // reply header and a 4-byte feature header, and its lowest bit says the drive accepts writes
    // without verification.
    if (physical->GetFeature(0x0041, feature) && (feature.Data()[12] & 0x01))
        m_verifyNotRequired = true;
}

bool BDRTask::SendWrite(std::uint32_t lba, std::uint8_t* data, std::uint32_t sectors, std::uint32_t sectorSize)
{
    // Wraps the packet's memory with its length in bytes, so 32 sectors of 2048 make 65536. The
    // sector count itself is cut to 16 bits for the command and must not exceed 65535.
    DrvLib::ScsiBuffer buffer(data, sectors * sectorSize);
    return m_device->Write12(lba, static_cast<std::uint16_t>(sectors), buffer, m_verifyNotRequired, false);
}

void BDRTask::CloseSession()
{
    // Runs for each task, as LastTask is not looked at. No wait follows here, because FinishTrack
    // waits after CloseSession.
    if (m_parameters.Finalize) {
        LogLine(KString(u"Finalizing BD-R disc. No more writing to disc will be allowed."));
        Close(kFinalizeBDR, "Error finalizing BD-R disc: ");
    } else {
        LogLine(KString(u"Closing BD-R disc's last session. Disc will be appendable."));
        Close(kCloseSession, "Error closing BD-R last session: ");
    }
}

void BDRETask::PrepareMedium()
{
    LogLine(KString(u"Retreiving disc information."));
    DrvLib::ScsiBuffer structure(4100);
    if (m_device->ReadDVDStructure(1, 0, 0, structure)) {
        // The structure starts with a 4-byte header, which is why 4100 bytes are read for a
        // 4096-byte body. This block only feeds the log: a failed read or a wrong signature does
        // not stop the job.
        const std::uint8_t* unit = structure.Data() + 4;
        if (unit[0] == 'D' && unit[1] == 'I') {
            // Byte 11 packs three fields: 0x52 gives size 1, class 1 and version 2. The text
            // fields are copied with a fixed length because they carry no terminator.
            const KString lines[] = {
                KString(u"BD disc information"),
                KString(u"Disc type : ") +
                    KString::FromUtf8(std::string(reinterpret_cast<const char*>(unit + 8), 3).c_str()),
                KString::Formatted("Size : %d", unit[11] >> 6),
                KString::Formatted("Class : %d", (unit[11] >> 4) & 3),
                KString::Formatted("Version : %d", unit[11] & 0x0F),
                KString::Formatted("Layers : %d", (unit[12] >> 4) & 0x0F),
                KString(u"Manufacturer : ") +
                    KString::FromUtf8(std::string(reinterpret_cast<const char*>(unit + 100), 6).c_str()),
                KString(u"Media Type ID : ") +
                    KString::FromUtf8(std::string(reinterpret_cast<const char*>(unit + 106), 3).c_str()),
                KString::Formatted("Time stamp : %d", Bytes::GetBE16(unit + 109)),
                KString::Formatted("Product revision : %d", unit[111]),
            };
            // The count must match the number of entries in the array above.
            LogLines(lines, 10);
        } else {
            LogLine(KString(u"Invalid DI Unit encountered."));
        }
    } else {
        LogLine(KString(u"Error getting DI for BD disc."));
    }
    bool notBlank = false;
    // A nonzero code means the query itself failed and ends the job, since formatting on a guess
    // could erase data.
    if (const int code = DrvLib::IsDiscNotBlank(*m_device, &notBlank))
        throw KException(code);
    if (notBlank)
        return;
    LogLine(KString(u"BD-RE disc is not formatted."));
    DrvLib::MediumFormatter formatter(m_callbacks, &m_abort);
    if (const int code = formatter.FormatBDRE(*m_device, static_cast<std::uint32_t>(m_parameters.WriteSpeed), m_medium))
        throw KException(code);
}

// ---- choice by medium

std::unique_ptr<WriteTaskBase> CreateTAOTask(DrvLib::MediumType medium, std::unique_ptr<ICacher> cacher,
                                             const BurnParameters& parameters, CallBacks* callbacks,
                                             std::unique_ptr<PostBurnTasks> postBurn)
{
    using M = DrvLib::MediumType;
    auto c = std::move(cacher);
    auto p = std::move(postBurn);
    switch (medium) {
    case M::CDR:
    // CDs take no post-burn tasks: the list is not passed on and is destroyed on return.
    case M::CDRW: return std::make_unique<CDTAOTask>(std::move(c), parameters, callbacks);
    case M::DVDR: return std::make_unique<DVDRMinusTask>(std::move(c), parameters, callbacks, std::move(p));
    case M::DVDRAM: return std::make_unique<DVDRAMTask>(std::move(c), parameters, callbacks, std::move(p));
    case M::DVDRWRestrictedOverwrite:
    // Both DVD-RW states share one class, which tells them apart at run time through m_medium and
    // may move from sequential to restricted overwrite.
    case M::DVDRWSequential: return std::make_unique<DVDRWMinusTask>(std::move(c), parameters, callbacks, std::move(p));
    case M::DVDPlusRW:
    case M::DVDPlusRWDL: return std::make_unique<DVDRWPlusTask>(std::move(c), parameters, callbacks, std::move(p));
    case M::DVDPlusR:
    case M::DVDPlusRDL: return std::make_unique<DVDRPlusTask>(std::move(c), parameters, callbacks, std::move(p));
    case M::DVDRDL: return std::make_unique<DVDRMinusDLTask>(std::move(c), parameters, callbacks, std::move(p));
    case M::BDR: return std::make_unique<BDRTask>(std::move(c), parameters, callbacks, std::move(p));
    case M::BDRE: return std::make_unique<BDRETask>(std::move(c), parameters, callbacks, std::move(p));
    default: return nullptr;
    }
}

} // namespace Projects
