// The folder a fuzz target writes its input files to: made once per
// process below the temporary folder (TMPDIR) and removed with everything
// in it when the process ends, so runs over the seeds or fuzzing sessions
// leave nothing behind.
#pragma once

#include <string>

#include "tests/testkit/TempDir.h"

inline const std::string& FuzzScratchFolder()
{
    static const TempDir folder;
    static const std::string path = folder.Path().string();
    return path;
}
