#pragma once

#include <cstdint>
#include <memory>

#include "engine/support/base/NonCopyableMix.h"
#include "engine/support/base/PolymorphicMix.h"

// Shapes the progress shown while a drive closes a session or finalises a
// disc, when the drive itself reports little or nothing. Time-based results
// stay finite and within 0 to 1 whatever the estimate has become. Time
// comes from KClock in whole seconds.
class ProgressGenerator : public PolymorphicMix {
public:
    // The fraction to show for the measured one.
    virtual float Generate(float measured) = 0;
};

// Shows the measured fraction unchanged.
class DefaultProgressGen : public ProgressGenerator, public NonCopyableMix {
public:
    static std::unique_ptr<ProgressGenerator> Create();
    float Generate(float measured) override;
};

// Follows the measured fraction once the drive reports one; until then (or
// when it lags behind) shows the elapsed share of an estimated time,
// stretching the estimate by a third whenever it runs out.
class IntelligentProgressGenerator : public ProgressGenerator, public NonCopyableMix {
public:
    enum Mode { Waiting = 0, Measured = 1, TimeBased = 2 };

    // Started now; estimates of 5 s or less go time-based at once.
    static std::unique_ptr<ProgressGenerator> Create(std::int32_t seconds);
    float Generate(float measured) override;

private:
    explicit IntelligentProgressGenerator(std::int32_t seconds);

    int m_mode;
    std::int64_t m_start;
    std::int32_t m_estimate;
};

// Only time-based: the elapsed share of an estimate that grows by 40 %
// whenever it runs out.
class SimpleProgressGenerator : public ProgressGenerator {
public:
    static std::unique_ptr<ProgressGenerator> Create(std::int32_t seconds);
    float Generate(float measured) override;

private:
    explicit SimpleProgressGenerator(std::int32_t seconds);

    std::int64_t m_start;
    std::int32_t m_estimate;
};
