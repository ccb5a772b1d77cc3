#pragma once

// The record lives with the file systems, which take it whole.
#include "engine/filesys/UDFOptionsEx.h"

namespace Projects {
using FileSys::UDFOptionsEx;
} // namespace Projects
