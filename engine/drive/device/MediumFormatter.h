// Formats the overwritable media that need it before they take data:
// DVD+RW, DVD-RW (restricted overwrite or sequential), BD-RE, and BD-R
// with spare areas in one of its three recording modes.
#pragma once

#include "engine/drive/device/MMDevice.h"

#include <atomic>
#include <cstdint>

class CallBacks;

namespace DrvLib {

enum BDRFormatMode : uint8_t { BDRSrmPow = 0, BDRSrmNoPow = 1, BDRRrm = 2 };

class MediumFormatter {
public:
    // The longest a formatting drive is waited for: a full BD-RE format at
    // low speed takes about two hours.
    static constexpr int64_t kFormatWaitLimitMs = 4LL * 60 * 60 * 1000;
    static constexpr uint32_t kFormatPollMs = 5000;

    // `abort`, when given, ends a wait for the drive as soon as it is set.
    explicit MediumFormatter(CallBacks* callbacks, const std::atomic<bool>* abort = nullptr)
        : m_callbacks(callbacks), m_abort(abort)
    {
    }

    // 0; 161 on failure; FormatDVDPlusRW gives the drive's error instead.
    int FormatDVDPlusRW(MMDevice& device, uint32_t writeSpeed, MediumType mediumType);
    int FormatDVDMinusRW(MMDevice& device, uint32_t writeSpeed, MediumType mediumType);
    int FormatBDRE(MMDevice& device, uint32_t writeSpeed, MediumType mediumType);
    // Throws KException 4 for a mode other than 0, 1 or 2.
    int FormatBDR(MMDevice& device, uint32_t writeSpeed, MediumType mediumType, uint8_t mode);

    // Sets the write speed and data-default write parameters.
    static void PrepareForFormat(MMDevice& device, uint32_t writeSpeed, MediumType mediumType);
    // Polls the drive every 5 s while it reports "not ready" (formatting);
    // false when the time limit passes or the abort flag is set first.
    bool WaitForFormatEnd(MMDevice& device);

private:
    struct Descriptor {
        uint32_t blocks;
        uint8_t formatType;
        uint8_t subType;
        uint32_t parameter; // 24 bits
    };

    void Log(int textCode, const KString& mediumName);
    bool WaitUntilReady(MMDevice& device);
    bool SendFormat(MMDevice& device, const Descriptor& descriptor);
    bool Aborted() const { return m_abort && m_abort->load(); }

    CallBacks* m_callbacks;
    const std::atomic<bool>* m_abort;
};

} // namespace DrvLib
