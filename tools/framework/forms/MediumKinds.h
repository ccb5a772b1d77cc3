// What the burning tools read from a medium type code: rewritable, session
// or overwrite media, the one-times speed, and the speed box's fixed list
// when the drive holds no disc.
#pragma once

#include "tools/framework/forms/WriteSpeedList.h"

namespace Quorvex {

bool IsRewritableMedium(int code);
// Write-once CD, DVD and Blu-ray types, CD-RW and DVD-RAM.
bool IsSessionMedium(int code);
// DVD-RW, DVD+RW, DVD+RW DL, BD-RE: rewritten in place.
bool IsOverwriteMedium(int code);
bool IsErasableMedium(int code);
// KB/s of 1x: CD 150, Blu-ray 4495, else 1385.
int OneTimesSpeedOf(int code);

// The fixed list when the drive holds no disc, by disc box index.
SpeedList FixedSpeedList(int discIndex);

} // namespace Quorvex
