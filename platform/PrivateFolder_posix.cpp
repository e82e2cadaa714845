/*
 * Creates a randomly named folder below a checked base and later removes it, working through open
 * descriptors so that a renamed path does not redirect the work. CreateBelow opens the base,
 * checks it, makes the folder relative to it, and checks that folder in turn before handing it
 * out. The destructor removes only an empty folder; RemovePrivateFolder empties it first, by way
 * of the recursive RemoveFolderContents. Both removal functions report errno values instead of
 * throwing.
 */
#include "platform/PrivateFolder.h"

#include "platform/FileUtils.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kPrivateFolderMode = 0700;
constexpr int kNameAttempts = 100;
constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Eight random letters and digits: 47 bits nobody can guess ahead.
std::string RandomFolderName() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char Bytes[8];
  if (::getrandom(Bytes, sizeof Bytes, 0) != static_cast<ssize_t>(sizeof Bytes))
    throw EFolderError(std::string("The installer could not make up a folder name: ") + std::strerror(errno) + ".");
  std::string Name;
  for (const unsigned char B : Bytes) Name.push_back(kAlphabet[B % (sizeof kAlphabet - 1)]);
  return Name;
}

[[noreturn]] void CannotUse(const std::string& Folder, int Error) {
  throw EFolderError("The installer cannot make its folder in \"" + Folder + "\": " + std::strerror(Error) +
                     ". Check that you may write there, then start the installer again.");
}

}  // namespace

std::unique_ptr<TPrivateFolder> TPrivateFolder::CreateBelow(const std::string& Base) {
  const std::string BasePath = IncludeTrailingPathDelimiter(Base);
  // Owned from the start, so each throw below runs the destructor, which closes what is open and
  // removes a folder already made.
  std::unique_ptr<TPrivateFolder> Folder(new TPrivateFolder);
  Folder->FBaseHandle = ::open(BasePath.c_str(), kOpenFolderFlags);
  if (Folder->FBaseHandle < 0) {
    const std::string Why = CheckPrivateFolder(BasePath);
    if (!Why.empty()) throw EFolderError(Why);
    CannotUse(BasePath, errno);
  }
  struct stat St;
  // The status comes from the descriptor, so it describes the folder being held even if the path
  // has since been given to another.
  if (::fstat(Folder->FBaseHandle, &St) != 0) CannotUse(BasePath, errno);
  if (const std::string Why = CheckPrivateFolder(BasePath, St); !Why.empty()) throw EFolderError(Why);

  for (int Attempt = 0; Folder->FHandle < 0; ++Attempt) {
    std::string Name = RandomFolderName();
    if (::mkdirat(Folder->FBaseHandle, Name.c_str(), kPrivateFolderMode) != 0) {
      // Only a name already taken is worth another try, and at most kNameAttempts times; other
      // errors end the attempt at once.
      if (errno == EEXIST && Attempt < kNameAttempts) continue;
      CannotUse(BasePath, errno);
    }
    // Stored only after mkdirat succeeds, so the destructor never removes a folder that was there
    // before, and stored before openat, so a failure there still cleans up.
    Folder->FName = std::move(Name);
    Folder->FHandle = ::openat(Folder->FBaseHandle, Folder->FName.c_str(), kOpenFolderFlags);
    if (Folder->FHandle < 0) CannotUse(BasePath, errno);
  }
  Folder->FPath = BasePath + Folder->FName + PathDelim;
  // St now describes the new folder; the comparison with the /proc path below relies on it.
  if (::fstat(Folder->FHandle, &St) != 0) CannotUse(BasePath, errno);
  if (const std::string Why = CheckPrivateFolder(Folder->FPath, St); !Why.empty()) throw EFolderError(Why);

  // The handle is only useful as a path while /proc shows it to us.
  Folder->FAccessPath = "/proc/self/fd/" + std::to_string(Folder->FHandle) + PathDelim;
  struct stat Through;
  // Descriptor 7 gives "/proc/self/fd/7/". Device and inode together identify a folder, so a match
  // proves that this path leads to the one held.
  if (::stat(Folder->FAccessPath.c_str(), &Through) != 0 || Through.st_dev != St.st_dev ||
      Through.st_ino != St.st_ino)
    throw EFolderError("The installer needs the /proc file system to keep its folder safe, and it is not "
                       "available. Start the installer on a system with /proc mounted.");
  return Folder;
}

TPrivateFolder::~TPrivateFolder() {
  if (FHandle >= 0) ::close(FHandle);
  if (FBaseHandle >= 0) {
    // AT_REMOVEDIR fails on a folder with contents, which then stays and is reported. ENOENT is
    // silent, as RemovePrivateFolder may have removed it earlier.
    if (!FName.empty() && ::unlinkat(FBaseHandle, FName.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
      std::fprintf(stderr, "The folder \"%s\" could not be removed: %s.\n", FPath.c_str(), std::strerror(errno));
    ::close(FBaseHandle);
  }
}

int RemoveFolderContents(int Dir) {
  // closedir will close the descriptor given to fdopendir, so a separate one is opened and Dir
  // stays usable for the caller.
  const int Own = ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Own < 0) return errno;
  DIR* D = ::fdopendir(Own);
  if (!D) {
    // Saved before close, which may change errno.
    const int Error = errno;
    ::close(Own);
    return Error;
  }
  int First = 0;
  while (const dirent* E = ::readdir(D)) {
    const char* Name = E->d_name;
    if (std::strcmp(Name, ".") == 0 || std::strcmp(Name, "..") == 0) continue;
    struct stat St;
    // Without following links, a link to a folder is not seen as a folder: the link itself is
    // unlinked and its target left alone.
    if (::fstatat(Own, Name, &St, AT_SYMLINK_NOFOLLOW) != 0) {
      // A failure is noted and the loop goes on: if one entry cannot be removed, the others still
      // are, and the first errno is returned.
      if (First == 0) First = errno;
      continue;
    }
    if (S_ISDIR(St.st_mode)) {
      // O_NOFOLLOW makes this fail if a link has taken the folder's place since fstatat.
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
  // When the name now belongs to another folder, neither that one nor the contents of the held one
  // are touched.
  if (Named.st_dev != Held.st_dev || Named.st_ino != Held.st_ino) return 0;  // not ours any more
  if (const int Error = RemoveFolderContents(Folder); Error != 0) return Error;
  if (::unlinkat(Base, Name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
  return 0;
}
