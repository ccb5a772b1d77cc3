#pragma once

// The one engine object of the process. The engine interface layer defines
// it here (it implements IThreadedJobCallback and
// RavIZA::IImageDeviceFactory); lower layers only hold pointers to it and
// reach it through GetEngine.
#include "engine/support/EngineInstance.h"
