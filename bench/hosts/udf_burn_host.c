/* A host written in C that burns a folder as a UDF 2.01 data disc through
 * libKestrom.so, as the console burner does, and says how long each step
 * took. Used by bench/burn-bench.sh.
 *
 * Usage: udf_burn_host <libKestrom.so> <folder> <device> [<image file>]
 * <device> is a drive name ("E:") or "#" for the image device, which then
 * writes <image file>. Exit 0 when the burn succeeded. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "host_job.h"
#include "host_library.h"

/* Burns one folder as a UDF disc and prints how long adding, preparing and burning took. The list
   names the library functions used and yields both their pointers and the table for the loader.
   The steps build on each other: initialize, register the events, create the project, set its
   options, add the folder, prepare, burn, then wait for the job's end event. The result of each of
   the last calls decides whether the next one is made. */
#define HOST_FUNCTIONS(X)                                                                                              \
    X(Initialize)                                                                                                      \
    X(DeInitialize)                                                                                                    \
    X(SetBurnDoneEventCallback)                                                                                        \
    X(SetJobDoneEventCallback)                                                                                         \
    X(CreateProject)                                                                                                   \
    X(AddDir)                                                                                                          \
    X(SetImageFilePath)                                                                                                \
    X(DAPrepare)                                                                                                       \
    X(DABurn)                                                                                                          \
    X(GetOptions)                                                                                                      \
    X(SetOptions)                                                                                                      \
    X(SetUDFOptions)
HOST_FUNCTIONS(HOST_DECLARE_POINTER)
static const HostExport exports[] = {HOST_FUNCTIONS(HOST_EXPORT_ENTRY)};

/* The monotonic clock isn't moved by changes to the system's date, so differences between two
   readings are true durations. */
static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: udf_burn_host <libKestrom.so> <folder> <device> [<image>]\n");
        return 2;
    }
    void* library = HostLoadLibrary("udf_burn_host", argv[1], exports, sizeof exports / sizeof exports[0]);
    if (!library)
        return 1;

    static char16_t source[4096], device[64], image[4096];
    HostWiden(argv[2], source, sizeof source / sizeof source[0]);
    HostWiden(argv[3], device, sizeof device / sizeof device[0]);
    /* The name "#" also switches the library to its image device through the second argument of
       the initialization. */
    const int imageDevice = strcmp(argv[3], "#") == 0;
    const double start = Now();
    if (pInitialize(0, imageDevice) != 0)
        return 1;
    HostWatchJob(pSetJobDoneEventCallback, pSetBurnDoneEventCallback);
    if (argc > 4) {
        HostWiden(argv[4], image, sizeof image / sizeof image[0]);
        pSetImageFilePath(image);
    }
    if (pCreateProject(6, -1) != 0)
        return 1;
    UDFOptions udf;
    memset(&udf, 0, sizeof udf);
    udf.Version = 0x201;
    pSetUDFOptions(udf);
    /* The options are read, changed in one field and written back, so the others keep the
       library's values. The UDF options above start from zeros instead. */
    ProjectOptions options;
    pGetOptions(&options);
    options.EjectAfterBurn = 0;
    pSetOptions(options);

    AddDirRecord folder;
    memset(&folder, 0, sizeof folder);
    /* The record holds pointers, not copies, so the path buffer has to stay valid while the
       library uses it; it is static and lasts as long as the program. */
    folder.SourceDirPath = source;
    folder.DestinationPath = u"\\";
    folder.FileSpecification = u"*";
    folder.FileAttributes = 0x7F;
    folder.Recursive = 1;
    folder.SavePath = 2; /* the folder itself in the root */
    const int32_t added = pAddDir(folder);
    const double addedAt = Now();
    /* The first result other than 0 is carried through the later steps: if adding returns 5,
       prepared and started are 5 too, and neither prepare nor burn is called. The line printed
       below then shows 5/5/5. */
    const int32_t prepared = added ? added : pDAPrepare(device);
    const double preparedAt = Now();
    const int32_t started = prepared ? prepared : pDABurn(device);
    /* Waits only for a burn that started; without one there would be no end event, and the wait
       would go on forever. */
    const int failed = started != 0 || HostWaitForJob() != 0;
    const double doneAt = Now();
    /* The add time counts from before the initialization, so it includes creating the project and
       setting options. The burn time runs until the job has ended. */
    fprintf(stderr, "udf_burn_host: add %.2f s, prepare %.2f s, burn %.2f s, results %d/%d/%d/%s\n", addedAt - start,
            preparedAt - addedAt, doneAt - preparedAt, added, prepared, started, failed ? "failed" : "ok");
    pDeInitialize();
    return failed;
}
