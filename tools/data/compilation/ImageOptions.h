// The options dialog's fields as the engine's options: what a data image
// holds (UDF, El Torito boot, ISO 9660 name trees and level, volume
// identifiers), whether it goes to a disc or into an image file.
#pragma once

#include <optional>
#include <string>

#include "tools/data/compilation/OptionsDialog.h"

namespace Quorvex {

class TQuorvexSDK;

// Puts the fields into the wrapper's UDF, boot, ISO and switch options;
// the boot settings and boot image only for a bootable compilation. A
// value out of its range, an empty identifier, or a segment or sector
// count that is no number leaves the wrapper's value as it was.
void ApplyFileSystemOptions(TQuorvexSDK& sdk, const DataToolOptions& options, bool boot);

// The longest name an ISO 9660 tree of the wrapper's options takes: 64
// with Joliet, else 12, 31 or 127 by level; nothing for Romeo names.
std::optional<int> IsoNameLimit(TQuorvexSDK& sdk);

// The file systems as the run's log names them, e.g. "ISO Level 2 +
// Joliet + UDF 2.01"; fileSystem is the box's item (0 UDF, 1 ISO, 2 both).
std::string FileSystemDescription(TQuorvexSDK& sdk, int fileSystem);

} // namespace Quorvex
