/*
 * Takes over the loader's handles once, then answers from them which file is the installer and
 * removes the run-time folder at exit. AdoptLoaderHandoff fills Adopted only after ParseHandoff
 * has checked the handles; until then its -1 values make RunningProgramFile fall back to
 * /proc/self/exe and RemoveRunTime do nothing. Removal works through the open handles, comparing
 * device and inode first, so a different folder under the same name is left alone.
 */
#include "platform/RunTime.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TLoaderHandoff Adopted;
bool Removed = false;

bool IsPrivateFolder(const struct stat& St) {
  return S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && !(St.st_mode & (S_IWGRP | S_IWOTH));
}

bool ParseHandoff(const char* Text, TLoaderHandoff& H) {
  int Consumed = 0;
  // %n is not counted in sscanf's result, so Consumed stays 0 when the fourth colon is missing.
  // For "3:4:5:6:run" it is 8 and the name is "run".
  if (std::sscanf(Text, "%d:%d:%d:%d:%n", &H.Program, &H.Folder, &H.Base, &H.Watch, &Consumed) != 4 ||
      Consumed <= 0)
    return false;
  H.Name = Text + Consumed;
  // The name is used relative to Base, so it must be one plain component that cannot lead
  // elsewhere.
  if (H.Name.empty() || H.Name.find('/') != std::string::npos || H.Name == "." || H.Name == "..") return false;
  struct stat Program, Folder, Base, Named;
  return ::fstat(H.Program, &Program) == 0 && S_ISREG(Program.st_mode) && ::fstat(H.Folder, &Folder) == 0 &&
         IsPrivateFolder(Folder) && ::fstat(H.Base, &Base) == 0 && IsPrivateFolder(Base) &&
         ::fstatat(H.Base, H.Name.c_str(), &Named, AT_SYMLINK_NOFOLLOW) == 0 && Named.st_dev == Folder.st_dev &&
         Named.st_ino == Folder.st_ino;
}

}  // namespace

std::string EncodeLoaderHandoff(const TLoaderHandoff& H) {
  return std::to_string(H.Program) + ":" + std::to_string(H.Folder) + ":" + std::to_string(H.Base) + ":" +
         std::to_string(H.Watch) + ":" + H.Name;
}

void AdoptLoaderHandoff() {
  const char* Text = std::getenv(kLoaderHandoffVariable);
  if (!Text) return;
  TLoaderHandoff H;
  // Name is copied out of the environment's text before unsetenv drops it, and a refused hand-over
  // is dropped as well.
  const bool Valid = ParseHandoff(Text, H);
  ::unsetenv(kLoaderHandoffVariable);
  if (!Valid) return;
  // None of the handles is for the programs this one may start.
  for (const int Fd : {H.Program, H.Folder, H.Base, H.Watch})
    if (Fd >= 0) ::fcntl(Fd, F_SETFD, FD_CLOEXEC);
  Adopted = H;
  std::atexit(RemoveRunTime);
}

std::string LoaderProgramPath() {
  return Adopted.Program < 0 ? std::string() : "/proc/self/fd/" + std::to_string(Adopted.Program);
}

std::string RunningProgramFile() {
  const std::string FromLoader = LoaderProgramPath();
  return FromLoader.empty() ? "/proc/self/exe" : FromLoader;
}

std::string RunningProgramName() {
  char Buffer[PATH_MAX];
  const ssize_t N = ::readlink(RunningProgramFile().c_str(), Buffer, sizeof Buffer - 1);
  if (N <= 0) return {};
  return std::string(Buffer, static_cast<size_t>(N));
}

void RemoveRunTime() {
  if (Removed || Adopted.Folder < 0) return;
  // Set before the attempt, so the exit handler does not repeat a removal already made or failed.
  Removed = true;
  if (const int Error = RemovePrivateFolder(Adopted.Base, Adopted.Name, Adopted.Folder); Error != 0)
    std::fprintf(stderr, "The installer's run-time folder \"%s\" could not be removed: %s.\n",
                 Adopted.Name.c_str(), std::strerror(Error));
}

int RemoveFolderContents(int Dir) {
  // closedir closes the handle it reads from, so a second one is opened and Dir stays the
  // caller's.
  const int Own = ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Own < 0) return errno;
  DIR* D = ::fdopendir(Own);
  if (!D) {
    const int Error = errno;
    ::close(Own);
    return Error;
  }
  int First = 0;
  while (const dirent* E = ::readdir(D)) {
    const char* Name = E->d_name;
    if (std::strcmp(Name, ".") == 0 || std::strcmp(Name, "..") == 0) continue;
    struct stat St;
    if (::fstatat(Own, Name, &St, AT_SYMLINK_NOFOLLOW) != 0) {
      // A failure does not stop the loop: the rest is still removed, and the first errno is
      // returned.
      if (First == 0) First = errno;
      continue;
    }
    if (S_ISDIR(St.st_mode)) {
      // O_NOFOLLOW refuses an entry that became a link after the check above.
      const int Sub = ::openat(Own, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      int Error = Sub < 0 ? errno : RemoveFolderContents(Sub);
      if (Sub >= 0) ::close(Sub);
      if (Error == 0 && ::unlinkat(Own, Name, AT_REMOVEDIR) != 0) Error = errno;
      if (First == 0) First = Error;
    } else if (::unlinkat(Own, Name, 0) != 0 && First == 0) {
      First = errno;
    }
  }
  ::closedir(D);
  return First;
}

int RemovePrivateFolder(int Base, const std::string& Name, int Folder) {
  struct stat Held, Named;
  if (::fstat(Folder, &Held) != 0) return errno;
  if (::fstatat(Base, Name.c_str(), &Named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? 0 : errno;  // removed already
  if (Named.st_dev != Held.st_dev || Named.st_ino != Held.st_ino) return 0;  // not ours any more
  if (const int Error = RemoveFolderContents(Folder); Error != 0) return Error;
  if (::unlinkat(Base, Name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
  return 0;
}
