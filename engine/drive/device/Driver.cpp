#include "engine/drive/device/Driver.h"

namespace DrvLib {

Driver::~Driver() = default;

} // namespace DrvLib
