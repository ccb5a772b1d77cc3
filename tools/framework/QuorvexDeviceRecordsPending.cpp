// Stand-in for the wrapper methods that exchange records whose layout the
// engine header does not publish yet: each answers 19 ("Not implemented")
// after the usual activity check, as the engine does for its own pending
// exports.
#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

namespace {
constexpr std::int32_t kNotImplemented = 19;
}

#define QUORVEX_PENDING_BOOL return Engine([](const EngineEntryPoints&) { return kNotImplemented; })
#define QUORVEX_PENDING_PUSH m_lastError = kNotImplemented

bool TQuorvexSDK::ReadDeviceInfo(std::int32_t index)
{
    if (auto h = m_events.OnGetDeviceInfo.Get())
        h(*this, index);
    QUORVEX_PENDING_BOOL;
}
bool TQuorvexSDK::GetMediumInformation(std::int32_t) { QUORVEX_PENDING_BOOL; }
bool TQuorvexSDK::GetSessionInformation(std::int32_t, std::int32_t) { QUORVEX_PENDING_BOOL; }
bool TQuorvexSDK::GetTrackInformation(std::int32_t, std::int32_t) { QUORVEX_PENDING_BOOL; }
} // namespace Quorvex
