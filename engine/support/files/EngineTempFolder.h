#pragma once

#include "engine/support/text/KString.h"

// The engine's temporary folder, empty until the host sets it.
KString GetEngineTempFolder();
void SetEngineTempFolder(const KString& folder);
