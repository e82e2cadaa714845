/*
 * UNACEV2.DLL - the installer's ACE extraction library.
 *
 * Plain C interface shared by the library and by the installer's binding.
 * The library reads ACE 1.0 and 2.0 archives (stored, LZ77, the ACE 2.0
 * blocked method with its DELTA, EXE, SOUND and PIC modes, solid archives,
 * multi-volume sets, Blowfish-encrypted entries) with its own decoder, and
 * never writes outside the destination folder.
 *
 * Typical use:
 *
 *   struct AceInitData init = {0};
 *   init.ErrorCallback = onError; ...               // all four callbacks
 *   if (ACEInitDll(&init) != 0) ...                 // keeps the callbacks
 *   struct AceExtractData ex = {0};
 *   ex.DestinationDir = "/some/folder";
 *   int rc = ACEExtract("/path/release.ace", &ex);  // 0: every entry done
 *
 * Every entry point returns 0 on success, else one of the ACE_ERROR_* codes
 * (the same code the error callback was given), ACE_CHECKSUM_FAILED,
 * ACE_CANCELLED or ACE_BAD_CALL.
 *
 * Callbacks. Each receives the address of one record whose first field is
 * its kind, and answers ACE_ANSWER_GO_ON (0, also "yes"), ACE_ANSWER_NO (1:
 * skip what was asked about) or ACE_ANSWER_CANCEL (2: the run ends and the
 * entry point returns ACE_CANCELLED). They are called on the caller's
 * thread, from inside the entry point.
 *
 *   information  never called by this library (kept for the interface).
 *   state        kind 1 (archive) code 1024 when a volume is opened;
 *                kind 2 (entry) code 1040 before each entry is handled;
 *                kind 7 (progress) code 1056 after each block of an entry's
 *                  bytes, with the run's and the entry's byte counts;
 *                kind 8 (checksum) code 1072 after each file, flag 1 when
 *                  its CRC matched (when extracting: and the file is in
 *                  place under its name, so a cancel answered here keeps
 *                  it), 0 when not (nothing is left of it). A file whose
 *                  CRC matched but that could not be put in place gets
 *                  error 580 instead.
 *                A later volume given as the archive (NAME.C00) is read
 *                from the set's first volume, NAME.ACE; when that is
 *                missing, kind 1 code 1024 announces the volume given
 *                (its VolumeNumber above 0), then error 550 names the
 *                first volume, and nothing is listed, tested or written.
 *                Operation: ACE_OPERATION_LIST, _TEST or _EXTRACT.
 *                Answer 2 cancels; 1 at code 1040 skips the entry.
 *   request      kind 1 code 801: the next volume of a set is about to be
 *                  opened (answer 1: stop at this volume);
 *                kind 2 code 832: the entry's file already exists (0
 *                  overwrite, 1 keep the old file);
 *                kind 2 code 835: the entry is encrypted; put the password's
 *                  address into Global->DecryptPassword (it starts as the
 *                  extraction record's password) and answer 0 to use it, 1
 *                  to skip the entry.
 *   error        kinds and codes below; the run goes on with the next entry
 *                after an entry error answered 0 or 1, except in a solid
 *                archive whose stream is broken; archive errors end the run.
 */
#ifndef INSTALLER_LIBS_ACE_UNACEV2_H
#define INSTALLER_LIBS_ACE_UNACEV2_H

#include <stddef.h>
#include <stdint.h>

/* The entry points and the callbacks use the calling convention of the
 * 32-bit Windows libraries there (stdcall), the platform's own elsewhere.
 * On Windows the library's .def file names the exports. */
#if defined(_WIN32) && !defined(_WIN64)
#define UNACE_CALL __stdcall
#else
#define UNACE_CALL
#endif
#if defined(UNACE_BUILDING_LIBRARY) && !defined(_WIN32)
#define UNACE_API __attribute__((visibility("default")))
#else
#define UNACE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Callback answers. */
enum { ACE_ANSWER_GO_ON = 0, ACE_ANSWER_NO = 1, ACE_ANSWER_CANCEL = 2 };

