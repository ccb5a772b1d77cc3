// A host file that a project burns as a whole or reads its sectors from
// (an image, a RAW project's data file), taken into the project's tree.
#pragma once

#include "engine/filesys/FSObject.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace Projects {

// Adds the file under `parent` as `name` and points `added` at it; 0, or
// 8 reported as "<refusal> \"<path>\": <reason>" for a source that is
// missing, no regular file (a FIFO or device would be read as something
// else than fixed bytes) or cannot be opened for reading.
int AdoptSourceFile(CallBacks* callbacks, FileSys::Directory& parent, const KString& name, const KString& sourcePath,
                    const char16_t* refusal, FileSys::File*& added);

} // namespace Projects
