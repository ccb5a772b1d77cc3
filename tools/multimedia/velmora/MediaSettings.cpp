/*
 * Loads and stores the tool's options, file dates and window state in one section of the settings
 * file. Reading starts from a default-made struct and hands each of its values to the settings
 * object as the fallback, so most defaults live in the header's initialisers. The window's
 * settings are read in one pass and not written here, while the options have a writer as well.
 * Both readers use the PAL key, one as a yes or no and the other as an index.
 */
#include "tools/multimedia/velmora/MediaSettings.h"

#include "tools/framework/compilation/CompilationWindow.h"
#include "tools/framework/compilation/DateText.h"
#include "tools/framework/QuorvexHelpers.h"
#include "tools/multimedia/velmora/dvd/TvSystems.h"

namespace Velmora {

using namespace Quorvex;

namespace {

constexpr const char* kSection = "Korvane";

} // namespace

// The number of copies is not read, so the result carries the struct's 1; a caller that reloads
// during a run has to carry its own count over.
MediaOptions ReadMediaOptions(const TSettingsFile& settings, const std::string& labelKey)
{
    MediaOptions o;
    o.verify = settings.ReadBool(kSection, "Verify", o.verify);
    o.opc = settings.ReadBool(kSection, "OPC", o.opc);
    o.burnProof = settings.ReadBool(kSection, "BurnProof", o.burnProof);
    o.eject = settings.ReadBool(kSection, "Eject", o.eject);
    o.abstr = settings.ReadString(kSection, "Abstr", o.abstr);
    o.app = settings.ReadString(kSection, "App", o.app);
    o.bibl = settings.ReadString(kSection, "Bibl", o.bibl);
    o.copyr = settings.ReadString(kSection, "Copyr", o.copyr);
    o.dataPrep = settings.ReadString(kSection, "DataPrep", o.dataPrep);
    o.publisher = settings.ReadString(kSection, "Publisher", o.publisher);
    o.volumeSet = settings.ReadString(kSection, "VolumeSet", o.volumeSet);
    o.systemId = settings.ReadString(kSection, "SystemID", o.systemId);
    o.discTitle = settings.ReadString(kSection, labelKey, o.discTitle);
    o.lowSpeed = settings.ReadBool(kSection, "LowSpeed", o.lowSpeed);
    o.cache = settings.ReadInteger(kSection, "Cache", o.cache);
    // The key holds the TV-system index, PAL or NTSC by its entry.
    o.pal = IsPalTvSystem(settings.ReadInteger(kSection, "PAL", 0));
    o.resizeVideo = settings.ReadBool(kSection, "ResizeVideo", o.resizeVideo);
    return o;
}

// The section's values are set one after another and reach the file in the closing Save, whose
// result is the return value.
bool WriteMediaOptions(TSettingsFile& settings, const MediaOptions& o, const std::string& labelKey)
{
    settings.WriteBool(kSection, "Verify", o.verify);
    settings.WriteBool(kSection, "OPC", o.opc);
    settings.WriteBool(kSection, "BurnProof", o.burnProof);
    settings.WriteBool(kSection, "Eject", o.eject);
    settings.WriteString(kSection, "Abstr", o.abstr);
    settings.WriteString(kSection, "App", o.app);
    settings.WriteString(kSection, "Bibl", o.bibl);
    settings.WriteString(kSection, "Copyr", o.copyr);
    settings.WriteString(kSection, "DataPrep", o.dataPrep);
    settings.WriteString(kSection, "Publisher", o.publisher);
    settings.WriteString(kSection, "VolumeSet", o.volumeSet);
    settings.WriteString(kSection, "SystemID", o.systemId);
    settings.WriteString(kSection, labelKey, o.discTitle);
    settings.WriteBool(kSection, "LowSpeed", o.lowSpeed);
    settings.WriteInteger(kSection, "Cache", o.cache);
    // The key holds an index but the options know PAL or NTSC alone, so the stored index is read
    // first and passed along with the flag to get the index to write.
    settings.WriteInteger(kSection, "PAL", TvSystemOfStandard(settings.ReadInteger(kSection, "PAL", 0), o.pal));
    settings.WriteBool(kSection, "ResizeVideo", o.resizeVideo);
    return settings.Save();
}

MediaWindowSettings ReadMediaWindowSettings(const TSettingsFile& settings)
{
    MediaWindowSettings w;
    w.optimal = settings.ReadBool(kSection, "Optimal", w.optimal);
    w.sleep = settings.ReadBool(kSection, "Sleep", w.sleep);
    w.saveLog = settings.ReadBool(kSection, "SaveLog", w.saveLog);
    w.confirm = settings.ReadBool(kSection, "Confirm", w.confirm);
    w.dates = settings.ReadInteger(kSection, "Dates", w.dates);
    // Taken once before the loop, so dates that fall back get the very same moment instead of
    // three slightly different ones.
    const TDateTime now = Now();
    for (auto [key, field] :
         {std::pair{"Created", &w.created}, std::pair{"Modified", &w.modified}, std::pair{"Accessed", &w.accessed}}) {
        // Starts as now and is set to now again when the text cannot be read, so nothing a failed
        // conversion may have left in it reaches the field.
        TDateTime value = now;
        if (!TextToDateTime(settings.ReadString(kSection, key, ""), value))
            value = now;
        *field = value;
    }
    // The raw index, where ReadMediaOptions turns the same key into a flag; the window needs the
    // exact system to store it again at closing.
    w.palIndex = settings.ReadInteger(kSection, "PAL", 0);
    w.device = settings.ReadInteger(kSection, "Device", 0);
    w.discColor = ReadDiscColor(settings);
    return w;
}

} // namespace Velmora
