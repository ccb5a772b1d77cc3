#pragma once

#include <memory>

#include "engine/api/Orbisk.h"
#include "engine/media/cddb/TagProviders.h"

namespace RavIZA {

// The disc in the device as the CDDB lookup describes it; null when its
// table of contents cannot be read or holds no track.
std::unique_ptr<Media::CDTOCMatchParam> CreateCDTOCMatchParam(Orbisk& engine, int device);

} // namespace RavIZA
