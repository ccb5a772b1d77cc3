/* A host written in C: loads libKestrom.so by name, starts the engine,
 * registers callbacks, reads texts, lists the drives, reports what each
 * drive and its disc are (one "X: ..." line per fact, for the caller to
 * compare with what it declared) and shuts down.
 * Usage: c_host <path of libKestrom.so>. Prints what it saw; exit 0 when
 * every check held. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>

/* Calls the engine through a table of function pointers and prints what it answers, while CHECK
   tests the result codes and the values that must hold. main takes the engine from start to
   shutdown and in between tries the callback and text conventions, then fetches the device names
   into one flat array. Each name goes to ReportDrive, which cuts it to a drive string and hands
   that to the identity, capability, speed and medium reports. CompareWithPlainFamily then makes
   the first drive the burn device, which the closing burn device query relies on. The final
   verdict and the exit code come from the failures counter. */
#define HOST_NAME "c_host"
#include "host_library.h"

/* One pointer per export the host uses, looked up by name. */
#define HOST_FUNCTIONS(X)                                                                                              \
    X(Initialize)                                                                                                      \
    X(DeInitialize)                                                                                                    \
    X(GetText)                                                                                                         \
    X(SetGetTextEventCallback)                                                                                         \
    X(SetBurnDoneEventCallback)                                                                                        \
    X(GetBurnDoneEventCallback)                                                                                        \
    X(SetInfoTextEventCallback)                                                                                        \
    X(GetDevices)                                                                                                      \
    X(GetBurnDevice)                                                                                                   \
    X(DAGetDeviceInformation)                                                                                          \
    X(DAGetDeviceInformationEx)                                                                                        \
    X(DAGetDeviceCapabilities)                                                                                         \
    X(DAGetDeviceCapabilitiesHandle)                                                                                   \
    X(AnalyseDeviceCapability)                                                                                         \
    X(ReleaseDeviceCapabilities)                                                                                       \
    X(DAGetMaxBurnSpeed)                                                                                               \
    X(DAGetMaxReadSpeed)                                                                                               \
    X(DAGetPossibleBurnSpeeds)                                                                                         \
    X(DAGetPossibleReadSpeeds)                                                                                         \
    X(DAGetMediumInformation)                                                                                          \
    X(DAGetSessionInformation)                                                                                         \
    X(DAGetTrackInformation)                                                                                           \
    X(DAGetTrackFormatEx)                                                                                              \
    X(DAGetTrackISRC)                                                                                                  \
    X(DAGetTrackIndexes)                                                                                               \
    X(DAGetPossibleImageFormats)                                                                                       \
    X(DAIsDeviceReady)                                                                                                 \
    X(GetMediumInformation)                                                                                            \
    X(SetBurnDevice)                                                                                                   \
    X(GetMaxReadSpeed)                                                                                                 \
    X(SetBurnSpeed)                                                                                                    \
    X(GetBurnSpeed)
/* The list is expanded twice: here into the pointers called below as p plus the export's name, and
   next into the table main passes to the loader. An export added to the list therefore gets both,
   and the two cannot drift apart. */
HOST_FUNCTIONS(HOST_DECLARE_POINTER)
static const HostExport exports[] = {HOST_FUNCTIONS(HOST_EXPORT_ENTRY)};

/* The engine's own text for code 27. It has 26 characters, and the lengths 26 and 27 in main are
   derived from that. */
static const char16_t kBusy[] = u"Not allowed while burning.";

/* Compares until the first difference or the end of a. The loop advances only over equal non-zero
   units, so b is not read past its end either. "ab" against "abc" stops at 0 and 'c' and gives 0. */
