// The job step that copies the disc in a drive into an image file: ISO
// (2048-byte user data) or BIN (2352-byte sectors) with a CUE sheet, then
// optionally compares the image with the disc.
#pragma once

#include <memory>

#include "engine/drive/jobs/ITask.h"
#include "engine/support/text/KString.h"
#include "engine/support/public/kestrom.h"

class CallBacks;

namespace Projects {

// Job flags of CreateImage.
inline constexpr int kImageJobCreate = 1;
inline constexpr int kImageJobVerify = 2;

std::unique_ptr<ITask> CreateImageCreateTask(const ImageCreateParameters& parameters, CallBacks* callbacks,
                                             int jobFlags);

// Where the CUE sheet of a BIN image goes: the image's file name with its
// extension (if any) replaced by ".cue"; dots in folder names do not count.
KString CueSheetPathFor(const KString& imagePath);

} // namespace Projects
