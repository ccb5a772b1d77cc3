// Control side of the test-only engine library: tests reach these through
// dlsym on the loaded fake, so the wrapper sees exactly what a host sees.
#pragma once

#include <cstdint>

extern "C" {
// Forgets the call log, the results and the devices.
typedef void (*FakeEngine_Reset_t)();
// The result the named export gives from now on (default 0).
typedef void (*FakeEngine_SetResult_t)(const char* name, std::int32_t code);
// The call log: one line per call, "Name(arg,arg)", joined by '\n'.
typedef const char* (*FakeEngine_CallLog_t)();
// Devices GetDevices lists, '|' between names; the burn device text. A
// name starting with '~' is a reader: listed only when every drive is asked for.
typedef void (*FakeEngine_SetDevices_t)(const char* names, const char* burnDeviceText);
// Fires an event on a thread of the fake's own and waits for it to end;
// Fire returns what the callback answered (RAW data), -1 when none is set.
typedef std::int32_t (*FakeEngine_Fire_t)(const char* event, const char16_t* text, std::int32_t number);
// Fires on a thread of the fake's own without waiting; DeInitialize waits for it.
typedef void (*FakeEngine_FireDetached_t)(const char* event, const char16_t* text, std::int32_t number);
// The disc the medium, session and track queries describe from now on;
// a null medium brings back the fake's default DVD+R. Session s is
// sessions[s - 1], track t tracks[t - 1]; others answer code 23.
typedef void (*FakeEngine_SetDisc_t)(const struct MediumInformation* medium, const struct SessionInformation* sessions,
                                     std::int32_t sessionCount, const struct TrackInformation* tracks,
                                     std::int32_t trackCount);
// Adds an entry to a folder of the fake's session ("\\" the root, folders
// with a trailing '\\'); a folder's own listing appears once entries are
// added under its path. Reset brings back the fixed tree.
typedef void (*FakeEngine_AddSessionEntry_t)(const char16_t* folder, const char16_t* name, std::uint64_t size,
                                             std::uint32_t attributes);
}
// SetResult with "CreateProject:<type>" refuses that project type alone.
