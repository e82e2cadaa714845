/*
 * UnRAR.dll - the installer's RAR extraction library.
 *
 * Plain C interface shared by the library and by the installer's binding.
 * Decoding is done by libarchive; the library adds volume discovery, the
 * volume and data callbacks, its own CRC and size checks, and extraction
 * that never writes outside the destination folder.
 *
 * Typical use:
 *
 *   struct RAROpenArchiveData open = {0};
 *   open.ArcName = path; open.OpenMode = RAR_OM_EXTRACT;
 *   void* h = RAROpenArchive(&open);          // NULL: see open.OpenResult
 *   RARSetChangeVolProc(h, onVolume);          // optional
 *   RARSetProcessDataProc(h, onData);          // optional
 *   struct RARHeaderData hd = {0};
 *   while ((rc = RARReadHeader(h, &hd)) == 0)
 *       if ((rc = RARProcessFile(h, RAR_EXTRACT, dest, NULL)) != 0) break;
 *   RARCloseArchive(h);                        // rc == RAR_END_ARCHIVE: done
 *
 * Result codes (every value any entry point returns or writes):
 *
 *    0  RAR_SUCCESS            success
 *   10  RAR_END_ARCHIVE        RARReadHeader: no entry left
 *   11  RAR_NO_MEMORY          out of memory
 *   12  RAR_BAD_DATA           CRC error or damaged data (also a damaged
 *                              header, an entry libarchive decoded wrongly,
 *                              an entry whose size differs from its header's,
 *                              a name holding a NUL byte, or an entry
 *                              libarchive and our own header walk see
 *                              differently; then also at the end of the
 *                              archive instead of RAR_END_ARCHIVE)
 *   13  RAR_BAD_ARCHIVE        not a RAR archive (bad signature, unknown
 *                              format)
 *   14  RAR_UNKNOWN_FORMAT     unknown comment format (only as CmtState: the
 *                              archive has a comment this library cannot read,
 *                              e.g. a compressed one)
 *   15  RAR_EOPEN              open error: the archive, or a volume needed to
 *                              go on, cannot be opened; also RAROpenArchive
 *                              given a later volume of a set (its headers
 *                              say so) whose first volume is not beside it
 *                              under the set's naming scheme (given a later
 *                              volume whose first is there, the set is read
 *                              from that first volume)
 *   16  RAR_ECREATE            a file, folder or link cannot be created (a folder
 *                              entry whose folder already exists included);
 *                              also
 *                              an entry refused because it would land outside
 *                              the destination folder (absolute name, ".."
 *                              component, drive prefix, link pointing out,
 *                              path through an existing symbolic link)
 *   17  RAR_ECLOSE             close error (closing a written file failed, or
 *                              RARCloseArchive got no valid handle)
 *   18  RAR_EREAD              read error: the archive stream is truncated or
 *                              cannot be read, or an entry came out shorter or
 *                              longer than its header says
 *   19  RAR_EWRITE             write error (disk full, I/O error)
 *   20  RAR_SMALL_BUF          the comment did not fit the buffer (only as
 *                              CmtState; what fits is still given)
 *   21  RAR_BAD_CALL           invalid call: NULL handle or record, unknown
 *                              operation, RARProcessFile without a header
 *   24  RAR_ENCRYPTED          the entry (or every header) is encrypted. The
 *                              library never decrypts: its libarchive is
 *                              built without a crypto library, so
 *                              RARSetPassword only stores the password
 *  255  RAR_CANCELLED          cancelled by a callback (a data callback or a
 *                              volume callback answered 0 or less)
 *
 * After a failure of RARProcessFile the archive may be unusable: later
 * calls may fail too; close it.
 */
#ifndef INSTALLER_LIBS_RAR_UNRAR_H
#define INSTALLER_LIBS_RAR_UNRAR_H

#include <stddef.h>
#include <stdint.h>

/* The entry points and the callbacks use the calling convention of the
 * 32-bit Windows libraries there (stdcall), the platform's own elsewhere.
 * On Windows the library's .def file names the exports. */
