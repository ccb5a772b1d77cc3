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

void TQuorvexSDK::PushBurningOptions() { QUORVEX_PENDING_PUSH; }
void TQuorvexSDK::PushISOInfo() { QUORVEX_PENDING_PUSH; }
void TQuorvexSDK::PushBootInfo() { QUORVEX_PENDING_PUSH; }
void TQuorvexSDK::PushUDFOptions() { QUORVEX_PENDING_PUSH; }
void TQuorvexSDK::PushCompressEncryptInfo() { QUORVEX_PENDING_PUSH; }
void TQuorvexSDK::PushDVDVideoOptions() { QUORVEX_PENDING_PUSH; }
bool TQuorvexSDK::AddFile(const SdkString&, const SdkString&, const SdkString&, bool, TSavePath)
{
    QUORVEX_PENDING_BOOL;
}
bool TQuorvexSDK::AddDir(const SdkString&, const SdkString&, const SdkString&, TFileAttributes, bool, TSavePath)
{
    QUORVEX_PENDING_BOOL;
}
bool TQuorvexSDK::CreateDir(const SdkString&, const SdkString&) { QUORVEX_PENDING_BOOL; }
bool TQuorvexSDK::RemoveDir(const SdkString&) { QUORVEX_PENDING_BOOL; }
bool TQuorvexSDK::RemoveFile(const SdkString&, const SdkString&) { QUORVEX_PENDING_BOOL; }
bool TQuorvexSDK::RenameFile(const SdkString&, const SdkString&) { QUORVEX_PENDING_BOOL; }
bool TQuorvexSDK::RenameDir(const SdkString&, const SdkString&) { QUORVEX_PENDING_BOOL; }
bool TQuorvexSDK::SetFileTimes(const SdkString&, TDateTime, TDateTime, TDateTime) { QUORVEX_PENDING_BOOL; }
bool TQuorvexSDK::BurnISO(const SdkString&) { QUORVEX_PENDING_BOOL; }
} // namespace Quorvex
