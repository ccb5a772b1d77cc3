/*
 * Turns a frame count into engine text by converting MSFString's result.
 */
#include "engine/support/text/MSF.h"

KString MSFText(std::uint32_t frames)
{
    return KString(MSFString(frames).c_str());
}
