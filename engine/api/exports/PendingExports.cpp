// Exported functions whose operations are not part of the engine yet:
// 1 without an engine object, else 19 ("Not implemented").
#include "engine/api/exports/PendingExport.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;

// NetworkTagExports.cpp defines the working function under the same exported name, as it does for
// the tag getters below; one binary can link only one of the two definitions.
KESTROM_API int32_t GetMediumFreedbId(int32_t, char16_t*)
{
    return Pending();
}

KESTROM_API int32_t DAGetMediumFreedbId(const char16_t*, char16_t*)
{
    return Pending();
}

// The out pointer is not written, so the host's variable keeps its value; the same holds for the
// other getters that end in Pending.
KESTROM_API int32_t GetNetworkDiskTagInt(int32_t, int32_t, int32_t*)
{
    return Pending();
}

KESTROM_API int32_t GetNetworkDiskTagString(int32_t, int32_t, char16_t*, int32_t*)
{
    return Pending();
}

KESTROM_API int32_t GetNetworkTrackTagInt(int32_t, int32_t, int32_t, int32_t*)
{
    return Pending();
}

KESTROM_API int32_t GetNetworkTrackTagString(int32_t, int32_t, int32_t, char16_t*, int32_t*)
{
    return Pending();
}

KESTROM_API int32_t CloseNetworkTagsHandle(int32_t)
{
    return Pending();
}

// No project holds MPEG items yet.
KESTROM_API int32_t GetMpegCount(void)
{
    // Does not use Pending: with an engine object the count is a real answer, 0, where Pending
    // would give 19.
    return GetEngine() ? 0 : ErrNotAllowed;
}

KESTROM_API int32_t EraseMpegByIndex(int32_t)
{
    return Pending();
}

KESTROM_API int32_t StopMpegAction(void)
{
    return Pending();
}

KESTROM_API int32_t SetVCDKeyHandler(int32_t, int32_t, int32_t)
{
    return Pending();
}

KESTROM_API int32_t SetVCDTimeOutHandler(int32_t, int32_t, int32_t)
{
    return Pending();
}

KESTROM_API int32_t BurnDialog(int32_t, int32_t, int32_t, const char16_t*, const char16_t*)
{
    // The dialogs go by DialogsAllowed, not by GetEngine as Pending does, so their choice between
    // 1 and 19 is made by a different test.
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
    // The out pointer stays untouched here as well.
    return DialogsAllowed() ? ErrNotImplemented : ErrNotAllowed;
}