#if defined(_WIN32) && !defined(_WIN64)
#define UNRAR_CALL __stdcall
#else
#define UNRAR_CALL
#endif
#if defined(UNRAR_BUILDING_LIBRARY) && !defined(_WIN32)
#define UNRAR_API __attribute__((visibility("default")))
#else
#define UNRAR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  RAR_SUCCESS = 0,
  RAR_END_ARCHIVE = 10,
  RAR_NO_MEMORY = 11,
  RAR_BAD_DATA = 12,
  RAR_BAD_ARCHIVE = 13,
  RAR_UNKNOWN_FORMAT = 14,
  RAR_EOPEN = 15,
  RAR_ECREATE = 16,
  RAR_ECLOSE = 17,
  RAR_EREAD = 18,
  RAR_EWRITE = 19,
  RAR_SMALL_BUF = 20,
  RAR_BAD_CALL = 21,
  RAR_ENCRYPTED = 24,
  RAR_CANCELLED = 255
};

/* RAROpenArchiveData.OpenMode. Listing needs no mode of its own: headers can
 * be read in either mode. */
enum { RAR_OM_LIST = 0, RAR_OM_EXTRACT = 1 };

/* RARProcessFile operations. */
enum { RAR_SKIP = 0, RAR_TEST = 1, RAR_EXTRACT = 2 };

/* Change-volume callback modes. */
enum {
  /* A needed volume is missing. ArcName holds its path in a buffer of
   * RAR_VOL_NAME_BUFFER bytes; the callback may write another path there
   * (NUL-terminated) and answer > 0 to have it tried once. If it still
   * cannot be opened the run fails with RAR_EOPEN. */
  RAR_VOL_ASK = 0,
  /* The library moved to another volume; ArcName is its full path. Called
   * at every change of volume, in order. */
  RAR_VOL_NOTIFY = 1
};
enum { RAR_VOL_NAME_BUFFER = 1024 };

/* RARHeaderData.Flags bits. */
enum {
  RAR_HDR_SPLIT_BEFORE = 0x01, /* continued from the previous volume */
  RAR_HDR_SPLIT_AFTER = 0x02,  /* continues in the next volume */
  RAR_HDR_PASSWORD = 0x04,     /* entry is encrypted */
  RAR_HDR_SOLID = 0x10,        /* entry uses data of earlier entries */
  RAR_HDR_DIRECTORY = 0xE0     /* all three bits set: a folder */
};

/* RARHeaderData.HostOS: the system the archive was made on. */
enum { RAR_HOST_MSDOS = 0, RAR_HOST_OS2 = 1, RAR_HOST_WIN32 = 2, RAR_HOST_UNIX = 3 };

/* Comment states (RAROpenArchiveData.CmtState). */
enum {
  RAR_CMT_NONE = 0, /* no comment, or no buffer given */
  RAR_CMT_READ = 1  /* comment read completely; else one of
                       RAR_UNKNOWN_FORMAT, RAR_SMALL_BUF, RAR_BAD_DATA */
};

/* Data callback: one call per block written (RAR_EXTRACT) or decoded
 * (RAR_TEST). Answer > 0 to go on; 0 or less cancels the entry, which then
 * fails with RAR_CANCELLED and leaves no file behind. */
typedef int (UNRAR_CALL *RARProcessDataFn)(unsigned char* Addr, int Size);

/* Volume callback, see RAR_VOL_ASK / RAR_VOL_NOTIFY. Answer > 0 to go on;
 * 0 or less cancels the run (RAR_CANCELLED). */
typedef int (UNRAR_CALL *RARChangeVolFn)(char* ArcName, int Mode);

struct RAROpenArchiveData {
  const char* ArcName;  /* path of the archive, first volume of a set (a
                           later one stands for the set's first) */
  uint32_t OpenMode;    /* RAR_OM_EXTRACT */
  uint32_t OpenResult;  /* written: 0 when opened, else a result code */
  char* CmtBuf;         /* comment buffer, may be NULL */
  uint32_t CmtBufSize;  /* its size in bytes */
  uint32_t CmtSize;     /* written: comment bytes stored in CmtBuf, without
                           the NUL that always follows them */
  uint32_t CmtState;    /* written: RAR_CMT_* or a result code */
};

struct RARHeaderData {
  char ArcName[260];    /* path of the volume holding the entry's header */
  char FileName[260];   /* path inside the archive, '/'-separated, NUL-
                           terminated (cut at 259 bytes) */
  uint32_t Flags;       /* RAR_HDR_* bits */
  uint32_t PackSize;    /* packed size, all volumes (low 32 bits) */
  uint32_t UnpSize;     /* entry size (low 32 bits) */
  uint32_t HostOS;      /* RAR_HOST_*, or another system's number */
  uint32_t FileCRC;     /* CRC-32 of the data when known, else 0 */
  uint32_t FileTime;    /* modification time, MS-DOS format, local time */
  uint32_t UnpVer;      /* version needed: 10 * major + minor (RAR 5: 50) */
  uint32_t Method;      /* 0x30 stored .. 0x35 best */
  uint32_t FileAttr;    /* Windows attributes or Unix mode, by HostOS */
  char* CmtBuf;         /* entry comments are not read: left as given */
  uint32_t CmtBufSize;  /* left as given */
  uint32_t CmtSize;     /* written: 0 */
  uint32_t CmtState;    /* written: 0 */
};

