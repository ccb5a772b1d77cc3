#include "engine/drive/Driver.h"

namespace DrvLib {

Driver::~Driver() = default;

int32_t Driver::Release()
{
    const int32_t left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

} // namespace DrvLib
