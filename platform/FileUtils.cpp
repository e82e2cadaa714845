#include "platform/FileUtils.h"

#include "platform/FileRange.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

std::string IncludeTrailingPathDelimiter(const std::string& Path) {
  if (!Path.empty() && Path.back() == PathDelim) return Path;
  return Path + PathDelim;
}

std::string ExtractFilePath(const std::string& Path) {
  const size_t P = Path.rfind(PathDelim);
  return P == std::string::npos ? std::string() : Path.substr(0, P + 1);
}

std::string ExtractFileName(const std::string& Path) {
  const size_t P = Path.rfind(PathDelim);
  return P == std::string::npos ? Path : Path.substr(P + 1);
}

bool FileExists(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

std::optional<int64_t> FileSizeOf(const std::string& Path) {
  struct stat St;
  if (::stat(Path.c_str(), &St) != 0) return std::nullopt;
  return static_cast<int64_t>(St.st_size);
}

std::string ResolveFileNameCase(const std::string& Path) {
  struct stat St;
  if (Path.empty() || ::lstat(Path.c_str(), &St) == 0) return Path;
  const std::string Folder = ExtractFilePath(Path);
  const std::string Name = ExtractFileName(Path);
  if (Name.empty()) return Path;
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return Path;
  std::string Found;
  while (dirent* E = ::readdir(D)) {
    if (::strcasecmp(E->d_name, Name.c_str()) == 0) {
      Found = Folder + E->d_name;
      break;
    }
  }
  ::closedir(D);
  return Found.empty() ? Path : Found;
}

bool ForceDirectories(const std::string& Path, unsigned Mode) {
  std::string Ignored;
  return ForceDirectories(Path, Mode, Ignored);
}

bool ForceDirectories(const std::string& Path, unsigned Mode, std::string& Why) {
  if (Path.empty()) throw EFolderError("Unable to create a folder: no folder name was given.");
  int FirstError = 0;
  for (size_t I = 1; I <= Path.size(); ++I) {
    if (I == Path.size() || Path[I] == PathDelim) {
      const std::string Prefix = Path.substr(0, I);
      if (!DirectoryExists(Prefix) && ::mkdir(Prefix.c_str(), Mode) != 0 && FirstError == 0) FirstError = errno;
    }
  }
  if (DirectoryExists(Path)) return true;
  // A file where a folder of the path should be: that is what stops it.
  Why = std::strerror(FirstError != 0 && FirstError != EEXIST ? FirstError : ENOTDIR);
  return false;
}

std::string CheckPrivateFolder(const std::string& Folder) {
  std::string F = Folder;
  while (F.size() > 1 && F.back() == PathDelim) F.pop_back();
  struct stat St;
  if (::lstat(F.c_str(), &St) != 0)
    return "The folder \"" + Folder + "\" cannot be used: " + std::strerror(errno) + ".";
  return CheckPrivateFolder(Folder, St);
}

std::string CheckPrivateFolder(const std::string& Folder, const struct stat& St) {
  if (S_ISLNK(St.st_mode))
    return "The folder \"" + Folder +
           "\" is a symbolic link, so files placed there could be swapped by someone else. "
           "Remove the link and start the installer again.";
  if (!S_ISDIR(St.st_mode))
    return "\"" + Folder + "\" is not a folder. Remove it and start the installer again.";
  if (St.st_uid != ::geteuid())
    return "The folder \"" + Folder +
           "\" belongs to another user, so its files cannot be trusted. "
           "Remove it and start the installer again.";
  if (St.st_mode & (S_IWGRP | S_IWOTH))
    return "The folder \"" + Folder +
           "\" can be written by other users, so its files cannot be trusted. "
           "Remove it or run \"chmod 700\" on it, then start the installer again.";
  return {};
}

int WriteFileAtomically(const std::string& Path, const std::function<int(int Fd)>& Fill) {
  std::string Temp = ExtractFilePath(Path) + "." + ExtractFileName(Path) + ".XXXXXX";
  const int Fd = ::mkstemp(Temp.data());
  if (Fd < 0) return errno;
  int Error = Fill(Fd);
  if (::close(Fd) != 0 && Error == 0) Error = errno;
  if (Error == 0 && ::rename(Temp.c_str(), Path.c_str()) != 0) Error = errno;
  if (Error != 0) ::unlink(Temp.c_str());
  return Error;
}

int WriteFileAtomically(const std::string& Path, const char* Data, int64_t Size) {
  return WriteFileAtomically(Path, [&](int Fd) { return WriteFully(Fd, Data, Size); });
}

bool DeleteFile(const std::string& Path) { return ::unlink(Path.c_str()) == 0; }
