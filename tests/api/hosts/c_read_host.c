/* A host written in C that reads a recorded disc through libKestrom.so the
 * way a disc browser does: it opens a session, walks every folder and copies
 * every file out with ReadFileContents.
 *
 * Usage: c_read_host <libKestrom.so> <drive> <session> <file-system flags>
 *        <output folder>
 * Prints one line per entry ("dir <path>" or "file <path> <size>") and
 * writes the tree below the output folder (names as UTF-8). Exit 0 when
 * every call succeeded. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "host_library.h"

/* The list is expanded twice below, once into the static pointers (pInitialize and so on) and once
   into the table the loader fills, so an export added here is both declared and loaded. The name
   is turned into the symbol text as it stands, so it must match the exported name exactly. */
#define HOST_FUNCTIONS(X)                                                                                              \
    X(Initialize)                                                                                                      \
    X(DeInitialize)                                                                                                    \
    X(DAOpenDiskSession)                                                                                               \
    X(CloseDiskSession)                                                                                                \
    X(OpenDirectory)                                                                                                   \
    X(CloseDirectory)                                                                                                  \
    X(GetNumberOfFiles)                                                                                                \
    X(ReadDirectory)                                                                                                   \
    X(DAReadFileContents)
HOST_FUNCTIONS(HOST_DECLARE_POINTER)
static const HostExport exports[] = {HOST_FUNCTIONS(HOST_EXPORT_ENTRY)};

/* Walk and main count failed calls here instead of stopping, so one bad entry doesn't keep its
   siblings from being copied. Any count above zero turns the exit status into 1. */
static int failures = 0;
/* Set by main before the walk starts, because CopyFile passes it with each read. */
static const char16_t* drive;
static int32_t session;

