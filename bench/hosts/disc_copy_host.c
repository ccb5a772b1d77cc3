/* A disc copy through the library as a C program makes it, for
 * bench/disc-copy-bench.sh:
 *
 *   disc_copy_host <libKestrom.so> <source drive> <target drive>
 *       copies the disc in the source drive onto the blank disc in the
 *       target drive with DACopyDisk, track by track, without verifying.
 * Exit 0 when the copy finished without an error. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>

#include "host_job.h"
#include "host_library.h"

#define HOST_FUNCTIONS(X)                                                                                              \
    X(Initialize)                                                                                                      \
    X(DeInitialize)                                                                                                    \
    X(SetJobDoneEventCallback)                                                                                         \
    X(SetBurnDoneEventCallback)                                                                                        \
    X(SetBurnDevice)                                                                                                   \
    X(DACopyDisk)
HOST_FUNCTIONS(HOST_DECLARE_POINTER)
static const HostExport exports[] = {HOST_FUNCTIONS(HOST_EXPORT_ENTRY)};

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: disc_copy_host <libKestrom.so> <source drive> <target drive>\n");
        return 2;
    }
    void* library = HostLoadLibrary("disc_copy_host", argv[1], exports, sizeof exports / sizeof exports[0]);
    if (!library)
        return 1;
    static char16_t source[16], target[16];
    HostWiden(argv[2], source, sizeof source / sizeof source[0]);
    HostWiden(argv[3], target, sizeof target / sizeof target[0]);
    if (pInitialize(0, 0) != 0 || pSetBurnDevice(target) != 0 ||
        HostWatchJob(pSetJobDoneEventCallback, pSetBurnDoneEventCallback) != 0)
        return 1;
    DiscCopyParameters copy;
    memset(&copy, 0, sizeof copy);
    copy.WriteMethod = 0;
    copy.VerifySectorBuffer = 27;
    if (pDACopyDisk(source, copy) != 0) {
        fprintf(stderr, "disc_copy_host: the copy did not start\n");
        return 1;
    }
    const int failed = HostWaitForJob();
    pDeInitialize();
    return failed;
}
