/*
 * Ties the shared browser-window settings functions to one section name, so that what the write
 * stores is looked up in the same place by the read.
 */
#include "tools/disc/halvetra/HalvetraSettings.h"

namespace Quorvex {

namespace {

constexpr const char* kSection = "Recovery";

} // namespace

BrowserWindowSettings ReadHalvetraWindowSettings(const TSettingsFile& settings)
{
    return ReadBrowserWindowSettings(settings, kSection);
}

void WriteHalvetraWindowState(TSettingsFile& settings, const BrowserWindowState& state)
{
    WriteBrowserWindowState(settings, kSection, state);
}

} // namespace Quorvex
