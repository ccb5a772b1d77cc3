// Loading an image through the engine's image device: what the load worker
// finds (the folder tree of a data image, the tracks of an audio image, or
// the stage that failed), kept apart from the window so the worker never
// touches it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/framework/forms/SessionFolders.h"

namespace Quorvex {

class TQuorvexSDK;

struct ImageLoadResult {
    bool loaded = false;
    // "Error N" with the code and the engine's text, when not loaded.
    std::string error;
    bool audio = false;
    // One root: the image, with every folder below it.
    std::vector<FolderNode> tree;
    std::vector<SessionEntry> tracks;
    std::int64_t tracksSize = 0;
};

struct ImageLoadContext {
    FileTypeNamer typeName;
    TDateTime now = 0;
    std::string audioRootCaption = "Audio CD";
};

// Loads the image file at path (ISO, BIN, or any format the image device
// reads); called on the load worker.
ImageLoadResult LoadImageContent(TQuorvexSDK& burner, const std::string& path, const ImageLoadContext& context);

// The display name of track t from the lines of a CUE sheet: "performer -
// title" of the track's own lines, one of them alone, or "Track 0t".
std::string GetCDText(const std::vector<std::string>& cueLines, int track);

} // namespace Quorvex
