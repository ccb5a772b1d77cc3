/* A host written in C that burns a folder as an ISO data disc through
 * libKestrom.so, the way a data-disc tool does: create the project, add the
 * folder, prepare, burn, and wait for the job's events.
 *
 * Usage: c_burn_host <libKestrom.so> <source folder> <device> [<image file>]
 *        [--abort-burn] [--abort-verify] [--abort-prepare] [--append <folder>]
 * <device> is a drive name ("E:") or "#" for the image device, which then
 * writes <image file>. --append leaves the disc open and then continues it
 * with a second session that adds the second folder. --abort-burn aborts the first burn as soon as it
 * runs and burns again afterwards; --abort-verify aborts the first
 * verification from its start event and burns again; --abort-prepare calls
 * Abort from a second thread while the last Prepare runs.
 * Prints one line per event ("event: BurnDone ok", "event: BurnDone
 * <text>", "event: JobDone", "event: InfoText <level> <text>"); exit 0 when
 * every check held, 4 when the engine refused the folder (its code and text
 * printed). */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define HOST_NAME "c_burn_host"
#include "host_library.h"

#define HOST_FUNCTIONS(X)                                                                                              \
    X(Initialize)                                                                                                      \
    X(DeInitialize)                                                                                                    \
    X(SetBurnDoneEventCallback)                                                                                        \
    X(SetJobDoneEventCallback)                                                                                         \
    X(SetProcessEventCallback)                                                                                         \
    X(CreateProject)                                                                                                   \
    X(AddDir)                                                                                                          \
    X(SetImageFilePath)                                                                                                \
    X(DAPrepare)                                                                                                       \
    X(DABurn)                                                                                                          \
    X(Abort)                                                                                                           \
    X(GetOptions)                                                                                                      \
    X(SetOptions)                                                                                                      \
    X(SetStartVerifyEventCallback)                                                                                     \
    X(SetVerifyDoneEventCallback)                                                                                      \
    X(GetISOInfoEx)                                                                                                    \
    X(SetISOInfoEx)                                                                                                    \
    X(SetCompareFilesForArrangementEventCallback)                                                                      \
    X(SetInfoTextEventCallback)                                                                                        \
    X(GetText)
HOST_FUNCTIONS(HOST_DECLARE_POINTER)
static const HostExport exports[] = {HOST_FUNCTIONS(HOST_EXPORT_ENTRY)};

static atomic_int burnsDone;
static atomic_int jobsDone;
static atomic_int burnSucceeded;
static atomic_int progressSeen;

static void OnInfoText(const char16_t* text, int32_t level, void* userData)
{
    (void)userData;
    char label[32];
    snprintf(label, sizeof label, "event: InfoText %d ", level);
    HostPrintLine(label, text);
    fflush(stdout);
}

static void OnBurnDone(const char16_t* errorText, void* userData)
{
    (void)userData;
    /* JobDone must come after the job's own done event. */
    if (atomic_load(&jobsDone) != atomic_load(&burnsDone))
        printf("event: out of order\n");
    if (!errorText) {
        printf("event: BurnDone ok\n");
        atomic_store(&burnSucceeded, 1);
    } else {
        HostPrintLine("event: BurnDone ", errorText);
        atomic_store(&burnSucceeded, 0);
    }
    fflush(stdout);
    atomic_fetch_add(&burnsDone, 1);
}

static void OnJobDone(void* userData)
{
    (void)userData;
    printf("event: JobDone\n");
    fflush(stdout);
    atomic_fetch_add(&jobsDone, 1);
}

static void OnProcess(float percent, float deviceBuffer, float cache, double written, double size, void* userData)
{
    (void)percent, (void)deviceBuffer, (void)cache, (void)written, (void)size, (void)userData;
    atomic_store(&progressSeen, 1);
}

/* Waits up to five minutes for the n-th JobDone. */
static int WaitForJobs(int n)
{
    for (int i = 0; i < 30000 && atomic_load(&jobsDone) < n; ++i)
        HostSleep(10);
    return atomic_load(&jobsDone) >= n;
}

/* The first verification that starts is aborted from its own event. */
static int verifyAfterBurn;
static atomic_int abortVerify;
static atomic_int verificationsStarted;

static void OnStartVerify(void* userData)
{
    (void)userData;
    atomic_fetch_add(&verificationsStarted, 1);
    if (atomic_exchange(&abortVerify, 0)) {
        int32_t result = pAbort();
        printf("abort during verification: %d\n", result);
        fflush(stdout);
    }
}

