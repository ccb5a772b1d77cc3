// Starting dvdauthor: once to build the titles from the description, once
// to build the table of contents of the folder it wrote.
#pragma once

#include <string>

#include "tools/multimedia/velmora/dvd/ChildProcess.h"

namespace Velmora {

// Runs dvdauthor on the description at descriptionPath, with VIDEO_FORMAT
// set to videoFormat ("PAL" or "NTSC"), and waits for it. True when it
// ended with code 0; throws std::runtime_error "Cannot start dvdauthor.
// Error: %d" when it cannot be started.
bool RunDVDAuthor(IProgramRunner& runner, const std::string& descriptionPath, bool toc, const std::string& videoFormat);

} // namespace Velmora
