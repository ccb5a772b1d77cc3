#pragma once

#include "engine/support/public/kestrom.h"

namespace FileSys {

// The UDF options of a UDF data project in the hosts' layout, copied whole
// into the UDF builder's parameters.
using UDFOptionsEx = ::UDFOptionsEx;

} // namespace FileSys
