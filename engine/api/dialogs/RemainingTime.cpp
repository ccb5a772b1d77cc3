/*
 * Turns progress readings into a remaining-time text. Update takes a rate sample when at least a
 * second has passed, folds it into a running mean and divides the bytes left by it. Readings at
 * the start or end of the job restart the measurement, so one object can serve several jobs.
 */
#include "engine/api/dialogs/RemainingTime.h"

#include <cstdio>

namespace RavIZA::Dialogs {

namespace {

// At or below this rate (bytes a second) nothing sensible can be shown.
constexpr double kSlowestRate = 500;
constexpr unsigned kMostSamples = 13;

} // namespace

std::u16string ClockText(std::int64_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

void RemainingTime::Restart(std::int64_t nowMs)
{
    m_lastSampleMs = nowMs;
    m_lastWritten = 0;
    m_samples = 0;
    m_averageRate = 0;
}

std::u16string RemainingTime::Update(std::int64_t nowMs, double written, double total)
{
    if (written <= 0) {
        Restart(nowMs);
        return u"...";
    }
    if (written >= total) {
        Restart(nowMs);
        return u"00:00:00";
    }
    if (nowMs - m_lastSampleMs >= 1000) {
        const std::int64_t seconds = (nowMs - m_lastSampleMs) / 1000;
        const double rate = (written - m_lastWritten) / static_cast<double>(seconds);
        m_lastSampleMs = nowMs;
        m_lastWritten = written;
        const unsigned n = m_samples;
        // Running mean: with n = 2, an average of 1000 and a new rate of 4000, the result is (2 *
        // 1000 + 4000) / 3 = 2000.
        m_averageRate = (n * m_averageRate + rate) / (n + 1);
        m_samples = n + 1;
        // Lowering the count to 2 keeps the average but gives the next sample a third of the
        // weight. A count of 0 lets the next sample replace a too slow average entirely.
        if (m_samples >= kMostSamples || rate == 0)
            m_samples = m_averageRate <= kSlowestRate ? 0 : 2;
    }
    // This check also keeps the division below away from zero.
    if (m_averageRate <= kSlowestRate)
        return u"infinity...";
    return ClockText(static_cast<std::int64_t>((total - written) / m_averageRate));
}

} // namespace RavIZA::Dialogs
