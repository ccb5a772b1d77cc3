/*
 * kestrom.h - the C interface of the Kestrom engine library (libKestrom.so).
 *
 * Usable from C (C11) and C++. Hosts normally load the library with dlopen
 * and look each function up by its name with dlsym; the KestromFn_... types
 * below are the matching pointer types.
 *
 * Conventions
 *  - Every function returns an int32_t engine code (0 success) unless its
 *    comment says otherwise; KestromGetText/GetText turns a code into text.
 *    1: no engine object (call Initialize first) or the call is refused;
 *    2: a required pointer argument is null; 19: not implemented yet.
 *  - Texts are UTF-16 (char16_t), zero-terminated, never wchar_t.
 *  - Flag arguments are int32_t and true when their low byte is not 0;
 *    flag results are single bytes (uint8_t).
 *  - Handles are int32_t indexes into the engine's registries.
 *  - Records are packed (no padding) and little-endian. A record that holds
 *    a pointer keeps its field order with the pointer widened to 8 bytes;
 *    the KESTROM_OFFSET_... constants give those fields' offsets.
 *  - Callbacks use the platform's C calling convention and receive the
 *    registered user data (void*) as their last argument. Queued and
 *    progress events arrive on the engine's event thread; a callback may
 *    call back into the library.
 *  - Records whose operations are not available yet are declared as
 *    incomplete types; their layout is published with their operations.
 *  - DeInitialize aborts a running job and waits for its end before the
 *    engine goes; called from inside a callback it is refused (1).
 *
 * Fixed-size text buffers (no capacity argument), and what the library does
 * when a text is longer than the slot:
 *  - GetTmpPath: 260 characters; the whole buffer is cleared and the path is
 *    cut to 259 characters plus the terminator.
 *  - GetLanguage: 50 characters (name) and 260 characters (path); each
 *    buffer is cleared whole and the text cut to fit with its terminator.
 *  - GetDevices and GetBurnDevices: slots of KESTROM_DEVICE_NAME_CHARS
 *    characters. On entry *count holds the number of slots the buffer has
 *    (the capacity); names are cut to fit their slot. On return *count is
 *    the number of names; when that is more than the slots given, only the
 *    slots given are filled and the result is 26 ("The supplied buffer is
 *    too small."). A null buffer only counts (*count out, result 0).
 */
#ifndef KESTROM_H
#define KESTROM_H

#include <stdint.h>

#ifdef __cplusplus
#define KESTROM_EXTERN_C extern "C"
#define KESTROM_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#include <uchar.h>
#define KESTROM_EXTERN_C
#define KESTROM_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(KESTROM_BUILDING_LIBRARY)
#define KESTROM_API KESTROM_EXTERN_C __attribute__((visibility("default")))
#else
#define KESTROM_API KESTROM_EXTERN_C
#endif

#define KESTROM_DEVICE_NAME_CHARS 50
#define KESTROM_TMP_PATH_CHARS 260
#define KESTROM_LANGUAGE_NAME_CHARS 50
#define KESTROM_LANGUAGE_PATH_CHARS 260

/* Device selectors of the plain family (n >= 0: the n-th selected burn device). */
#define KESTROM_BURN_DEVICES (-1)
#define KESTROM_READ_DEVICE (-2)

/* ---- Records ---------------------------------------------------------- */

#pragma pack(push, 1)

/* The stream format reported with VideoScanDone (41 bytes, by value). */
typedef struct VideoFormat {
    uint8_t Refused; /* 1: read, but refused by the project's format check */
    int32_t Width;
    int32_t Height;
    int32_t BitRate;
    double FrameRate;
    int32_t AspectRatio;
    int32_t PlayTime; /* seconds */
    uint8_t Reserved[12];
} VideoFormat;

#pragma pack(pop)

#ifdef __cplusplus
#include <cstddef>
#define KESTROM_OFFSETOF(type, field) offsetof(type, field)
#else
#include <stddef.h>
#define KESTROM_OFFSETOF(type, field) offsetof(type, field)
#endif

KESTROM_STATIC_ASSERT(sizeof(VideoFormat) == 41, "VideoFormat is 41 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, Width) == 1, "VideoFormat.Width");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, Height) == 5, "VideoFormat.Height");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, BitRate) == 9, "VideoFormat.BitRate");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, FrameRate) == 13, "VideoFormat.FrameRate");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, AspectRatio) == 21, "VideoFormat.AspectRatio");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, PlayTime) == 25, "VideoFormat.PlayTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, Reserved) == 29, "VideoFormat.Reserved");

/* ---- Project options (SetOptions, GetOptions, BurnISO; 1886 bytes) ----
 * Every field has a "not set" value that leaves the project's option as it
 * is: the text "BS_NDEF", -1 for the numbers, 255 for the flag bytes. A set
 * flag byte is false when 0 and true otherwise. Fields the project type does
 * not honour read back as not set and are ignored when sent. */
#define KESTROM_NOT_SET_TEXT u"BS_NDEF"
#define KESTROM_NOT_SET_FLAG 255

/* WriteMethod values. */
#define KESTROM_WRITE_TAO 0
#define KESTROM_WRITE_DAO 1
#define KESTROM_WRITE_DAO96 2

#pragma pack(push, 1)
typedef struct ProjectOptions {
    char16_t VolumeLabel[128]; /* at most 127 characters */
    int32_t WriteMethod;       /* KESTROM_WRITE_..., -1 not set */
    uint8_t JolietFileSystem;
    uint8_t Bootable;
    char16_t BootImage[260]; /* path of the boot image, at most 259 characters */
    uint8_t Finalize;        /* 0 leaves the disc appendable */
    uint8_t TestBurn;
    uint8_t PerformOPC;
    uint8_t VerifyAfterBurn;
    int32_t CacheSize; /* read-ahead cache in bytes, -1 not set */
    uint8_t UnderrunProtection;
    uint8_t EjectAfterBurn;
    uint8_t AutoErase; /* write from address 0 of a rewritable disc */
    uint8_t RockRidgeFileSystem;
    int32_t NCopies; /* -1 not set */
    uint8_t PadDataTracks;
    uint8_t Reserved[1087]; /* not interpreted */
} ProjectOptions;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(ProjectOptions) == 1886, "ProjectOptions is 1886 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, WriteMethod) == 256, "ProjectOptions.WriteMethod");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, JolietFileSystem) == 260, "ProjectOptions.JolietFileSystem");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, Bootable) == 261, "ProjectOptions.Bootable");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, BootImage) == 262, "ProjectOptions.BootImage");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, Finalize) == 782, "ProjectOptions.Finalize");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, TestBurn) == 783, "ProjectOptions.TestBurn");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, PerformOPC) == 784, "ProjectOptions.PerformOPC");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, VerifyAfterBurn) == 785, "ProjectOptions.VerifyAfterBurn");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, CacheSize) == 786, "ProjectOptions.CacheSize");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, UnderrunProtection) == 790, "ProjectOptions.UnderrunProtection");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, EjectAfterBurn) == 791, "ProjectOptions.EjectAfterBurn");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, AutoErase) == 792, "ProjectOptions.AutoErase");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, RockRidgeFileSystem) == 793,
                      "ProjectOptions.RockRidgeFileSystem");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, NCopies) == 794, "ProjectOptions.NCopies");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, PadDataTracks) == 798, "ProjectOptions.PadDataTracks");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, Reserved) == 799, "ProjectOptions.Reserved");

/* ---- Option records of the project operations --------------------------
 * Texts in arrays are UTF-16 and end with a zero unit (n units hold n-1
 * characters); "BS_NDEF" in a text and 255 in a flag byte mean "not set"
 * where the field says so. Reserved bytes are not read. */

/* A date inside the records below (14 bytes). */
#pragma pack(push, 1)
typedef struct PackedDate {
    uint8_t year;   /* years since 1900 */
    uint8_t month;  /* 1-12 */
    uint8_t day;    /* 1-31 */
    uint8_t hour;   /* 0-23 */
    uint8_t minute; /* 0-59 */
    uint8_t second; /* 0-59 */
    uint8_t reserved[8];
} PackedDate;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(PackedDate) == 14, "PackedDate is 14 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(PackedDate, second) == 5, "PackedDate.second");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(PackedDate, reserved) == 6, "PackedDate.reserved");

/* ISO 9660 volume information (SetISOInfoEx, GetISOInfoEx; 2397 bytes).
 * GetISOInfoEx fills the first 1371 bytes and leaves the reserved tail. */
#pragma pack(push, 1)
typedef struct ISOInfoEx {
    char16_t AbstractFileIdentifier[36];
    char16_t ApplicationIdentifier[128];
    char16_t BiblioIdentifier[36];
    char16_t CopyrightFileIdentifier[36];
    char16_t DataPreparerIdentifier[128];
    char16_t PublisherIdentifier[128];
    char16_t SetIdentifier[128];
    char16_t SystemIdentifier[31];
    uint8_t AddSuffix;
    int32_t Level; /* 1-3 interchange level, 4 long names; other values: not set */
    uint8_t AllowManyDirectories;
    uint8_t AllowLowercaseNames; /* not taken; 0 on get */
    uint8_t AllowLongISO9660Names;
    uint8_t AllowLongJolietNames;
    uint8_t UseCreationDateTime; /* the use flags: the date below, or the builder's default */
    PackedDate CreationDateTime;
    uint8_t UseModificationDateTime;
    PackedDate ModificationDateTime;
    uint8_t UseExpirationDateTime;
    PackedDate ExpirationDateTime;
    uint8_t UseEffectiveDateTime;
    PackedDate EffectiveDateTime; /* the four dates have no not-set value */
    uint8_t Reserved[1026];
} ISOInfoEx;
#pragma pack(pop)