/* UTF-16 (at most `units`, zero-terminated or not) to UTF-8. */
static void Narrow(const char16_t* text, size_t units, char* out, size_t capacity)
{
    size_t o = 0;
    /* The margin leaves room for the longest sequence, four bytes, and the terminator, so a text
       that is too long is cut between characters and never inside one. With a capacity of 8 the
       last character may start at offset 2. */
    for (size_t i = 0; i < units && text[i] && o + 5 < capacity; ++i) {
        unsigned long c = text[i];
        /* Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
           check against units comes before the look at the next unit, since a full field has no
           terminator to stop at. A half without its partner stays as it is and takes the
           three-byte form below. */
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out[o++] = (char)c;
        } else if (c < 0x800) {
            /* The shift binds tighter than the OR: 0xE9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 =
               A9. */
            out[o++] = (char)(0xC0 | c >> 6);
            out[o++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[o++] = (char)(0xE0 | c >> 12);
            out[o++] = (char)(0x80 | (c >> 6 & 0x3F));
            out[o++] = (char)(0x80 | (c & 0x3F));
        } else {
            /* Reached only through a joined pair: 0x1F600 becomes F0 9F 98 80. */
            out[o++] = (char)(0xF0 | c >> 18);
            out[o++] = (char)(0x80 | (c >> 12 & 0x3F));
            out[o++] = (char)(0x80 | (c >> 6 & 0x3F));
            out[o++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[o] = 0;
}

/* Returns 1 once size bytes have been read and the file has closed without error, otherwise 0. A
   file of size 0 skips the loop and still leaves an empty file on the host; a failed read leaves
   the part written so far. */
static int CopyFile(int32_t handle, const char16_t* discPath, const char* hostPath, uint64_t size)
{
    FILE* out = fopen(hostPath, "wb");
    if (!out)
        return 0;
    /* Static, so that a mebibyte doesn't land on the stack beneath a deep walk. Copies run one at
       a time, so sharing it does no harm. */
    static unsigned char buffer[1 << 20];
    uint64_t offset = 0;
    while (offset < size) {
        int32_t read = 0;
        /* The 64-bit offset travels as its low and high halves: 0x100100000 is passed as
           0x00100000 and 1. */
        int32_t result = pDAReadFileContents(drive, handle, discPath, (uint32_t)offset, (uint32_t)(offset >> 32),
                                             buffer, sizeof buffer, &read);
        /* A read that reports success but brings no bytes counts as a failure too; the offset
           would not move and the loop would never end. */
        if (result != 0 || read <= 0) {
            fprintf(stderr, "c_read_host: reading %s at %llu: %d\n", hostPath, (unsigned long long)offset, result);
            fclose(out);
            return 0;
        }
        fwrite(buffer, 1, (size_t)read, out);
        offset += (uint64_t)read;
    }
    /* Closing flushes what stdio still buffers, so an error at that point also fails the copy. */
    return fclose(out) == 0;
}

/* Walks the folder at discPath (backslashes; empty for the root). */
static void Walk(int32_t handle, const char16_t* discPath, const char* hostPath)
{
    /* The directory handle stays open while the subfolders are walked, so a walk holds one open
       directory for each level of depth. When opening fails there is nothing to close, and the
       folder is counted as one failure. */
    int32_t directory = 0;
    int32_t result = pOpenDirectory(handle, discPath, &directory);
    if (result != 0) {
        fprintf(stderr, "c_read_host: OpenDirectory: %d\n", result);
        ++failures;
        return;
    }
    int32_t count = 0;
    if (pGetNumberOfFiles(directory, &count) != 0)
        ++failures;
    for (int32_t i = 0; i < count; ++i) {
        /* One record serves all levels of the recursion, and the nested Walk overwrites it.
           Whatever is needed after that call must be copied out first, as the paths are. */
        static FileEntryRecord entry;
        if (pReadDirectory(directory, i, &entry) != 0) {
            ++failures;
            continue;
        }
        char16_t childPath[2 * KESTROM_ENTRY_TEXT_CHARS + 2];
        size_t n = HostLength16(discPath);
        memcpy(childPath, discPath, n * sizeof(char16_t));
        /* The root's path is empty, so its entries become \NAME and theirs \NAME\CHILD. */
        childPath[n++] = u'\\';
        size_t nameUnits = 0;
        /* The name may fill its array without a terminator, so the array's length bounds the
           search as well. */
        while (nameUnits < KESTROM_ENTRY_TEXT_CHARS && entry.FileName[nameUnits])
            ++nameUnits;
        memcpy(childPath + n, entry.FileName, nameUnits * sizeof(char16_t));
        childPath[n + nameUnits] = 0;
        char name[4 * KESTROM_ENTRY_TEXT_CHARS + 8];
        Narrow(entry.FileName, KESTROM_ENTRY_TEXT_CHARS, name, sizeof name);
        /* The two extra bytes are for the slash and the terminator. */
        char* childHost = malloc(strlen(hostPath) + strlen(name) + 2);
        sprintf(childHost, "%s/%s", hostPath, name);
        char shown[8 * KESTROM_ENTRY_TEXT_CHARS + 8];
        Narrow(childPath, HostLength16(childPath), shown, sizeof shown);
        if (entry.Attrib & 0x10) {
            printf("dir %s\n", shown);
            /* The folder must exist before the nested walk puts files in it. One left from an
               earlier run is accepted. */
            if (mkdir(childHost, 0755) != 0 && errno != EEXIST)
                ++failures;
            Walk(handle, childPath, childHost);
        } else {
            printf("file %s %llu\n", shown, (unsigned long long)entry.FileSize);
            if (!CopyFile(handle, childPath, childHost, entry.FileSize))
                ++failures;
        }
        /* Freed only here, because the nested walk uses it as its own hostPath. */
        free(childHost);
    }
    if (pCloseDirectory(directory) != 0)
        ++failures;
}

int main(int argc, char** argv)
{
    /* Status 2 means the host never got as far as opening a session; 1 means that the open, or a
       call after it, failed. */
    if (argc != 6) {
        fprintf(stderr, "usage: c_read_host <libKestrom.so> <drive> <session> <flags> <output folder>\n");
        return 2;
    }
    void* library = HostLoadLibrary("c_read_host", argv[1], exports, sizeof exports / sizeof exports[0]);
    if (!library)
        return 2;
    /* Static because drive keeps pointing at it. HostWiden stops at seven characters to leave room
       for the terminator. */
    static char16_t driveName[8];
    HostWiden(argv[2], driveName, 8);
    drive = driveName;
    session = atoi(argv[3]);
    if (pInitialize(0, 0) != 0)
        return 2;
    int32_t handle = 0;
    int32_t opened = pDAOpenDiskSession(drive, session, &handle, atoi(argv[4]));
    printf("open: %d\n", opened);
    /* A zero handle counts as a failed open even when the call returns 0. */
    if (opened != 0 || handle == 0) {
        pDeInitialize();
        return 1;
    }
    /* The result isn't checked because the folder may already be there. If it can't be created,
       the copies below it fail and are counted. */
    mkdir(argv[5], 0755);
    Walk(handle, u"", argv[5]);
    /* The session is closed before the engine is shut down, and a failed close still changes the
       exit status. */
    if (pCloseDiskSession(handle) != 0)
        ++failures;
    pDeInitialize();
    /* The library stays loaded until the process ends, as in the other
     * hosts: some libraries it brings in keep start-up allocations that the
     * leak checker reports once they are unmapped. */
    (void)library;
    return failures == 0 ? 0 : 1;
}
