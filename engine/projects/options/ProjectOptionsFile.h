#pragma once

#include "engine/projects/options/ProjectOptions.h"
#include "engine/support/text/KString.h"

namespace Projects {

// The options file: an XML document whose root "OrbiskProjectOptions" holds
// one element per field of the options record, in record order.

// Writes the record; 0, or ErrCreateFile when the file cannot be created
// or written.
int SaveOptionsFile(const KString& path, const ProjectOptions& options);

// Reads a record: an element missing from the file gives 0, false or an
// empty text. 0 with `options` filled, or ErrCannotOpenFile when the file
// cannot be opened, is not a well-formed document or has another root;
// `options` is then left as it was.
int LoadOptionsFile(const KString& path, ProjectOptions& options);

} // namespace Projects