#define KESTROM_ISO_INFO_FILLED_BYTES 1371

KESTROM_STATIC_ASSERT(sizeof(ISOInfoEx) == 2397, "ISOInfoEx is 2397 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, ApplicationIdentifier) == 72, "ISOInfoEx.ApplicationIdentifier");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, BiblioIdentifier) == 328, "ISOInfoEx.BiblioIdentifier");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, CopyrightFileIdentifier) == 400, "ISOInfoEx.CopyrightFileIdentifier");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, DataPreparerIdentifier) == 472, "ISOInfoEx.DataPreparerIdentifier");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, PublisherIdentifier) == 728, "ISOInfoEx.PublisherIdentifier");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, SetIdentifier) == 984, "ISOInfoEx.SetIdentifier");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, SystemIdentifier) == 1240, "ISOInfoEx.SystemIdentifier");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, AddSuffix) == 1302, "ISOInfoEx.AddSuffix");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, Level) == 1303, "ISOInfoEx.Level");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, AllowManyDirectories) == 1307, "ISOInfoEx.AllowManyDirectories");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, AllowLowercaseNames) == 1308, "ISOInfoEx.AllowLowercaseNames");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, AllowLongISO9660Names) == 1309, "ISOInfoEx.AllowLongISO9660Names");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, AllowLongJolietNames) == 1310, "ISOInfoEx.AllowLongJolietNames");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, UseCreationDateTime) == 1311, "ISOInfoEx.UseCreationDateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, CreationDateTime) == 1312, "ISOInfoEx.CreationDateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, UseModificationDateTime) == 1326,
                      "ISOInfoEx.UseModificationDateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, ModificationDateTime) == 1327, "ISOInfoEx.ModificationDateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, UseExpirationDateTime) == 1341, "ISOInfoEx.UseExpirationDateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, ExpirationDateTime) == 1342, "ISOInfoEx.ExpirationDateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, UseEffectiveDateTime) == 1356, "ISOInfoEx.UseEffectiveDateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, EffectiveDateTime) == 1357, "ISOInfoEx.EffectiveDateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOInfoEx, Reserved) == KESTROM_ISO_INFO_FILLED_BYTES, "ISOInfoEx.Reserved");

/* El Torito boot information (SetBootInfoEx, GetBootInfoEx; 145 bytes,
 * stored and returned whole). */
#pragma pack(push, 1)
typedef struct BootInfoEx {
    char16_t DeveloperID[24];
    uint8_t BootIndicator;
    int32_t LoadSegment;  /* real-mode segment, 0x7C0 by default */
    int32_t PlatformID;   /* 0 80x86, 1 PowerPC, 2 Mac */
    int32_t Emulation;    /* 0 none, 1 1.2 MB, 2 1.44 MB, 3 2.88 MB floppy, 4 hard disk */
    int32_t SectorCount;  /* 512-byte sectors loaded at start-up, at least 1 */
    uint8_t Reserved[80]; /* stored and returned unchanged */
} BootInfoEx;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(BootInfoEx) == 145, "BootInfoEx is 145 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(BootInfoEx, BootIndicator) == 48, "BootInfoEx.BootIndicator");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(BootInfoEx, LoadSegment) == 49, "BootInfoEx.LoadSegment");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(BootInfoEx, PlatformID) == 53, "BootInfoEx.PlatformID");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(BootInfoEx, Emulation) == 57, "BootInfoEx.Emulation");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(BootInfoEx, SectorCount) == 61, "BootInfoEx.SectorCount");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(BootInfoEx, Reserved) == 65, "BootInfoEx.Reserved");

/* UDF options: the short form (SetUDFOptions, GetUDFOptions; GetUDFOptions
 * fills the first 10 bytes) and the long form with its field mask
 * (SetUDFOptionsEx, GetUDFOptionsEx; 41 bytes). */
#define KESTROM_UDF_VERSION 0x01
#define KESTROM_UDF_PARTITION_TYPE 0x02
#define KESTROM_UDF_FILE_STREAMS 0x04
#define KESTROM_UDF_AVCHD 0x08
#define KESTROM_UDF_IMPLEMENTATION_ID 0x10

#pragma pack(push, 1)
typedef struct UDFOptions {
    int32_t Version;       /* revision code: 0x102, 0x150, 0x200, 0x201, 0x250, 0x260 */
    int32_t PartitionType; /* 0 physical, 1 virtual (VAT), 2 sparable */
    uint8_t WriteFileStreams;
    uint8_t IsAvchdDisc;
    uint8_t Reserved[18];
} UDFOptions;

typedef struct UDFOptionsEx {
    uint32_t Size; /* at least 41 */
    uint32_t Mask; /* KESTROM_UDF_...: the fields meant */
    int32_t Version;
    int32_t PartitionType;
    uint8_t WriteFileStreams;
    uint8_t IsAvchdDisc;
    uint8_t ImplementationID[23]; /* identifier bytes, not necessarily terminated */
} UDFOptionsEx;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(UDFOptions) == 28, "UDFOptions is 28 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptions, PartitionType) == 4, "UDFOptions.PartitionType");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptions, WriteFileStreams) == 8, "UDFOptions.WriteFileStreams");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptions, IsAvchdDisc) == 9, "UDFOptions.IsAvchdDisc");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptions, Reserved) == 10, "UDFOptions.Reserved");
KESTROM_STATIC_ASSERT(sizeof(UDFOptionsEx) == 41, "UDFOptionsEx is 41 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptionsEx, Mask) == 4, "UDFOptionsEx.Mask");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptionsEx, Version) == 8, "UDFOptionsEx.Version");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptionsEx, PartitionType) == 12, "UDFOptionsEx.PartitionType");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptionsEx, WriteFileStreams) == 16, "UDFOptionsEx.WriteFileStreams");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptionsEx, IsAvchdDisc) == 17, "UDFOptionsEx.IsAvchdDisc");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFOptionsEx, ImplementationID) == 18, "UDFOptionsEx.ImplementationID");

/* Compression and encryption of an ISO project (SetCompressEncrypt,
 * GetCompressEncrypt). 255 in Compression or Encryption leaves that
 * setting as it is; GetCompressEncrypt never hands the password out. */
#pragma pack(push, 1)
typedef struct CompressEncryptInfo {
    uint8_t Compression;
    int32_t CompressionLevel; /* zlib level, held to 0..9 */
    uint8_t Encryption;
    const char* Password; /* UTF-8, taken with Encryption; null on get */
    uint8_t Reserved[10];
} CompressEncryptInfo;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(CompressEncryptInfo) == 16 + sizeof(void*),
                      "CompressEncryptInfo is 16 + sizeof(void*) bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(CompressEncryptInfo, CompressionLevel) == 1,
                      "CompressEncryptInfo.CompressionLevel");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(CompressEncryptInfo, Encryption) == 5, "CompressEncryptInfo.Encryption");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(CompressEncryptInfo, Password) == 6, "CompressEncryptInfo.Password");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(CompressEncryptInfo, Reserved) == 6 + sizeof(void*),
                      "CompressEncryptInfo.Reserved");

/* DVD-Video options (SetDVDVideoOptions, GetDVDVideoOptions; 18 bytes). */
#pragma pack(push, 1)
typedef struct DVDVideoOptions {
    uint8_t Padding;
    uint8_t ForceUppercase;
    uint8_t Reserved[16]; /* zero on get */
} DVDVideoOptions;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(DVDVideoOptions) == 18, "DVDVideoOptions is 18 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DVDVideoOptions, ForceUppercase) == 1, "DVDVideoOptions.ForceUppercase");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DVDVideoOptions, Reserved) == 2, "DVDVideoOptions.Reserved");

/* Project-wide file dates (SetFileTimeEx, GetFileTimeEx; 48 bytes, the
 * last two without meaning). While Enabled is set, files and folders
 * added afterwards take each date whose use flag is set. */
#pragma pack(push, 1)
typedef struct FileTimeEx {
    uint8_t UseCreationTime;
    PackedDate CreationTime;
    uint8_t UseModificationTime;
    PackedDate ModificationTime;
    uint8_t UseAccessTime;
    PackedDate AccessTime;
    uint8_t Enabled;
    uint8_t Reserved[2];
} FileTimeEx;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(FileTimeEx) == 48, "FileTimeEx is 48 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileTimeEx, CreationTime) == 1, "FileTimeEx.CreationTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileTimeEx, UseModificationTime) == 15, "FileTimeEx.UseModificationTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileTimeEx, ModificationTime) == 16, "FileTimeEx.ModificationTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileTimeEx, UseAccessTime) == 30, "FileTimeEx.UseAccessTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileTimeEx, AccessTime) == 31, "FileTimeEx.AccessTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileTimeEx, Enabled) == 45, "FileTimeEx.Enabled");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileTimeEx, Reserved) == 46, "FileTimeEx.Reserved");

/* File-tree edits (AddFile ... RenameDir, by value). Paths inside the
 * project use the backslash and start at the root ("\\" or empty: the root).
 * SavePath: 0 drop the source folders, 1 keep the whole source path,
 * 2 keep the parent folder only. */
#pragma pack(push, 1)
typedef struct AddFileRecord {
    const char16_t* SourceFilePath;
    const char16_t* DestinationPath;
    const char16_t* FileName; /* empty: the source file's own name */
    uint8_t VideoFile;        /* not read */
    int32_t SavePath;
    uint8_t Reserved[11];
} AddFileRecord;

