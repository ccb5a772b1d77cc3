#pragma once

// The record lives with the file systems, which take it whole.
#include "engine/filesys/FileTimeEx.h"

namespace Projects {
using FileSys::FileTimeEx;
} // namespace Projects
