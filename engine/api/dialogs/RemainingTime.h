#pragma once

#include <cstdint>
#include <string>

namespace RavIZA::Dialogs {

// The burn dialog's estimate of the time left: an average of the write
// rate over samples at least a second apart, started again when it has
// weighed 13 samples (or met a sample without progress) so it follows
// changes of speed.
class RemainingTime {
public:
    void Restart(std::int64_t nowMs);
    // The text to show for the bytes written so far of the total.
    std::u16string Update(std::int64_t nowMs, double written, double total);

private:
    std::int64_t m_lastSampleMs = 0;
    double m_lastWritten = 0;
    unsigned m_samples = 0;
    double m_averageRate = 0;
};

// Seconds as "hh:mm:ss".
std::u16string ClockText(std::int64_t seconds);

} // namespace RavIZA::Dialogs
