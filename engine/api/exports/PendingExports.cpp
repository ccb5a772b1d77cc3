// Exported functions whose operations are not part of the engine yet:
// 1 without an engine object, else 19 ("Not implemented").
#include "engine/api/exports/PendingExport.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;

KESTROM_API int32_t BurnDialog(int32_t, int32_t, int32_t, const char16_t*, const char16_t*)
{
    return DialogsAllowed() ? ErrNotImplemented : ErrNotAllowed;
}

KESTROM_API int32_t EraseDialog(const char16_t*)
{
    return DialogsAllowed() ? ErrNotImplemented : ErrNotAllowed;
}

KESTROM_API int32_t MultiDeviceDialog(void)
{
    return DialogsAllowed() ? ErrNotImplemented : ErrNotAllowed;
}

KESTROM_API int32_t TagsFromNetworkDialog(int32_t, int32_t*)
{
    return DialogsAllowed() ? ErrNotImplemented : ErrNotAllowed;
}
