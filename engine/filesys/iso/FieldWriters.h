#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/support/text/KString.h"

namespace FileSys::ISOLib {

// base, or base + "." + extension when the extension is not empty.
KString JoinNameExt(const KString& base, const KString& extension);
// The text as narrow (UTF-8) bytes, cut to the field at a character
// boundary, the rest of the field filled with spaces.
void WriteAnsiField(const KString& text, std::uint8_t* field, std::size_t size);
// Each code unit as two bytes, high byte first, up to the end of the text
// or of the field; the rest of the field is left as it was. Returns the
// bytes written.
std::size_t WriteUcs2BEField(const KString& text, std::uint8_t* field, std::size_t size);

} // namespace FileSys::ISOLib
