/*
 * Splits and joins paths by their text alone, without asking the file system, and wraps a block of
 * memory as the Fill callback of the other WriteFileAtomically.
 */
#include "platform/FileUtils.h"

#include "platform/FileRange.h"
#include "platform/SysUtils.h"

#include <algorithm>

bool IsPathDelimiter(char C) {
#if defined(_WIN32)
  return C == '\\' || C == '/';
#else
  return C == '/';
#endif
}

std::string NativePathDelimiters(const std::string& Path) {
  std::string Native = Path;
  std::replace(Native.begin(), Native.end(), '/', PathDelim);
  return Native;
}

std::string IncludeTrailingPathDelimiter(const std::string& Path) {
  // An empty path does not count as ending in a separator, so it becomes the separator alone.
  if (!Path.empty() && IsPathDelimiter(Path.back())) return Path;
  return Path + PathDelim;
}

std::string ExtractFilePath(const std::string& Path) {
  const size_t P = Path.find_last_of(PathDelimiters);
  return P == std::string::npos ? std::string() : Path.substr(0, P + 1);
}

std::string ExtractFileName(const std::string& Path) {
  // "a/b.txt" gives "b.txt" here and "a/" from ExtractFilePath; joined, the two always restore
  // Path.
  const size_t P = Path.find_last_of(PathDelimiters);
  return P == std::string::npos ? Path : Path.substr(P + 1);
}

int WriteFileAtomically(const std::string& Path, const char* Data, int64_t Size) {
  return WriteFileAtomically(Path, [&](TNativeFile Fd) { return WriteFully(Fd, Data, Size); });
}
