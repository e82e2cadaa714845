/*
 * Answers questions about paths and changes files through POSIX calls. Tests that must see a link
 * itself use lstat, the others stat, which follows it. Folder creation and the private-folder
 * check explain a refusal in words, whereas WriteFileAtomically returns an errno.
 */
#include "platform/FileUtils.h"

#include "platform/FileRange.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileExists(const std::string& Path) {
  // stat follows links, so a link whose target is gone counts as no file.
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

std::string AbsolutePath(const std::string& Path) {
  std::error_code Error;
  // Normalising works on the text alone: "/a/../b" becomes "/b" even if "/a" is a link to
  // somewhere else.
  std::string Absolute = std::filesystem::absolute(Path, Error).lexically_normal().string();
  while (Absolute.size() > 1 && Absolute.back() == '/') Absolute.pop_back();
  return Absolute;
}

TPathKind PathKindAt(const std::string& Path) {
  struct stat Info {};
  if (::lstat(Path.c_str(), &Info) != 0) return TPathKind::Nothing;
  return S_ISDIR(Info.st_mode) ? TPathKind::Folder : TPathKind::Other;
}

bool FolderWritable(const std::string& Folder) {
  // AT_EACCESS asks for the effective user, as file creation does; making an entry in a folder
  // needs both write and search permission.
  return ::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string ResolveFileNameCase(const std::string& Path) {
  struct stat St;
  // With lstat a dangling link also counts as existing and keeps its given spelling.
  if (Path.empty() || ::lstat(Path.c_str(), &St) == 0) return Path;
  const std::string Folder = ExtractFilePath(Path);
  const std::string Name = ExtractFileName(Path);
  if (Name.empty()) return Path;
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return Path;
  std::string Found;
  while (dirent* E = ::readdir(D)) {
    // The first match in directory order wins when several names differ only in case.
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
  // Starting at 1 keeps a leading '/' from giving an empty prefix: "/a/b" tries "/a", then "/a/b".
  for (size_t I = 1; I <= Path.size(); ++I) {
    if (I == Path.size() || Path[I] == PathDelim) {
      const std::string Prefix = Path.substr(0, I);
      // Only the first errno is kept, since later failures usually just follow from it.
      if (!DirectoryExists(Prefix) && ::mkdir(Prefix.c_str(), Mode) != 0 && FirstError == 0) FirstError = errno;
    }
  }
  // The final state decides, so a folder that another process made in the meantime still counts as
  // success.
  if (DirectoryExists(Path)) return true;
  // A file where a folder of the path should be: that is what stops it.
  Why = std::strerror(FirstError != 0 && FirstError != EEXIST ? FirstError : ENOTDIR);
  return false;
}

std::string CheckPrivateFolder(const std::string& Folder) {
  // Trailing separators must go first: lstat on "link/" would follow the link and hide it from the
  // check.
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

int WriteFileAtomically(const std::string& Path, const std::function<int(TNativeFile Fd)>& Fill) {
  // The fresh file shares Path's folder because rename cannot cross file systems.
  std::string Temp = ExtractFilePath(Path) + "." + ExtractFileName(Path) + ".XXXXXX";
  // mkstemp fills in the X's within Temp and creates the file with mode 0600, which stays unless
  // Fill changes it.
  const int Fd = ::mkstemp(Temp.data());
  if (Fd < 0) return errno;
  int Error = Fill(Fd);
  // close can report a late write error, but an earlier error from Fill takes precedence.
  if (::close(Fd) != 0 && Error == 0) Error = errno;
  if (Error == 0 && ::rename(Temp.c_str(), Path.c_str()) != 0) Error = errno;
  if (Error != 0) ::unlink(Temp.c_str());
  return Error;
}


bool DeleteFile(const std::string& Path) { return ::unlink(Path.c_str()) == 0; }
