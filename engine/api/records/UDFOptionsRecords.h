#pragma once

#include "engine/filesys/udf/UDFOptions.h"
#include "engine/support/public/kestrom.h"

namespace RavIZA {

// The short record sets its four fields; the long one the fields its mask
// names. The flag bytes are off when 0 and on otherwise.
FileSys::UDFLib::UDFSettingsChange UDFChangeFromRecord(const ::UDFOptions& record);
FileSys::UDFLib::UDFSettingsChange UDFChangeFromRecord(const ::UDFOptionsEx& record);

// Fills the short record's four fields, and the long record's fields its
// mask names; the other bytes are the caller's.
void FillUDFRecord(const FileSys::UDFLib::UDFSettings& settings, ::UDFOptions& record);
void FillUDFRecord(const FileSys::UDFLib::UDFSettings& settings, ::UDFOptionsEx& record);

} // namespace RavIZA