static void OnVerifyDone(int32_t errors, void* userData)
{
    (void)userData;
    printf("event: VerifyDone %d\n", errors);
    fflush(stdout);
}

static const char16_t* deviceName;

/* Abort from a second thread while Prepare runs: the host's file-order
 * callback runs inside Prepare, so the aborter starts from there, and the
 * first call holds Prepare long enough for the Abort to reach the engine.
 * An Abort that returned while a file-order call ran, or before one began,
 * did not wait for Prepare. */
static int abortPrepare;
static atomic_int comparing;
static atomic_int abortReturned;
static atomic_int abortOverlappedPrepare;
static atomic_int abortDuringPrepare = -1;
static pthread_t aborter;
static int aborterStarted;

static void* AbortWhilePreparing(void* unused)
{
    (void)unused;
    int32_t result = pAbort();
    if (atomic_load(&comparing))
        atomic_store(&abortOverlappedPrepare, 1);
    atomic_store(&abortDuringPrepare, result);
    atomic_store(&abortReturned, 1);
    return NULL;
}

static uint8_t OnCompareFiles(const FileEntryRecord* first, const FileEntryRecord* second, void* userData)
{
    (void)first, (void)second, (void)userData;
    atomic_store(&comparing, 1);
    if (atomic_load(&abortReturned))
        atomic_store(&abortOverlappedPrepare, 1);
    if (abortPrepare && !aborterStarted) {
        aborterStarted = pthread_create(&aborter, NULL, AbortWhilePreparing, NULL) == 0;
        HostSleep(200);
    }
    atomic_store(&comparing, 0);
    return 0; /* no preference: the engine's own order stays */
}

/* One burn of the project to the device; 0 when the job started. */
static int32_t PrepareAndBurn(void)
{
    int32_t prepared = pDAPrepare(deviceName);
    printf("prepare: %d\n", prepared);
    if (aborterStarted) {
        pthread_join(aborter, NULL);
        aborterStarted = 0;
        abortPrepare = 0;
        printf("abort during prepare: %d (%s)\n", atomic_load(&abortDuringPrepare),
               atomic_load(&abortOverlappedPrepare) ? "while preparing" : "after prepare");
    }
    if (prepared != 0)
        return prepared;
    return pDABurn(deviceName);
}

/* Rock Ridge and Joliet on, so that outside readers see the names as they
 * are; the folder's content goes to the root. */
