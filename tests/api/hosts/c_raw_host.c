/* A host written in C that burns a RAW project through libKestrom.so: one
 * Mode 1 track whose sectors it hands over from its RAW-data callback.
 *
 * Usage: c_raw_host <libKestrom.so> <device> <sectors> [--fail-at <lba>]
 * Every sector the callback fills holds (lba * 13 + i * 7) & 0xFF at byte
 * i; with --fail-at the callback answers 4711 from that address on.
 * Prints "structure: <code>" for each layout it sets, "event: BurnDone
 * ok|<text>", "callback: first <lba> last <lba> calls <n>"; exit 0 when
 * every check held. */
#define _POSIX_C_SOURCE 200809L
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Burns one track whose bytes are computed on demand, with main on one side and the engine's
   callbacks on the other. main registers the callbacks, sets the track layout, prepares and burns,
   then polls jobsDone until the job has ended. Meanwhile OnRawData fills the requested sectors and
   records the addresses and the number of calls in file-level variables, which main prints after
   the wait. The layout must be set after the RAW project is created and before the disc is
   prepared. */
#define HOST_NAME "c_raw_host"
#include "host_library.h"

#define HOST_FUNCTIONS(X)                                                                                              \
    X(Initialize)                                                                                                      \
    X(DeInitialize)                                                                                                    \
    X(SetBurnDoneEventCallback)                                                                                        \
    X(SetJobDoneEventCallback)                                                                                         \
    X(SetRAWDataEventCallback)                                                                                         \
    X(GetRAWDataEventCallback)                                                                                         \
    X(CreateProject)                                                                                                   \
    X(SetRAWStructure)                                                                                                 \
    X(GetOptions)                                                                                                      \
    X(SetOptions)                                                                                                      \
    X(DAPrepare)                                                                                                       \
    X(DABurn)
HOST_FUNCTIONS(HOST_DECLARE_POINTER)
static const HostExport exports[] = {HOST_FUNCTIONS(HOST_EXPORT_ENTRY)};

/* Raised by the engine's thread and polled by main, hence atomic. */
static atomic_int jobsDone;
static atomic_int burnSucceeded;
/* -1 means no forced failure. main sets it before the engine starts, so the callback sees a fixed
   value. */
static int32_t failAt = -1;
/* -1 until the first callback; afterwards the first address asked for and the last one filled. */
static int32_t firstLba = -1, lastLba = -1;
static int calls = 0;
/* Its address is the user data given to the engine, and its value records whether every call
   brought that address back. It starts at 1 and is only ever cleared, so it also stays 1 when no
   call comes. */
static int userDataSeen = 1;

static void OnBurnDone(const char16_t* errorText, void* userData)
{
    (void)userData;
    /* A null text means success; otherwise the text gives the reason and burnSucceeded stays 0. */
    if (!errorText) {
        printf("event: BurnDone ok\n");
        atomic_store(&burnSucceeded, 1);
    } else {
        HostPrintLine("event: BurnDone ", errorText);
    }
    fflush(stdout);
}

static void OnJobDone(void* userData)
{
    (void)userData;
    atomic_fetch_add(&jobsDone, 1);
}

/* Called on the engine's job thread, one call at a time. */
static int32_t OnRawData(int32_t lba, void* buffer, int32_t bufferSize, int32_t* read, void* userData)
{
    if (userData != &userDataSeen)
        userDataSeen = 0;
    ++calls;
    if (firstLba < 0)
        firstLba = lba;
    uint8_t* out = (uint8_t*)buffer;
    /* 2048 is the user data of a Mode 1 sector. A buffer of 32768 bytes asks for 16 sectors. */
    const int32_t sectors = bufferSize / 2048;
    for (int32_t s = 0; s < sectors; ++s) {
        const int32_t at = lba + s;
        /* The sectors before the failing one still count as delivered. With failAt 20 and a call
           for 16 sectors from 16, s reaches 4, *read becomes 8192 and lastLba stays 19. */
        if (failAt >= 0 && at >= failAt) {
            *read = s * 2048;
            return 4711;
        }
        /* The cast keeps the low eight bits, so sector 20 starts with 260 & 0xFF = 4. Neighbouring
           sectors differ in every byte, which makes a shifted or repeated sector visible. */
        for (int32_t i = 0; i < 2048; ++i)
            out[s * 2048 + i] = (uint8_t)(at * 13 + i * 7);
        lastLba = at;
    }
    *read = sectors * 2048;
    return 0;
}