/* Record kinds (the first field of every callback record). */
enum {
  ACE_KIND_GENERAL = 0,  /* errors only */
  ACE_KIND_ARCHIVE = 1,  /* Archive is set */
  ACE_KIND_ENTRY = 2,    /* File is set */
  ACE_KIND_PROGRESS = 7, /* state: Progress is set */
  ACE_KIND_CHECKSUM = 8  /* state: ChecksumOk is set */
};

/* Error codes, given to the error callback and returned by the entry
 * points. */
enum {
  ACE_ERROR_MEMORY = 512,          /* general: not enough memory */
  ACE_ERROR_OPEN_ARCHIVE = 550,    /* archive: a volume cannot be opened
                                      (not there, or not a regular file);
                                      also a missing next volume: inside
                                      an entry, or between two entries when
                                      a later volume of the set is there;
                                      and a missing first volume when a
                                      later one is given. The archive
                                      record names the volume */
  ACE_ERROR_READ_ARCHIVE = 552,    /* archive: read error, or a volume ends
                                      inside a header or entry data */
  ACE_ERROR_BROKEN_ARCHIVE = 556,  /* archive: a header fails its CRC or is
                                      malformed, volumes out of order, or a
                                      corrupt compressed stream */
  ACE_ERROR_NOT_ACE = 559,         /* archive: no ACE main header found */
  ACE_ERROR_VERSION = 561,         /* archive: needs a version above 2.0 */
  ACE_ERROR_NAME_USED_BY_DIR = 576,/* entry: a folder has the file's name */
  ACE_ERROR_WRITE = 580,           /* entry: write error */
  ACE_ERROR_CREATE = 582,          /* entry: cannot be created; also an entry
                                      refused because it would land outside
                                      the destination (absolute name, drive
                                      prefix, UNC or device name, "..",
                                      NUL byte, a symbolic link on the way) */
  ACE_ERROR_METHOD = 586,          /* entry: unknown compression method */
  ACE_ERROR_DISK_FULL = 587,       /* entry: no space left */
  ACE_ERROR_READ_ONLY = 588        /* entry: write-protected destination */
};

/* Result codes of our own, beside the error codes. */
enum {
  ACE_SUCCESS = 0,
  ACE_CHECKSUM_FAILED = 1072, /* at least one file failed its CRC */
  ACE_CANCELLED = 255,        /* a callback answered ACE_ANSWER_CANCEL */
  ACE_BAD_CALL = 1            /* NULL argument, or ACEInitDll not called */
};

/* State codes and request codes. */
enum {
  ACE_STATE_ARCHIVE = 1024,
  ACE_STATE_ENTRY = 1040,
  ACE_STATE_PROGRESS = 1056,
  ACE_STATE_CHECKSUM = 1072,
  ACE_REQUEST_NEXT_VOLUME = 801,
  ACE_REQUEST_OVERWRITE = 832,
  ACE_REQUEST_PASSWORD = 835
};

/* State record operations. */
enum { ACE_OPERATION_LIST = 1, ACE_OPERATION_TEST = 2, ACE_OPERATION_EXTRACT = 3 };

/* AceFileData.Attributes bit of a folder; AceFileData.Flags bits. */
enum { ACE_ATTRIBUTE_DIRECTORY = 0x10 };
enum { ACE_FILE_ENCRYPTED = 0x4000, ACE_FILE_SOLID = 0x8000 };

/* AceExtractData.Flags. */
enum { ACE_EXTRACT_WITHOUT_PATHS = 1 };

