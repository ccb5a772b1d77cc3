// The project type and the option objects the wrapper owns. Every change
// of an option while the wrapper is active goes to the engine at once (the
// owner's push routine for that object); assignment semantics differ per
// class and are described at each Assign.
#pragma once

#include <cstdint>

#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

class TQuorvexSDK;

enum TProjectType : std::uint8_t {
    ptAudio = 0,
    ptCue = 1,
    ptData = 2,
    ptVCD = 3,
    ptSVCD = 4,
    ptVideoDVD = 5,
    ptUDFDVD = 6,
    ptISOUDF = 7,
    ptBluray = 8,
    ptMixedMode = 9,
    ptRaw = 10,
    ptNone = 11, // no engine project
};

enum TWriteMethod : std::uint8_t { wmTAO = 0, wmDAO = 1, wmDAO96 = 2, wmDefault = 3 };

enum TBurningOptionSwitch : std::uint8_t {
    osJolietFileSystem = 0,
    osBootable = 1,
    osFinalize = 2,
    osTestBurn = 3,
    osPerformOPC = 4,
    osVerifyAfterBurn = 5,
    osUnderrunProtection = 6,
    osEjectAfterBurn = 7,
    osAutoErase = 8,
    osRockRidgeFileSystem = 9,
    osPadDataTracks = 10,
};
using TBurningOptionSwitches = EnumSet<TBurningOptionSwitch, std::uint16_t>;

enum TISOLevel : std::uint8_t { ilLevel1 = 0, ilLevel2 = 1, ilLevel3 = 2, ilLevelRomeo = 3 };
enum TBootPlatformID : std::uint8_t { bp80x86 = 0, bpPowerPC = 1, bpMac = 2 };
enum TBootEmulation : std::uint8_t { beNone = 0, be12MB = 1, be144MB = 2, be288MB = 3, beHDD = 4 };
enum TUDFVersion : std::uint8_t { uv102 = 0, uv150 = 1, uv200 = 2, uv201 = 3, uv250 = 4, uv260 = 5 };
enum TUDFPartition : std::uint8_t { upPhysical = 0, upVirtual = 1, upSparable = 2 };

// The engine's revision code of a UDF version (0x102 ... 0x260).
std::int32_t UDFVersionCode(TUDFVersion version);

// Base of the pushed option objects: a change runs the owner's push
// routine for this object when the owner is active.
class TOptionObject {
public:
    explicit TOptionObject(TQuorvexSDK* owner) : m_owner(owner) {}
    TOptionObject(const TOptionObject&) = delete;
    TOptionObject& operator=(const TOptionObject&) = delete;
    virtual ~TOptionObject() = default;
    TQuorvexSDK* Owner() const { return m_owner; }

protected:
    void Changed();
    // Writes one option field and pushes the change.
    template <typename Field, typename Value>
    void Store(Field& field, const Value& value)
    {
        field = value;
        Changed();
    }
    virtual void PushTo(TQuorvexSDK& owner) = 0;
    TQuorvexSDK* m_owner;
};

class TBurningOptions : public TOptionObject {
public:
    using TOptionObject::TOptionObject;

    const SdkString& VolumeLabel() const { return m_volumeLabel; }
    void SetVolumeLabel(const SdkString& value) { Store(m_volumeLabel, value); }
    TWriteMethod WriteMethod() const { return m_writeMethod; }
    void SetWriteMethod(TWriteMethod value) { Store(m_writeMethod, value); }
    TBurningOptionSwitches Switches() const { return m_switches; }
    void SetSwitches(TBurningOptionSwitches value) { Store(m_switches, value); }
    const SdkString& BootImage() const { return m_bootImage; }
    void SetBootImage(const SdkString& value) { Store(m_bootImage, value); }
    std::int32_t CacheSize() const { return m_cacheSize; }
    void SetCacheSize(std::int32_t value) { Store(m_cacheSize, value); }
    std::int32_t Copies() const { return m_copies; }
    void SetCopies(std::int32_t value) { Store(m_copies, value); }

    // Copies every field through its writer and takes the source's owner.
    void Assign(const TBurningOptions& source);

private:
    void PushTo(TQuorvexSDK& owner) override;
    SdkString m_volumeLabel;
    TWriteMethod m_writeMethod = wmDefault;
    TBurningOptionSwitches m_switches{osJolietFileSystem, osUnderrunProtection, osEjectAfterBurn};
    SdkString m_bootImage;
    std::int32_t m_cacheSize = 0;
    std::int32_t m_copies = 0;
};

class TISOInfo : public TOptionObject {
public:
    // Identifiers, keyed 1..8 in this order.
    enum Identifier : std::uint8_t {
        AbstractFileIdentifier = 1,
        ApplicationIdentifier,
        BiblioIdentifier,
        CopyrightFileIdentifier,
        DataPreparerIdentifier,
        PublisherIdentifier,
        SetIdentifier,
        SystemIdentifier,
    };
    // Flags, keyed 1..9 in this order.
    enum Flag : std::uint8_t {
        AddSuffix = 1,
        AllowManyDirectories,
        AllowLowercaseNames,
        AllowLongISO9660Names,
        AllowLongJolietNames,
        UseCreationDateTime,
        UseModificationDateTime,
        UseExpirationDateTime,
        UseEffectiveDateTime,
    };
    // Dates, keyed 1..4 in this order.
    enum Date : std::uint8_t { CreationDateTime = 1, ModificationDateTime, ExpirationDateTime, EffectiveDateTime };

