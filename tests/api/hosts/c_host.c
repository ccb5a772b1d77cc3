/* A host written in C: loads libKestrom.so by name, starts the engine,
 * registers callbacks, reads texts, lists the drives and shuts down.
 * Usage: c_host <path of libKestrom.so>. Prints what it saw; exit 0 when
 * every check held. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "kestrom.h"

static int failures = 0;

#define CHECK(cond)                                                   \
    do {                                                              \
        if (!(cond)) {                                                \
            fprintf(stderr, "c_host: check failed: %s (line %d)\n", #cond, __LINE__); \
            ++failures;                                               \
        }                                                             \
    } while (0)

/* One pointer per export the host uses, looked up by name. */
#define HOST_FUNCTIONS(X) \
    X(Initialize) X(DeInitialize) X(GetText) X(SetGetTextEventCallback) X(SetBurnDoneEventCallback) \
    X(GetBurnDoneEventCallback) X(SetInfoTextEventCallback) X(GetDevices) X(GetBurnDevice)
#define DECLARE_POINTER(name) static KestromFn_##name p##name;
HOST_FUNCTIONS(DECLARE_POINTER)

static const char16_t kBusy[] = u"Not allowed while burning.";

static int SameText(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

static void Print(const char* label, const char16_t* text)
{
    printf("%s", label);
    for (; *text; ++text)
        putchar(*text < 128 ? (char)*text : '?');
    putchar('\n');
}

static void OnBurnDone(const char16_t* errorText, void* userData)
{
    (void)errorText;
    (void)userData;
}

/* Answers code 27 itself, everything else falls to the engine (25). */
static int32_t HostText(int32_t code, char16_t* buffer, int32_t* length, void* userData)
{
    static const char16_t own[] = u"Busy (host)";
    int32_t n = (int32_t)(sizeof own / sizeof own[0]) - 1;
    ++*(int*)userData;
    if (code != 27)
        return 25;
    if (!buffer || n >= *length) {
        *length = n;
        return 26;
    }
    memcpy(buffer, own, sizeof own);
    *length = n;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: c_host <libKestrom.so>\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
#define LOOK_UP(name)                                              \
    p##name = (KestromFn_##name)dlsym(library, #name);             \
    if (!p##name) {                                                \
        fprintf(stderr, "c_host: no export %s\n", #name);          \
        return 1;                                                  \
    }
    HOST_FUNCTIONS(LOOK_UP)

    CHECK(pInitialize(0, 0) == 0);
    CHECK(pInitialize(0, 0) == 1);

    /* Callbacks: registered and read back. */
    int marker = 0;
    CHECK(pSetBurnDoneEventCallback(OnBurnDone, &marker) == 0);
    void* user = NULL;
    CHECK(pGetBurnDoneEventCallback(&user) == OnBurnDone);
    CHECK(user == &marker);
    CHECK(pSetInfoTextEventCallback(NULL, 4, NULL) == 2);

    /* Code 27 through the text convention: size query, too small, exact. */
    char16_t text[64];
    int32_t length = 0;
    CHECK(pGetText(27, NULL, &length) == 26 && length == 26);
    length = 26;
    CHECK(pGetText(27, text, &length) == 26 && length == 26);
    length = 27;
    CHECK(pGetText(27, text, &length) == 0 && length == 26 && SameText(text, kBusy));
    Print("text 27: ", text);
    CHECK(pGetText(14, text, &length) == 25);

    /* The same through a host text callback that handles only 27. */
    int asked = 0;
    CHECK(pSetGetTextEventCallback(HostText, &asked) == 0);
    length = 64;
    CHECK(pGetText(27, text, &length) == 0 && SameText(text, u"Busy (host)"));
    length = 64;
    CHECK(pGetText(23, text, &length) == 0 && SameText(text, u"No medium"));
    CHECK(asked == 2);

    /* The drives of the drive-set file. */
    int32_t count = 0;
    CHECK(pGetDevices(NULL, &count, 0) == 0);
    char16_t names[8 * KESTROM_DEVICE_NAME_CHARS];
    CHECK(count >= 1 && count <= 8);
    if (count >= 1 && count <= 8) {
        CHECK(pGetDevices(names, &count, 0) == 0);
        for (int32_t i = 0; i < count; ++i)
            Print("device: ", names + i * KESTROM_DEVICE_NAME_CHARS);
    }
    length = 64;
    CHECK(pGetBurnDevice(text, &length) == 0);
    Print("burn device: ", text);

    CHECK(pDeInitialize() == 0);
    CHECK(pDeInitialize() == 1);
    /* Not unloaded: the engine's log and drive layer are made once per
     * process and stay until it ends. */
    (void)library;
    printf("c_host: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
