/*
 * Passes option changes on to the engine and copies option objects. A setter stores its field and
 * calls Changed, which reaches the wrapper's routine for that object through the virtual PushTo.
 * Without an active owner the value just stays in the object. Some Assign methods go through the
 * setters and so push field by field; the others copy silently, and the engine learns of the new
 * values only with a later push.
 */
#include "tools/framework/QuorvexOptions.h"

#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

std::int32_t UDFVersionCode(TUDFVersion version)
{
    // Indexed by TUDFVersion, so the order must match the enum. A value beyond uv260 gets 0x102,
    // the code of uv102.
    static constexpr std::int32_t kCodes[] = {0x102, 0x150, 0x200, 0x201, 0x250, 0x260};
    return version <= uv260 ? kCodes[version] : 0x102;
}

void TOptionObject::Changed()
{
    if (m_owner && m_owner->Active())
        PushTo(*m_owner);
}

// ---- TBurningOptions

void TBurningOptions::Assign(const TBurningOptions& source)
{
    if (&source == this)
        return;
    // Taken first, so the setters below push to the source's owner. Each setter pushes separately,
    // so the earlier pushes happen while later fields still hold their old values.
    m_owner = source.m_owner;
    SetVolumeLabel(source.m_volumeLabel);
    SetWriteMethod(source.m_writeMethod);
    SetSwitches(source.m_switches);
    SetBootImage(source.m_bootImage);
    SetCacheSize(source.m_cacheSize);
    SetCopies(source.m_copies);
}

void TBurningOptions::PushTo(TQuorvexSDK& owner)
{
    owner.PushBurningOptions();
}

// ---- TISOInfo

void TISOInfo::Assign(const TISOInfo& source)
{
    if (&source == this)
        return;
    m_owner = source.m_owner;
    // Keys start at 1 and the array at 0, hence key - 1.
    for (int key = AbstractFileIdentifier; key <= SystemIdentifier; ++key)
        SetIdentifierText(static_cast<Identifier>(key), source.m_identifiers[key - 1]);
}

void TISOInfo::PushTo(TQuorvexSDK& owner)
{
    owner.PushISOInfo();
}

// ---- TBootInfo

void TBootInfo::Assign(const TBootInfo& source)
{
    if (&source == this)
        return;
    m_owner = source.m_owner;
    SetDeveloperID(source.m_developerID);
    SetBootIndicator(source.m_bootIndicator);
    SetLoadSegment(source.m_loadSegment);
    SetPlatformID(source.m_platformID);
    SetEmulation(source.m_emulation);
    SetSectorCount(source.m_sectorCount);
}

void TBootInfo::PushTo(TQuorvexSDK& owner)
{
    owner.PushBootInfo();
}

// ---- TUDFOptions

void TUDFOptions::Assign(const TUDFOptions& source)
{
    m_owner = source.m_owner;
    m_version = source.m_version;
    m_partitionType = source.m_partitionType;
    m_writeFileStreams = source.m_writeFileStreams;
}

void TUDFOptions::PushTo(TQuorvexSDK& owner)
{
    owner.PushUDFOptions();
}

// ---- TCompressEncryptInfo

void TCompressEncryptInfo::Assign(const TCompressEncryptInfo& source)
{
    // Plain copies, so even an active owner is not told here.
    m_compression = source.m_compression;
    m_compressionLevel = source.m_compressionLevel;
    m_encryption = source.m_encryption;
    m_password = source.m_password;
}

void TCompressEncryptInfo::PushTo(TQuorvexSDK& owner)
{
    owner.PushCompressEncryptInfo();
}

// ---- TDVDVideoOptions

void TDVDVideoOptions::Assign(const TDVDVideoOptions& source)
{
    m_padding = source.m_padding;
    m_forceUppercase = source.m_forceUppercase;
}

void TDVDVideoOptions::PushTo(TQuorvexSDK& owner)
{
    owner.PushDVDVideoOptions();
}

} // namespace Quorvex
