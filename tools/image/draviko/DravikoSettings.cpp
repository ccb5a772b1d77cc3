/*
 * Translates between the settings file, the command line and plain structs. The burn options, the
 * device and the disc colour share the main section, while size and maximized state live in the
 * window's own. A key that is both read and written has its name in two functions, which have to
 * change together.
 */
#include "tools/image/draviko/DravikoSettings.h"

#include <cstdio>

#include "tools/framework/CommandLine.h"

namespace Quorvex {

namespace {

constexpr const char* kMain = SettingsKeys::kMainSection;
constexpr const char* kWindowSection = "Image";

} // namespace

DravikoOptions ReadDravikoOptions(const TSettingsFile& settings)
{
    // The fallbacks repeat the member defaults of DravikoOptions; copies is not read and stays 1.
    DravikoOptions o;
    o.burnProof = settings.ReadBool(kMain, "BurnProof", true);
    o.eject = settings.ReadBool(kMain, "Eject", true);
    o.finalize = settings.ReadBool(kMain, "FinalizeISO", true);
    o.opc = settings.ReadBool(kMain, "OPC", true);
    o.verify = settings.ReadBool(kMain, "Verify", false);
    o.lowSpeed = settings.ReadBool(kMain, "LowSpeed", false);
    o.buffer = settings.ReadInteger(kMain, "Cache", 128);
    return o;
}

void WriteDravikoOptions(TSettingsFile& settings, const DravikoOptions& o)
{
    settings.WriteBool(kMain, "Eject", o.eject);
    settings.WriteBool(kMain, "FinalizeISO", o.finalize);
    settings.WriteBool(kMain, "BurnProof", o.burnProof);
    settings.WriteBool(kMain, "OPC", o.opc);
    settings.WriteInteger(kMain, "Cache", o.buffer);
    settings.WriteBool(kMain, "Verify", o.verify);
    settings.WriteBool(kMain, "LowSpeed", o.lowSpeed);
}

DravikoWindowSettings ReadDravikoWindowSettings(const TSettingsFile& settings)
{
    DravikoWindowSettings w;
    // The size stays unset when the key has no text, so the window can tell a missing size from a
    // stored one.
    if (!settings.ReadString(kWindowSection, "Height", "").empty())
        w.height = settings.ReadInteger(kWindowSection, "Height", 680);
    if (!settings.ReadString(kWindowSection, "Width", "").empty())
        w.width = settings.ReadInteger(kWindowSection, "Width", 880);
    w.maximized = settings.ReadBool(kWindowSection, "Maximized", false);
    w.device = settings.ReadInteger(kMain, SettingsKeys::kDevice, 0);
    w.discColor = static_cast<unsigned>(settings.ReadInteger(kMain, SettingsKeys::kDiscColor, 0x00ABA601));
    w.optimal = settings.ReadBool(kMain, SettingsKeys::kOptimal, false);
    return w;
}

void WriteDravikoWindowState(TSettingsFile& settings, const DravikoWindowState& state)
{
    settings.WriteBool(kWindowSection, "Maximized", state.maximized);
    // A maximized window leaves the stored size alone, so the last normal size is still there for
    // a later start.
    if (!state.maximized) {
        settings.WriteInteger(kWindowSection, "Height", state.height);
        settings.WriteInteger(kWindowSection, "Width", state.width);
    }
    settings.WriteBool(kMain, "RememberSpeed", false);
    settings.WriteInteger(kMain, SettingsKeys::kDevice, state.device);
    char color[16];
    // Writes a dollar sign and eight hex digits: 0x00ABA601 becomes "$00aba601", nine characters
    // and the terminator in a buffer of 16.
    std::snprintf(color, sizeof color, "$%8.8x", state.discColor);
    settings.WriteString(kMain, SettingsKeys::kDiscColor, color);
}

bool DravikoArguments::ExitAfterRun() const
{
    // The qualifier is needed: inside the class the bare name finds this member, which takes no
    // argument.
    return Quorvex::ExitAfterRun(exit);
}

DravikoArguments ParseDravikoArguments(const std::vector<std::string>& words)
{
    static constexpr CommandWord kWords[] = {
        {"path", WordKind::Text}, {"drive", WordKind::Upper}, {"burn", WordKind::Upper}, {"exit", WordKind::Upper}};
    const CommandLine line(kWords, words);
    // The values fill the struct by position, so they have to follow its declaration order.
    return {line["path"], line["drive"], line["burn"], line["exit"]};
}

} // namespace Quorvex
