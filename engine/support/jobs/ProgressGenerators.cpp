/*
 * Turns a measured progress fraction into the one to show, either unchanged or replaced by elapsed
 * time over an estimate. IntelligentProgressGenerator moves one way through its modes, from
 * Waiting to TimeBased or Measured, and stays in Measured once there. Generate can change the mode
 * and the estimate, so its answer depends on when and how often it is called.
 */
#include "engine/support/jobs/ProgressGenerators.h"

#include "engine/support/time/KClock.h"

#include <algorithm>

namespace {

std::int64_t NowSeconds()
{
    return KClock::Now() / 1000;
}

// An estimate used up by waiting (0 or less) still divides: one second.
std::int32_t UsableEstimate(std::int32_t estimate)
{
    return std::max<std::int32_t>(estimate, 1);
}

float TimeFraction(std::int64_t elapsed, std::int32_t estimate)
{
    // The clamp matters when one stretch does not catch up: 100 s into an estimate of 30 stretches
    // it to 40, and 2.5 is cut to 1.
    const float fraction = static_cast<float>(elapsed) / static_cast<float>(estimate);
    return std::clamp(fraction, 0.0f, 1.0f);
}

} // namespace

std::unique_ptr<ProgressGenerator> DefaultProgressGen::Create()
{
    return std::make_unique<DefaultProgressGen>();
}

float DefaultProgressGen::Generate(float measured)
{
    return measured;
}

IntelligentProgressGenerator::IntelligentProgressGenerator(std::int32_t seconds)
    : m_mode(seconds <= 5 ? TimeBased : Waiting), m_start(NowSeconds()), m_estimate(seconds)
{
}

std::unique_ptr<ProgressGenerator> IntelligentProgressGenerator::Create(std::int32_t seconds)
{
    return std::unique_ptr<ProgressGenerator>(new IntelligentProgressGenerator(seconds));
}

float IntelligentProgressGenerator::Generate(float measured)
{
    const std::int64_t now = NowSeconds();
    const std::int64_t elapsed = now - m_start;
    switch (m_mode) {
    case Measured: return measured;
    case TimeBased: {
        m_estimate = UsableEstimate(m_estimate);
        if (elapsed > m_estimate)
            m_estimate += m_estimate / 3;
        const float byTime = TimeFraction(elapsed, m_estimate);
        // A measured 1 is not followed here or while waiting; another value takes over once it
        // passes the time share.
        if (measured != 1.0f && measured > byTime) {
            m_mode = Measured;
            return measured;
        }
        return byTime;
    }
    case Waiting:
        if (elapsed >= 5) {
            // The time already waited counts against the estimate.
            m_estimate = static_cast<std::int32_t>(m_estimate - elapsed);
            // Restarting the clock matches the shortened estimate: after 5 s of 30, the share
            // starts again at 0 of 25. The mode is already TimeBased, so the call below goes only
            // one level deep.
            m_start = now;
            m_mode = TimeBased;
            return Generate(measured);
        }
        if (measured > 0.0f && measured != 1.0f) {
            m_mode = Measured;
            return measured;
        }
        return 0.0f;
    default: return 0.0f;
    }
}

SimpleProgressGenerator::SimpleProgressGenerator(std::int32_t seconds) : m_start(NowSeconds()), m_estimate(seconds) {}

std::unique_ptr<ProgressGenerator> SimpleProgressGenerator::Create(std::int32_t seconds)
{
    return std::unique_ptr<ProgressGenerator>(new SimpleProgressGenerator(seconds));
}

float SimpleProgressGenerator::Generate(float)
{
    const std::int64_t elapsed = NowSeconds() - m_start;
    m_estimate = UsableEstimate(m_estimate);
    // At 101 s an estimate of 100 becomes 140, so the share shown drops from 1 to about 0.72.
    if (elapsed > m_estimate)
        m_estimate = static_cast<std::int32_t>(static_cast<float>(m_estimate) * 1.4f);
    return TimeFraction(elapsed, m_estimate);
}