/* Builds a layout entry that starts at address 0. Zeroing it first leaves every field not set here
   at 0. */
static RAWTrack Track(int32_t number, int32_t index, int32_t length)
{
    RAWTrack track;
    memset(&track, 0, sizeof track);
    track.Number = number;
    track.Index = index;
    track.Format = 1;
    track.DataTypeMask = 0x04;
    track.StartAddress = 0;
    track.Length = length;
    return track;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: c_raw_host <libKestrom.so> <device> <sectors> [--fail-at <lba>]\n");
        return 2;
    }
    const int32_t sectors = atoi(argv[3]);
    /* The option counts only when a value follows it; otherwise it is ignored and the burn is
       expected to succeed. */
    if (argc >= 6 && strcmp(argv[4], "--fail-at") == 0)
        failAt = atoi(argv[5]);
    void* library = HostLoadLibrary("c_raw_host", argv[1], exports, sizeof exports / sizeof exports[0]);
    if (!library)
        return 1;
    static char16_t device[64];
    HostWiden(argv[2], device, sizeof device / sizeof device[0]);

    CHECK(pInitialize(0, 0) == 0);
    CHECK(pSetBurnDoneEventCallback(OnBurnDone, NULL) == 0);
    CHECK(pSetJobDoneEventCallback(OnJobDone, NULL) == 0);
    CHECK(pSetRAWDataEventCallback(OnRawData, &userDataSeen) == 0);
    void* registered = NULL;
    CHECK(pGetRAWDataEventCallback(&registered) == OnRawData && registered == &userDataSeen);

    /* Only a RAW project takes a track layout. */
    RAWTrack track = Track(1, 1, sectors);
    CHECK(pCreateProject(2, -1) == 0);
    /* Printed, not checked: the caller judges the code. The same holds for the structure results
       below. */
    printf("structure on an ISO project: %d\n", pSetRAWStructure(&track, 1));
    int32_t created = pCreateProject(10, -1);
    printf("create project: %d\n", created);
    if (created != 0) {
        pDeInitialize();
        return 3;
    }
    /* 299 sectors is one less than the 300, four seconds at 75 sectors each, that a CD track needs
       at least. The full layout is set after it, so that one is meant for the burn. */
    RAWTrack tooShort = Track(1, 1, 299);
    printf("structure: %d\n", pSetRAWStructure(&tooShort, 1));
    printf("structure: %d\n", pSetRAWStructure(&track, 1));

    ProjectOptions options;
    CHECK(pGetOptions(&options) == 0);
    /* Only this option changes; the others go back as the engine gave them. */
    options.EjectAfterBurn = 0;
    CHECK(pSetOptions(options) == 0);
    int32_t prepared = pDAPrepare(device);
    printf("prepare: %d\n", prepared);
    /* If preparing failed, its code stands in for the burn result, so the check below fails and
       the wait is skipped. */
    int32_t burn = prepared == 0 ? pDABurn(device) : prepared;
    printf("burn: %d\n", burn);
    CHECK(burn == 0);
    /* Waits at most 30000 times 10 ms, about five minutes, and not at all if the burn did not
       start. */
    for (int i = 0; burn == 0 && i < 30000 && atomic_load(&jobsDone) < 1; ++i)
        HostSleep(10);
    CHECK(burn != 0 || atomic_load(&jobsDone) == 1);
    CHECK(userDataSeen);
    printf("callback: first %d last %d calls %d\n", firstLba, lastLba, calls);
    /* With --fail-at the burn is not required to succeed; the job still has to end. */
    if (failAt < 0)
        CHECK(atomic_load(&burnSucceeded));

    CHECK(pDeInitialize() == 0);
    (void)library;
    printf("c_raw_host: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
