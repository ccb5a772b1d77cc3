// The data tools' options as the engine's: cache, UDF version and
// partition, the burn switches, boot record, ISO level and identifiers.
// Run before every burn, so the engine burns what the options say.
#pragma once

#include <string>

#include "tools/data/compilation/OptionsDialog.h"

namespace Quorvex {

class TQuorvexSDK;

// boot: the compilation is a boot disc; its record and image go with it.
void PushDataToolOptions(TQuorvexSDK& sdk, const DataToolOptions& options, bool boot);

// The file systems a burn writes, as the run's log names them: "UDF 2.01",
// "ISO Level 2 + Joliet", or both joined by " + ". fileSystem is the
// disc box's index (0 UDF, 1 ISO, 2 ISO+UDF).
std::string FileSystemLogText(TQuorvexSDK& sdk, int fileSystem);

} // namespace Quorvex
