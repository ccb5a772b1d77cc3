#pragma once

#include "engine/support/public/kestrom.h"

namespace FileSys {

// ISO volume settings in the hosts' layout. On set, "BS_NDEF" texts and 255
// flag bytes leave the current value; a get fills the first
// KESTROM_ISO_INFO_FILLED_BYTES bytes.
using ISOInfoEx = ::ISOInfoEx;

} // namespace FileSys
