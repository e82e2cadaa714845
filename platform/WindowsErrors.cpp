/*
 * Translates between Win32 and the rest of the program: error codes become errno values or
 * sentences, and text crosses between the system code page and UTF-16. System messages are fetched
 * as UTF-16 and end in NarrowFromWide, so they share the 8-bit encoding of the paths.
 */
#include "platform/WindowsErrors.h"

#include <cerrno>
#include <windows.h>

int ErrnoFromWindowsError(unsigned long Code) {
  switch (Code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    // A file that another process holds open or locked is reported like one with denied rights.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return EIO;
  }
}

std::string WindowsErrorText(unsigned long Code) {
  wchar_t* Text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in Text, hence the cast of
  // its address and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they
  // are, since no arguments are passed.
  const DWORD Length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&Text), 0, nullptr);
  std::wstring Wide = Length > 0 && Text ? std::wstring(Text, Length) : std::wstring();
  if (Text) ::LocalFree(Text);
  // The full stop goes too: "Access is denied." and its line break become "Access is denied".
  while (!Wide.empty() && (Wide.back() == L'\n' || Wide.back() == L'\r' || Wide.back() == L' ' || Wide.back() == L'.'))
    Wide.pop_back();
  if (Wide.empty()) return "system error " + std::to_string(Code);
  return NarrowFromWide(Wide);
}

std::wstring WidePath(const std::string& Path) {
  // The conversion call treats a length of zero as an error, so empty text is answered here.
  if (Path.empty()) return {};
  // The first call only measures. As the size is given explicitly, no terminating null is counted
  // and Out gets exactly the converted characters.
  const int Length = ::MultiByteToWideChar(CP_ACP, 0, Path.data(), static_cast<int>(Path.size()), nullptr, 0);
  std::wstring Out(static_cast<size_t>(Length > 0 ? Length : 0), L'\0');
  if (Length > 0) ::MultiByteToWideChar(CP_ACP, 0, Path.data(), static_cast<int>(Path.size()), Out.data(), Length);
  return Out;
}

std::string NarrowFromWide(const std::wstring& Text) {
  if (Text.empty()) return {};
  const int Length =
      ::WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string Out(static_cast<size_t>(Length > 0 ? Length : 0), '\0');
  if (Length > 0)
    ::WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), Out.data(), Length, nullptr,
                          nullptr);
  return Out;
}
