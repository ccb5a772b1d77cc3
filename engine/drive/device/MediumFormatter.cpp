/*
 * Formats rewritable and BD-R media by one pattern: log, test the drive, set speed and write
 * parameters where the medium needs it, wait until ready, then send a format command. DVD-RW,
 * BD-RE and BD-R then poll until the drive has finished, while DVD+RW returns once the command is
 * accepted. The abort flag is looked at only in that polling loop.
 */
#include "engine/drive/device/MediumFormatter.h"

#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/time/KClock.h"
#include "engine/support/errors/KException.h"

namespace DrvLib {
namespace {

// One code serves all the media here, despite its name.
constexpr int kErrFormatting = ErrFormatDVDPlusRW;
constexpr int kTextFormatting = MsgFormatting;         // "Formating %ls"
constexpr int kTextFormattingDone = MsgFormattingDone; // "Formating is done, burn resume"
constexpr uint32_t kReadyTimeoutMs = 5000;
constexpr uint8_t kAscNotReady = 0x04;
constexpr uint8_t kDataBlockMode1 = 8;

// Indexed by BDRFormatMode, so the order must follow that enum.
const char16_t* const kBDRModeNames[] = {u"SRM+POW", u"SRM-POW", u"RRM"};

} // namespace

void MediumFormatter::Log(int textCode, const KString& mediumName)
{
    // Callbacks may be null; formatting then runs without log messages.
    if (!m_callbacks)
        return;
    LogDebugMessage(FilledEngineText(m_callbacks, textCode, {mediumName}), 1, m_callbacks);
}

void MediumFormatter::PrepareForFormat(MMDevice& device, uint32_t writeSpeed, MediumType mediumType)
{
    device.SetWriteSpeed(writeSpeed);
    SetupWriteParameters(device, false, false, false, mediumType, kDataBlockMode1, KString(), KString());
}

bool MediumFormatter::WaitUntilReady(MMDevice& device)
{
    // The longer wait starts only if the first test fails.
    return device.TestUnitReady(kReadyTimeoutMs) || device.WaitForReady(30000, 5000);
}

bool MediumFormatter::SendFormat(MMDevice& device, const Descriptor& descriptor)
{
    FormatUnitList list;
    list.blocks = descriptor.blocks;
    // The type fills the upper six bits and the subtype the lower two: 0x26 with subtype 0 gives
    // 0x98.
    list.formatType = uint8_t(descriptor.formatType << 2 | (descriptor.subType & 3));
    // The 24-bit parameter is split into 8 and 16 bits: 0x001000 becomes 0x00 and 0x1000.
    list.parameterHigh = uint8_t(descriptor.parameter >> 16);
    list.parameterLow = uint16_t(descriptor.parameter);
    return device.FormatUnit(list);
}

bool MediumFormatter::WaitForFormatEnd(MMDevice& device)
{
    const int64_t deadline = KClock::Now() + kFormatWaitLimitMs;
    for (;;) {
        if (Aborted())
            return false;
        KClock::Sleep(kFormatPollMs);
        // Catches an abort set during the sleep, before another command is sent.
        if (Aborted())
            return false;
        uint8_t info[kDiscInformationBytes];
        // Only a failed read with 0x04 in sense byte 12 keeps the loop going. Any other failure
        // also ends the wait with true.
        if (device.ReadDiscInformation(info) || device.GetSenseData()[12] != kAscNotReady)
            return true;
        if (KClock::Now() >= deadline)
            return false;
    }
}

int MediumFormatter::FormatDVDPlusRW(MMDevice& device, uint32_t writeSpeed, MediumType mediumType)
{
    Log(kTextFormatting, KString(u"DVD+RW"));
    const bool ready = device.TestUnitReady(kReadyTimeoutMs);
    // Replaces the caller's value with what the drive reports now.
    mediumType = device.GetMediumType();
    if (!ready)
        return kErrFormatting;
    if (mediumType != MediumType::DVDRAM)
        PrepareForFormat(device, writeSpeed, mediumType);
    if (!WaitUntilReady(device))
        return kErrFormatting;
    const bool formatted = SendFormat(device, {0xFFFFFFFFu, 0x26, 0, 0});
    // The sense data must be turned into a code before another command overwrites it.
    const int result = formatted ? 0 : ErrorCodeFromDeviceSense(device);
    Log(kTextFormattingDone, KString());
    return result;
}

int MediumFormatter::FormatDVDMinusRW(MMDevice& device, uint32_t writeSpeed, MediumType mediumType)
{
    Log(kTextFormatting, KString(u"DVD-RW"));
    device.TestUnitReady(kReadyTimeoutMs);
    device.LoadMedium(false);
    if (mediumType != MediumType::DVDRAM && mediumType != MediumType::DVDRWRestrictedOverwrite &&
        mediumType != MediumType::DVDRWSequential)
        PrepareForFormat(device, writeSpeed, mediumType);
    if (!WaitUntilReady(device))
        return kErrFormatting;
    // Stays false for a medium that is neither DVD-RW kind, so no format is sent and the error
    // code is returned.
    bool formatted = false;
    if (mediumType == MediumType::DVDRWRestrictedOverwrite || mediumType == MediumType::DVDRWSequential) {
        const uint8_t type = mediumType == MediumType::DVDRWRestrictedOverwrite ? 0x13 : 0x15;
        formatted = SendFormat(device, {0, type, 0, 0x001000}) && WaitForFormatEnd(device);
    }
    Log(kTextFormattingDone, KString());
    return formatted ? 0 : kErrFormatting;
}

int MediumFormatter::FormatBDRE(MMDevice& device, uint32_t writeSpeed, MediumType mediumType)
{
    Log(kTextFormatting, KString(u"BD-RE"));
    device.TestUnitReady(kReadyTimeoutMs);
    PrepareForFormat(device, writeSpeed, mediumType);
    if (!WaitUntilReady(device))
        return kErrFormatting;
    const bool formatted = SendFormat(device, {0, 0x31, 0, 0}) && WaitForFormatEnd(device);
    Log(kTextFormattingDone, KString());
    return formatted ? 0 : kErrFormatting;
}

int MediumFormatter::FormatBDR(MMDevice& device, uint32_t writeSpeed, MediumType mediumType, uint8_t mode)
{
    // Must come before the name lookup, which has just three entries. Nothing has been logged or
    // sent when this throws.
    if (mode > BDRRrm)
        throw KException(ErrGeneral);
    Log(kTextFormatting, KString(u"BD-R ") + kBDRModeNames[mode]);
    device.TestUnitReady(kReadyTimeoutMs);
    PrepareForFormat(device, writeSpeed, mediumType);
    if (!WaitUntilReady(device))
        return kErrFormatting;
    // The mode travels in the two subtype bits, so mode 2 gives a format byte of 0x02.
    const bool formatted = SendFormat(device, {0, 0x00, mode, 0}) && WaitForFormatEnd(device);
    Log(kTextFormattingDone, KString());
    return formatted ? 0 : kErrFormatting;
}

} // namespace DrvLib
