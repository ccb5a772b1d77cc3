// Halvetra's keys: the window in the "Recovery" section, each size applied
// only where its key exists.
#pragma once

#include "tools/framework/forms/BrowserWindowSettings.h"

namespace Quorvex {

BrowserWindowSettings ReadHalvetraWindowSettings(const TSettingsFile& settings);
void WriteHalvetraWindowState(TSettingsFile& settings, const BrowserWindowState& state);

} // namespace Quorvex
