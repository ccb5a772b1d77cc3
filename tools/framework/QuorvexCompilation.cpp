// Compilation calls and jobs that pass no record.
#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

bool TQuorvexSDK::SetFileAttr(const SdkString& filePath, TFileAttributes attributes)
{
    return Engine(
        [&](const EngineEntryPoints& fn) { return fn.SetFileAttr(filePath.c_str(), AttributesToEngine(attributes)); });
}

bool TQuorvexSDK::SetFileUserParam(const SdkString& filePath, std::int32_t userParam)
{
    return Engine([&](const EngineEntryPoints& fn) { return fn.SetFileUserParam(filePath.c_str(), userParam); });
}

bool TQuorvexSDK::ClearAll()
{
    // This runs before the engine call, so it takes effect even when the engine then refuses to
    // clear.
    ClearInfoText();
    return Engine([](const EngineEntryPoints& fn) { return fn.ClearAll(); });
}

bool TQuorvexSDK::IsValidVideoTSFolder(const SdkString& path)
{
    CheckActive();
    // Non-zero means yes here, whereas the engine's result codes use 0 for success. The answer is
    // therefore compared directly and does not go through Engine.
    return m_library.Fn().IsValidVideoTsFolder(path.c_str()) != 0;
}

bool TQuorvexSDK::Prepare()
{
    return Engine([](const EngineEntryPoints& fn) { return fn.Prepare(); });
}

bool TQuorvexSDK::Burn()
{
    return Engine([](const EngineEntryPoints& fn) { return fn.Burn(); });
}

bool TQuorvexSDK::SetImageFilePath(const SdkString& path)
{
    return Engine([&](const EngineEntryPoints& fn) { return fn.SetImageFilePath(path.c_str()); });
}

bool TQuorvexSDK::Abort()
{
    return Engine([](const EngineEntryPoints& fn) { return fn.Abort(); });
}

bool TQuorvexSDK::Verify()
{
    CheckActive();
    std::uint8_t verify = 0;
    m_library.Fn().GetVerify(&verify);
    // Only an exact 1 counts as on. The variable starts at 0, so the answer is false when the
    // engine writes nothing.
    return verify == 1;
}

void TQuorvexSDK::SetVerify(bool value)
{
    CheckActive();
    m_library.Fn().SetVerify(value ? 1 : 0);
}

double TQuorvexSDK::ImageSize()
{
    CheckActive();
    m_lastError = 0;
    double size = 0;
    m_library.Fn().GetImageSize(&size);
    return size;
}

TImageTypes TQuorvexSDK::PossibleImageTypes()
{
    CheckActive();
    std::uint16_t mask = 0;
    m_library.Fn().GetPossibleImageFormats(&mask);
    TImageTypes types;
    // The bits are tested independently: a mask of 3 yields both ffISO and ffBin, 2 yields ffBin
    // alone, and 0 yields a set with nothing included. Higher bits are ignored.
    if (mask & 1)
        types.Include(ffISO);
    if (mask & 2)
        types.Include(ffBin);
    return types;
}

std::int32_t TQuorvexSDK::MpegCount()
{
    CheckActive();
    return m_library.Fn().GetMpegCount();
}

void TQuorvexSDK::SetIgnoreFileExist(bool value)
{
    CheckActive();
    m_library.Fn().SetIgnoreFileExist(value ? 1 : 0);
}

} // namespace Quorvex