static int32_t SetUpProject(const char16_t* folderPath, int leaveOpen)
{
    ProjectOptions options;
    CHECK(pGetOptions(&options) == 0);
    options.RockRidgeFileSystem = 1;
    options.JolietFileSystem = 1;
    /* The disc stays in the drive for the next session and the readers. */
    options.EjectAfterBurn = 0;
    if (leaveOpen)
        options.Finalize = 0;
    options.VerifyAfterBurn = verifyAfterBurn ? 1 : 0;
    CHECK(pSetOptions(options) == 0);
    /* The tree is nine levels deep with the root, and holds names longer
     * than Joliet's 64 characters. */
    ISOInfoEx info;
    CHECK(pGetISOInfoEx(&info) == 0);
    info.AllowManyDirectories = 1;
    info.AllowLongJolietNames = 1;
    CHECK(pSetISOInfoEx(info) == 0);

    AddDirRecord folder;
    memset(&folder, 0, sizeof folder);
    folder.SourceDirPath = folderPath;
    folder.DestinationPath = u"\\";
    folder.FileSpecification = u"*";
    folder.FileAttributes = 0x7F;
    folder.Recursive = 1;
    folder.SavePath = 0;
    int32_t added = pAddDir(folder);
    printf("add folder: %d\n", added);
    if (added != 0) {
        static char16_t text[8192];
        int32_t length = (int32_t)(sizeof text / sizeof text[0]);
        if (pGetText(added, text, &length) == 0) {
            HostPrintLine("add folder text: ", text);
        }
    }
    return added;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: c_burn_host <libKestrom.so> <folder> <device> [<image>] [--abort-burn] "
                        "[--abort-prepare]\n");
        return 2;
    }
    const char* imagePath = NULL;
    const char* appended = NULL;
    int abortBurn = 0, abortPrepareAsked = 0;
    verifyAfterBurn = 0;
    for (int i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "--append") == 0 && i + 1 < argc)
            appended = argv[++i];
        else if (strcmp(argv[i], "--abort-burn") == 0)
            abortBurn = 1;
        else if (strcmp(argv[i], "--abort-verify") == 0)
            verifyAfterBurn = abortVerify = 1;
        else if (strcmp(argv[i], "--abort-prepare") == 0)
            abortPrepareAsked = 1;
        else
            imagePath = argv[i];
    }
    void* library = HostLoadLibrary("c_burn_host", argv[1], exports, sizeof exports / sizeof exports[0]);
    if (!library)
        return 1;

    static char16_t source[4096], device[64], image[4096], image2[4100];
    HostWiden(argv[2], source, sizeof source / sizeof source[0]);
    HostWiden(argv[3], device, sizeof device / sizeof device[0]);
    deviceName = device;

    /* With its flag set the engine lists the image device alone. */
    const int imageDevice = strcmp(argv[3], "#") == 0;
    CHECK(pInitialize(0, imageDevice) == 0);
    CHECK(pSetBurnDoneEventCallback(OnBurnDone, NULL) == 0);
    CHECK(pSetJobDoneEventCallback(OnJobDone, NULL) == 0);
    CHECK(pSetProcessEventCallback(OnProcess, NULL) == 0);
    CHECK(pSetStartVerifyEventCallback(OnStartVerify, NULL) == 0);
    CHECK(pSetVerifyDoneEventCallback(OnVerifyDone, NULL) == 0);
    CHECK(pSetInfoTextEventCallback(OnInfoText, 3, NULL) == 0);
    if (abortPrepareAsked)
        CHECK(pSetCompareFilesForArrangementEventCallback(OnCompareFiles, NULL) == 0);
    if (imagePath) {
        HostWiden(imagePath, image, sizeof image / sizeof image[0]);
        CHECK(pSetImageFilePath(image) == 0);
    }

    int32_t created = pCreateProject(2, -1);
    printf("create project: %d\n", created);
    if (created != 0) {
        pDeInitialize();
        return 3;
    }
    if (SetUpProject(source, appended != NULL) != 0) {
        /* Nothing is burned from a folder the engine refused; its texts
         * are queued, delivered within a few ticks. */
        HostSleep(500);
        CHECK(pDeInitialize() == 0);
        return 4;
    }

    int jobs = 0;
    if (abortBurn || atomic_load(&abortVerify)) {
        int32_t first = PrepareAndBurn();
        printf("first burn: %d\n", first);
        CHECK(first == 0);
        if (first != 0) {
            pDeInitialize();
            return 1;
        }
        if (abortBurn)
            CHECK(pAbort() == 0);
        CHECK(WaitForJobs(++jobs));
        if (abortBurn)
            CHECK(!atomic_load(&burnSucceeded));
        if (verifyAfterBurn && atomic_load(&verificationsStarted) == 0)
            printf("no verification\n");
        /* No job is left: the next one starts, on a fresh image file. */
        CHECK(pAbort() == 1);
        if (imagePath) {
            HostWiden(imagePath, image2, sizeof image2 / sizeof image2[0]);
            size_t n = 0;
            while (image2[n])
                ++n;
            image2[n] = u'2';
            image2[n + 1] = 0;
            CHECK(pSetImageFilePath(image2) == 0);
        }
    }
    abortPrepare = abortPrepareAsked;
    int32_t burn = PrepareAndBurn();
    printf("burn: %d\n", burn);
    CHECK(burn == 0);
    if (burn == 0) {
        CHECK(WaitForJobs(++jobs));
        CHECK(atomic_load(&burnSucceeded));
        CHECK(atomic_load(&progressSeen));
    }
    if (appended && burn == 0) {
        /* Continue the disc: its last session is imported first. */
        static char16_t second[4096];
        HostWiden(appended, second, sizeof second / sizeof second[0]);
        int32_t continued = pCreateProject(2, 0);
        printf("continue disc: %d\n", continued);
        CHECK(continued == 0);
        CHECK(SetUpProject(second, 0) == 0);
        int32_t again = PrepareAndBurn();
        printf("second burn: %d\n", again);
        CHECK(again == 0);
        CHECK(again == 0 && WaitForJobs(++jobs));
        CHECK(atomic_load(&burnSucceeded));
    }
    CHECK(atomic_load(&burnsDone) == jobs);
    CHECK(pAbort() == 1);

    CHECK(pDeInitialize() == 0);
    (void)library;
    printf("c_burn_host: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
