// Opening a compilation entry's source with the desktop: only as a
// document. A compilation file may come from anyone, so a source that is
// a program (or a launcher entry) is never handed to the desktop, which
// would run it.
#pragma once

#include <string>

#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

// An absolute path that names no program: no execute permission and no
// extension the desktop runs.
bool OpensAsDocument(const std::string& path);

// The desktop's handler for the document; false, without asking the
// desktop, when the path does not open as a document.
bool OpenDocument(ISystem& system, const std::string& path);

} // namespace Quorvex
