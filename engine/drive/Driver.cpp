#include "engine/drive/Driver.h"

namespace DrvLib {

Driver::~Driver() = default;

} // namespace DrvLib