/* The library's settings for the run, as the request callbacks see them. */
struct AceGlobalData {
  uint32_t MaxArchiveTestBytes;  /* 0: from the initialisation record */
  uint32_t MaxFileBufSize;       /* 4: from the initialisation record */
  char* CommentBuf;              /* 8: from the initialisation record */
  uint32_t CommentBufSize;       /* 12 */
  uint32_t Reserved16;           /* 16 */
  char* TemporaryDir;            /* 20: from the initialisation record */
  const char* DecryptPassword;   /* 24: password of encrypted entries,
                                    NUL-terminated (at most 50 bytes are
                                    used); a request 835 callback may set it */
  uint32_t Reserved28[9];        /* 28..63 */
};

/* AceArchiveData.Flags. Every volume of a set carries MULTIVOLUME; no
   flag marks a set's last volume. */
enum { ACE_ARCHIVE_MULTIVOLUME = 0x0800, ACE_ARCHIVE_SOLID = 0x8000 };

/* The archive being handled. */
struct AceArchiveData {
  const char* ArchiveName;  /* 0: path of the volume, NUL-terminated */
  uint32_t Flags;           /* 4: main header flags (ACE_ARCHIVE_*) */
  uint32_t VersionExtract;  /* 8: version needed, x10 (10, 20) */
  uint32_t VersionCreated;  /* 12 */
  uint32_t Host;            /* 16: 0 MS-DOS, 2 Win32, 3 Unix, ... */
  uint32_t VolumeNumber;    /* 20: 0 for the first volume */
  uint32_t TimeCreated;     /* 24: MS-DOS date and time */
  uint32_t Reserved28;      /* 28 */
};

/* One entry. */
struct AceFileData {
  const char* Name;         /* 0: path inside the archive as stored,
                               decoded from code page 437 to UTF-8,
                               separators as stored ('\\'), NUL-terminated */
  uint32_t Crc32;           /* 4: ACE CRC-32 of the contents */
  uint32_t Time;            /* 8: MS-DOS date and time */
  uint32_t Attributes;      /* 12: Windows attributes, low 16 bits */
  uint32_t Method;          /* 16: 0 stored, 1 LZ77, 2 blocked */
  uint32_t Flags;           /* 20: file header flags (ACE_FILE_*) */
  uint32_t DictionaryBits;  /* 24: 10..22 */
  uint32_t Reserved28;      /* 28 */
  uint64_t Size;            /* 32: size in bytes */
  uint64_t PackedSize;      /* 40: packed bytes over all volumes so far */
};

/* Progress of a run (state kind 7). */
struct AceProgressData {
  const unsigned char* Data;  /* 0: the bytes just produced */
  uint32_t DataSize;          /* 4 */
  uint64_t TotalProcessed;    /* 8: bytes of the run done so far */
  uint64_t Reserved16;        /* 16 */
  uint64_t TotalSize;         /* 24: bytes of the whole run */
  uint64_t FileProcessed;     /* 32: bytes of the entry done so far */
  uint64_t Reserved40;        /* 40 */
  uint64_t FileSize;          /* 48: the entry's size */
};

/* Error callback record. */
struct AceErrorRecord {
  uint32_t Kind;                       /* 0: ACE_KIND_GENERAL, _ARCHIVE,
                                          _ENTRY */
  uint32_t Code;                       /* 4: ACE_ERROR_* */
  uint32_t Operation;                  /* 8 */
  struct AceGlobalData* Global;        /* 12 */
  struct AceArchiveData* Archive;      /* 16: kind 1 (and 2) */
  struct AceFileData* File;            /* 20: kind 2 */
};

/* Request callback record. */
struct AceRequestRecord {
  uint32_t Kind;                       /* 0: ACE_KIND_ARCHIVE or _ENTRY */
  uint32_t Code;                       /* 4: ACE_REQUEST_* */
  uint32_t Operation;                  /* 8 */
  struct AceGlobalData* Global;        /* 12 */
  struct AceArchiveData* Archive;      /* 16 */
  struct AceFileData* File;            /* 20: kind 2 */
};