    using TOptionObject::TOptionObject;

    const SdkString& GetIdentifier(Identifier key) const { return m_identifiers[key - 1]; }
    void SetIdentifierText(Identifier key, const SdkString& value) { Store(m_identifiers[key - 1], value); }
    bool GetFlag(Flag key) const { return m_flags[key - 1]; }
    void SetFlag(Flag key, bool value) { Store(m_flags[key - 1], value); }
    TDateTime GetDate(Date key) const { return m_dates[key - 1]; }
    void SetDate(Date key, TDateTime value) { Store(m_dates[key - 1], value); }
    TISOLevel Level() const { return m_level; }
    void SetLevel(TISOLevel value) { Store(m_level, value); }

    // Copies the eight identifiers only (each pushes) and takes the source's owner.
    void Assign(const TISOInfo& source);

private:
    void PushTo(TQuorvexSDK& owner) override;
    SdkString m_identifiers[8];
    bool m_flags[9] = {};
    TDateTime m_dates[4] = {};
    TISOLevel m_level = ilLevel1;
};

class TBootInfo : public TOptionObject {
public:
    using TOptionObject::TOptionObject;

    const SdkString& DeveloperID() const { return m_developerID; }
    void SetDeveloperID(const SdkString& value) { Store(m_developerID, value); }
    bool BootIndicator() const { return m_bootIndicator; }
    void SetBootIndicator(bool value) { Store(m_bootIndicator, value); }
    std::int32_t LoadSegment() const { return m_loadSegment; }
    void SetLoadSegment(std::int32_t value) { Store(m_loadSegment, value); }
    TBootPlatformID PlatformID() const { return m_platformID; }
    void SetPlatformID(TBootPlatformID value) { Store(m_platformID, value); }
    TBootEmulation Emulation() const { return m_emulation; }
    void SetEmulation(TBootEmulation value) { Store(m_emulation, value); }
    std::int32_t SectorCount() const { return m_sectorCount; }
    void SetSectorCount(std::int32_t value) { Store(m_sectorCount, value); }

    // Copies every field through its writer and takes the source's owner.
    void Assign(const TBootInfo& source);

private:
    void PushTo(TQuorvexSDK& owner) override;
    SdkString m_developerID;
    bool m_bootIndicator = true;
    std::int32_t m_loadSegment = 0x7C0;
    TBootPlatformID m_platformID = bp80x86;
    TBootEmulation m_emulation = be144MB;
    std::int32_t m_sectorCount = 1;
};

class TUDFOptions : public TOptionObject {
public:
    using TOptionObject::TOptionObject;

    TUDFVersion Version() const { return m_version; }
    void SetVersion(TUDFVersion value) { Store(m_version, value); }
    TUDFPartition PartitionType() const { return m_partitionType; }
    void SetPartitionType(TUDFPartition value) { Store(m_partitionType, value); }
    bool WriteFileStreams() const { return m_writeFileStreams; }
    void SetWriteFileStreams(bool value) { Store(m_writeFileStreams, value); }
    bool IsAvchdDisc() const { return m_isAvchdDisc; }
    void SetIsAvchdDisc(bool value) { Store(m_isAvchdDisc, value); }

    // Copies version, partition type and streams as plain fields (no push)
    // and takes the source's owner.
    void Assign(const TUDFOptions& source);

private:
    void PushTo(TQuorvexSDK& owner) override;
    TUDFVersion m_version = uv102;
    TUDFPartition m_partitionType = upPhysical;
    bool m_writeFileStreams = false;
    bool m_isAvchdDisc = false;
};

class TCompressEncryptInfo : public TOptionObject {
public:
    using TOptionObject::TOptionObject;

    bool Compression() const { return m_compression; }
    void SetCompression(bool value) { Store(m_compression, value); }
    std::int32_t CompressionLevel() const { return m_compressionLevel; }
    void SetCompressionLevel(std::int32_t value) { Store(m_compressionLevel, value); }
    bool Encryption() const { return m_encryption; }
    void SetEncryption(bool value) { Store(m_encryption, value); }
    const SdkString& Password() const { return m_password; }
    void SetPassword(const SdkString& value) { Store(m_password, value); }

    // Copies the four fields as plain fields; the owner stays.
    void Assign(const TCompressEncryptInfo& source);

private:
    void PushTo(TQuorvexSDK& owner) override;
    bool m_compression = false;
    std::int32_t m_compressionLevel = 0;
    bool m_encryption = false;
    SdkString m_password;
};

class TDVDVideoOptions : public TOptionObject {
public:
    using TOptionObject::TOptionObject;

    bool Padding() const { return m_padding; }
    void SetPadding(bool value) { Store(m_padding, value); }
    bool ForceUppercase() const { return m_forceUppercase; }
    void SetForceUppercase(bool value) { Store(m_forceUppercase, value); }

    // Copies both fields as plain fields; the owner stays.
    void Assign(const TDVDVideoOptions& source);

private:
    void PushTo(TQuorvexSDK& owner) override;
    bool m_padding = false;
    bool m_forceUppercase = false;
};

// Read by disc copies and disc images; never pushed on its own.
struct TReadErrorCorrectionParams {
    bool ErrorCorrection = true;
    bool BlankBadSectors = true;
    std::int32_t HardwareRetryCount = 5;
    std::int32_t SoftwareRetryCount = 5;

    void Assign(const TReadErrorCorrectionParams& source) { *this = source; }
};

} // namespace Quorvex
