#pragma once

#include <sys/stat.h>

#include "engine/support/text/KString.h"

// File status of a host path; -1 for an empty path, else the result of
// the C library's status call (errno set on failure).
int KStat(const KString& path, struct stat* status);
// Creates one folder with default permissions; 0, or -1 with errno set (an
// existing folder gives -1).
int KCreateDirectory(const KString& path);
// Removes one file; 0, or -1 with errno set.
int KRemoveFile(const KString& path);