static int SameText(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

/* Keeps the output plain ASCII: each UTF-16 unit from 128 up becomes one '?', so a surrogate pair
   shows as two. */
static void Print(const char* label, const char16_t* text)
{
    printf("%s", label);
    for (; *text; ++text)
        putchar(*text < 128 ? (char)*text : '?');
    putchar('\n');
}

/* Does nothing because this host burns nothing. main needs only its address, to see that the
   engine hands back the callback it was given. */
static void OnBurnDone(const char16_t* errorText, void* userData)
{
    (void)errorText;
    (void)userData;
}

/* Answers code 27 itself, everything else falls to the engine (25). */
static int32_t HostText(int32_t code, char16_t* buffer, int32_t* length, void* userData)
{
    /* 11 characters and a terminator: the array has 12 units, so n below is 11. */
    static const char16_t own[] = u"Busy (host)";
    int32_t n = (int32_t)(sizeof own / sizeof own[0]) - 1;
    /* Counts each request before looking at the code, so those passed on to the engine count too.
       main expects 2 after asking for codes 27 and 23. */
    ++*(int*)userData;
    if (code != 27)
        return 25;
    /* On entry *length is the buffer's capacity, on return the text length without the terminator.
       A capacity of 11 is refused, since 12 units are needed; the caller learns the length from
       the 26 answer and has to add one. */
    if (!buffer || n >= *length) {
        *length = n;
        return 26;
    }
    /* sizeof own includes the terminator, so the copy arrives zero-terminated. */
    memcpy(buffer, own, sizeof own);
    *length = n;
    return 0;
}

/* Prints a text held in a fixed-size field. max stops the loop when the field is full and has no
   terminator; a shorter text ends at its zero. */
static void PrintText(const char16_t* text, int max)
{
    for (int i = 0; i < max && text[i]; ++i)
        putchar(text[i] < 128 ? (char)text[i] : '?');
}

/* Drive string "X:" of a device name. */
static void DriveOf(const char16_t* name, char16_t drive[3])
{
    drive[0] = name[0];
    drive[1] = name[1];
    drive[2] = 0;
}

static void ReportIdentity(const char16_t* drive, char letter)
{
    /* Room for 8, 16 and 4 characters plus a terminator. The arrays start uninitialized and are
       read only after a result of 0; on any other result the id line is left out and the run goes
       on. */
    char16_t vendor[9], product[17], revision[5];
    if (pDAGetDeviceInformation(drive, vendor, product, revision) == 0) {
        printf("%c: id vendor='", letter);
        PrintText(vendor, 9);
        printf("' product='");
        PrintText(product, 17);
        printf("' revision='");
        PrintText(revision, 5);
        printf("'\n");
    }
    static DeviceInformation info;
    /* A static struct starts as zeros, which would satisfy the Reserved check below even if the
       engine never touched those bytes. Filling it with 0xA5 first means the zeros must have been
       written by the call. */
    memset(&info, 0xA5, sizeof info);
    CHECK(pDAGetDeviceInformationEx(drive, &info) == 0);
    for (int i = 0; i < (int)sizeof info.Reserved; ++i)
        CHECK(info.Reserved[i] == 0);
    printf("%c: info loader='", letter);
    PrintText(info.LoaderType, KESTROM_INFO_TEXT_CHARS);
    printf("' bus='");
    PrintText(info.ConnectionInterface, KESTROM_INFO_TEXT_CHARS);
    printf("' serial='");
    PrintText(info.SerialNumber, KESTROM_INFO_TEXT_CHARS);
    printf("' buffer-kb=%d\n", (int)info.BufferSizeKB);
}

static void ReportCapabilities(const char16_t* drive, char letter)
{
    /* The two mask words serve as the reference for the handle queries below, so both ways of
       asking have to agree. */
    CapabilityMask mask;
    CHECK(pDAGetDeviceCapabilities(drive, &mask) == 0);
    printf("%c: caps low=0x%08x high=0x%08x\n", letter, (unsigned)mask.Low, (unsigned)mask.High);

    /* The same bits through a capability handle; unknown identifiers and
     * released handles are refused. */
    int32_t handle = -1;
    CHECK(pDAGetDeviceCapabilitiesHandle(drive, &handle) == 0);
    /* 7 is neither 0 nor 1, so an answer that was never written fails the comparison below. */
    uint8_t present = 7;
    CHECK(pAnalyseDeviceCapability(handle, 0x00080000, 0, &present) == 0);
    /* The right side is reduced to 0 or 1, so present has to be exactly 1 for a set bit, not the
       bit's own value 0x00080000. */
    CHECK(present == ((mask.Low & 0x00080000) != 0));
    CHECK(pAnalyseDeviceCapability(handle, 0, 0x20, &present) == 0);
    /* The third argument selects from the High word in the same way as the second does from Low. */
    CHECK(present == ((mask.High & 0x20) != 0));
    CHECK(pAnalyseDeviceCapability(handle, 0x10000, 0, &present) == 491);
    /* 0x00180000 is two bits, 0x00100000 and 0x00080000, in one request. It is refused although
       the lower one was accepted alone above. */
    CHECK(pAnalyseDeviceCapability(handle, 0x00180000, 0, &present) == 491);
    /* With 0xFFFF as third argument the call has to accept 38, which is not a single bit. Only the
       result code is tested here, not what present holds. */
    CHECK(pAnalyseDeviceCapability(handle, 38, 0xFFFF, &present) == 0);
    CHECK(pReleaseDeviceCapabilities(handle) == 0);
    /* The first release ends the handle: releasing it again and querying through it both have to
       give 490. */
    CHECK(pReleaseDeviceCapabilities(handle) == 490);
    CHECK(pAnalyseDeviceCapability(handle, 1, 0xFFFF, &present) == 490);
}

/* Adds one list to the line ReportSpeeds has begun. It takes the query's result code so that a
   failed query prints as "read=error5" in place of a list, with the entries left unread. Two
   entries print as "read=4.0:600,8.0:1200". */
static void ReportSpeedList(const char* label, int32_t result, const SpeedEntry* entries, int32_t count)
{
    printf(" %s=", label);
    if (result != 0) {
        printf("error%d", (int)result);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        printf("%s%.1f:%d", i ? "," : "", entries[i].Factor, (int)entries[i].KBPerSec);
}

static void ReportSpeeds(const char16_t* drive, char letter)
{
    int32_t write = 0, read = 0;
    CHECK(pDAGetMaxBurnSpeed(drive, &write) == 0);
    CHECK(pDAGetMaxReadSpeed(drive, &read) == 0);
    printf("%c: speeds max-write=%d max-read=%d", letter, (int)write, (int)read);
    SpeedEntry entries[100];
    /* count goes in as the capacity of entries and comes back as the number stored. It is set to
       100 again before the second query because the first one overwrote it. */
    int32_t count = 100;
    int32_t result = pDAGetPossibleBurnSpeeds(drive, entries, &count);
    ReportSpeedList("write", result, entries, count);
    count = 100;
    result = pDAGetPossibleReadSpeeds(drive, entries, &count);
    ReportSpeedList("read", result, entries, count);
    putchar('\n');
    /* A buffer of one entry takes the first and says more were left. */
    int32_t all = 100;
    /* Without a buffer the call only counts. The short-buffer test needs at least two speeds,
       because a list of one would fit and give no 26. */
    if (pDAGetPossibleReadSpeeds(drive, NULL, &all) == 0 && all > 1) {
        count = 1;
        CHECK(pDAGetPossibleReadSpeeds(drive, entries, &count) == 26 && count == 1);
    }
}

static void ReportTrack(const char16_t* drive, char letter, int32_t number)
{
    TrackInformation track;
    /* A non-zero result is printed as rc and ends the line; the fields of track are read only
       after 0. */
    int32_t result = pDAGetTrackInformation(drive, number, &track);
    printf("%c: track %d rc=%d", letter, (int)number, (int)result);
    if (result == 0) {
        uint8_t raw = 99;
        CHECK(pDAGetTrackFormatEx(drive, number, &raw) == 0);
        printf(" session=%u start=%d size=%d format=%u fs=%u raw=%u", (unsigned)track.SessionNumber,
               (int)track.StartLBA, (int)track.Size, (unsigned)track.Format, (unsigned)track.FileSystems,
               (unsigned)raw);
        /* ISRC and index positions belong to audio tracks on a CD, so only tracks with format 0
           are asked for them. */
        if (track.Format == 0) {
            /* One unit more than the code needs, and zeroed, so the text is terminated even if the
               call fills only the characters. A track without an ISRC simply gets no isrc entry. */
            char16_t isrc[KESTROM_ISRC_CHARS + 1] = {0};
            if (pDAGetTrackISRC(drive, number, isrc) == 0) {
                printf(" isrc='");
                PrintText(isrc, KESTROM_ISRC_CHARS);
                printf("'");
            }
            int32_t count = 0;
            /* The first call has no buffer and fetches the count. The upper limit of 99 matches
               the size of positions, so the full read below cannot overrun it. */
            if (pDAGetTrackIndexes(drive, number, NULL, &count) == 0 && count > 0 && count <= 99) {
                int32_t positions[99];
                /* One place too few has to be refused with 2, where the speed lists answer 26.
                   With a single index few would be 0 and the test is skipped. The full read comes
                   afterwards, so what is printed comes from the complete call. */
                int32_t few = count - 1;
                if (few > 0)
                    CHECK(pDAGetTrackIndexes(drive, number, positions, &few) == 2);
                CHECK(pDAGetTrackIndexes(drive, number, positions, &count) == 0);
                printf(" indexes=");
                for (int32_t i = 0; i < count; ++i)
                    printf("%s%d", i ? "," : "", (int)positions[i]);
            }
        }
    }
    putchar('\n');
}

static void ReportMedium(const char16_t* drive, char letter)
{
    MediumInformation medium;
    int32_t result = pDAGetMediumInformation(drive, &medium);
    /* An empty drive is a valid outcome: 23 is the code whose text main expects to be "No medium".
       Any other error counts as a failure. */
    CHECK(result == 0 || result == 23);
    printf("%c: medium rc=%d", letter, (int)result);
    /* Everything further down reads medium, which holds nothing usable after an error. */
    if (result != 0) {
        putchar('\n');
        return;
    }
    printf(" name='");
    PrintText(medium.MediumName, KESTROM_MEDIUM_NAME_CHARS);
    printf("' type=%d ext=%d status=%d session-status=%d size=%.0f used=%.0f free=%.0f sessions=%d-%d "
           "tracks=%d-%d mcn='",
           (int)medium.MediumType, (int)medium.ExtendedMediumType, (int)medium.DiscStatus,
           (int)medium.LastSessionStatus, medium.MediumSize, medium.UsedSize, medium.FreeSize, (int)medium.FirstSession,
           (int)medium.LastSession, (int)medium.FirstTrack, (int)medium.LastTrack);
    PrintText(medium.CatalogNumber, KESTROM_CATALOG_NUMBER_CHARS);
    printf("'\n");

    /* A first session of 0 ends the loop at once, and the limit of 100 keeps a wrong LastSession
       from producing an endless report. The track loop below is bounded the same way. */
    for (int32_t s = medium.FirstSession; s >= 1 && s <= medium.LastSession && s < 100; ++s) {
        SessionInformation session;
        /* A known pattern, so that the check after the call can tell bytes the engine left alone
           from bytes it wrote. */
        memset(&session, 0x5A, sizeof session);
        result = pDAGetSessionInformation(drive, s, &session);
        printf("%c: session %d rc=%d", letter, (int)s, (int)result);
        if (result == 0)
            printf(" start=%d size=%u tracks=%u-%u last=%u", (int)session.StartLBA, (unsigned)session.Size,
                   (unsigned)session.FirstTrack, (unsigned)session.LastTrack, (unsigned)session.IsLast);
        putchar('\n');
        /* Bytes past the first 17 stay as the host left them. */
        CHECK(session.Reserved[0] == 0x5A && session.Reserved[27] == 0x5A);
    }
    for (int32_t t = medium.FirstTrack; t >= 1 && t <= medium.LastTrack && t < 100; ++t)
        ReportTrack(drive, letter, t);
    TrackInformation beyond;
    /* 70001 does not fit in 16 bits; cut down it would become 4465. The number has to be refused
       with 2 as it stands. */
    CHECK(pDAGetTrackInformation(drive, 70000 + 1, &beyond) == 2);

    uint16_t flags = 99;
    /* Reported but not checked, since the result may differ from disc to disc; the caller compares
       it. */
    result = pDAGetPossibleImageFormats(drive, &flags);
    printf("%c: image-formats rc=%d flags=%u\n", letter, (int)result, (unsigned)flags);
}

/* Reports one drive. The readiness call has to succeed even for a drive that is not ready; the
   answer itself is only printed, and the four reports run either way. */
static void ReportDrive(const char16_t* name)
{
    char16_t drive[3];
    DriveOf(name, drive);
    const char letter = (char)drive[0];
    uint8_t ready = 9;
    CHECK(pDAIsDeviceReady(drive, &ready) == 0);
    printf("%c: ready=%u\n", letter, (unsigned)ready);
    ReportIdentity(drive, letter);
    ReportCapabilities(drive, letter);
    ReportSpeeds(drive, letter);
    ReportMedium(drive, letter);
}

/* The plain family on the burn device gives what the DA twin gives for
 * the drive's name; the fastest read speed is not the write speed's twin. */
static void CompareWithPlainFamily(const char16_t* name)
{
    char16_t drive[3];
    DriveOf(name, drive);
    /* The plain calls take no drive name and work on the burn device, so it has to be set before
       any of them. It stays set for main's later query. */
    CHECK(pSetBurnDevice(drive) == 0);
    MediumInformation plain, named;
    /* memcmp below compares whole structs, padding and unwritten fields included. Both are zeroed
       so that leftover stack bytes cannot make equal answers differ. */
    memset(&plain, 0, sizeof plain);
    memset(&named, 0, sizeof named);
    const int32_t plainResult = pGetMediumInformation(KESTROM_BURN_DEVICES, &plain);
    /* The codes are compared with each other, not with 0, so an empty drive passes as long as both
       families answer alike. */
    CHECK(plainResult == pDAGetMediumInformation(drive, &named));
    CHECK(memcmp(&plain, &named, sizeof plain) == 0);
    int32_t read = 0, namedRead = 0;
    CHECK(pGetMaxReadSpeed(0, &read) == 0 && pDAGetMaxReadSpeed(drive, &namedRead) == 0 && read == namedRead);
    int32_t speed = -5;
    CHECK(pSetBurnSpeed(KESTROM_BURN_DEVICES, 0) == 0);
    CHECK(pGetBurnSpeed(KESTROM_BURN_DEVICES, &speed) == 0 && speed == 0);
    /* The refused call must also overwrite its output: -1 differs from the 0 just read and from
       the starting value -5. */
    CHECK(pGetBurnSpeed(1, &speed) == 3 && speed == -1);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: c_host <libKestrom.so>\n");
        return 2;
    }
    void* library = HostLoadLibrary("c_host", argv[1], exports, sizeof exports / sizeof exports[0]);
    if (!library)
        return 1;

    /* A second start while the engine runs has to answer 1 and leave it running. The shutdown at
       the end is tested the same way. */
    CHECK(pInitialize(0, 0) == 0);
    CHECK(pInitialize(0, 0) == 1);

    /* Callbacks: registered and read back. */
    int marker = 0;
    /* marker serves only as a recognizable address for the user data. It lives in main, so it
       outlasts the engine's use of it. */
    CHECK(pSetBurnDoneEventCallback(OnBurnDone, &marker) == 0);
    void* user = NULL;
    CHECK(pGetBurnDoneEventCallback(&user) == OnBurnDone);
    CHECK(user == &marker);
    CHECK(pSetInfoTextEventCallback(NULL, 4, NULL) == 2);

    /* Code 27 through the text convention: size query, too small, exact. */
    char16_t text[64];
    int32_t length = 0;
    /* The reported length leaves out the terminator. A capacity of 26 is therefore one unit short
       for the 26 characters and gives 26 again, while 27 fits exactly. */
    CHECK(pGetText(27, NULL, &length) == 26 && length == 26);
    length = 26;
    CHECK(pGetText(27, text, &length) == 26 && length == 26);
    length = 27;
    CHECK(pGetText(27, text, &length) == 0 && length == 26 && SameText(text, kBusy));
    Print("text 27: ", text);
    /* 25 is the answer for a code without a text, the same value HostText returns to pass a
       request on. */
    CHECK(pGetText(14, text, &length) == 25);

    /* The same through a host text callback that handles only 27. */
    int asked = 0;
    CHECK(pSetGetTextEventCallback(HostText, &asked) == 0);
    length = 64;
    CHECK(pGetText(27, text, &length) == 0 && SameText(text, u"Busy (host)"));
    length = 64;
    /* HostText declines code 23 with 25, and the engine then has to supply its own text. */
    CHECK(pGetText(23, text, &length) == 0 && SameText(text, u"No medium"));
    CHECK(asked == 2);

    /* The drives of the drive-set file. */
    int32_t count = 0;
    CHECK(pGetDevices(NULL, &count, 0) == 0);
    /* Eight name slots of fixed size in one array; name i starts at i * KESTROM_DEVICE_NAME_CHARS. */
    char16_t names[8 * KESTROM_DEVICE_NAME_CHARS];
    CHECK(count >= 1 && count <= 8);
    /* Tests the range again as a condition, because more than eight names would not fit the array
       and with none there is no first drive to compare. */
    if (count >= 1 && count <= 8) {
        CHECK(pGetDevices(names, &count, 0) == 0);
        for (int32_t i = 0; i < count; ++i)
            Print("device: ", names + i * KESTROM_DEVICE_NAME_CHARS);
        for (int32_t i = 0; i < count; ++i)
            ReportDrive(names + i * KESTROM_DEVICE_NAME_CHARS);
        /* The array's start is the first name, so the first drive becomes the burn device. */
        CompareWithPlainFamily(names);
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
