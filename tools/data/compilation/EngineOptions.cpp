/*
 * Copies the data tools' option fields into the engine's cache, UDF, switch, boot and ISO
 * settings, and names the resulting file systems for the log. The automatic choices set fixed
 * values, and the manual ones are range-checked before they are cast to engine enums. The log text
 * is read back from the engine, so it must be asked for after the options were pushed.
 */
#include "tools/data/compilation/EngineOptions.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

void PushDataToolOptions(TQuorvexSDK& sdk, const DataToolOptions& o, bool boot)
{
    // The field counts megabytes and the engine takes bytes: 80 becomes 83886080.
    sdk.Options().SetCacheSize(o.buffer * 1048576);
    if (o.autoUDF) {
        sdk.UDFOptions().SetVersion(uv201);
        sdk.UDFOptions().SetPartitionType(upPhysical);
    } else {
        // An index outside the enum, such as -1 for no selection, leaves the engine's present
        // value.
        if (o.udfVersion >= 0 && o.udfVersion <= 5)
            sdk.UDFOptions().SetVersion(static_cast<TUDFVersion>(o.udfVersion));
        if (o.udfPartition >= 0 && o.udfPartition <= 2)
            sdk.UDFOptions().SetPartitionType(static_cast<TUDFPartition>(o.udfPartition));
    }
    // This is a working copy. The changes below reach the engine when SetSwitches stores it
    // further down, and switches not named here keep their state.
    TBurningOptionSwitches switches = sdk.Options().Switches();
    auto set = [&switches](TBurningOptionSwitch which, bool on) {
        if (on)
            switches.Include(which);
        else
            switches.Exclude(which);
    };
    // With automatic ISO both name extensions are switched off, whatever isoFileSystem holds.
    const bool joliet = !o.autoISO && o.isoFileSystem == 1;
    set(osJolietFileSystem, joliet);
    set(osRockRidgeFileSystem, !o.autoISO && o.isoFileSystem == 2);
    if (boot) {
        TBootInfo& bootInfo = sdk.BootInfo();
        bootInfo.SetBootIndicator(true);
        if (o.autoBoot) {
            bootInfo.SetDeveloperID(u"Korvane Boot Loader");
            bootInfo.SetLoadSegment(1984);
            bootInfo.SetPlatformID(bp80x86);
            bootInfo.SetSectorCount(1);
            bootInfo.SetEmulation(be144MB);
        } else {
            bootInfo.SetDeveloperID(Utf8ToUtf16(o.bootMessage));
            // atoi reads decimal digits and gives 0 for text that does not start with a number.
            bootInfo.SetLoadSegment(std::atoi(o.segment.c_str()));
            bootInfo.SetSectorCount(std::atoi(o.sectors.c_str()));
            if (o.bootPlatform >= 0 && o.bootPlatform <= 2)
                bootInfo.SetPlatformID(static_cast<TBootPlatformID>(o.bootPlatform));
            if (o.emulation >= 0 && o.emulation <= 4)
                bootInfo.SetEmulation(static_cast<TBootEmulation>(o.emulation));
        }
    }
    set(osFinalize, o.finalize);
    set(osUnderrunProtection, o.burnProof);
    set(osPerformOPC, o.opc);
    // The run ejects by itself at its end when asked to.
    set(osEjectAfterBurn, false);
    if (boot) {
        sdk.Options().SetBootImage(Utf8ToUtf16(o.bootImage));
        set(osBootable, true);
    }
    sdk.Options().SetSwitches(switches);
    TISOInfo& iso = sdk.ISOInfo();
    if (o.autoISO) {
        iso.SetLevel(ilLevel2);
        iso.SetFlag(TISOInfo::AllowManyDirectories, true);
    } else {
        if (o.fileLength >= 0 && o.fileLength <= 3)
            iso.SetLevel(static_cast<TISOLevel>(o.fileLength));
        iso.SetFlag(TISOInfo::AllowManyDirectories, o.depth);
        iso.SetFlag(TISOInfo::AddSuffix, o.ext);
    }
    const std::pair<TISOInfo::Identifier, const std::string*> texts[] = {
        {TISOInfo::AbstractFileIdentifier, &o.abstr},    {TISOInfo::ApplicationIdentifier, &o.app},
        {TISOInfo::BiblioIdentifier, &o.bibl},           {TISOInfo::CopyrightFileIdentifier, &o.copyr},
        {TISOInfo::DataPreparerIdentifier, &o.dataPrep}, {TISOInfo::PublisherIdentifier, &o.publisher},
        {TISOInfo::SetIdentifier, &o.volumeSet},         {TISOInfo::SystemIdentifier, &o.systemId}};
    // An empty field is skipped, so the engine keeps the identifier it already had.
    for (const auto& [key, text] : texts)
        if (!text->empty())
            iso.SetIdentifierText(key, Utf8ToUtf16(*text));
}

std::string FileSystemLogText(TQuorvexSDK& sdk, int fileSystem)
{
    static const char* const udf[] = {"UDF 1.02", "UDF 1.50", "UDF 2.0", "UDF 2.01", "UDF 2.50", "UDF 2.60"};
    // The version is used as an index into the table, so it is clamped to its six entries.
    std::string udfText = udf[std::clamp<int>(sdk.UDFOptions().Version(), 0, 5)];
    const TISOLevel level = sdk.ISOInfo().Level();
    std::string isoText = level == ilLevel1 ? "ISO Level 1" : level == ilLevel2 ? "ISO Level 2" : "ISO Level 3";
    if (sdk.Options().Switches().Contains(osJolietFileSystem))
        isoText += " + Joliet";
    if (fileSystem == 0)
        return udfText;
    if (fileSystem == 1)
        return isoText;
    // Both file systems: for example "ISO Level 2 + Joliet + UDF 2.01".
    return isoText + " + " + udfText;
}

} // namespace Quorvex
