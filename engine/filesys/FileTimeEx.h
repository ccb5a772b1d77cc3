#pragma once

#include "engine/support/public/kestrom.h"

namespace FileSys {

// The project-wide file dates in the hosts' layout: while Enabled is set,
// added files and folders take each date whose use flag is set.
using FileTimeEx = ::FileTimeEx;

} // namespace FileSys
