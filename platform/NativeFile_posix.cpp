/*
 * Moves bytes between memory and an open descriptor through thin wrappers over the POSIX calls.
 * Reads and writes start again when a signal interrupts them, while short counts pass through for
 * the caller to handle. Error is written only on failure, so a caller looks at the result first.
 */
#include "platform/NativeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TNativeFile OpenNativeFile(const std::string& Path, TNativeOpen Mode, int& Error) {
  const int Flags = Mode == TNativeOpen::CreateReadWrite ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDONLY;
  // O_CLOEXEC keeps the descriptor out of programs started later with exec.
  const int Fd = ::open(Path.c_str(), Flags | O_CLOEXEC, 0644);
  if (Fd < 0) Error = errno;
  return Fd;
}

void CloseNativeFile(TNativeFile File) {
  if (File >= 0) ::close(File);
}

int64_t ReadNativeFile(TNativeFile File, void* Buffer, size_t Count, int& Error) {
  for (;;) {
    const ssize_t N = ::read(File, Buffer, Count);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) Error = errno;
    return N;
  }
}

int64_t WriteNativeFile(TNativeFile File, const void* Buffer, size_t Count, int& Error) {
  for (;;) {
    const ssize_t N = ::write(File, Buffer, Count);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) Error = errno;
    return N;
  }
}

int64_t SeekNativeFile(TNativeFile File, int64_t Offset, int Whence) { return ::lseek(File, Offset, Whence); }

int64_t ReadNativeFileAt(TNativeFile File, int64_t Offset, void* Buffer, size_t Count, int& Error) {
  for (;;) {
    // pread leaves the file position alone, so threads can share one descriptor.
    const ssize_t N = ::pread(File, Buffer, Count, Offset);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) Error = errno;
    return N;
  }
}

int64_t NativeFileSize(TNativeFile File, int& Error) {
  struct stat St;
  if (::fstat(File, &St) != 0) {
    Error = errno;
    return -1;
  }
  return St.st_size;
}
