/*
 * Turns the MSFString text of a frame count into a KString.
 */
#include "engine/support/MSF.h"

KString MSFText(std::uint32_t frames)
{
    return KString(MSFString(frames).c_str());
}
