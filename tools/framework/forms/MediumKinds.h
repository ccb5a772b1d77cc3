// Kinds of media by the engine's medium type code: which can be written
// again, which take sessions, which are rewritten in place, and the speed
// that counts as 1x.
#pragma once

namespace Quorvex {

bool IsRewritableMedium(int code);
// Write-once CD, DVD and Blu-ray types, CD-RW and DVD-RAM.
bool IsSessionMedium(int code);
// DVD-RW, DVD+RW, DVD+RW DL, BD-RE: rewritten in place.
bool IsOverwriteMedium(int code);
bool IsErasableMedium(int code);
// KB/s of 1x for the disc check: CD 150, Blu-ray 4495, else 1385.
int OneTimesSpeedOf(int code);

} // namespace Quorvex
