// The two video-DVD dialogs the media disc tool hands over to: the mode
// chosen when a new DVD compilation starts, and the conversion and authoring
// of the video files before a burn. The main window owns the fields; the
// dialogs read and set them.
#pragma once

#include <string>
#include <vector>

namespace Quorvex {
class TQuorvexSDK;
class ILogView;
} // namespace Quorvex

namespace Velmora {

struct VideoDvdFields {
    int pal = 0;                           // TV system index (settings key "PAL")
    bool convertDvd = false;               // the convert mode was chosen
    bool convertErr = false;               // the conversion was cancelled or failed
    std::vector<std::string> sources;      // source videos in compilation order
    std::vector<std::string> droppedPaths; // a VIDEO_TS folder picked in the mode dialog
};

class IVideoDvdDialogs {
public:
    virtual ~IVideoDvdDialogs() = default;
    // Modal. Sets the project type (and its ISO settings) through the wrapper
    // and the mode fields; a picked folder is appended to droppedPaths.
    virtual void ChooseMode(VideoDvdFields& fields, Quorvex::TQuorvexSDK& sdk) = 0;
    // Modal. Converts fields.sources into conversionFolder (ending in '/'),
    // then authors its VIDEO_TS subfolder; lines go to the main window's log.
    virtual void ConvertAndAuthor(VideoDvdFields& fields, const std::string& conversionFolder,
                                  Quorvex::ILogView& log) = 0;
};

} // namespace Velmora
