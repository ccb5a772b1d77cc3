#pragma once

#include "engine/support/KString.h"

namespace FileSys::ISOLib {

// Each filter replaces a rejected character by '_' and keeps the length.

// Upper-cased first unless keepCase; then only 0-9, A-Z, '_' and '.' (and
// a-z when keepCase) are kept.
KString ISONameFilter(const KString& name, bool keepCase);
// Control characters and * / : ; ? \ are replaced.
KString JolietNameFilter(const KString& name);
// Characters above 127 are replaced, then as JolietNameFilter.
KString RockRidgeNameFilter(const KString& name);
// Characters above 127 unless keepNonAscii, control characters and
// \ / : * ? " < > | are replaced.
KString UDFNameFilter(const KString& name, bool keepNonAscii);

} // namespace FileSys::ISOLib