/* A byte range of a source file as one file. */
typedef struct AddFileExRecord {
    const char16_t* SourceFilePath;
    const char16_t* DestinationPath;
    const char16_t* FileName;
    int32_t SavePath;
    int64_t StartOffset;
    int64_t Length; /* negative: up to the end of the source */
    uint8_t Reserved[8];
} AddFileExRecord;

typedef struct AddDirRecord {
    const char16_t* SourceDirPath;
    const char16_t* DestinationPath;
    const char16_t* FileSpecification; /* wildcards of the files to take */
    uint32_t FileAttributes;           /* attribute bits of the files to take; 0x7F all */
    uint8_t Recursive;
    int32_t SavePath;
    uint8_t Reserved[19];
} AddDirRecord;

typedef struct CreateDirRecord {
    const char16_t* Name;            /* one name, no separators */
    const char16_t* DestinationPath; /* the parent folder */
    uint8_t Reserved[8];
} CreateDirRecord;

typedef struct RemoveDirRecord {
    const char16_t* DestinationPath; /* the folder to remove */
    uint8_t Reserved[8];
} RemoveDirRecord;

typedef struct RemoveFileRecord {
    const char16_t* FileName;        /* one name */
    const char16_t* DestinationPath; /* its folder */
    uint8_t Reserved[8];
} RemoveFileRecord;

/* RenameFile and RenameDir. */
typedef struct RenameRecord {
    const char16_t* SourcePath;      /* the object's current path */
    const char16_t* DestinationPath; /* its new path */
    uint8_t Reserved[8];
} RenameRecord;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(AddFileRecord) == 3 * sizeof(void*) + 16, "AddFileRecord is 3 * sizeof(void*) + 16 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileRecord, DestinationPath) == sizeof(void*),
                      "AddFileRecord.DestinationPath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileRecord, FileName) == 2 * sizeof(void*), "AddFileRecord.FileName");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileRecord, VideoFile) == 3 * sizeof(void*), "AddFileRecord.VideoFile");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileRecord, SavePath) == 3 * sizeof(void*) + 1, "AddFileRecord.SavePath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileRecord, Reserved) == 3 * sizeof(void*) + 5, "AddFileRecord.Reserved");
KESTROM_STATIC_ASSERT(sizeof(AddFileExRecord) == 3 * sizeof(void*) + 28,
                      "AddFileExRecord is 3 * sizeof(void*) + 28 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileExRecord, DestinationPath) == sizeof(void*),
                      "AddFileExRecord.DestinationPath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileExRecord, FileName) == 2 * sizeof(void*), "AddFileExRecord.FileName");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileExRecord, SavePath) == 3 * sizeof(void*), "AddFileExRecord.SavePath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileExRecord, StartOffset) == 3 * sizeof(void*) + 4,
                      "AddFileExRecord.StartOffset");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileExRecord, Length) == 3 * sizeof(void*) + 12, "AddFileExRecord.Length");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddFileExRecord, Reserved) == 3 * sizeof(void*) + 20,
                      "AddFileExRecord.Reserved");
KESTROM_STATIC_ASSERT(sizeof(AddDirRecord) == 3 * sizeof(void*) + 28, "AddDirRecord is 3 * sizeof(void*) + 28 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddDirRecord, DestinationPath) == sizeof(void*), "AddDirRecord.DestinationPath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddDirRecord, FileSpecification) == 2 * sizeof(void*),
                      "AddDirRecord.FileSpecification");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddDirRecord, FileAttributes) == 3 * sizeof(void*),
                      "AddDirRecord.FileAttributes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddDirRecord, Recursive) == 3 * sizeof(void*) + 4, "AddDirRecord.Recursive");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddDirRecord, SavePath) == 3 * sizeof(void*) + 5, "AddDirRecord.SavePath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AddDirRecord, Reserved) == 3 * sizeof(void*) + 9, "AddDirRecord.Reserved");
KESTROM_STATIC_ASSERT(sizeof(CreateDirRecord) == 2 * sizeof(void*) + 8,
                      "CreateDirRecord is 2 * sizeof(void*) + 8 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(CreateDirRecord, DestinationPath) == sizeof(void*),
                      "CreateDirRecord.DestinationPath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(CreateDirRecord, Reserved) == 2 * sizeof(void*), "CreateDirRecord.Reserved");
KESTROM_STATIC_ASSERT(sizeof(RemoveDirRecord) == sizeof(void*) + 8, "RemoveDirRecord is sizeof(void*) + 8 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RemoveDirRecord, Reserved) == sizeof(void*), "RemoveDirRecord.Reserved");
KESTROM_STATIC_ASSERT(sizeof(RemoveFileRecord) == 2 * sizeof(void*) + 8,
                      "RemoveFileRecord is 2 * sizeof(void*) + 8 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RemoveFileRecord, DestinationPath) == sizeof(void*),
                      "RemoveFileRecord.DestinationPath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RemoveFileRecord, Reserved) == 2 * sizeof(void*), "RemoveFileRecord.Reserved");
KESTROM_STATIC_ASSERT(sizeof(RenameRecord) == 2 * sizeof(void*) + 8, "RenameRecord is 2 * sizeof(void*) + 8 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RenameRecord, DestinationPath) == sizeof(void*), "RenameRecord.DestinationPath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RenameRecord, Reserved) == 2 * sizeof(void*), "RenameRecord.Reserved");

/* One index of the track layout of a RAW project (SetRAWStructure takes an
 * array of them; 52 bytes each). */
#define KESTROM_RAW_LEAD_IN 0
#define KESTROM_RAW_LEAD_OUT 170

#pragma pack(push, 1)
typedef struct RAWTrack {
    int32_t Number; /* KESTROM_RAW_LEAD_IN, 1-99 or KESTROM_RAW_LEAD_OUT */
    int32_t Index;
    int32_t Format;         /* 0 audio, 1 mode 1, 2 mode 2 formless, 3 mode 2 form 1, 4 mode 2 form 2 */
    int32_t DataTypeMask;   /* parts the host supplies: 0x01 sync and header, 0x02 sub-headers,
                               0x04 user data, 0x08 EDC/ECC, 0x10 P-Q, 0x20 P-W, 0x40 R-W sub-channel */
    int32_t IgnoreDataMask; /* supplied parts the engine rebuilds */
    int32_t StartAddress;   /* LBA where this index begins */
    int32_t Length;         /* sectors */
    int64_t Offset;         /* byte offset in the data file */
    uint8_t Reserved[16];
} RAWTrack;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(RAWTrack) == 52, "RAWTrack is 52 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RAWTrack, Index) == 4, "RAWTrack.Index");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RAWTrack, Format) == 8, "RAWTrack.Format");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RAWTrack, DataTypeMask) == 12, "RAWTrack.DataTypeMask");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RAWTrack, IgnoreDataMask) == 16, "RAWTrack.IgnoreDataMask");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RAWTrack, StartAddress) == 20, "RAWTrack.StartAddress");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RAWTrack, Length) == 24, "RAWTrack.Length");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RAWTrack, Offset) == 28, "RAWTrack.Offset");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(RAWTrack, Reserved) == 36, "RAWTrack.Reserved");
/* ---- Drives, media, sessions and tracks ------------------------------- */

#define KESTROM_INFO_TEXT_CHARS 260
#define KESTROM_MEDIUM_NAME_CHARS 25 /* a longer name fills the field without terminator */
#define KESTROM_CATALOG_NUMBER_CHARS 14
#define KESTROM_MEDIA_ID_CHARS 20
#define KESTROM_ISRC_CHARS 12 /* GetTrackISRC: no terminator */

/* GetPossibleImageFormats */
#define KESTROM_IMAGE_FORMAT_ISO 1 /* one track, and it is a Mode 1 data track */
#define KESTROM_IMAGE_FORMAT_RAW 2 /* a CD with at least one track */

#pragma pack(push, 1)

/* GetDeviceInformationEx (4228 bytes); the library zeroes it first. */
typedef struct DeviceInformation {
    char16_t Name[KESTROM_INFO_TEXT_CHARS]; /* vendor (8), one blank, product (16), not trimmed */
    char16_t Revision[KESTROM_INFO_TEXT_CHARS];
    int32_t RegionCode; /* 1-8, 0 when no region is set */
    int32_t RegionChangesLeft;
    char16_t LoaderType[KESTROM_INFO_TEXT_CHARS];
    char16_t ConnectionInterface[KESTROM_INFO_TEXT_CHARS];
    char16_t PhysicalInterface[KESTROM_INFO_TEXT_CHARS];
    int32_t VolumeLevels;
    int32_t BufferSizeKB;
    char16_t SerialNumber[KESTROM_INFO_TEXT_CHARS];
    int32_t ReadRetryCount;
    int32_t VendorResetsLeft;
    int64_t FirmwareDate; /* seconds since 1970, local time */
    int32_t TransferMode; /* 0 not ATA, 1 not opened, 2 PIO, 3 DMA */
    uint8_t Reserved[1072];
} DeviceInformation;

/* GetDeviceCapabilities: the 64-bit capability mask, low word first. */
typedef struct CapabilityMask {
    uint32_t Low;
    uint32_t High;
} CapabilityMask;

/* GetPossibleBurnSpeeds, GetPossibleReadSpeeds (16 bytes each). */
typedef struct SpeedEntry {
    float Factor; /* 1x units of the medium, one decimal */
    int32_t KBPerSec;
    uint8_t Reserved[8]; /* not written */
} SpeedEntry;

/* GetMediumInformation (174 bytes). Sizes in bytes (blocks x 2048). */
typedef struct MediumInformation {
    char16_t MediumName[KESTROM_MEDIUM_NAME_CHARS];
    int32_t DiscStatus; /* 0 empty, 1 appendable, 2 complete, 3 other */
    double MediumSize;
    double UsedSize;
    double FreeSize;
    int32_t FirstSession;
    int32_t LastSession;
    int32_t FirstTrack;
    int32_t LastTrack;
    int32_t LastSessionStatus;  /* 0 empty, 1 incomplete, 2 damaged, 3 complete */
    int16_t MediumType;         /* 0-27 */
    int16_t ExtendedMediumType; /* 0-8, -1 none */
    char16_t CatalogNumber[KESTROM_CATALOG_NUMBER_CHARS];
    char16_t MediaId[KESTROM_MEDIA_ID_CHARS];
    float MaxWriteSpeed; /* rated factor, -1 unknown */
} MediumInformation;

/* GetSessionInformation writes the first 17 bytes only (45 bytes). */
typedef struct SessionInformation {
    uint32_t Size; /* blocks, the sum of its tracks */
    uint8_t IsLast;
    int32_t StartLBA;
    uint32_t FirstTrack;
    uint32_t LastTrack;
    uint8_t Reserved[28];
} SessionInformation;

/* GetTrackInformation (14 bytes). */
typedef struct TrackInformation {
    uint16_t TrackNumber;
    uint16_t SessionNumber;
    int32_t StartLBA;
    int32_t Size;        /* blocks */
    uint8_t Format;      /* 0 audio, 1 Mode 1, 2 Mode 2 */
    uint8_t FileSystems; /* 1 ISO 9660, 2 Joliet, 4 UDF, 8 El Torito, 16 Rock Ridge */
} TrackInformation;

/* GetTrackStorage (32 bytes): how the image file of an image device keeps a
 * track, for RAWTrack records read from that file; 1 for a drive without an
 * image file. */
typedef struct TrackStorage {
    int64_t FileOffset;    /* byte of the sector at the track's start */
    int32_t SectorBytes;   /* bytes kept per sector */
    int32_t DataTypeMask;  /* RAWTrack parts a kept sector holds, for the format GetTrackFormatEx
                              reports; 0 when the sectors cannot be written as they are kept
                              (sub-channel data, scrambled sectors) */
    int32_t PregapSectors; /* sectors before the track's start kept just before FileOffset */
    uint8_t Reserved[12];
} TrackStorage;

#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(DeviceInformation) == 4228, "DeviceInformation is 4228 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, Revision) == 520, "DeviceInformation.Revision");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, RegionCode) == 1040, "DeviceInformation.RegionCode");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, RegionChangesLeft) == 1044,
                      "DeviceInformation.RegionChangesLeft");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, LoaderType) == 1048, "DeviceInformation.LoaderType");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, ConnectionInterface) == 1568,
                      "DeviceInformation.ConnectionInterface");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, PhysicalInterface) == 2088,
                      "DeviceInformation.PhysicalInterface");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, VolumeLevels) == 2608, "DeviceInformation.VolumeLevels");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, BufferSizeKB) == 2612, "DeviceInformation.BufferSizeKB");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, SerialNumber) == 2616, "DeviceInformation.SerialNumber");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, ReadRetryCount) == 3136, "DeviceInformation.ReadRetryCount");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, VendorResetsLeft) == 3140,
                      "DeviceInformation.VendorResetsLeft");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, FirmwareDate) == 3144, "DeviceInformation.FirmwareDate");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, TransferMode) == 3152, "DeviceInformation.TransferMode");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DeviceInformation, Reserved) == 3156, "DeviceInformation.Reserved");
