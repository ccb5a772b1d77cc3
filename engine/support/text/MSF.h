#pragma once

#include <cstdint>

#include "discformat/DiscAddress.h"
#include "engine/support/text/KString.h"

// "mm:ss:ff" of a frame count.
KString MSFText(std::uint32_t frames);
