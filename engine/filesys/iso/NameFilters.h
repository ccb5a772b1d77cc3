#pragma once

#include "engine/support/text/KString.h"

namespace FileSys::ISOLib {

// Each filter replaces a rejected character by '_' and keeps the length.

// Upper-cased first unless keepCase; then only 0-9, A-Z, '_' and '.' (and
// a-z when keepCase) are kept.
KString ISONameFilter(const KString& name, bool keepCase);
// The ISO filter for a primary file or folder identifier, which holds at
// most one dot, the separator between name and extension: every other dot
// of a file name, and every dot of a folder name, becomes '_'; a file's
// trailing separator is dropped.
KString ISOIdentifierFilter(const KString& name, bool keepCase, bool isFile);
// Control characters and * / : ; ? \ are replaced.
KString JolietNameFilter(const KString& name);
// Only '/' is replaced: a POSIX name holds every other character, and an
// extracting reader would take a '/' for a folder.
KString RockRidgeNameFilter(const KString& name);
// Characters above 127 unless keepNonAscii, control characters and
// \ / : * ? " < > | are replaced.
KString UDFNameFilter(const KString& name, bool keepNonAscii);

} // namespace FileSys::ISOLib