KESTROM_STATIC_ASSERT(sizeof(CapabilityMask) == 8, "CapabilityMask is 8 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(CapabilityMask, High) == 4, "CapabilityMask.High");
KESTROM_STATIC_ASSERT(sizeof(SpeedEntry) == 16, "SpeedEntry is 16 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(SpeedEntry, KBPerSec) == 4, "SpeedEntry.KBPerSec");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(SpeedEntry, Reserved) == 8, "SpeedEntry.Reserved");
KESTROM_STATIC_ASSERT(sizeof(MediumInformation) == 174, "MediumInformation is 174 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, DiscStatus) == 50, "MediumInformation.DiscStatus");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, MediumSize) == 54, "MediumInformation.MediumSize");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, UsedSize) == 62, "MediumInformation.UsedSize");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, FreeSize) == 70, "MediumInformation.FreeSize");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, FirstSession) == 78, "MediumInformation.FirstSession");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, LastSession) == 82, "MediumInformation.LastSession");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, FirstTrack) == 86, "MediumInformation.FirstTrack");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, LastTrack) == 90, "MediumInformation.LastTrack");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, LastSessionStatus) == 94,
                      "MediumInformation.LastSessionStatus");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, MediumType) == 98, "MediumInformation.MediumType");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, ExtendedMediumType) == 100,
                      "MediumInformation.ExtendedMediumType");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, CatalogNumber) == 102, "MediumInformation.CatalogNumber");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, MediaId) == 130, "MediumInformation.MediaId");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(MediumInformation, MaxWriteSpeed) == 170, "MediumInformation.MaxWriteSpeed");
KESTROM_STATIC_ASSERT(sizeof(SessionInformation) == 45, "SessionInformation is 45 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(SessionInformation, IsLast) == 4, "SessionInformation.IsLast");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(SessionInformation, StartLBA) == 5, "SessionInformation.StartLBA");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(SessionInformation, FirstTrack) == 9, "SessionInformation.FirstTrack");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(SessionInformation, LastTrack) == 13, "SessionInformation.LastTrack");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(SessionInformation, Reserved) == 17, "SessionInformation.Reserved");
KESTROM_STATIC_ASSERT(sizeof(TrackInformation) == 14, "TrackInformation is 14 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackInformation, SessionNumber) == 2, "TrackInformation.SessionNumber");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackInformation, StartLBA) == 4, "TrackInformation.StartLBA");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackInformation, Size) == 8, "TrackInformation.Size");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackInformation, Format) == 12, "TrackInformation.Format");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackInformation, FileSystems) == 13, "TrackInformation.FileSystems");
KESTROM_STATIC_ASSERT(sizeof(TrackStorage) == 32, "TrackStorage is 32 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackStorage, SectorBytes) == 8, "TrackStorage.SectorBytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackStorage, DataTypeMask) == 12, "TrackStorage.DataTypeMask");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackStorage, PregapSectors) == 16, "TrackStorage.PregapSectors");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(TrackStorage, Reserved) == 20, "TrackStorage.Reserved");

/* ---- Job records ------------------------------------------------------- */

#pragma pack(push, 1)

/* How a disc is read when sectors fail (20 bytes, inside the job records). */
typedef struct ReadErrorCorrectionParams {
    uint8_t ErrorCorrection; /* retry unreadable sectors */
    uint8_t BlankBadSectors; /* put blank sectors in place of unreadable ones */
    uint8_t HardwareRetryCount;
    uint8_t SoftwareRetryCount;
    uint8_t Reserved[16];
} ReadErrorCorrectionParams;

/* CopyDisk and DACopyDisk (39 bytes, by value). */
typedef struct DiscCopyParameters {
    uint8_t WriteMethod; /* 0 track-at-once, 1 disc-at-once, 2 disc-at-once with raw sub-channel */
    uint8_t ReadMode;    /* 0 user data (2048), 1 raw (2352), 2 raw with P-W sub-channel (2448) */
    uint8_t VerifyAfterBurn;
    ReadErrorCorrectionParams ReadErrorCorrection;
    uint8_t EjectAfterBurn;
    int32_t VerifySectorBuffer; /* sectors per read of the verification, 1-27 */
    uint8_t FullCapacity;       /* the whole capacity, not only the recorded part */
    uint8_t Reserved[10];
} DiscCopyParameters;

/* CreateImage and DACreateImage (2150 bytes, by value). */
typedef struct ImageCreateParameters {
    char16_t ImagePath[260];
    char16_t BadSectorLogPath[260]; /* empty: no log */
    uint16_t ImageFormat;           /* 2 BIN with a CUE file beside it, anything else ISO */
    int32_t SectorsPerRead;         /* 1-27, for the verification pass */
    uint8_t FullCapacity;
    ReadErrorCorrectionParams ReadErrorCorrection;
    uint8_t Reserved[1083];
} ImageCreateParameters;

/* AudioGrabParameters.EncoderType */
#define KESTROM_ENCODER_MP3 0
#define KESTROM_ENCODER_AAC 1 /* an MP4 file for a name ending in .m4a or .mp4, else a raw AAC stream */
#define KESTROM_ENCODER_OGG_VORBIS 2
#define KESTROM_ENCODER_OPUS 3
#define KESTROM_ENCODER_FLAC 4
/* AudioGrabParameters.BitrateType */
#define KESTROM_BITRATE_VARIABLE 0
#define KESTROM_BITRATE_CONSTANT 1
#define KESTROM_BITRATE_AVERAGE 2

/* GrabAudioTrack and DAGrabAudioTrack (103 bytes, by value). */
typedef struct AudioGrabParameters {
    int32_t BitRate; /* kbit/s */
    int32_t MinBitRate;
    int32_t MaxBitRate;
    int32_t Quality;
    uint8_t BitrateType; /* KESTROM_BITRATE_... */
    uint8_t EncoderType; /* KESTROM_ENCODER_... */
    uint8_t TagExtraction;
    int32_t NetworkTagsHandle; /* the title lookup's handle, -1 none */
    uint8_t Reserved[80];
} AudioGrabParameters;

/* Bits of CreateImage's job flags. */
#define KESTROM_IMAGE_JOB_CREATE 0x1
#define KESTROM_IMAGE_JOB_VERIFY 0x2