/* State callback record. */
struct AceStateRecord {
  uint32_t Kind;                       /* 0: 1, 2, 7 or 8 */
  uint32_t Code;                       /* 4: ACE_STATE_* */
  uint32_t Operation;                  /* 8: ACE_OPERATION_* */
  struct AceGlobalData* Global;        /* 12 */
  struct AceArchiveData* Archive;      /* 16 */
  struct AceFileData* File;            /* 20: kinds 2, 7, 8 */
  union {
    struct AceProgressData* Progress;  /* 24: kind 7 */
    uint32_t ChecksumOk;               /* 24: kind 8; 0 when it failed */
  } Detail;
};

/* Information callback record (never sent). */
struct AceInfoRecord {
  uint32_t Kind;
  uint32_t Code;
};

typedef int32_t (UNACE_CALL *AceInfoCallbackFn)(struct AceInfoRecord* Info);
typedef int32_t (UNACE_CALL *AceErrorCallbackFn)(struct AceErrorRecord* Error);
typedef int32_t (UNACE_CALL *AceRequestCallbackFn)(struct AceRequestRecord* Request);
typedef int32_t (UNACE_CALL *AceStateCallbackFn)(struct AceStateRecord* State);

/* ACEInitDll's record (320 bytes on a 32-bit build). */
struct AceInitData {
  uint32_t Reserved0;             /* 0 */
  uint32_t MaxArchiveTestBytes;   /* 4: accepted and passed on; whatever
                                     it says, the first 512 KiB of the
                                     first volume are searched for the main
                                     header (self-extracting archives) */
  uint32_t MaxFileBufSize;        /* 8: accepted and passed on */
  char* CommentBuf;               /* 12: untouched (comments are skipped) */
  uint32_t CommentBufSize;        /* 16 */
  uint32_t Reserved20[19];        /* 20..95 */
  char* TemporaryDir;             /* 96: passed on; nothing is written there */
  uint32_t Reserved100[19];       /* 100..175 */
  AceInfoCallbackFn InfoCallback;       /* 176 */
  AceErrorCallbackFn ErrorCallback;     /* 180 */
  AceRequestCallbackFn RequestCallback; /* 184 */
  AceStateCallbackFn StateCallback;     /* 188 */
  uint32_t Reserved192[32];       /* 192..319 */
};

/* ACEExtract's record (156 bytes on a 32-bit build); ACEList and ACETest
 * take it too and read only Password. */
struct AceExtractData {
  const char* Reserved0;        /* 0: an empty string or NULL; unused */
  char* Reserved4;              /* 4: an empty string or NULL; unused */
  const char* Reserved8;        /* 8: an empty string or NULL; unused */
  uint32_t Reserved12;          /* 12 */
  uint32_t Reserved16[16];      /* 16..79 */
  const char* DestinationDir;   /* 80: folder to extract into; empty or NULL:
                                   the current folder */
  uint32_t Flags;               /* 84: ACE_EXTRACT_* */
  const char* Password;         /* 88: password of encrypted entries, or an
                                   empty string / NULL for none */
  uint32_t Reserved92[16];      /* 92..155 */
};

/* Main header summary of a volume. */
struct AceReadArchiveData {
  struct AceArchiveData Archive; /* filled */
  uint32_t Reserved[8];
};

/* Callbacks are kept for every later call. 0, or ACE_BAD_CALL. */
UNACE_API int32_t UNACE_CALL ACEInitDll(struct AceInitData* Init);
/* Reads the main header of ArchiveName into Data. 0 or an error code. */
UNACE_API int32_t UNACE_CALL ACEReadArchiveData(const char* ArchiveName, struct AceReadArchiveData* Data);
/* State callbacks kind 2 code 1040 (operation list) for every entry. */
UNACE_API int32_t UNACE_CALL ACEList(const char* ArchiveName, struct AceExtractData* Options);
/* Decodes every entry and checks its CRC, writing nothing. */
UNACE_API int32_t UNACE_CALL ACETest(const char* ArchiveName, struct AceExtractData* Options);
/* Extracts every entry below Options->DestinationDir. */
UNACE_API int32_t UNACE_CALL ACEExtract(const char* ArchiveName, struct AceExtractData* Options);

