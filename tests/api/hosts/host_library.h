/* What every C host does first: open libKestrom.so and find the exports it
 * calls. A host lists them as HOST_FUNCTIONS(X), declares a pointer p<name>
 * for each with HOST_FUNCTIONS(HOST_DECLARE_POINTER) and loads them through
 * a table of HOST_FUNCTIONS(HOST_EXPORT_ENTRY). A host that defines HOST_NAME
 * before including this file also gets CHECK. */
#ifndef KORVANE_HOST_LIBRARY_H
#define KORVANE_HOST_LIBRARY_H

#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <time.h>

#include "kestrom.h"

typedef struct HostExport {
    const char* name;
    void** pointer;
} HostExport;

#define HOST_DECLARE_POINTER(name) static KestromFn_##name p##name;
#define HOST_EXPORT_ENTRY(name) {#name, (void**)&p##name},

/* The library with every export of the table found, or NULL after a line
 * on standard error that names the program and what is missing. */
static inline void* HostLoadLibrary(const char* program, const char* path, const HostExport* exports, size_t count)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s: %s\n", program, dlerror());
        return NULL;
    }
    for (size_t i = 0; i < count; ++i) {
        *exports[i].pointer = dlsym(library, exports[i].name);
        if (!*exports[i].pointer) {
            fprintf(stderr, "%s: no export %s\n", program, exports[i].name);
            dlclose(library);
            return NULL;
        }
    }
    return library;
}

#ifdef HOST_NAME
/* A host's checks: each failed one is reported with the host's name and
 * line, and counted for its exit status. */
static int failures = 0;

#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "%s: check failed: %s (line %d)\n", HOST_NAME, #cond, __LINE__);                           \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)
#endif

/* ASCII (command-line drive names and paths) as the engine's UTF-16. */
static inline void HostWiden(const char* text, char16_t* out, size_t capacity)
{
    size_t i = 0;
    for (; text[i] && i + 1 < capacity; ++i)
        out[i] = (unsigned char)text[i];
    out[i] = 0;
}

static inline size_t HostLength16(const char16_t* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

/* The pause of the hosts' polling loops. */
static inline void HostSleep(long milliseconds)
{
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

/* The engine's texts are UTF-16; the hosts print plain ASCII paths and
   names, one per line after its label. The line is written under the
   stream's lock: the engine's event thread prints too, and a line cut in
   two by another thread's line reads as neither. */
static inline void HostPrintLine(const char* label, const char16_t* text)
{
    flockfile(stdout);
    fputs(label, stdout);
    for (; *text; ++text)
        putchar(*text < 128 ? (char)*text : '?');
    putchar('\n');
    funlockfile(stdout);
}

#endif
