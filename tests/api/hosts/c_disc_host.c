/* A host written in C that burns ISO data discs through libKestrom.so with
 * the settings a data-disc tool offers beyond a plain burn: ISO level 3 (files
 * over 4 GiB), a boot image, compressed and encrypted file data, verification
 * after the burn, and a second session that continues the disc.
 *
 * Usage: c_disc_host <libKestrom.so> <device> <folder> [--image <file>]
 *        [--level3] [--boot <file>] [--pack <password>] [--verify]
 *        [--append <folder>] [--log <file>]
 * <device> is a drive name ("E:") or "#" for the image device, which writes
 * the --image file. --append leaves the first session open and continues the
 * disc with the second folder. --log saves the engine's log at the end.
 * Paths and the password are UTF-8.
 * Prints "<step>: <result>" per call and one "event: ..." line per BurnDone,
 * JobDone, VerifyError and VerifyDone; exit 0 when every check held, 3 when
 * the engine has no ISO project. */
#define _POSIX_C_SOURCE 200809L
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define HOST_NAME "c_disc_host"
#include "host_library.h"

#define HOST_FUNCTIONS(X)                                                                                              \
    X(Initialize)                                                                                                      \
    X(DeInitialize)                                                                                                    \
    X(SetBurnDoneEventCallback)                                                                                        \
    X(SetJobDoneEventCallback)                                                                                         \
    X(SetVerifyErrorEventCallback)                                                                                     \
    X(SetVerifyDoneEventCallback)                                                                                      \
    X(CreateProject)                                                                                                   \
    X(AddDir)                                                                                                          \
    X(SetImageFilePath)                                                                                                \
    X(DAPrepare)                                                                                                       \
    X(DABurn)                                                                                                          \
    X(GetOptions)                                                                                                      \
    X(SetOptions)                                                                                                      \
    X(GetISOInfoEx)                                                                                                    \
    X(SetISOInfoEx)                                                                                                    \
    X(GetBootInfoEx)                                                                                                   \
    X(SetBootInfoEx)                                                                                                   \
    X(SetCompressEncrypt)                                                                                              \
    X(SaveLogToFile)
HOST_FUNCTIONS(HOST_DECLARE_POINTER)
static const HostExport exports[] = {HOST_FUNCTIONS(HOST_EXPORT_ENTRY)};

/* What the command line asks for. */
typedef struct {
    const char* image;
    const char* boot;
    const char* password;
    const char* appended;
    const char* log;
    int level3;
    int verify;
} Settings;

/* ---- UTF-8 in, UTF-16 to the engine and back ---- */

/* Decodes UTF-8 into a zero-terminated UTF-16 text; 0 when it does not fit
 * or is not UTF-8. */
static int ToUtf16(const char* text, char16_t* out, size_t capacity)
{
    const unsigned char* in = (const unsigned char*)text;
    size_t n = 0;
    while (*in) {
        uint32_t code;
        int more;
        if (*in < 0x80) {
            code = *in;
            more = 0;
        } else if ((*in & 0xE0) == 0xC0) {
            code = *in & 0x1F;
            more = 1;
        } else if ((*in & 0xF0) == 0xE0) {
            code = *in & 0x0F;
            more = 2;
        } else if ((*in & 0xF8) == 0xF0) {
            code = *in & 0x07;
            more = 3;
        } else {
            return 0;
        }
        ++in;
        for (; more > 0; --more, ++in) {
            if ((*in & 0xC0) != 0x80)
                return 0;
            code = (code << 6) | (*in & 0x3F);
        }
        const size_t units = code >= 0x10000 ? 2 : 1;
        if (n + units + 1 > capacity)
            return 0;
        if (units == 2) {
            code -= 0x10000;
            out[n++] = (char16_t)(0xD800 + (code >> 10));
            out[n++] = (char16_t)(0xDC00 + (code & 0x3FF));
        } else {
            out[n++] = (char16_t)code;
        }
    }
    out[n] = 0;
    return 1;
}