#ifdef __cplusplus
}
#endif

/* The records are exchanged with code built for the original 32-bit layout:
 * there they must match it byte for byte. */
#if defined(__cplusplus)
#define UNACE_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define UNACE_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
UNACE_STATIC_ASSERT(sizeof(struct AceInitData) == 320, "init record");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, MaxArchiveTestBytes) == 4, "init 4");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, MaxFileBufSize) == 8, "init 8");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, CommentBuf) == 12, "init 12");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, CommentBufSize) == 16, "init 16");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, TemporaryDir) == 96, "init 96");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, InfoCallback) == 176, "init 176");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, ErrorCallback) == 180, "init 180");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, RequestCallback) == 184, "init 184");
UNACE_STATIC_ASSERT(offsetof(struct AceInitData, StateCallback) == 188, "init 188");
UNACE_STATIC_ASSERT(sizeof(struct AceExtractData) == 156, "extract record");
UNACE_STATIC_ASSERT(offsetof(struct AceExtractData, Reserved4) == 4, "extract 4");
UNACE_STATIC_ASSERT(offsetof(struct AceExtractData, Reserved8) == 8, "extract 8");
UNACE_STATIC_ASSERT(offsetof(struct AceExtractData, Reserved12) == 12, "extract 12");
UNACE_STATIC_ASSERT(offsetof(struct AceExtractData, DestinationDir) == 80, "extract 80");
UNACE_STATIC_ASSERT(offsetof(struct AceExtractData, Flags) == 84, "extract 84");
UNACE_STATIC_ASSERT(offsetof(struct AceExtractData, Password) == 88, "extract 88");
UNACE_STATIC_ASSERT(offsetof(struct AceErrorRecord, Code) == 4, "error 4");
UNACE_STATIC_ASSERT(offsetof(struct AceErrorRecord, Archive) == 16, "error 16");
UNACE_STATIC_ASSERT(offsetof(struct AceErrorRecord, File) == 20, "error 20");
UNACE_STATIC_ASSERT(offsetof(struct AceRequestRecord, Code) == 4, "request 4");
UNACE_STATIC_ASSERT(offsetof(struct AceRequestRecord, Global) == 12, "request 12");
UNACE_STATIC_ASSERT(offsetof(struct AceRequestRecord, File) == 20, "request 20");
UNACE_STATIC_ASSERT(offsetof(struct AceStateRecord, Code) == 4, "state 4");
UNACE_STATIC_ASSERT(offsetof(struct AceStateRecord, Operation) == 8, "state 8");
UNACE_STATIC_ASSERT(offsetof(struct AceStateRecord, Archive) == 16, "state 16");
UNACE_STATIC_ASSERT(offsetof(struct AceStateRecord, File) == 20, "state 20");
UNACE_STATIC_ASSERT(offsetof(struct AceStateRecord, Detail) == 24, "state 24");
UNACE_STATIC_ASSERT(offsetof(struct AceArchiveData, ArchiveName) == 0, "archive 0");
UNACE_STATIC_ASSERT(offsetof(struct AceFileData, Name) == 0, "entry 0");
UNACE_STATIC_ASSERT(offsetof(struct AceFileData, Size) == 32, "entry 32");
UNACE_STATIC_ASSERT(offsetof(struct AceProgressData, TotalProcessed) == 8, "progress 8");
UNACE_STATIC_ASSERT(offsetof(struct AceProgressData, TotalSize) == 24, "progress 24");
UNACE_STATIC_ASSERT(offsetof(struct AceProgressData, FileProcessed) == 32, "progress 32");
UNACE_STATIC_ASSERT(offsetof(struct AceProgressData, FileSize) == 48, "progress 48");
UNACE_STATIC_ASSERT(offsetof(struct AceGlobalData, DecryptPassword) == 24, "global 24");
#endif

#undef UNACE_STATIC_ASSERT

#endif /* INSTALLER_LIBS_ACE_UNACEV2_H */