#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(ReadErrorCorrectionParams) == 20, "ReadErrorCorrectionParams is 20 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ReadErrorCorrectionParams, SoftwareRetryCount) == 3,
                      "ReadErrorCorrectionParams.SoftwareRetryCount");
KESTROM_STATIC_ASSERT(sizeof(DiscCopyParameters) == 39, "DiscCopyParameters is 39 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DiscCopyParameters, ReadErrorCorrection) == 3,
                      "DiscCopyParameters.ReadErrorCorrection");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DiscCopyParameters, EjectAfterBurn) == 23, "DiscCopyParameters.EjectAfterBurn");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DiscCopyParameters, VerifySectorBuffer) == 24,
                      "DiscCopyParameters.VerifySectorBuffer");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DiscCopyParameters, FullCapacity) == 28, "DiscCopyParameters.FullCapacity");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(DiscCopyParameters, Reserved) == 29, "DiscCopyParameters.Reserved");
KESTROM_STATIC_ASSERT(sizeof(ImageCreateParameters) == 2150, "ImageCreateParameters is 2150 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ImageCreateParameters, BadSectorLogPath) == 520,
                      "ImageCreateParameters.BadSectorLogPath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ImageCreateParameters, ImageFormat) == 1040,
                      "ImageCreateParameters.ImageFormat");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ImageCreateParameters, SectorsPerRead) == 1042,
                      "ImageCreateParameters.SectorsPerRead");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ImageCreateParameters, FullCapacity) == 1046,
                      "ImageCreateParameters.FullCapacity");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ImageCreateParameters, ReadErrorCorrection) == 1047,
                      "ImageCreateParameters.ReadErrorCorrection");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ImageCreateParameters, Reserved) == 1067, "ImageCreateParameters.Reserved");
KESTROM_STATIC_ASSERT(sizeof(AudioGrabParameters) == 103, "AudioGrabParameters is 103 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AudioGrabParameters, BitrateType) == 16, "AudioGrabParameters.BitrateType");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AudioGrabParameters, NetworkTagsHandle) == 19,
                      "AudioGrabParameters.NetworkTagsHandle");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AudioGrabParameters, Reserved) == 23, "AudioGrabParameters.Reserved");

/* ---- Recorded sessions and project trees ------------------------------ */

#define KESTROM_ENTRY_TEXT_CHARS 260

#pragma pack(push, 1)

/* One file or folder (ReadDirectory, GetFileEntry, the file-ordering
 * callback; 2678 bytes). Texts are UTF-16, zero-padded; a longer text is
 * cut and then has no terminator. */
typedef struct FileEntryRecord {
    char16_t FileName[KESTROM_ENTRY_TEXT_CHARS];
    char16_t FilePath[KESTROM_ENTRY_TEXT_CHARS];   /* containing folder: empty in the root, \A\B below \A\B */
    char16_t FileOrigin[KESTROM_ENTRY_TEXT_CHARS]; /* source path of a project file; zero for folders */
    uint32_t Address;                              /* file: start sector; read folder: its extent, else 0 */
    uint64_t FileSize;
    PackedDate DateTime; /* modification time */
    uint32_t Attrib;
    PackedDate CreationTime;
    PackedDate AccessTime;
    uint32_t UserParam;
    uint8_t Reserved[1056];
} FileEntryRecord;

/* GetFileAllocationTable fills the caller's buffer with a byte table: one
 * FileExtentTableHeader, then ExtentCount FileExtent records. Its count
 * argument is the buffer's size in bytes; 26 sets it to the size needed. */
typedef struct FileExtentTableHeader {
    uint16_t EmbeddedOffset; /* offset of data kept inside the file entry, else 0 */
    uint32_t ExtentCount;
} FileExtentTableHeader;

typedef struct FileExtent {
    uint32_t Lba;
    uint32_t Length; /* bytes, as the allocation descriptor holds it */
} FileExtent;

/* GetISOVolumeInformation (1661 bytes). */
typedef struct ISOVolumeInformation {
    char16_t VolumeLabel[128];
    uint32_t DescriptorAddress;
    uint32_t VolumeSize;
    uint32_t RootAddress;
    uint32_t PathTableAddress;
    uint32_t PathTableSize;
    PackedDate RootDate;
    uint8_t Info[KESTROM_ISO_INFO_FILLED_BYTES]; /* the filled part of an ISOInfoEx */
} ISOVolumeInformation;

/* GetUDFVolumeInformation (590 bytes). */
typedef struct UDFVolumeInformation {
    char16_t VolumeLabel[128];
    char16_t Preparer[128];
    uint32_t Revision;
    uint32_t PartitionKind;
    uint32_t MainSequenceAddress;
    uint32_t ReserveSequenceAddress;
    uint32_t RootAddress;
    uint32_t RootEntryAddress;
    uint32_t PartitionAddress;
    uint32_t PartitionLength;
    uint32_t LvdAddress;
    uint32_t PvdAddress;
    uint32_t FsdAddress;
    uint32_t VatAddress;
    uint32_t MetadataAddress;
    uint32_t SparingAddress;
    uint32_t FileCount;
    uint32_t DirectoryCount;
    PackedDate RecordingDate;
} UDFVolumeInformation;

/* GetBootVolumeInformation (69 bytes). */
typedef struct BootVolumeInformation {
    uint32_t DescriptorAddress;
    char16_t IdString[24];
    uint8_t BootIndicator;
    int32_t LoadSegment;
    int32_t PlatformId;
    int32_t Emulation;
    int32_t SectorCount;
} BootVolumeInformation;

