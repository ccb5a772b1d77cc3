// The data and image tools' options as the engine's: cache, UDF version
// and partition, the ISO extensions, boot record, ISO level and
// identifiers, and for a disc the burn switches. Run before every burn or
// build, so the engine writes what the options say.
#pragma once

#include <optional>
#include <string>

#include "tools/framework/compilation/OptionsDialog.h"

namespace Quorvex {

class TQuorvexSDK;

// What the options go to: a disc also takes the finalize, underrun
// protection and power calibration switches; an image file has no burn.
enum class OptionsTarget { Disc, ImageFile };

// boot: the compilation is a boot disc; its record and image go with it.
// A value out of its range, an empty identifier, or a segment or sector
// count that is no number leaves the wrapper's value as it was.
void PushDataToolOptions(TQuorvexSDK& sdk, const DataToolOptions& options, bool boot, OptionsTarget target);

// The longest name the preparation allows: 127 for UDF and ISO+UDF; for
// ISO 64 with Joliet, else 12, 31 or 127 by level; nothing for Romeo names,
// whose limit each tool chooses. fileSystem is the disc box's index.
std::optional<int> NameLengthLimit(TQuorvexSDK& sdk, int fileSystem);

// The file systems a burn writes, as the run's log names them: "UDF 2.01",
// "ISO Level 2 + Joliet", or both joined by " + ".
std::string FileSystemLogText(TQuorvexSDK& sdk, int fileSystem);

} // namespace Quorvex