/* Prints a UTF-16 text as UTF-8 (a lone surrogate as '?'). */
static void PrintUtf16(const char16_t* text)
{
    for (; *text; ++text) {
        uint32_t code = *text;
        if (code >= 0xD800 && code < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = '?';
        }
        if (code < 0x80) {
            putchar((int)code);
        } else if (code < 0x800) {
            putchar((int)(0xC0 | (code >> 6)));
            putchar((int)(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            putchar((int)(0xE0 | (code >> 12)));
            putchar((int)(0x80 | ((code >> 6) & 0x3F)));
            putchar((int)(0x80 | (code & 0x3F)));
        } else {
            putchar((int)(0xF0 | (code >> 18)));
            putchar((int)(0x80 | ((code >> 12) & 0x3F)));
            putchar((int)(0x80 | ((code >> 6) & 0x3F)));
            putchar((int)(0x80 | (code & 0x3F)));
        }
    }
}

/* ---- Events (called on the engine's event thread) ---- */

static atomic_int jobsDone;
static atomic_int burnsSucceeded;

static void OnBurnDone(const char16_t* errorText, void* userData)
{
    (void)userData;
    printf("event: BurnDone ");
    if (errorText)
        PrintUtf16(errorText);
    else
        printf("ok");
    printf("\n");
    fflush(stdout);
    if (!errorText)
        atomic_fetch_add(&burnsSucceeded, 1);
}

static void OnJobDone(void* userData)
{
    (void)userData;
    printf("event: JobDone\n");
    fflush(stdout);
    atomic_fetch_add(&jobsDone, 1);
}

static void OnVerifyError(const char16_t* fileName, const char16_t* errorText, void* userData)
{
    (void)userData;
    printf("event: VerifyError ");
    PrintUtf16(fileName);
    printf(": ");
    PrintUtf16(errorText);
    printf("\n");
    fflush(stdout);
}

static void OnVerifyDone(int32_t errors, void* userData)
{
    (void)userData;
    printf("event: VerifyDone %d\n", errors);
    fflush(stdout);
}

/* Waits up to five minutes for the n-th JobDone. */
static int WaitForJobs(int n)
{
    for (int i = 0; i < 30000 && atomic_load(&jobsDone) < n; ++i)
        HostSleep(10);
    return atomic_load(&jobsDone) >= n;
}

/* ---- The project ---- */

/* Options of one session: Rock Ridge and Joliet so outside readers see the
 * names as they are, the disc kept in the drive for the readers. */
static void ConfigureSession(const Settings* settings, int leaveOpen)
{
    ProjectOptions options;
    CHECK(pGetOptions(&options) == 0);
    options.RockRidgeFileSystem = 1;
    options.JolietFileSystem = 1;
    options.EjectAfterBurn = 0;
    options.Finalize = leaveOpen ? 0 : 1;
    options.VerifyAfterBurn = settings->verify ? 1 : 0;
    if (settings->boot) {
        options.Bootable = 1;
        CHECK(ToUtf16(settings->boot, options.BootImage, sizeof options.BootImage / sizeof options.BootImage[0]));
    }
    CHECK(pSetOptions(options) == 0);

    ISOInfoEx info;
    CHECK(pGetISOInfoEx(&info) == 0);
    if (settings->level3)
        info.Level = 3;
    info.AllowLongJolietNames = 1;
    CHECK(pSetISOInfoEx(info) == 0);

    if (settings->boot) {
        /* A no-emulation image loaded as four 512-byte sectors. */
        BootInfoEx boot;
        CHECK(pGetBootInfoEx(&boot) == 0);
        boot.Emulation = 0;
        boot.SectorCount = 4;
        CHECK(pSetBootInfoEx(boot) == 0);
    }
    if (settings->password) {
        CompressEncryptInfo packing;
        memset(&packing, 0, sizeof packing);
        packing.Compression = 1;
        packing.CompressionLevel = 6;
        packing.Encryption = 1;
        packing.Password = settings->password;
        CHECK(pSetCompressEncrypt(packing) == 0);
    }
}

/* The folder's content goes to the root of the disc. */
static void AddFolder(const char* folder)
{
    static char16_t path[4096];
    CHECK(ToUtf16(folder, path, sizeof path / sizeof path[0]));
    AddDirRecord record;
    memset(&record, 0, sizeof record);
    record.SourceDirPath = path;
    record.DestinationPath = u"\\";
    record.FileSpecification = u"*";
    record.FileAttributes = 0x7F;
    record.Recursive = 1;
    const int32_t added = pAddDir(record);
    printf("add folder: %d\n", added);
    CHECK(added == 0);
}

/* Prepares and burns the current project and waits for the job's end. */
static void BurnSession(const char16_t* device, int* jobs)
{
    const int32_t prepared = pDAPrepare(device);
    printf("prepare: %d\n", prepared);
    CHECK(prepared == 0);
    if (prepared != 0)
        return;
    const int32_t burn = pDABurn(device);
    printf("burn: %d\n", burn);
    CHECK(burn == 0);
    if (burn == 0) {
        ++*jobs;
        CHECK(WaitForJobs(*jobs));
    }
}

static int ReadSettings(int argc, char** argv, Settings* settings)
{
    memset(settings, 0, sizeof *settings);
    for (int i = 4; i < argc; ++i) {
        const int hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--image") == 0 && hasValue)
            settings->image = argv[++i];
        else if (strcmp(argv[i], "--boot") == 0 && hasValue)
            settings->boot = argv[++i];
        else if (strcmp(argv[i], "--pack") == 0 && hasValue)
            settings->password = argv[++i];
        else if (strcmp(argv[i], "--append") == 0 && hasValue)
            settings->appended = argv[++i];
        else if (strcmp(argv[i], "--log") == 0 && hasValue)
            settings->log = argv[++i];
        else if (strcmp(argv[i], "--level3") == 0)
            settings->level3 = 1;
        else if (strcmp(argv[i], "--verify") == 0)
            settings->verify = 1;
        else
            return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    Settings settings;
    if (argc < 4 || !ReadSettings(argc, argv, &settings)) {
        fprintf(stderr, "usage: c_disc_host <libKestrom.so> <device> <folder> [--image <file>] [--level3] "
                        "[--boot <file>] [--pack <password>] [--verify] [--append <folder>] [--log <file>]\n");
        return 2;
    }
    void* library = HostLoadLibrary("c_disc_host", argv[1], exports, sizeof exports / sizeof exports[0]);
    if (!library)
        return 1;

    static char16_t device[64], image[4096];
    CHECK(ToUtf16(argv[2], device, sizeof device / sizeof device[0]));
    /* With its flag set the engine lists the image device alone. */
    CHECK(pInitialize(0, strcmp(argv[2], "#") == 0) == 0);
    CHECK(pSetBurnDoneEventCallback(OnBurnDone, NULL) == 0);
    CHECK(pSetJobDoneEventCallback(OnJobDone, NULL) == 0);
    CHECK(pSetVerifyErrorEventCallback(OnVerifyError, NULL) == 0);
    CHECK(pSetVerifyDoneEventCallback(OnVerifyDone, NULL) == 0);
    if (settings.image) {
        CHECK(ToUtf16(settings.image, image, sizeof image / sizeof image[0]));
        CHECK(pSetImageFilePath(image) == 0);
    }

    const int32_t created = pCreateProject(2, -1);
    printf("create project: %d\n", created);
    if (created != 0) {
        pDeInitialize();
        return 3;
    }
    int jobs = 0;
    ConfigureSession(&settings, settings.appended != NULL);
    AddFolder(argv[3]);
    BurnSession(device, &jobs);

    if (settings.appended && jobs == 1) {
        /* The last session of the disc is imported first. */
        const int32_t continued = pCreateProject(2, 0);
        printf("continue disc: %d\n", continued);
        CHECK(continued == 0);
        Settings second = settings;
        second.password = NULL;
        second.boot = NULL;
        ConfigureSession(&second, 0);
        AddFolder(settings.appended);
        BurnSession(device, &jobs);
    }
    CHECK(atomic_load(&burnsSucceeded) == jobs);
    if (settings.log) {
        static char16_t logPath[4096];
        CHECK(ToUtf16(settings.log, logPath, sizeof logPath / sizeof logPath[0]));
        CHECK(pSaveLogToFile(logPath) == 0);
    }

    CHECK(pDeInitialize() == 0);
    printf("c_disc_host: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