#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(FileEntryRecord) == 2678, "FileEntryRecord is 2678 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, FilePath) == 520, "FileEntryRecord.FilePath");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, FileOrigin) == 1040, "FileEntryRecord.FileOrigin");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, Address) == 1560, "FileEntryRecord.Address");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, FileSize) == 1564, "FileEntryRecord.FileSize");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, DateTime) == 1572, "FileEntryRecord.DateTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, Attrib) == 1586, "FileEntryRecord.Attrib");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, CreationTime) == 1590, "FileEntryRecord.CreationTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, AccessTime) == 1604, "FileEntryRecord.AccessTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, UserParam) == 1618, "FileEntryRecord.UserParam");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileEntryRecord, Reserved) == 1622, "FileEntryRecord.Reserved");
KESTROM_STATIC_ASSERT(sizeof(FileExtentTableHeader) == 6, "FileExtentTableHeader is 6 bytes");
KESTROM_STATIC_ASSERT(sizeof(FileExtent) == 8, "FileExtent is 8 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(FileExtent, Length) == 4, "FileExtent.Length");
KESTROM_STATIC_ASSERT(sizeof(ISOVolumeInformation) == 290 + KESTROM_ISO_INFO_FILLED_BYTES,
                      "ISOVolumeInformation is 1661 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOVolumeInformation, RootDate) == 276, "ISOVolumeInformation.RootDate");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ISOVolumeInformation, Info) == 290, "ISOVolumeInformation.Info");
KESTROM_STATIC_ASSERT(sizeof(UDFVolumeInformation) == 590, "UDFVolumeInformation is 590 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFVolumeInformation, Revision) == 512, "UDFVolumeInformation.Revision");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(UDFVolumeInformation, RecordingDate) == 576,
                      "UDFVolumeInformation.RecordingDate");
KESTROM_STATIC_ASSERT(sizeof(BootVolumeInformation) == 69, "BootVolumeInformation is 69 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(BootVolumeInformation, LoadSegment) == 53, "BootVolumeInformation.LoadSegment");

/* Attribute bits of file entries, SetFileAttr and AddDir. */
#define KESTROM_ATTRIBUTE_READ_ONLY 0x01
#define KESTROM_ATTRIBUTE_HIDDEN 0x02
#define KESTROM_ATTRIBUTE_SYSTEM 0x04
#define KESTROM_ATTRIBUTE_DIRECTORY 0x10
#define KESTROM_ATTRIBUTE_ARCHIVE 0x20
#define KESTROM_ATTRIBUTE_ADVANCED_HIDDEN 0x40

/* SetAudioFileProperty: CD-Text, code, pause and indexes of one track, or
 * of the disc when SourceFilePath is empty or a single backslash (by
 * value). Null texts are empty. */
#pragma pack(push, 1)
typedef struct AudioFileProperty {
    const char16_t* SourceFilePath;
    const char16_t* Title;
    const char16_t* Performer;
    const char16_t* SongWriter;
    const char16_t* Composer;
    const char16_t* Arranger;
    const char16_t* Message;
    const char16_t* MCN_ISRC; /* the disc's MCN, a track's ISRC */
    int32_t Pause;            /* seconds before the track, frames with PauseInFrames */
    const int32_t* Indexes;   /* index points in sectors from the track's start */
    int32_t IndexCount;
    uint8_t PauseInFrames;
    uint8_t Reserved[27];
} AudioFileProperty;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(AudioFileProperty) == 9 * sizeof(void*) + 36,
                      "AudioFileProperty is 9 * sizeof(void*) + 36 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AudioFileProperty, Pause) == 8 * sizeof(void*), "AudioFileProperty.Pause");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AudioFileProperty, Indexes) == 8 * sizeof(void*) + 4,
                      "AudioFileProperty.Indexes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AudioFileProperty, IndexCount) == 9 * sizeof(void*) + 4,
                      "AudioFileProperty.IndexCount");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(AudioFileProperty, PauseInFrames) == 9 * sizeof(void*) + 8,
                      "AudioFileProperty.PauseInFrames");

/* ---- Event callbacks -------------------------------------------------- */
/* Called at once on the calling thread: AddFile, CreateDir, RemoveFile,
 * AudioDecodeDone, CompareFilesForArrangement, GetText; RAWData on the job
 * thread. Process, AudioDecoder and VideoScanner: at most every 50 ms on the
 * event thread. All others: queued, in order, on the event thread. */

typedef void (*AddFileEventCallback)(const char16_t* fullPath, const char16_t* jolietName, const char16_t* isoName,
                                     const char16_t* udfName, double dateTime, double fileSize, void* userData);
typedef void (*CreateDirEventCallback)(const char16_t* fullName, const char16_t* jolietName, const char16_t* isoName,
                                       const char16_t* udfName, void* userData);
typedef void (*RemoveFileEventCallback)(const char16_t* fullPath, const char16_t* destinationPath,
                                        const char16_t* fileName, void* userData);
typedef void (*AudioDecodeDoneEventCallback)(const char16_t* fileName, const char16_t* errorText, int32_t errorCode,
                                             void* userData);
/* Returns non-zero when the first entry goes before the second. */
typedef uint8_t (*CompareFilesForArrangementEventCallback)(const FileEntryRecord* first, const FileEntryRecord* second,
                                                           void* userData);
/* Fills the sectors from lba; *read receives the bytes delivered; 0 = go on. */
typedef int32_t (*RAWDataEventCallback)(int32_t lba, void* buffer, int32_t bufferSize, int32_t* read, void* userData);
/* Percentages 0..100; byte counts. */
typedef void (*ProcessEventCallback)(float percent, float deviceBuffer, float cache, double bytesWritten,
                                     double imageSize, void* userData);
typedef void (*AudioDecoderEventCallback)(float percent, const char16_t* fileName, int32_t reserved, void* userData);
typedef void (*VideoScannerEventCallback)(float percent, const char16_t* fileName, void* userData);
/* errorText is null on success. */
typedef void (*EraseDoneEventCallback)(const char16_t* errorText, void* userData);
typedef void (*FinalizeEventCallback)(void* userData);
typedef void (*BurnDoneEventCallback)(const char16_t* errorText, void* userData);
typedef void (*BurnFileEventCallback)(const char16_t* fileName, void* userData);
typedef void (*JobDoneEventCallback)(void* userData);
/* level 0..3 */
typedef void (*InfoTextEventCallback)(const char16_t* text, int32_t level, void* userData);
typedef void (*StartVerifyEventCallback)(void* userData);
typedef void (*VerifyFileEventCallback)(const char16_t* fileName, void* userData);
typedef void (*VerifyErrorEventCallback)(const char16_t* fileName, const char16_t* errorText, void* userData);
typedef void (*VerifyDoneEventCallback)(int32_t numErrors, void* userData);
typedef void (*VerifySectorEventCallback)(double sector, double allSectors, int32_t isGoodSector, void* userData);
typedef void (*VideoScanDoneEventCallback)(const char16_t* fileName, const char16_t* errorText, int32_t errorCode,
                                           VideoFormat format, void* userData);
/* Answers the text of a code by the GetText rules; 25 = not handled here. */
typedef int32_t (*GetTextEventCallback)(int32_t code, char16_t* buffer, int32_t* length, void* userData);

/* ---- Exported functions ---------------------------------------------- */
/* KESTROM_FUNCTIONS(X) lists every export as X(result, name, parameters);
 * it declares the functions here and gives hosts one pointer type per
 * export (KestromFn_<name>). */

#define KESTROM_FUNCTIONS(X)                                                                                           \
    /* Engine object, language and texts */                                                                            \
    X(int32_t, Initialize, (int32_t interfaceMode, int32_t imageDevice))                                               \
    X(int32_t, DeInitialize, (void))                                                                                   \
    X(int32_t, ForceDeInitialize, (int32_t flag))                                                                      \
    X(int32_t, SaveLogToFile, (const char16_t* path))                                                                  \
    X(int32_t, SetTmpPath, (const char16_t* path))                                                                     \
    X(int32_t, GetTmpPath, (char16_t* buffer))                                                                         \
    X(int32_t, SetLanguage, (const char16_t* name, const char16_t* path))                                              \
    X(int32_t, GetLanguage, (char16_t* name, char16_t* path))                                                          \
    /* Text convention C: *length is the capacity in; the length out. */                                               \
    X(int32_t, GetText, (int32_t code, char16_t* buffer, int32_t* length))                                             \
    X(int32_t, SetFXApp, (int32_t ignored))                                                                            \
    /* Event registration */                                                                                           \
    X(int32_t, SetAddFileEventCallback, (AddFileEventCallback callback, void* userData))                               \
    X(int32_t, SetAudioDecodeDoneEventCallback, (AudioDecodeDoneEventCallback callback, void* userData))               \
    X(int32_t, SetAudioDecoderEventCallback, (AudioDecoderEventCallback callback, void* userData))                     \
    X(int32_t, SetBurnDoneEventCallback, (BurnDoneEventCallback callback, void* userData))                             \
    X(int32_t, SetBurnFileEventCallback, (BurnFileEventCallback callback, void* userData))                             \
    X(int32_t, SetCompareFilesForArrangementEventCallback,                                                             \
      (CompareFilesForArrangementEventCallback callback, void* userData))                                              \
    X(int32_t, SetCreateDirEventCallback, (CreateDirEventCallback callback, void* userData))                           \
    X(int32_t, SetEraseDoneEventCallback, (EraseDoneEventCallback callback, void* userData))                           \
    X(int32_t, SetFinalizeEventCallback, (FinalizeEventCallback callback, void* userData))                             \
    X(int32_t, SetGetTextEventCallback, (GetTextEventCallback callback, void* userData))                               \
    X(int32_t, SetInfoTextEventCallback, (InfoTextEventCallback callback, int32_t level, void* userData))              \
    X(int32_t, SetJobDoneEventCallback, (JobDoneEventCallback callback, void* userData))                               \
    X(int32_t, SetProcessEventCallback, (ProcessEventCallback callback, void* userData))                               \
    X(int32_t, SetRAWDataEventCallback, (RAWDataEventCallback callback, void* userData))                               \
    X(int32_t, SetRemoveFileEventCallback, (RemoveFileEventCallback callback, void* userData))                         \
    X(int32_t, SetStartVerifyEventCallback, (StartVerifyEventCallback callback, void* userData))                       \
    X(int32_t, SetVerifyDoneEventCallback, (VerifyDoneEventCallback callback, void* userData))                         \
    X(int32_t, SetVerifyErrorEventCallback, (VerifyErrorEventCallback callback, void* userData))                       \
    X(int32_t, SetVerifyFileEventCallback, (VerifyFileEventCallback callback, void* userData))                         \
    X(int32_t, SetVerifySectorEventCallback, (VerifySectorEventCallback callback, void* userData))                     \
    X(int32_t, SetVideoScanDoneEventCallback, (VideoScanDoneEventCallback callback, void* userData))                   \
    X(int32_t, SetVideoScannerEventCallback, (VideoScannerEventCallback callback, void* userData))                     \
    X(int32_t, ResetCallbacks, (void))                                                                                 \
    /* Event queries: the callback (null when none); *userData when not null. */                                       \
    X(BurnDoneEventCallback, GetBurnDoneEventCallback, (void** userData))                                              \
    X(BurnFileEventCallback, GetBurnFileEventCallback, (void** userData))                                              \
    X(CompareFilesForArrangementEventCallback, GetCompareFilesForArrangementEventCallback, (void** userData))          \
    X(EraseDoneEventCallback, GetEraseDoneEventCallback, (void** userData))                                            \
    X(FinalizeEventCallback, GetFinalizeEventCallback, (void** userData))                                              \
    X(InfoTextEventCallback, GetInfoTextEventCallback, (void** userData))                                              \
    X(JobDoneEventCallback, GetJobDoneEventCallback, (void** userData))                                                \
    X(ProcessEventCallback, GetProcessEventCallback, (void** userData))                                                \
    X(RAWDataEventCallback, GetRAWDataEventCallback, (void** userData))                                                \
    X(StartVerifyEventCallback, GetStartVerifyEventCallback, (void** userData))                                        \
    X(VerifyDoneEventCallback, GetVerifyDoneEventCallback, (void** userData))                                          \
    X(VerifyErrorEventCallback, GetVerifyErrorEventCallback, (void** userData))                                        \
    X(VerifyFileEventCallback, GetVerifyFileEventCallback, (void** userData))                                          \
    X(VerifySectorEventCallback, GetVerifySectorEventCallback, (void** userData))                                      \
    /* Devices. GetDevices/GetBurnDevices: see the slot rule at the top. */                                            \
    X(int32_t, GetDevices, (char16_t* buffer, int32_t* count, int32_t writersOnly))                                    \
    X(int32_t, GetBurnDevices, (char16_t* buffer, int32_t* count))                                                     \
    /* Text convention A: *length is the capacity in; the length out. */                                               \
    X(int32_t, GetBurnDevice, (char16_t* buffer, int32_t* length))                                                     \
    X(int32_t, GetReadDevice, (char16_t* buffer, int32_t* length))                                                     \
    X(int32_t, SetBurnDevice, (const char16_t* name))                                                                  \
    X(int32_t, AddBurnDevice, (const char16_t* name))                                                                  \
    X(int32_t, RemoveBurnDevice, (const char16_t* name))                                                               \
    X(int32_t, SetReadDevice, (const char16_t* name))                                                                  \
    X(int32_t, GetActiveDevicesCount, (int32_t * count))                                                               \
    X(int32_t, RescanDevices, (void))                                                                                  \
    X(int32_t, SetASPI, (int32_t interfaceMode))                                                                       \
    X(int32_t, GetASPI, (int32_t * interfaceMode))                                                                     \
    X(int32_t, EnableImageDevice, (int32_t enable))                                                                    \
    X(int32_t, EnableMCNDisabling, (int32_t enable))                                                                   \
    /* vendor[9], product[17], revision[5] */                                                                          \
    X(int32_t, GetDeviceInformation, (int32_t device, char16_t* vendor, char16_t* product, char16_t* revision))        \
    X(int32_t, DAGetDeviceInformation,                                                                                 \
      (const char16_t* name, char16_t* vendor, char16_t* product, char16_t* revision))                                 \
    X(int32_t, GetDeviceInformationEx, (int32_t device, DeviceInformation * info))                                     \
    X(int32_t, DAGetDeviceInformationEx, (const char16_t* name, DeviceInformation* info))                              \
    X(int32_t, GetDeviceCapabilities, (int32_t device, CapabilityMask * mask))                                         \
    X(int32_t, DAGetDeviceCapabilities, (const char16_t* name, CapabilityMask* mask))                                  \
    X(int32_t, GetDeviceCapabilitiesHandle, (int32_t device, int32_t * handle))                                        \
    X(int32_t, DAGetDeviceCapabilitiesHandle, (const char16_t* name, int32_t* handle))                                 \
    X(int32_t, AnalyseDeviceCapability, (int32_t handle, int32_t low, int32_t high, uint8_t * present))                \
    X(int32_t, ReleaseDeviceCapabilities, (int32_t handle))                                                            \
    X(int32_t, GetBurnSpeed, (int32_t device, int32_t * kbPerSec))                                                     \
    X(int32_t, DAGetBurnSpeed, (const char16_t* name, int32_t* kbPerSec))                                              \
    X(int32_t, SetBurnSpeed, (int32_t device, int32_t kbPerSec))                                                       \
    X(int32_t, DASetBurnSpeed, (const char16_t* name, int32_t kbPerSec))                                               \
    X(int32_t, GetReadSpeed, (int32_t device, int32_t * kbPerSec))                                                     \
    X(int32_t, DAGetReadSpeed, (const char16_t* name, int32_t* kbPerSec))                                              \
    X(int32_t, SetReadSpeed, (int32_t device, int32_t kbPerSec))                                                       \
    X(int32_t, DASetReadSpeed, (const char16_t* name, int32_t kbPerSec))                                               \
    X(int32_t, GetMaxBurnSpeed, (int32_t device, int32_t * kbPerSec))                                                  \
    X(int32_t, GetMaxReadSpeed, (int32_t device, int32_t * kbPerSec))                                                  \
    X(int32_t, DAGetMaxBurnSpeed, (const char16_t* name, int32_t* kbPerSec))                                           \
    X(int32_t, DAGetMaxReadSpeed, (const char16_t* name, int32_t* kbPerSec))                                           \
    X(int32_t, GetPossibleBurnSpeeds, (int32_t device, SpeedEntry * speeds, int32_t * count))                          \
    X(int32_t, DAGetPossibleBurnSpeeds, (const char16_t* name, SpeedEntry* speeds, int32_t* count))                    \
    X(int32_t, GetPossibleReadSpeeds, (int32_t device, SpeedEntry * speeds, int32_t * count))                          \
    X(int32_t, DAGetPossibleReadSpeeds, (const char16_t* name, SpeedEntry* speeds, int32_t* count))                    \
    X(int32_t, ConvertSpeedFromKBPerSec, (int32_t kbPerSec, float* factor))                                            \
    X(int32_t, DAConvertSpeedFromKBPerSec, (const char16_t* name, int32_t kbPerSec, float* factor))                    \
    X(int32_t, GetPossibleImageFormats, (uint16_t * flags))                                                            \
    X(int32_t, DAGetPossibleImageFormats, (const char16_t* name, uint16_t* flags))                                     \
    X(int32_t, GetMediumInformation, (int32_t device, MediumInformation * info))                                       \
    X(int32_t, DAGetMediumInformation, (const char16_t* name, MediumInformation* info))                                \
    X(int32_t, GetSessionInformation, (int32_t device, int32_t session, SessionInformation * info))                    \
    X(int32_t, DAGetSessionInformation, (const char16_t* name, int32_t session, SessionInformation* info))             \
    X(int32_t, GetTrackInformation, (int32_t device, int32_t track, TrackInformation * info))                          \
    X(int32_t, DAGetTrackInformation, (const char16_t* name, int32_t track, TrackInformation* info))                   \
    X(int32_t, GetTrackFormatEx, (int32_t device, int32_t track, uint8_t * format))                                    \
    X(int32_t, DAGetTrackFormatEx, (const char16_t* name, int32_t track, uint8_t* format))                             \
    X(int32_t, GetTrackStorage, (int32_t device, int32_t track, TrackStorage * info))                                  \
    X(int32_t, DAGetTrackStorage, (const char16_t* name, int32_t track, TrackStorage* info))                           \
    /* isrc[12], no terminator */                                                                                      \
    X(int32_t, GetTrackISRC, (int32_t device, int32_t track, char16_t* isrc))                                          \
    X(int32_t, DAGetTrackISRC, (const char16_t* name, int32_t track, char16_t* isrc))                                  \
    X(int32_t, GetTrackIndexes, (int32_t device, int32_t track, int32_t * indexes, int32_t * count))                   \
    X(int32_t, DAGetTrackIndexes, (const char16_t* name, int32_t track, int32_t* indexes, int32_t* count))             \
    /* *ready: 1 ready, 0 not ready, 255 when the call failed */                                                       \
    X(int32_t, IsDeviceReady, (int32_t device, uint8_t * ready))                                                       \
    X(int32_t, DAIsDeviceReady, (const char16_t* name, uint8_t* ready))                                                \
    X(int32_t, LockMedium, (int32_t device, int32_t lock))                                                             \
    X(int32_t, DALockMedium, (const char16_t* name, int32_t lock))                                                     \
    X(int32_t, EjectDevice, (int32_t device))                                                                          \
    X(int32_t, DAEjectDevice, (const char16_t* name))                                                                  \
    X(int32_t, CloseDevice, (int32_t device))                                                                          \
    X(int32_t, DACloseDevice, (const char16_t* name))                                                                  \
    X(int32_t, CloseSession, (int32_t device))                                                                         \
    X(int32_t, DACloseSession, (const char16_t* name))                                                                 \
    X(int32_t, SetRegionalCode, (int32_t device, int32_t region))                                                      \
    X(int32_t, DASetRegionalCode, (const char16_t* name, int32_t region))                                              \
    /* Copies at most capacity - 1 characters and a terminator; clears the name. */                                    \
    X(int32_t, GetErrorDeviceName, (char16_t* buffer, int32_t capacity))                                               \
    /* Reading recorded sessions and sectors */                                                                        \
    X(int32_t, OpenDiskSession, (int32_t device, int32_t session, int32_t * handle, int32_t fileSystem))               \
    X(int32_t, DAOpenDiskSession, (const char16_t* name, int32_t session, int32_t* handle, int32_t fileSystem))        \
    X(int32_t, CloseDiskSession, (int32_t session))                                                                    \
    X(int32_t, OpenDirectory, (int32_t session, const char16_t* path, int32_t* directory))                             \
    X(int32_t, CloseDirectory, (int32_t directory))                                                                    \
    X(int32_t, GetNumberOfFiles, (int32_t directory, int32_t * count))                                                 \
    X(int32_t, ReadDirectory, (int32_t directory, int32_t index, FileEntryRecord * entry))                             \
    X(int32_t, GetFileEntry, (const char16_t* path, FileEntryRecord* entry))                                           \
    X(int32_t, DirExists, (const char16_t* path))                                                                      \
    X(int32_t, ReadFileContents,                                                                                       \
      (int32_t session, const char16_t* path, uint32_t offsetLow, uint32_t offsetHigh, void* buffer, uint32_t length,  \
       int32_t* bytesRead))                                                                                            \
    X(int32_t, DAReadFileContents,                                                                                     \
      (const char16_t* name, int32_t session, const char16_t* path, uint32_t offsetLow, uint32_t offsetHigh,           \
       void* buffer, uint32_t length, int32_t* bytesRead))                                                             \
    X(int32_t, GetFileAllocationTable, (int32_t session, const char16_t* path, FileExtent* extents, int32_t* count))   \
    X(int32_t, GetISOVolumeInformation, (int32_t session, ISOVolumeInformation * info))                                \
    X(int32_t, GetUDFVolumeInformation, (int32_t session, UDFVolumeInformation * info))                                \
    X(int32_t, GetBootVolumeInformation, (int32_t session, BootVolumeInformation * info))                              \
    X(int32_t, ReadSectors,                                                                                            \
      (int32_t device, int32_t lba, int32_t count, int32_t mode, void* buffer, int32_t bufferSize))                    \
    X(int32_t, DAReadSectors,                                                                                          \
      (const char16_t* name, int32_t lba, int32_t count, int32_t mode, void* buffer, int32_t bufferSize))              \
    /* Projects */                                                                                                     \
    X(int32_t, CreateProject, (int32_t projectType, int32_t session))                                                  \
    X(int32_t, DeleteProject, (void))                                                                                  \
    X(int32_t, GetProjectType, (int32_t * projectType))                                                                \
    X(int32_t, ClearAll, (void))                                                                                       \
    X(int32_t, AddFile, (AddFileRecord record))                                                                        \
    X(int32_t, AddFileEx, (AddFileExRecord record))                                                                    \
    X(int32_t, AddDir, (AddDirRecord record))                                                                          \
    X(int32_t, CreateDir, (CreateDirRecord record))                                                                    \
    X(int32_t, RemoveFile, (RemoveFileRecord record))                                                                  \
    X(int32_t, RemoveDir, (RemoveDirRecord record))                                                                    \
    X(int32_t, RenameFile, (RenameRecord record))                                                                      \
    X(int32_t, RenameDir, (RenameRecord record))                                                                       \
    X(int32_t, SetFileAttr, (const char16_t* path, int32_t attributes))                                                \
    X(int32_t, SetFileTimes,                                                                                           \
      (const char16_t* path, const PackedDate* creation, const PackedDate* modification, const PackedDate* access))    \
    X(int32_t, SetFileTimeEx, (FileTimeEx record))                                                                     \
    X(int32_t, GetFileTimeEx, (FileTimeEx * record))                                                                   \
    X(int32_t, SetFileUserParam, (const char16_t* path, int32_t value))                                                \
    X(int32_t, SetIgnoreFileExist, (int32_t ignore))                                                                   \
    X(int32_t, SetOptions, (ProjectOptions options))                                                                   \
    X(int32_t, GetOptions, (ProjectOptions * options))                                                                 \
    X(int32_t, SetOptionsFromFile, (const char16_t* path))                                                             \
    X(int32_t, SaveOptionsToFile, (const char16_t* path))                                                              \
    X(int32_t, SetISOInfoEx, (ISOInfoEx info))                                                                         \
    X(int32_t, GetISOInfoEx, (ISOInfoEx * info))                                                                       \
    X(int32_t, SetBootInfoEx, (BootInfoEx info))                                                                       \
    X(int32_t, GetBootInfoEx, (BootInfoEx * info))                                                                     \
    X(int32_t, SetCompressEncrypt, (CompressEncryptInfo info))                                                         \
    X(int32_t, GetCompressEncrypt, (CompressEncryptInfo * info))                                                       \
    X(int32_t, SetDVDVideoOptions, (DVDVideoOptions options))                                                          \
    X(int32_t, GetDVDVideoOptions, (DVDVideoOptions * options))                                                        \
    X(int32_t, SetUDFOptions, (UDFOptions options))                                                                    \
    X(int32_t, GetUDFOptions, (UDFOptions * options))                                                                  \
    X(int32_t, SetUDFOptionsEx, (UDFOptionsEx * options))                                                              \
    X(int32_t, GetUDFOptionsEx, (UDFOptionsEx * options))                                                              \
    X(int32_t, SetRAWStructure, (const RAWTrack* tracks, int32_t count))                                               \
    X(int32_t, SetImageFilePath, (const char16_t* path))                                                               \
    /* Text convention B: *length is the capacity in; the needed size out on 26. */                                    \
    X(int32_t, GetImageFilePath, (char16_t* buffer, int32_t* length))                                                  \
    X(int32_t, GetImageSize, (double* bytes))                                                                          \
    /* Jobs: they return at once; the outcome arrives through the events. */                                           \
    X(int32_t, Burn, (void))                                                                                           \
    X(int32_t, DABurn, (const char16_t* name))                                                                         \
    X(int32_t, BurnISO, (const char16_t* imagePath, ProjectOptions options))                                           \
    X(int32_t, DABurnISOImage, (const char16_t* name, const char16_t* imagePath, ProjectOptions options))              \
    X(int32_t, CopyDisk, (DiscCopyParameters parameters))                                                              \
    X(int32_t, DACopyDisk, (const char16_t* name, DiscCopyParameters parameters))                                      \
    X(int32_t, CreateImage, (ImageCreateParameters parameters, int32_t jobFlags))                                      \
    X(int32_t, DACreateImage, (const char16_t* name, ImageCreateParameters parameters, int32_t jobFlags))              \
    X(int32_t, Erase, (int32_t fast, int32_t eject))                                                                   \
    X(int32_t, DAErase, (const char16_t* name, int32_t fast, int32_t eject))                                           \
    X(int32_t, GrabAudioTrack, (AudioGrabParameters parameters, int32_t track, const char16_t* outputPath))            \
    X(int32_t, DAGrabAudioTrack,                                                                                       \
      (const char16_t* name, AudioGrabParameters parameters, int32_t track, const char16_t* outputPath))               \
    X(int32_t, SaveTrackToFile, (int32_t device, int32_t track, const char16_t* path, int32_t format))                 \
    X(int32_t, DASaveTrackToFile, (const char16_t* name, int32_t track, const char16_t* path, int32_t format))         \
    X(int32_t, PlayAudioTrack, (int32_t track))                                                                        \
    X(int32_t, DAPlayAudioTrack, (const char16_t* name, int32_t track))                                                \
    X(int32_t, ImportFile, (int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder))           \
    X(int32_t, DAImportFile,                                                                                           \
      (const char16_t* name, int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder))          \
    X(int32_t, ImportFileEx,                                                                                           \
      (int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder, const char16_t* password))      \
    X(int32_t, DAImportFileEx,                                                                                         \
      (const char16_t* name, int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder,           \
       const char16_t* password))                                                                                      \
    X(int32_t, VerifyFile, (int32_t session, const char16_t* path))                                                    \
    X(int32_t, DAVerifyFile, (const char16_t* name, int32_t session, const char16_t* path))                            \
    X(int32_t, Prepare, (void))                                                                                        \
    X(int32_t, DAPrepare, (const char16_t* name))                                                                      \
    X(int32_t, CheckSignature, (void))                                                                                 \
    X(int32_t, DACheckSignature, (const char16_t* name))                                                               \
    X(int32_t, SetVerify, (int32_t verify))                                                                            \
    X(int32_t, GetVerify, (uint8_t * verify))                                                                          \
    X(int32_t, Abort, (void))                                                                                          \
    /* Media: audio files, CD-Text, network tags, MPEG items */                                                        \
    X(int32_t, GetAudioFileSize, (const char16_t* path, double* bytes))                                                \
    X(int32_t, GetPlayTime, (const char16_t* path, int32_t* seconds))                                                  \
    X(int32_t, GetPrecisePlayTime, (const char16_t* path, double* seconds))                                            \
    X(int32_t, PlayAudioFile, (const char16_t* path))                                                                  \
    X(int32_t, AudioFileStop, (void))                                                                                  \
    X(int32_t, LoadBassPlugin, (const char16_t* path))                                                                 \
    X(int32_t, SetAudioFileProperty, (AudioFileProperty property))                                                     \
    X(int32_t, SetWriteCDTextInUnicode, (int32_t unicode))                                                             \
    X(int32_t, GetWriteCDTextInUnicode, (uint8_t * unicode))                                                           \
    X(int32_t, ReadCDText, (int32_t device, int32_t * handle))                                                         \
    X(int32_t, DAReadCDText, (const char16_t* name, int32_t* handle))                                                  \
    /* Text convention D: null buffer asks for the size. */                                                            \
    X(int32_t, GetCDTextDiskTagString, (int32_t handle, int32_t tag, char16_t* buffer, int32_t* length))               \
    X(int32_t, GetCDTextTrackTagString,                                                                                \
      (int32_t handle, int32_t track, int32_t tag, char16_t* buffer, int32_t* length))                                 \
    X(int32_t, CloseCDTextHandle, (int32_t handle))                                                                    \
    X(int32_t, GetMediumFreedbId, (int32_t device, char16_t* buffer))                                                  \
    X(int32_t, DAGetMediumFreedbId, (const char16_t* name, char16_t* buffer))                                          \
    X(int32_t, GetNetworkDiskTagInt, (int32_t handle, int32_t tag, int32_t * value))                                   \
    X(int32_t, GetNetworkDiskTagString, (int32_t handle, int32_t tag, char16_t* buffer, int32_t* length))              \
    X(int32_t, GetNetworkTrackTagInt, (int32_t handle, int32_t track, int32_t tag, int32_t * value))                   \
    X(int32_t, GetNetworkTrackTagString,                                                                               \
      (int32_t handle, int32_t track, int32_t tag, char16_t* buffer, int32_t* length))                                 \
    X(int32_t, CloseNetworkTagsHandle, (int32_t handle))                                                               \
    /* A count, not a code. */                                                                                         \
    X(int32_t, GetMpegCount, (void))                                                                                   \
    X(int32_t, EraseMpegByIndex, (int32_t item))                                                                       \
    X(int32_t, StopMpegAction, (void))                                                                                 \
    X(int32_t, SetVCDKeyHandler, (int32_t item, int32_t key, int32_t target))                                          \
    X(int32_t, SetVCDTimeOutHandler, (int32_t item, int32_t seconds, int32_t target))                                  \
    /* Non-zero when the folder holds only DVD-Video files; needs no engine. */                                        \
    X(uint8_t, IsValidVideoTsFolder, (const char16_t* folder))                                                         \
    /* Engine dialogs */                                                                                               \
    X(int32_t, BurnDialog,                                                                                             \
      (int32_t autoRun, int32_t openSettings, int32_t viewSettings, const char16_t* caption,                           \
       const char16_t* imagePath))                                                                                     \
    X(int32_t, EraseDialog, (const char16_t* caption))                                                                 \
    X(int32_t, MultiDeviceDialog, (void))                                                                              \
    X(int32_t, TagsFromNetworkDialog, (int32_t device, int32_t * handle))

#define KESTROM_DECLARE_FUNCTION(result, name, parameters)                                                             \
    KESTROM_API result name parameters;                                                                                \
    typedef result(*KestromFn_##name) parameters;
KESTROM_FUNCTIONS(KESTROM_DECLARE_FUNCTION)
#undef KESTROM_DECLARE_FUNCTION

#endif /* KESTROM_H */
