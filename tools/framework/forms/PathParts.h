// The parts of a host path: the folder a file is in, and the extension of
// its name, read in either case or replaced.
#pragma once

#include <cstddef>
#include <string>

namespace Quorvex {

// The folder a path names a file in: "." for a bare name, "/" for a file
// in the root.
std::string FolderOf(const std::string& path);

// Where the extension of the path's file name starts (at its point); npos
// when the name has none. A point in a folder name is not one.
std::size_t ExtensionStart(const std::string& path);
// The extension with its point, lower- or upper-cased; empty when none.
std::string LowerExtension(const std::string& path);
std::string UpperExtension(const std::string& path);
// The path with its extension replaced ("x.cue" -> "x.bin"); appended when
// the name has none.
std::string WithExtension(const std::string& path, const char* extension);

} // namespace Quorvex
