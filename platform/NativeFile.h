#pragma once
// The handful of calls on an open file that the streams and the stored
// files make, once for each system: a descriptor on POSIX
// (NativeFile_posix.cpp), a handle on Windows (NativeFile_windows.cpp),
// always binary, always with 64-bit offsets. Failures are reported as errno
// values on both sides, so that one message text serves both.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_system.h"

using TNativeFile = files::NativeHandle;
inline const TNativeFile kNoNativeFile = files::File::kNone;

enum class TNativeOpen { Read, CreateReadWrite };

// Path opened for reading, or created (emptied when it exists) for reading
// and writing; kNoNativeFile with the errno in Error otherwise.
TNativeFile OpenNativeFile(const std::string& Path, TNativeOpen Mode, int& Error);
void CloseNativeFile(TNativeFile File);
// Bytes moved at the file position (0 at the end), or -1 with the errno in
// Error.
int64_t ReadNativeFile(TNativeFile File, void* Buffer, size_t Count, int& Error);
int64_t WriteNativeFile(TNativeFile File, const void* Buffer, size_t Count, int& Error);
// Whence as for lseek (SEEK_SET, SEEK_CUR, SEEK_END); the new position or -1.
int64_t SeekNativeFile(TNativeFile File, int64_t Offset, int Whence);
// Up to Count bytes at Offset without moving the file position; 0 at the
// end, -1 with the errno in Error.
int64_t ReadNativeFileAt(TNativeFile File, int64_t Offset, void* Buffer, size_t Count, int& Error);
// The file's length; -1 with the errno in Error.
int64_t NativeFileSize(TNativeFile File, int& Error);
