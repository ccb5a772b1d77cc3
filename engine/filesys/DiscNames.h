#pragma once

#include "engine/filesys/FSObject.h"
#include "engine/support/text/KString.h"

namespace FileSys {

// The name the object got in the ISO 9660 (Joliet) tree of the last build,
// or its own name when it has none.
KString GetISOName(const FSObject& object);
KString GetJolietName(const FSObject& object);

} // namespace FileSys
