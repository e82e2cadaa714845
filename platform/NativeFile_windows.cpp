/*
 * Gives Win32 file handles the same contract as the POSIX side: byte counts, 0 at the end, -1 on
 * failure. Error codes pass through LastErrno, so callers see errno values only. Large requests
 * are cut to one call's limit and come back as short counts.
 */
#include "platform/NativeFile.h"

#include "platform/WindowsErrors.h"

#include <cstdio>
#include <windows.h>

namespace {

// One call moves at most this much: ReadFile and WriteFile count in DWORDs.
constexpr size_t kMostPerCall = 1u << 30;

// A request for 3 GiB becomes 1 GiB here; the caller sees the smaller count and has to ask again
// for the rest.
DWORD Clamped(size_t Count) { return static_cast<DWORD>(Count < kMostPerCall ? Count : kMostPerCall); }

int LastErrno() { return ErrnoFromWindowsError(::GetLastError()); }

}  // namespace

TNativeFile OpenNativeFile(const std::string& Path, TNativeOpen Mode, int& Error) {
  const bool Create = Mode == TNativeOpen::CreateReadWrite;
  // A file being created lets others read it but not write or delete it; one opened for reading
  // tolerates all three.
  HANDLE File = ::CreateFileW(WidePath(Path).c_str(), Create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | (Create ? 0 : FILE_SHARE_WRITE | FILE_SHARE_DELETE), nullptr,
                              Create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) Error = LastErrno();
  return File;
}

void CloseNativeFile(TNativeFile File) {
  if (File != kNoNativeFile) ::CloseHandle(File);
}

int64_t ReadNativeFile(TNativeFile File, void* Buffer, size_t Count, int& Error) {
  DWORD Done = 0;
  if (!::ReadFile(File, Buffer, Clamped(Count), &Done, nullptr)) {
    // A pipe whose writer has closed counts as the end of the data, not as an error.
    if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    Error = LastErrno();
    return -1;
  }
  return Done;
}

int64_t WriteNativeFile(TNativeFile File, const void* Buffer, size_t Count, int& Error) {
  DWORD Done = 0;
  if (!::WriteFile(File, Buffer, Clamped(Count), &Done, nullptr)) {
    Error = LastErrno();
    return -1;
  }
  return Done;
}

int64_t SeekNativeFile(TNativeFile File, int64_t Offset, int Whence) {
  const DWORD Method = Whence == SEEK_SET ? FILE_BEGIN : Whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER Distance, Position;
  Distance.QuadPart = Offset;
  if (!::SetFilePointerEx(File, Distance, &Position, Method)) return -1;
  return Position.QuadPart;
}

int64_t ReadNativeFileAt(TNativeFile File, int64_t Offset, void* Buffer, size_t Count, int& Error) {
  // A read at an offset moves the handle's position too; the files read
  // this way (shared by threads) never use the position.
  OVERLAPPED Where{};
  // The 64-bit offset travels in two halves: 5 GiB (0x140000000) gives Offset 0x40000000 and
  // OffsetHigh 1.
  Where.Offset = static_cast<DWORD>(static_cast<uint64_t>(Offset));
  Where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(Offset) >> 32);
  DWORD Done = 0;
  if (!::ReadFile(File, Buffer, Clamped(Count), &Done, &Where)) {
    // With an explicit offset, a read at or past the end fails with this code instead of
    // succeeding with 0 bytes.
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    Error = LastErrno();
    return -1;
  }
  return Done;
}

int64_t NativeFileSize(TNativeFile File, int& Error) {
  LARGE_INTEGER Size;
  if (!::GetFileSizeEx(File, &Size)) {
    Error = LastErrno();
    return -1;
  }
  return Size.QuadPart;
}
