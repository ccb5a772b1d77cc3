#pragma once

#include "engine/projects/ISupportDVDVideoOptions.h"
#include "engine/support/public/kestrom.h"

namespace RavIZA {

// 255 in a flag byte: not set.
Projects::DVDVideoOptions DVDVideoOptionsFromRecord(const ::DVDVideoOptions& record);
// Reserved bytes are 0.
::DVDVideoOptions RecordFromDVDVideoOptions(const Projects::DVDVideoOptions& options);

} // namespace RavIZA
