/* The reading side of the library as a C program sees it, for
 * bench/disc-read-bench.sh:
 *
 *   disc_read_host <libKestrom.so> image <drive> <image file> [bin]
 *       copies the disc into an ISO (or BIN + CUE) image with CreateImage;
 *   disc_read_host <libKestrom.so> list <drive>
 *       opens the last session (Rock Ridge) and reads every entry of every
 *       folder, printing the number of entries.
 * Exit 0 when every call succeeded. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_job.h"
#include "host_library.h"

/* Drives the library's reading functions from plain C, either to copy a disc into an image or to
   walk its directory tree. The list below names the functions needed; it is expanded once into the
   pointers that are called with a leading p, and once into the table handed to the loader. Both
   modes share the start: load, initialize, select the read device. Copying then starts a job and
   waits for its end event, while listing opens a session, recurses through its folders with direct
   calls and closes it again. */
#define HOST_FUNCTIONS(X)                                                                                              \
    X(Initialize)                                                                                                      \
    X(DeInitialize)                                                                                                    \
    X(SetJobDoneEventCallback)                                                                                         \
    X(SetBurnDoneEventCallback)                                                                                        \
    X(SetReadDevice)                                                                                                   \
    X(DACreateImage)                                                                                                   \
    X(DAOpenDiskSession)                                                                                               \
    X(CloseDiskSession)                                                                                                \
    X(OpenDirectory)                                                                                                   \
    X(CloseDirectory)                                                                                                  \
    X(GetNumberOfFiles)                                                                                                \
    X(ReadDirectory)
HOST_FUNCTIONS(HOST_DECLARE_POINTER)
static const HostExport exports[] = {HOST_FUNCTIONS(HOST_EXPORT_ENTRY)};

/* Starts the job and waits for its end. The events are registered first, because registering also
   clears the flags: done after the start, it could wipe out the end of a quick job and leave the
   wait polling forever. */
static int CopyImage(const char16_t* drive, const char* path, int bin)
{
    static ImageCreateParameters request;
    memset(&request, 0, sizeof request);
    HostWiden(path, request.ImagePath, sizeof request.ImagePath / sizeof request.ImagePath[0]);
    /* 2 asks for BIN with CUE, 1 for ISO. */
    request.ImageFormat = bin ? 2 : 1;
    request.SectorsPerRead = 27;
    if (HostWatchJob(pSetJobDoneEventCallback, pSetBurnDoneEventCallback) != 0 ||
        pDACreateImage(drive, request, KESTROM_IMAGE_JOB_CREATE) != 0)
        return 1;
    return HostWaitForJob();
}

/* Entries below a folder of the session; -1 when a call failed. */
static long ListFolder(int32_t session, const char16_t* path, int depth)
{
    int32_t folder = 0;
    /* Depths 0 to 64 are accepted, which bounds the recursion and its 1024-unit path buffers on
       the stack. Nothing is open yet at this point, so returning directly leaves no folder behind. */
    if (depth > 64 || pOpenDirectory(session, path, &folder) != 0)
        return -1;
    int32_t count = 0;
    long entries = 0;
    if (pGetNumberOfFiles(folder, &count) != 0)
        entries = -1;
    /* Being static, this one record is shared by every level of the recursion. The nested call
       overwrites it, so whatever is needed from it has to be copied before that call. */
    static FileEntryRecord entry;
    for (int32_t i = 0; i < count && entries >= 0; ++i) {
        if (pReadDirectory(folder, i, &entry) != 0) {
            entries = -1;
            break;
        }
        ++entries;
        if (entry.Attrib & 0x10) {
            char16_t child[1024];
            const size_t used = HostLength16(path), name = HostLength16(entry.FileName);
            /* The 2 leaves room for the backslash and the terminator: a path of 1000 units takes a
               name of up to 22, and one of 23 makes the listing fail rather than be cut short. */
            if (used + name + 2 > sizeof child / sizeof child[0]) {
                entries = -1;
                break;
            }
            memcpy(child, path, used * sizeof(char16_t));
            child[used] = u'\\';
            /* One unit more than the name's length brings its terminator along. From the root,
               whose path is empty, a folder A becomes \A. */
            memcpy(child + used + 1, entry.FileName, (name + 1) * sizeof(char16_t));
            const long below = ListFolder(session, child, depth + 1);
            /* A failure below turns the whole count into -1, which also ends the loop; the folder
               is still closed after it. */
            entries = below < 0 ? -1 : entries + below;
        }
    }
    pCloseDirectory(folder);
    return entries;
}

int main(int argc, char** argv)
{
    /* Image mode takes further arguments, of which only a fifth one reading "bin" changes
       anything; list mode demands an exact count. */
    const int imageMode = argc >= 5 && strcmp(argv[2], "image") == 0;
    const int listMode = argc == 4 && strcmp(argv[2], "list") == 0;
    if (!imageMode && !listMode) {
        fprintf(stderr, "usage: disc_read_host <libKestrom.so> image <drive> <image file> [bin]\n"
                        "       disc_read_host <libKestrom.so> list <drive>\n");
        return 2;
    }
    void* library = HostLoadLibrary("disc_read_host", argv[1], exports, sizeof exports / sizeof exports[0]);
    if (!library)
        return 1;
    static char16_t drive[16];
    HostWiden(argv[3], drive, sizeof drive / sizeof drive[0]);
    if (pInitialize(0, 0) != 0 || pSetReadDevice(drive) != 0)
        return 1;
    int failed = 0;
    if (imageMode) {
        failed = CopyImage(drive, argv[4], argc > 5 && strcmp(argv[5], "bin") == 0);
    } else {
        int32_t session = 0;
        /* A session handle of 0 counts as a failure even when the call itself reports success. */
        failed = pDAOpenDiskSession(drive, -1, &session, 16) != 0 || session == 0;
        if (!failed) {
            const long entries = ListFolder(session, u"", 0);
            printf("%ld entries\n", entries);
            /* An empty disc gives 0 entries and is a success; only a negative count is a failure. */
            failed = entries < 0;
            pCloseDiskSession(session);
        }
    }
    pDeInitialize();
    return failed;
}