UNRAR_API void* UNRAR_CALL RAROpenArchive(struct RAROpenArchiveData* ArchiveData);
UNRAR_API int UNRAR_CALL RARCloseArchive(void* Handle);
UNRAR_API int UNRAR_CALL RARReadHeader(void* Handle, struct RARHeaderData* HeaderData);
/* Operation RAR_SKIP, RAR_TEST or RAR_EXTRACT. For RAR_EXTRACT: DestName
 * non-NULL writes the entry to exactly that path; otherwise it goes below
 * DestPath (or the current folder when DestPath is NULL) under its archive
 * path, folders created as needed. */
UNRAR_API int UNRAR_CALL RARProcessFile(void* Handle, int Operation, char* DestPath,
                             char* DestName);
UNRAR_API void UNRAR_CALL RARSetProcessDataProc(void* Handle, RARProcessDataFn Proc);
UNRAR_API void UNRAR_CALL RARSetChangeVolProc(void* Handle, RARChangeVolFn Proc);
UNRAR_API void UNRAR_CALL RARSetPassword(void* Handle, const char* Password);

#ifdef __cplusplus
}
#endif

/* The records are exchanged with code built for the original 32-bit layout:
 * there they must match it byte for byte. */
#if defined(__cplusplus)
#define UNRAR_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define UNRAR_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
UNRAR_STATIC_ASSERT(sizeof(struct RAROpenArchiveData) == 28, "open record");
UNRAR_STATIC_ASSERT(offsetof(struct RAROpenArchiveData, OpenMode) == 4, "OpenMode");
UNRAR_STATIC_ASSERT(offsetof(struct RAROpenArchiveData, OpenResult) == 8, "OpenResult");
UNRAR_STATIC_ASSERT(offsetof(struct RAROpenArchiveData, CmtBuf) == 12, "CmtBuf");
UNRAR_STATIC_ASSERT(offsetof(struct RAROpenArchiveData, CmtBufSize) == 16, "CmtBufSize");
UNRAR_STATIC_ASSERT(offsetof(struct RAROpenArchiveData, CmtSize) == 20, "CmtSize");
UNRAR_STATIC_ASSERT(offsetof(struct RAROpenArchiveData, CmtState) == 24, "CmtState");
UNRAR_STATIC_ASSERT(sizeof(struct RARHeaderData) == 572, "header record");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, FileName) == 260, "FileName");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, Flags) == 520, "Flags");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, PackSize) == 524, "PackSize");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, UnpSize) == 528, "UnpSize");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, HostOS) == 532, "HostOS");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, FileCRC) == 536, "FileCRC");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, FileTime) == 540, "FileTime");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, UnpVer) == 544, "UnpVer");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, Method) == 548, "Method");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, FileAttr) == 552, "FileAttr");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, CmtBuf) == 556, "CmtBuf");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, CmtBufSize) == 560, "CmtBufSize");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, CmtSize) == 564, "CmtSize");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, CmtState) == 568, "CmtState");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
/* 64-bit: the same fields, with pointers 8 bytes wide and naturally aligned. */
UNRAR_STATIC_ASSERT(sizeof(struct RAROpenArchiveData) == 40, "open record");
UNRAR_STATIC_ASSERT(offsetof(struct RAROpenArchiveData, CmtBuf) == 16, "CmtBuf");
UNRAR_STATIC_ASSERT(offsetof(struct RAROpenArchiveData, CmtState) == 32, "CmtState");
UNRAR_STATIC_ASSERT(sizeof(struct RARHeaderData) == 584, "header record");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, Flags) == 520, "Flags");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, FileAttr) == 552, "FileAttr");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, CmtBuf) == 560, "CmtBuf");
UNRAR_STATIC_ASSERT(offsetof(struct RARHeaderData, CmtState) == 576, "CmtState");
#endif

#undef UNRAR_STATIC_ASSERT

#endif /* INSTALLER_LIBS_RAR_UNRAR_H */
