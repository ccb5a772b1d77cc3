/*
 * Carries the data tools' options over to the engine's objects and reads the outcome back.
 * PushDataToolOptions gives the UDF, boot and ISO groups to one helper each, where an automatic
 * setting puts fixed values in place of the user's choices. NameLengthLimit and FileSystemLogText
 * ask the engine's objects, not the options, so they reflect the last push and belong after it.
 */
#include "tools/framework/compilation/EngineOptions.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnSwitches.h"

namespace Quorvex {

namespace {

// At most nine digits keep the value within 999999999, which a 32-bit int holds, so atoi cannot
// overflow. Signs, blanks and hexadecimal are refused: "1984" gives 1984, while "-1" and "0x10"
// give nothing.
std::optional<int> DecimalNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::atoi(text.c_str());
}

void ApplyBootInfo(TBootInfo& boot, const DataToolOptions& o)
{
    boot.SetBootIndicator(true);
    if (o.autoBoot) {
        boot.SetDeveloperID(u"Korvane Boot Loader");
        boot.SetLoadSegment(1984);
        boot.SetPlatformID(bp80x86);
        boot.SetSectorCount(1);
        boot.SetEmulation(be144MB);
        return;
    }
    boot.SetDeveloperID(Utf8ToUtf16(o.bootMessage));
    if (const auto segment = DecimalNumber(o.segment))
        boot.SetLoadSegment(*segment);
    if (const auto sectors = DecimalNumber(o.sectors))
        boot.SetSectorCount(*sectors);
    // The stored index is cast straight to the engine's enumeration, so the items of the options
    // window must keep the enumeration's order. The same holds for the other casts in these
    // helpers.
    if (o.bootPlatform >= 0 && o.bootPlatform <= 2)
        boot.SetPlatformID(static_cast<TBootPlatformID>(o.bootPlatform));
    if (o.emulation >= 0 && o.emulation <= 4)
        boot.SetEmulation(static_cast<TBootEmulation>(o.emulation));
}

void ApplyUdf(TUDFOptions& udf, const DataToolOptions& o)
{
    if (o.autoUDF) {
        udf.SetVersion(uv201);
        udf.SetPartitionType(upPhysical);
        return;
    }
    if (o.udfVersion >= 0 && o.udfVersion <= 5)
        udf.SetVersion(static_cast<TUDFVersion>(o.udfVersion));
    if (o.udfPartition >= 0 && o.udfPartition <= 2)
        udf.SetPartitionType(static_cast<TUDFPartition>(o.udfPartition));
}

void ApplyIso(TISOInfo& iso, const DataToolOptions& o)
{
    if (o.autoISO) {
        iso.SetLevel(ilLevel2);
        iso.SetFlag(TISOInfo::AllowManyDirectories, true);
    } else {
        if (o.fileLength >= 0 && o.fileLength <= 3)
            iso.SetLevel(static_cast<TISOLevel>(o.fileLength));
        iso.SetFlag(TISOInfo::AllowManyDirectories, o.depth);
        iso.SetFlag(TISOInfo::AddSuffix, o.ext);
    }
    // The identifiers stand after both branches, so they are passed on with automatic settings
    // too.
    const std::pair<TISOInfo::Identifier, const std::string*> texts[] = {
        {TISOInfo::AbstractFileIdentifier, &o.abstr},    {TISOInfo::ApplicationIdentifier, &o.app},
        {TISOInfo::BiblioIdentifier, &o.bibl},           {TISOInfo::CopyrightFileIdentifier, &o.copyr},
        {TISOInfo::DataPreparerIdentifier, &o.dataPrep}, {TISOInfo::PublisherIdentifier, &o.publisher},
        {TISOInfo::SetIdentifier, &o.volumeSet},         {TISOInfo::SystemIdentifier, &o.systemId}};
    for (const auto& [key, text] : texts)
        if (!text->empty())
            iso.SetIdentifierText(key, Utf8ToUtf16(*text));
}

} // namespace

void PushDataToolOptions(TQuorvexSDK& sdk, const DataToolOptions& o, bool boot, OptionsTarget target)
{
    sdk.Options().SetCacheSize(o.buffer * 1048576);
    ApplyUdf(sdk.UDFOptions(), o);
    if (boot)
        ApplyBootInfo(sdk.BootInfo(), o);
    TBurningOptionSwitches switches = sdk.Options().Switches();
    // With autoISO, or with index 0, both extensions are off; index 1 turns on Joliet alone.
    SetSwitch(switches, osJolietFileSystem, !o.autoISO && o.isoFileSystem == 1);
    SetSwitch(switches, osRockRidgeFileSystem, !o.autoISO && o.isoFileSystem == 2);
    if (boot) {
        sdk.Options().SetBootImage(Utf8ToUtf16(o.bootImage));
        SetSwitch(switches, osBootable, true);
    }
    // Stored before ApplyBurnSwitches gets the sdk: storing this copy afterwards would bring back
    // the switches as they stood when it was taken.
    sdk.Options().SetSwitches(switches);
    if (target == OptionsTarget::Disc)
        ApplyBurnSwitches(sdk, o.finalize, o.burnProof, o.opc);
    ApplyIso(sdk.ISOInfo(), o);
}

std::optional<int> NameLengthLimit(TQuorvexSDK& sdk, int fileSystem)
{
    if (fileSystem != cfsISO)
        return 127;
    // Joliet is asked before the level, so level 1 with Joliet gives 64, not 12.
    if (sdk.Options().Switches().Contains(osJolietFileSystem))
        return 64;
    switch (sdk.ISOInfo().Level()) {
    case ilLevel1: return 12;
    case ilLevel2: return 31;
    case ilLevel3: return 127;
    default: return std::nullopt;
    }
}

std::string FileSystemLogText(TQuorvexSDK& sdk, int fileSystem)
{
    static const char* const udf[] = {"UDF 1.02", "UDF 1.50", "UDF 2.0", "UDF 2.01", "UDF 2.50", "UDF 2.60"};
    // The clamp keeps the index inside the six names; version 3 gives "UDF 2.01".
    std::string udfText = udf[std::clamp<int>(sdk.UDFOptions().Version(), 0, 5)];
    const TISOLevel level = sdk.ISOInfo().Level();
    std::string isoText = level == ilLevel1 ? "ISO Level 1" : level == ilLevel2 ? "ISO Level 2" : "ISO Level 3";
    if (sdk.Options().Switches().Contains(osJolietFileSystem))
        isoText += " + Joliet";
    if (fileSystem == cfsUDF)
        return udfText;
    if (fileSystem == cfsISO)
        return isoText;
    // An index that is neither UDF nor ISO means both, as in "ISO Level 2 + Joliet + UDF 2.01".
    return isoText + " + " + udfText;
}

} // namespace Quorvex
