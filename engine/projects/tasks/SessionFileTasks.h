// The job steps that work on a file or folder of a recorded session the
// host opened: extracting it into a host folder (plain, compressed or
// encrypted data given back as the original bytes) and reading it all
// back to find what the disc no longer delivers.
#pragma once

#include <memory>

#include "engine/drive/jobs/ITask.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace FileSys {
class Directory;
}

namespace Projects {

// The reason both jobs give for a file the disc does not deliver whole.
inline constexpr char16_t kReadingErrorText[] = u"Reading error";

struct ImportFileRequest {
    FileSys::Directory* sessionRoot = nullptr; // the session's tree, kept open by the job
    KString sourcePath;                        // inside the session
    KString destinationFolder;                 // host folder
    KString password;                          // empty without encryption
};

struct VerifyFileRequest {
    FileSys::Directory* sessionRoot = nullptr;
    KString path;
};

std::unique_ptr<ITask> CreateImportFileTask(const ImportFileRequest& request, CallBacks* callbacks);
std::unique_ptr<ITask> CreateVerifyFileTask(const VerifyFileRequest& request, CallBacks* callbacks);

} // namespace Projects
